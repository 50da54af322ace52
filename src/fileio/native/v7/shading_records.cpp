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
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/binding_fields.h"
#include "fileio/native/records/media_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/scene_info_record.h"
#include "fileio/native/records/texture_fields.h"
#include "fileio/native/records/thumbnail_fields.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/procedural_texture.h"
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

// Pixels as one byte array; a short array leaves the rest of the image zero.
OzmThumbnailFieldStyle ThumbnailStyle(OzmRecordWriter* writer, OzmIO* io, OzmStatus* status)
{
    // One style serves both directions: writers pass no io or status, readers no writer, so just
    // one of the two property hooks is set. The hooks keep the bare pointers, which must stay
    // valid as long as the style is used.
    OzmThumbnailFieldStyle style;
    style.mByteArray = true;
    style.mPadShortPixels = true;
    if (writer) style.mWriteProperties = [writer](const OzmThumbnail& t) { writer->WritePropertiesBlock(t); };
    if (io && status) style.mReadProperties = [io, status](OzmThumbnail& t) { OzmReadProperties70(*io, t, *status); };
    return style;
}

// Tells whether a thumbnail and the one it refers to hold the same image, so that the writer can
// leave the pixels out. Format and sizes come first: equal byte counts are what lets memcmp read
// both buffers with one length.
bool SamePixels(const OzmThumbnail& a, const OzmThumbnail& b)
{
    if (a.GetDataFormat() != b.GetDataFormat() || a.GetSize() != b.GetSize()) return false;
    if (a.GetSizeInBytes() != b.GetSizeInBytes()) return false;
    if (!a.GetImageData() || !b.GetImageData()) return a.GetImageData() == b.GetImageData();
    return std::memcmp(a.GetImageData(), b.GetImageData(), size_t(a.GetSizeInBytes())) == 0;
}

}  // namespace

// ---- Textures ----------------------------------------------------------------------

bool OzmReadTextureRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmIO& io = reader.GetIO();
    OzmFileTexture* texture = OzmCast<OzmFileTexture>(object);
    if (!texture)
    {
        // An application's texture class keeps its properties only.
        reader.ReadRecordProperties(*object);
        return true;
    }
    // Names come first, then the properties, then the values; where two of these steps set the
    // same thing, the later one stands.
    OzmReadTextureNames(io, *texture, reader.ExtractsEmbeddedMedia());
    reader.ReadRecordProperties(*texture);
    OzmReadTextureValues(io, *texture);
    return true;
}

void OzmWriteTextureRecord(OzmRecordWriter& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    OzmFileTexture& texture = static_cast<OzmFileTexture&>(object);
    // What a reference shares with its texture is left to that texture.
    OzmFileTexture* same = OzmCast<OzmFileTexture>(object.GetReferenceTo());
    // Opens the field that EndFieldWrite closes at the end, with the block nested inside it. A way
    // out added in between has to close both, block first.
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    OzmWriteTextureLeading(io, texture, same);
    writer.WriteRecordProperties(object);
    OzmWriteTextureTrailing(io, texture, same);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmReadLayeredTextureRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmIO& io = reader.GetIO();
    OzmLayeredTexture* texture = OzmCast<OzmLayeredTexture>(object);
    if (!texture)
    {
        reader.ReadRecordProperties(*object);
        return true;
    }
    io.ReadFieldInt("Version", 100);
    const int layers = OzmReadBlendModes(io, *texture);
    if (io.BeginFieldRead("Alphas"))
    {
        // The count comes from the values present in the field. With two layers and five values an
        // error is set and two are read; with two layers and one value the second layer keeps the
        // alpha it had.
        int count = io.GetRemainingValueCount();
        if (count > layers)
        {
            reader.GetStatus().SetCode(OzmStatus::eInvalidParameter,
                                       "Invalid parameter while reading layered texture Alphas");
            count = layers;
        }
        for (int i = 0; i < count; ++i)
        {
            // The NaN test has to come first, as every ordered comparison with NaN is false and it
            // would pass both limits unchanged. So -0.5 becomes 0, 1.7 becomes 1, 0.3 stays 0.3
            // and NaN becomes 1.
            const double alpha = io.ReadValueDouble();
            // A NaN is no opacity at all: the layer stays opaque.
            texture->GetLayer(i).mAlpha = std::isnan(alpha) ? 1.0 : alpha < 0.0 ? 0.0 : alpha > 1.0 ? 1.0 : alpha;
        }
        io.EndFieldRead();
    }
    reader.ReadRecordProperties(*texture);
    return true;
}

void OzmWriteLayeredTextureRecord(OzmRecordWriter& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    const OzmLayeredTexture& texture = static_cast<const OzmLayeredTexture&>(object);
    // The year 2011 itself is left out: a 2011 export gets version 100 and no Alphas, a 2012
    // export gets 101 and one alpha per layer. OzmReadLayeredTextureRecord goes by the presence of
    // the field, so it takes both.
    const bool alphas = writer.GetExportYear() > kLastYearWithoutAlphas;
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    io.WriteFieldInt("LayeredTexture", alphas ? 101 : 100);
    writer.WriteRecordProperties(object);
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

void OzmWriteProceduralTextureRecord(OzmRecordWriter& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    io.WriteFieldInt("ProceduralTexture", kProceduralVersion);
    writer.WriteRecordProperties(object);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Videos ------------------------------------------------------------------------

bool OzmReadVideoContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmVideo& clip = static_cast<OzmVideo&>(object);
    const OzmObject* referenced = clip.GetReferenceTo();
    // A clip that refers to another has no media fields of its own to read: OzmWriteVideoRecord
    // ends such a record after the properties.
    if (referenced && referenced->Is(OzmVideo::ClassId)) return true;
    OzmIO& io = reader.GetIO();
    clip.ImageTextureSetMipMap(io.ReadFieldInt("UseMipMap", 0) != 0);
    // The "Filename" field repeats "Path"; the property is what counts.
    reader.ReadClipMedia(clip, clip.GetFileName(), OzmString(io.ReadFieldString("RelativeFilename", "")));
    return true;
}

void OzmWriteVideoRecord(OzmRecordWriter& writer, OzmObject& object)
{
    OzmIO& io = writer.GetIO();
    OzmVideo& clip = static_cast<OzmVideo&>(object);
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    if (clip.GetReferenceTo())
    {
        // A referring clip stores its properties alone. Block and field are closed here as well,
        // because this path leaves before the common end.
        writer.WriteRecordProperties(object);
        io.EndBlockWrite();
        io.EndFieldWrite();
        return;
    }
    io.WriteFieldString("Type", clip.GetTypeName());
    const OzmString fileName = clip.GetFileName();
    // The record names the file relative to the file written; the clip and
    // its textures keep their own relative name.
    OzmKeptPropertyValue<OzmString> kept(clip.FindProperty("RelPath"), eOzmString);
    // Worked out by the stream from the full name. With an empty file name this first value is
    // replaced below by the clip's own relative name, and the property is left as it was.
    OzmString relative(io.GetRelativePath(fileName.Buffer()));
    if (!fileName.IsEmpty())
    {
        OzmProperty relPath = clip.FindProperty("RelPath");
        relPath.Set(&relative, eOzmString, false);
    }
    else
        relative = clip.GetRelativeFileName();
    writer.WriteRecordProperties(object);
    // Must follow the property block, which carries the temporary RelPath into the file.
    // Afterwards the clip has its own value again, while relative still holds the written name for
    // the field below.
    kept.GiveBack();
    io.WriteFieldInt("UseMipMap", clip.ImageTextureGetMipMap() ? 1 : 0);
    io.WriteFieldString("Filename", fileName.Buffer());
    io.WriteFieldString("RelativeFilename", relative.Buffer());
    // A sequence is many files: only a callback can take them.
    if (writer.EmbedsMedia()) OzmWriteClipContent(io, clip, fileName, relative, clip.GetImageSequence());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Thumbnails ----------------------------------------------------------------------

bool OzmReadThumbnailRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    if (OzmThumbnail* thumbnail = OzmCast<OzmThumbnail>(object))
    {
        OzmReadThumbnailFields(reader.GetIO(), *thumbnail,
                               ThumbnailStyle(nullptr, &reader.GetIO(), &reader.GetStatus()), true);
        reader.GetIO().ReadFieldInt("ImageEncoding", 0);
    }
    else
        reader.ReadRecordProperties(*object);
    // Kept even without a size.
    return true;
}

void OzmWriteThumbnailRecord(OzmRecordWriter& writer, OzmObject& object)
{
    const OzmThumbnail& thumbnail = static_cast<const OzmThumbnail&>(object);
    // Leaves before the head is written, so a thumbnail without a size produces no record at all
    // rather than an empty one.
    if (thumbnail.GetSize() == OzmThumbnail::eNotSet) return;
    OzmIO& io = writer.GetIO();
    const OzmThumbnail* same = OzmCast<OzmThumbnail>(object.GetReferenceTo());
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", kThumbnailVersion);
    // Pixels are written when there is no thumbnail to refer to or when the images differ; with
    // equal pixels they are left to the thumbnail referred to.
    OzmWriteThumbnailFields(io, thumbnail, ThumbnailStyle(&writer, nullptr, nullptr),
                            !same || !SamePixels(thumbnail, *same), false);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmWriteInlineThumbnail(OzmIO& io, OzmRecordWriter& writer, const OzmThumbnail* thumbnail)
{
    OzmWriteEmbeddedThumbnail(io, thumbnail, ThumbnailStyle(&writer, nullptr, nullptr));
}

// Runs as the content of an animation stack record but ignores the stack: what it writes is the
// thumbnail of the scene. The chain of scene, document info and thumbnail may break at any link,
// for instance when a plain document is written, and then nothing is added.
void OzmWriteStackThumbnail(OzmRecordWriter& writer, OzmObject&)
{
    // Exports of 2014 still get the copy, those of 2015 do not.
    if (writer.GetExportYear() > kLastYearWithStackThumbnails) return;
    const OzmScene* scene = OzmCast<OzmScene>(writer.GetWrittenDocument());
    const OzmDocumentInfo* info = scene ? scene->GetDocumentInfo() : nullptr;
    const OzmThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
    if (!thumbnail) return;
    writer.WritePropertiesBlock(*thumbnail);
    OzmWriteInlineThumbnail(writer.GetIO(), writer, thumbnail);
}

OzmThumbnail* OzmReadInlineThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status)
{
    return OzmReadEmbeddedThumbnail(io, manager, ThumbnailStyle(nullptr, &io, &status));
}

// ---- Containers ------------------------------------------------------------------------

bool OzmReadContainerContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    // Files are unpacked only when the reader extracts media; otherwise they are passed over and
    // the record still counts as read.
    if (reader.ExtractsEmbeddedMedia())
        OzmExtractContainerFiles(reader.GetIO(), reader.GetStatus(), static_cast<OzmContainer&>(object));
    return true;
}

void OzmWriteContainerContent(OzmRecordWriter& writer, OzmObject& object)
{
    if (writer.EmbedsMedia()) OzmEmbedContainerFiles(writer.GetIO(), static_cast<OzmContainer&>(object));
}

// The record reader calls back into the lambda for the thumbnail, so this function decides only
// how that part is read. The captures are references to the parameters and hold only until it
// returns.
OzmDocumentInfo* OzmReadSceneInfoWithThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status)
{
    return OzmReadSceneInfoRecord(io, manager, status, [&](OzmDocumentInfo& info) {
        info.SetSceneThumbnail(OzmReadInlineThumbnail(io, manager, status));
    });
}

// Mirrors the reader: the record writer asks for the property block and for the thumbnail through
// two callbacks, and both of them use the writer given here.
void OzmWriteSceneInfoWithThumbnail(OzmRecordWriter& writer, OzmIO& io, const OzmDocumentInfo& info)
{
    OzmWriteSceneInfoRecord(
        io, info, [&](const OzmObject& object) { writer.WritePropertiesBlock(object); },
        [&] { OzmWriteInlineThumbnail(io, writer, info.GetSceneThumbnail()); });
}
