// Version-7 records of the texture, video, thumbnail and shading families.
// Readers trust no count a file gives beyond the values the codec found in
// the record, and copy no more pixels than a thumbnail's buffer holds.

#include "fileio/native/v7/shading_records.h"

#include <cmath>
#include <cstring>

#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "fileio/kept_property_value.h"
#include "fileio/native/binding_fields.h"
#include "fileio/native/media_fields.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/property_record.h"
#include "fileio/native/scene_info_record.h"
#include "fileio/native/texture_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/procedural_texture.h"
#include "geometry/shading/binding_table.h"
#include "geometry/thumbnail.h"
#include "geometry/video.h"
#include "objects/container.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "platform/confined_folder.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kThumbnailVersion = 100;
constexpr int kProceduralVersion = 100;
// Export versions after this year keep layer alphas.
constexpr int kLastYearWithoutAlphas = 2011;
// Stack records of export versions up to this year repeat the scene thumbnail.
constexpr int kLastYearWithStackThumbnails = 2014;

// ---- Thumbnails ------------------------------------------------------------------

// Format and size as stored, the pixels and the properties, in the current block.
void WriteThumbnailFields(OzmIO& io, OzmWriterOzm7Impl& writer, const OzmThumbnail& thumbnail, bool withPixels,
                          bool alwaysPixels)
{
    if (withPixels)
    {
        io.WriteFieldInt("Format", thumbnail.GetDataFormat());
        io.WriteFieldInt("Size", thumbnail.GetSize());
        io.WriteFieldInt("ImageEncoding", 0);
        const int bytes = thumbnail.GetImageData() ? thumbnail.GetSizeInBytes() : 0;
        if (bytes > 0 || alwaysPixels)
        {
            io.BeginFieldWrite("ImageData");
            io.WriteArrayByte(bytes, reinterpret_cast<const char*>(thumbnail.GetImageData()));
            io.EndFieldWrite();
        }
    }
    // The properties name the size the pixels have, whatever they were
    // changed to since.
    OzmThumbnail& own = const_cast<OzmThumbnail&>(thumbnail);
    OzmKeptPropertyValue<int> width(own.CustomWidth, eOzmInt);
    OzmKeptPropertyValue<int> height(own.CustomHeight, eOzmInt);
    if (thumbnail.GetSize() == OzmThumbnail::eCustomSize)
    {
        const int w = thumbnail.GetCustomWidth(), h = thumbnail.GetCustomHeight();
        if (own.CustomWidth.Get() != w) own.CustomWidth.Set(&w, eOzmInt, false);
        if (own.CustomHeight.Get() != h) own.CustomHeight.Set(&h, eOzmInt, false);
    }
    writer.WriteProperties70(&thumbnail);
    width.GiveBack();
    height.GiveBack();
}

// The current block's format, size and pixels into thumbnail, its
// properties read first so that a custom size is the size written.
void ReadThumbnailFields(OzmIO& io, OzmStatus& status, OzmThumbnail& thumbnail, bool pixels)
{
    io.ReadFieldInt("Version", kThumbnailVersion);
    thumbnail.SetDataFormat(OzmThumbnail::EDataFormat(io.ReadFieldInt("Format", OzmThumbnail::eRGB_24)));
    const int size = io.ReadFieldInt("Size", OzmThumbnail::eNotSet);
    OzmReadProperties70(io, thumbnail, status);
    if (!pixels) return;
    thumbnail.SetSize(OzmThumbnail::EImageSize(size));
    unsigned char* buffer = thumbnail.GetImageData();
    if (!buffer || !io.BeginFieldRead("ImageData")) return;
    int count = 0;
    const char* bytes = io.ReadArrayByte(count);
    // A shorter array leaves the rest zero, a longer one is cut.
    const int room = thumbnail.GetSizeInBytes();
    if (bytes && count > 0) std::memcpy(buffer, bytes, size_t(count < room ? count : room));
    io.EndFieldRead();
}

bool SamePixels(const OzmThumbnail& a, const OzmThumbnail& b)
{
    if (a.GetDataFormat() != b.GetDataFormat() || a.GetSize() != b.GetSize()) return false;
    if (a.GetSizeInBytes() != b.GetSizeInBytes()) return false;
    if (!a.GetImageData() || !b.GetImageData()) return a.GetImageData() == b.GetImageData();
    return std::memcmp(a.GetImageData(), b.GetImageData(), size_t(a.GetSizeInBytes())) == 0;
}

}  // namespace

// ---- Textures ----------------------------------------------------------------------

bool OzmReadTextureRecord(OzmReaderOzm7Impl& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmIO& io = reader.GetIO();
    OzmFileTexture* texture = OzmCast<OzmFileTexture>(object);
    if (!texture)
    {
        // An application's texture class keeps its properties only.
        reader.ReadObjectProperties(object);
        return true;
    }
    OzmReadTextureNames(io, *texture, reader.GetOptions().mExtractEmbeddedData);
    reader.ReadObjectProperties(texture);
    OzmReadTextureValues(io, *texture);
    return true;
}

void OzmWriteTextureRecord(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    OzmFileTexture& texture = static_cast<OzmFileTexture&>(object);
    // What a reference shares with its texture is left to that texture.
    OzmFileTexture* same = OzmCast<OzmFileTexture>(object.GetReferenceTo());
    writer.WriteObjectHeaderWithType(&object, object.GetInstanceClassId().GetOzmFileTypeName(true));
    io.BeginBlockWrite();
    OzmWriteTextureLeading(io, texture, same);
    writer.WriteObjectProperties(&object);
    OzmWriteTextureTrailing(io, texture, same);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmReadLayeredTextureRecord(OzmReaderOzm7Impl& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmIO& io = reader.GetIO();
    OzmLayeredTexture* texture = OzmCast<OzmLayeredTexture>(object);
    if (!texture)
    {
        reader.ReadObjectProperties(object);
        return true;
    }
    io.ReadFieldInt("Version", 100);
    const int layers = OzmReadBlendModes(io, *texture);
    if (io.BeginFieldRead("Alphas"))
    {
        int count = io.GetRemainingValueCount();
        if (count > layers)
        {
            reader.GetStatus().SetCode(OzmStatus::eInvalidParameter,
                                       "Invalid parameter while reading layered texture Alphas");
            count = layers;
        }
        for (int i = 0; i < count; ++i)
        {
            const double alpha = io.ReadValueDouble();
            // A NaN is no opacity at all: the layer stays opaque.
            texture->GetLayer(i).mAlpha = std::isnan(alpha) ? 1.0 : alpha < 0.0 ? 0.0 : alpha > 1.0 ? 1.0 : alpha;
        }
        io.EndFieldRead();
    }
    reader.ReadObjectProperties(texture);
    return true;
}

void OzmWriteLayeredTextureRecord(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    const OzmLayeredTexture& texture = static_cast<const OzmLayeredTexture&>(object);
    const bool alphas = writer.GetOptions().mExportVersion > kLastYearWithoutAlphas;
    writer.WriteObjectHeaderWithType(&object, object.GetInstanceClassId().GetOzmFileTypeName(true));
    io.BeginBlockWrite();
    io.WriteFieldInt("LayeredTexture", alphas ? 101 : 100);
    writer.WriteObjectProperties(&object);
    OzmWriteBlendModes(io, texture);
    if (alphas)
    {
        io.BeginFieldWrite("Alphas");
        for (int i = 0; i < texture.GetLayerCount(); ++i) io.WriteValueDouble(texture.GetLayer(i).mAlpha);
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmWriteProceduralTextureRecord(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    writer.WriteObjectHeaderWithType(&object, object.GetInstanceClassId().GetOzmFileTypeName(true));
    io.BeginBlockWrite();
    io.WriteFieldInt("ProceduralTexture", kProceduralVersion);
    writer.WriteObjectProperties(&object);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Videos ------------------------------------------------------------------------

bool OzmReadVideoContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmVideo& clip = static_cast<OzmVideo&>(object);
    const OzmObject* referenced = clip.GetReferenceTo();
    if (referenced && referenced->Is(OzmVideo::ClassId)) return true;
    OzmIO& io = reader.GetIO();
    clip.ImageTextureSetMipMap(io.ReadFieldInt("UseMipMap", 0) != 0);
    // The "Filename" field repeats "Path"; the property is what counts.
    reader.ReadClipMedia(clip, clip.GetFileName(), OzmString(io.ReadFieldString("RelativeFilename", "")));
    return true;
}

void OzmWriteVideoRecord(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    OzmVideo& clip = static_cast<OzmVideo&>(object);
    writer.WriteObjectHeaderWithType(&object, object.GetInstanceClassId().GetOzmFileTypeName(true));
    io.BeginBlockWrite();
    if (clip.GetReferenceTo())
    {
        writer.WriteObjectProperties(&object);
        io.EndBlockWrite();
        io.EndFieldWrite();
        return;
    }
    io.WriteFieldString("Type", clip.GetTypeName());
    const OzmString fileName = clip.GetFileName();
    // The record names the file relative to the file written; the clip and
    // its textures keep their own relative name.
    OzmKeptPropertyValue<OzmString> kept(clip.FindProperty("RelPath"), eOzmString);
    OzmString relative(io.GetRelativePath(fileName.Buffer()));
    if (!fileName.IsEmpty())
    {
        OzmProperty relPath = clip.FindProperty("RelPath");
        relPath.Set(&relative, eOzmString, false);
    }
    else
        relative = clip.GetRelativeFileName();
    writer.WriteObjectProperties(&object);
    kept.GiveBack();
    io.WriteFieldInt("UseMipMap", clip.ImageTextureGetMipMap() ? 1 : 0);
    io.WriteFieldString("Filename", fileName.Buffer());
    io.WriteFieldString("RelativeFilename", relative.Buffer());
    // A sequence is many files: only a callback can take them.
    if (writer.GetOptions().mEmbedMedia) OzmWriteClipContent(io, clip, fileName, relative, clip.GetImageSequence());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Thumbnails ----------------------------------------------------------------------

bool OzmReadThumbnailRecord(OzmReaderOzm7Impl& reader, OzmObject* object, const OzmRecordHead&)
{
    if (OzmThumbnail* thumbnail = OzmCast<OzmThumbnail>(object))
    {
        ReadThumbnailFields(reader.GetIO(), reader.GetStatus(), *thumbnail, true);
        reader.GetIO().ReadFieldInt("ImageEncoding", 0);
    }
    else
        reader.ReadObjectProperties(object);
    // Kept even without a size.
    return true;
}

void OzmWriteThumbnailRecord(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    const OzmThumbnail& thumbnail = static_cast<const OzmThumbnail&>(object);
    if (thumbnail.GetSize() == OzmThumbnail::eNotSet) return;
    OzmIO& io = writer.GetIO();
    const OzmThumbnail* same = OzmCast<OzmThumbnail>(object.GetReferenceTo());
    writer.WriteObjectHeaderWithType(&object, object.GetInstanceClassId().GetOzmFileTypeName(true));
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", kThumbnailVersion);
    WriteThumbnailFields(io, writer, thumbnail, !same || !SamePixels(thumbnail, *same), false);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmWriteInlineThumbnail(OzmIO& io, OzmWriterOzm7Impl& writer, const OzmThumbnail* thumbnail)
{
    if (!thumbnail || thumbnail->GetSize() == OzmThumbnail::eNotSet) return;
    io.BeginFieldWrite("Thumbnail");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", kThumbnailVersion);
    WriteThumbnailFields(io, writer, *thumbnail, true, true);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmWriteStackThumbnail(OzmWriterOzm7Impl& writer, OzmObject&)
{
    if (writer.GetOptions().mExportVersion > kLastYearWithStackThumbnails) return;
    const OzmScene* scene = OzmCast<OzmScene>(writer.GetDocument());
    const OzmDocumentInfo* info = scene ? scene->GetDocumentInfo() : nullptr;
    const OzmThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
    if (!thumbnail) return;
    writer.WriteProperties70(thumbnail);
    OzmWriteInlineThumbnail(writer.GetIO(), writer, thumbnail);
}

OzmThumbnail* OzmReadInlineThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status)
{
    if (!OzmThumbnail::ClassId.IsValid() || !io.BeginFieldRead("Thumbnail")) return nullptr;
    OzmThumbnail* thumbnail = nullptr;
    if (io.BeginBlockRead())
    {
        thumbnail = OzmThumbnail::Create(&manager, "");
        if (thumbnail)
        {
            const bool raw = io.ReadFieldInt("ImageEncoding", 0) == 0;
            ReadThumbnailFields(io, status, *thumbnail, raw);
            if (thumbnail->GetSize() == OzmThumbnail::eNotSet)
            {
                thumbnail->Destroy();
                thumbnail = nullptr;
            }
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return thumbnail;
}

// ---- Binding tables and operators ---------------------------------------------------

bool OzmReadBindingEntries(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmReadBindingEntryFields(reader.GetIO(), static_cast<OzmBindingTableBase&>(object));
    return true;
}

void OzmWriteBindingEntries(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    OzmWriteBindingEntryFields(writer.GetIO(), static_cast<const OzmBindingTableBase&>(object));
}

// ---- Containers ------------------------------------------------------------------------

bool OzmReadContainerContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead&)
{
    if (reader.GetOptions().mExtractEmbeddedData)
        OzmExtractContainerFiles(reader.GetIO(), reader.GetStatus(), static_cast<OzmContainer&>(object));
    return true;
}

void OzmWriteContainerContent(OzmWriterOzm7Impl& writer, OzmObject& object)
{
    if (writer.GetOptions().mEmbedMedia) OzmEmbedContainerFiles(writer.GetIO(), static_cast<OzmContainer&>(object));
}

OzmDocumentInfo* OzmReadSceneInfoWithThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status)
{
    return OzmReadSceneInfoRecord(io, manager, status, [&](OzmDocumentInfo& info) {
        info.SetSceneThumbnail(OzmReadInlineThumbnail(io, manager, status));
    });
}

void OzmWriteSceneInfoWithThumbnail(OzmWriterOzm7Impl& writer, OzmIO& io, const OzmDocumentInfo& info)
{
    OzmWriteSceneInfoRecord(
        io, info, [&](const OzmObject& object) { writer.WriteProperties70(&object); },
        [&] { OzmWriteInlineThumbnail(io, writer, info.GetSceneThumbnail()); });
}
