// Version-6 "Texture", "LayeredTexture" and "Video" records: a file
// texture's names, media, UV values, alpha source and cropping around its
// properties; a layered texture's version, properties and blend modes; a
// video's names and, in binary files when asked, its embedded file.

#include "fileio/kept_property_value.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/media_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/texture_fields.h"
#include "fileio/native/v6/material_records.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/video.h"
#include "objects/manager.h"

namespace OzmVersion6Records {

// Reads in the order WriteTexture writes: the names, the properties, then the remaining values.
// The object is held as a plain OzmObject because the class chosen may not be a file texture; the
// cast below then gives null and both field steps are left out.
bool ReadTexture(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // An application's texture class takes every texture record and keeps
    // its properties only.
    OzmManager& manager = reader.GetManager();
    OzmClassId classId = manager.FindClass("QURNTextureDefinition");
    if (!classId.IsValid()) classId = OzmFileTexture::ClassId;
    OzmObject* object =
        OzmCreateFromTemplate(&manager, head.mName, head.mReferenced, classId, reader.GetRecordTemplates());
    if (!object) return true;
    OzmIO& io = reader.GetIO();
    OzmFileTexture* texture = OzmCast<OzmFileTexture>(object);
    if (texture) OzmReadTextureNames(io, *texture, reader.ExtractsEmbeddedMedia());
    reader.ReadRecordProperties(*object);
    if (texture) OzmReadTextureValues(io, *texture);
    // An object of either class is kept and joined, so connections can find it even when only its
    // properties were read.
    reader.KeepRecordObject(object);
    JoinDocument(head, object);
    return true;
}

bool ReadLayeredTexture(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmLayeredTexture* texture = OzmCreateFromTemplate<OzmLayeredTexture>(
        &reader.GetManager(), head.mName, head.mReferenced, reader.GetRecordTemplates());
    if (!texture) return true;
    OzmIO& io = reader.GetIO();
    io.ReadFieldInt("Version", 100);
    // Read ahead of the properties although WriteLayeredTexture puts the blend modes after them.
    OzmReadBlendModes(io, *texture);
    reader.ReadRecordProperties(*texture);
    reader.KeepRecordObject(texture);
    JoinDocument(head, texture);
    return true;
}

void WriteTexture(OzmRecordWriter& writer, OzmObject& object)
{
    OzmFileTexture& texture = static_cast<OzmFileTexture&>(object);
    // This test comes before the head, so a texture that is not savable leaves nothing in the
    // file.
    if (!OzmIsSavable(&texture)) return;
    // The texture this one is an instance of, or null; the leading and trailing fields are both
    // written with it at hand.
    const OzmFileTexture* same = OzmCast<OzmFileTexture>(texture.GetReferenceTo());
    OzmIO& io = writer.GetIO();
    // When the head reports that no content follows, the field is already open but no block is. It
    // must be closed here without EndBlockWrite, or the next record would land inside it.
    if (!writer.WriteRecordHead(texture, "Texture", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    OzmWriteTextureLeading(io, texture, same);
    writer.WriteRecordProperties(texture);
    OzmWriteTextureTrailing(io, texture, const_cast<OzmFileTexture*>(same));
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteLayeredTexture(OzmRecordWriter& writer, OzmObject& object)
{
    OzmLayeredTexture& texture = static_cast<OzmLayeredTexture&>(object);
    if (!OzmIsSavable(&texture)) return;
    OzmIO& io = writer.GetIO();
    // As for textures: the field is open and the block is not, so only the field is closed.
    if (!writer.WriteRecordHead(texture, "LayeredTexture", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldInt("LayeredTexture", 100);
    writer.WriteRecordProperties(texture);
    OzmWriteBlendModes(io, texture);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Videos --------------------------------------------------------------------

bool ReadVideo(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmVideo* clip = OzmCreateFromTemplate<OzmVideo>(&reader.GetManager(), head.mName, head.mReferenced,
                                                     reader.GetRecordTemplates());
    if (!clip) return true;
    // The properties must come first: the file name handed to ReadClipMedia at the end is the one
    // they set. Keeping and joining also come before the early return, so that an instance is
    // registered too.
    reader.ReadRecordProperties(*clip);
    reader.KeepRecordObject(clip);
    JoinDocument(head, clip);
    // An instance shares its video's media.
    if (head.mReferenced && head.mReferenced->Is(OzmVideo::ClassId)) return true;
    OzmIO& io = reader.GetIO();
    clip->ImageTextureSetMipMap(io.ReadFieldInt("UseMipMap", 0) != 0);
    // WriteVideo writes version 101 only when it embeds the file, and then the two original fields
    // with it. A record without "Version" gives 0 and skips them, leaving the clip's own values.
    if (io.ReadFieldInt("Version", 0) > 100)
    {
        clip->SetOriginalFormat(io.ReadFieldInt("OriginalFormat", 0) != 0);
        clip->SetOriginalFilename(io.ReadFieldString("OriginalFilename", ""));
    }
    // "Filename" repeats the "Path" property, which is what counts.
    const OzmString relative(io.ReadFieldString("RelativeFilename", ""));
    reader.ReadClipMedia(*clip, OzmString(clip->GetFileName()), relative);
    return true;
}

// Writes an instance as its head and properties only, which matches the early return in ReadVideo.
// Any other clip gets its type, its properties with the file names adjusted for this file, and
// then the names again as fields, followed by the media when embedding.
void WriteVideo(OzmRecordWriter& writer, OzmObject& object)
{
    OzmVideo& clip = static_cast<OzmVideo&>(object);
    if (!OzmIsSavable(&clip)) return;
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(clip, "Video", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    if (clip.GetReferenceTo())
    {
        writer.WriteRecordProperties(clip);
        io.EndBlockWrite();
        io.EndFieldWrite();
        return;
    }
    const bool embed = writer.EmbedsMedia();
    io.WriteFieldString("Type", clip.GetTypeName());
    OzmString fileName(clip.GetFileName());
    // A clip that has only a relative name gets a full path made from it. With neither name,
    // fileName stays empty and the fields below are still written.
    if (fileName.IsEmpty() && *clip.GetRelativeFileName()) fileName = io.GetFullPathOf(clip.GetRelativeFileName());
    // The record names the file relative to the file written; the clip
    // keeps its own names.
    const OzmString relative(io.GetRelativePath(fileName.Buffer()));
    // Both values are saved before either property is changed. The changed names may exist only
    // while the properties are written, so a new way out between the Set calls and GiveBack would
    // have to restore them first.
    OzmKeptPropertyValue<OzmString> keptPath(clip.FindProperty("Path"), eOzmString);
    OzmKeptPropertyValue<OzmString> keptRelative(clip.FindProperty("RelPath"), eOzmString);
    clip.FindProperty("Path").Set(&fileName, eOzmString, false);
    clip.FindProperty("RelPath").Set(&relative, eOzmString, false);
    writer.WriteRecordProperties(clip);
    keptPath.GiveBack();
    keptRelative.GiveBack();
    // From here the clip has its own names back; the fields below therefore use the local fileName
    // and relative, not the clip.
    io.WriteFieldInt("UseMipMap", clip.ImageTextureGetMipMap() ? 1 : 0);
    if (embed)
    {
        // Must stay above 100, the limit ReadVideo tests before it reads the two original fields.
        io.WriteFieldInt("Version", 101);
        io.WriteFieldInt("OriginalFormat", 1);
        io.WriteFieldString("OriginalFilename", fileName.Buffer());
    }
    io.WriteFieldString("Filename", fileName.Buffer());
    io.WriteFieldString("RelativeFilename", relative.Buffer());
    if (embed) OzmWriteClipContent(io, clip, fileName, relative, clip.GetImageSequence());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion6Records

// ---- The reader's hook -------------------------------------------------------------

void OzmReaderOzm6Impl::ReadClipMedia(OzmMediaClip& clip, OzmString fileName, OzmString relative)
{
    // The folder stays empty when extraction is off or the record has no "Content", so none is
    // asked for without need. Otherwise an embedded file callback selects the media folder, and
    // without one the extraction folder is used. The shared function is called in every case,
    // since the clip's names need handling even with nothing to extract.
    OzmString folder;
    if (mOptions.mExtractEmbeddedData && mIO.GetFieldInstanceCount("Content") > 0)
        folder = mIO.HasEmbeddedFileCallback() ? mIO.GetMediaFolder(false)
                                               : mIO.GetExtractionFolder(true, GetExtractFolder());
    OzmReadClipMedia(mIO, clip, fileName, relative, mOptions.mExtractEmbeddedData, folder);
}
