/*
 * Stores a thumbnail's format, size, pixels and properties in the codec's current block and reads
 * them back. The style passed in chooses how the pixels travel, what a short pixel list means and
 * which property callbacks run. The embedded pair wraps the same field functions in a "Thumbnail"
 * field with a block of its own. When reading, the size has to be set before the pixels, because
 * the image buffer and its byte count are asked of the thumbnail afterwards.
 */
#include "fileio/native/records/thumbnail_fields.h"

#include <cstring>

#include "fileio/kept_property_value.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/thumbnail.h"

namespace {
constexpr int kThumbnailVersion = 100;

// "ImageData" into the buffer: false when it holds fewer values than the
// image and the style does not pad. Without the field the image stays zero.
bool ReadPixels(OzmIO& io, OzmThumbnail& thumbnail, const OzmThumbnailFieldStyle& style)
{
    unsigned char* buffer = thumbnail.GetImageData();
    // A thumbnail without a buffer has nothing to fill, which counts as success just as a missing
    // field does.
    if (!buffer || !io.BeginFieldRead("ImageData")) return true;
    const int room = thumbnail.GetSizeInBytes();
    bool kept = true;
    if (style.mByteArray)
    {
        int count = 0;
        const char* bytes = io.ReadArrayByte(count);
        if (count < 0 || !bytes) count = 0;
        // For an image of 12 bytes, 9 values are refused, or with padding fill the first 9 bytes;
        // of 15 values the first 12 are used.
        kept = count >= room || style.mPadShortPixels;
        if (kept && count > 0) std::memcpy(buffer, bytes, size_t(count < room ? count : room));
    }
    else
    {
        // The codec has checked the value count against the record's bytes.
        const int count = io.GetValueCount();
        kept = count >= room || style.mPadShortPixels;
        const int n = count < room ? count : room;
        // Nothing is read once the list is refused. The mask wraps values that do not fit a byte:
        // 300 becomes 44 and -1 becomes 255.
        for (int i = 0; kept && i < n; ++i) buffer[i] = static_cast<unsigned char>(io.ReadValueInt() & 0xFF);
    }
    // Reached on refusal too, so the codec is left outside the field either way.
    io.EndFieldRead();
    return kept;
}
}  // namespace

void OzmWriteThumbnailFields(OzmIO& io, const OzmThumbnail& thumbnail, const OzmThumbnailFieldStyle& style,
                             bool withPixels, bool alwaysPixels)
{
    if (withPixels)
    {
        io.WriteFieldInt("Format", thumbnail.GetDataFormat());
        io.WriteFieldInt("Size", thumbnail.GetSize());
        io.WriteFieldInt("ImageEncoding", 0);
        const unsigned char* pixels = thumbnail.GetImageData();
        // Without a buffer the byte count is zero, so alwaysPixels then gives an "ImageData" field
        // with no pixel values.
        const int bytes = pixels ? thumbnail.GetSizeInBytes() : 0;
        if (bytes > 0 || alwaysPixels)
        {
            io.BeginFieldWrite("ImageData");
            if (style.mByteArray)
                io.WriteArrayByte(bytes, reinterpret_cast<const char*>(pixels));
            else
                for (int i = 0; i < bytes; ++i) io.WriteValueInt(pixels[i]);
            io.EndFieldWrite();
        }
    }
    if (!style.mWriteProperties) return;
    // The properties name the size the pixels have, whatever they were
    // changed to since; the thumbnail keeps its own values.
    OzmThumbnail& own = const_cast<OzmThumbnail&>(thumbnail);
    // Both values are held before either property is touched and given back once the callback has
    // run. If the pixels are 64 wide and the property was since changed to 128, the callback sees
    // 64 and the thumbnail ends with 128 again.
    OzmKeptPropertyValue<int> width(own.CustomWidth, eOzmInt);
    OzmKeptPropertyValue<int> height(own.CustomHeight, eOzmInt);
    if (thumbnail.GetSize() == OzmThumbnail::eCustomSize)
    {
        const int w = thumbnail.GetCustomWidth(), h = thumbnail.GetCustomHeight();
        if (own.CustomWidth.Get() != w) own.CustomWidth.Set(&w, eOzmInt, false);
        if (own.CustomHeight.Get() != h) own.CustomHeight.Set(&h, eOzmInt, false);
    }
    style.mWriteProperties(thumbnail);
    width.GiveBack();
    height.GiveBack();
}

bool OzmReadThumbnailFields(OzmIO& io, OzmThumbnail& thumbnail, const OzmThumbnailFieldStyle& style, bool pixels)
{
    io.ReadFieldInt("Version", kThumbnailVersion);
    thumbnail.SetDataFormat(OzmThumbnail::EDataFormat(io.ReadFieldInt("Format", OzmThumbnail::eRGB_24)));
    // Read here but set only after the properties; without pixels it is not applied at all and the
    // thumbnail keeps the size it has.
    const int size = io.ReadFieldInt("Size", OzmThumbnail::eNotSet);
    if (style.mReadProperties) style.mReadProperties(thumbnail);
    if (!pixels) return true;
    thumbnail.SetSize(OzmThumbnail::EImageSize(size));
    return ReadPixels(io, thumbnail, style);
}

void OzmWriteEmbeddedThumbnail(OzmIO& io, const OzmThumbnail* thumbnail, const OzmThumbnailFieldStyle& style)
{
    if (!thumbnail || thumbnail->GetSize() == OzmThumbnail::eNotSet) return;
    io.BeginFieldWrite("Thumbnail");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", kThumbnailVersion);
    OzmWriteThumbnailFields(io, *thumbnail, style, true, true);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

OzmThumbnail* OzmReadEmbeddedThumbnail(OzmIO& io, OzmManager& manager, const OzmThumbnailFieldStyle& style)
{
    if (!OzmThumbnail::ClassId.IsValid() || !io.BeginFieldRead("Thumbnail")) return nullptr;
    OzmThumbnail* thumbnail = nullptr;
    if (io.BeginBlockRead())
    {
        thumbnail = OzmThumbnail::Create(&manager, "");
        if (thumbnail)
        {
            // With another encoding the fields are not read at all, and the new thumbnail is
            // destroyed below.
            const bool raw = io.ReadFieldInt("ImageEncoding", 0) == 0;
            const bool kept = raw && OzmReadThumbnailFields(io, *thumbnail, style, true);
            // A size of eNotSet is refused even when the pixel step succeeded, which mirrors the
            // writer: it stores no such thumbnail.
            if (!kept || thumbnail->GetSize() == OzmThumbnail::eNotSet)
            {
                thumbnail->Destroy();
                thumbnail = nullptr;
            }
        }
        // The block and the field are ended for refused thumbnails as well, so the caller can go
        // on reading its own block.
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return thumbnail;
}
