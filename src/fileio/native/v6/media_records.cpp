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
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/video.h"
#include "objects/document.h"
#include "objects/manager.h"

bool OzmReaderOzm6Impl::ReadTextureRecord(const OzmRecordHead& head)
{
    // An application's texture class takes every texture record and keeps
    // its properties only.
    OzmClassId classId = mManager.FindClass("QURNTextureDefinition");
    if (!classId.IsValid()) classId = OzmFileTexture::ClassId;
    OzmObject* object = OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, classId, &mTemplates);
    if (!object) return true;
    OzmFileTexture* texture = OzmCast<OzmFileTexture>(object);
    if (texture) OzmReadTextureNames(mIO, *texture, mOptions.mExtractEmbeddedData);
    ReadProperties(*object);
    if (texture) OzmReadTextureValues(mIO, *texture);
    Store(mFullName.Buffer(), object);
    Connect(*static_cast<OzmDocument*>(head.mContainer), object);
    return true;
}

bool OzmReaderOzm6Impl::ReadLayeredTextureRecord(const OzmRecordHead& head)
{
    OzmLayeredTexture* texture =
        OzmCreateFromTemplate<OzmLayeredTexture>(&mManager, head.mName, head.mReferenced, &mTemplates);
    if (!texture) return true;
    mIO.ReadFieldInt("Version", 100);
    OzmReadBlendModes(mIO, *texture);
    ReadProperties(*texture);
    Store(mFullName.Buffer(), texture);
    Connect(*static_cast<OzmDocument*>(head.mContainer), texture);
    return true;
}

void OzmWriterOzm6Impl::WriteTextureRecord(OzmFileTexture& texture)
{
    if (!OzmIsSavable(&texture)) return;
    const OzmFileTexture* same = OzmCast<OzmFileTexture>(texture.GetReferenceTo());
    if (!WriteObjectHeader(texture, "Texture"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    OzmWriteTextureLeading(mIO, texture, same);
    WriteObjectProperties(texture);
    OzmWriteTextureTrailing(mIO, texture, const_cast<OzmFileTexture*>(same));
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteLayeredTextureRecord(OzmLayeredTexture& texture)
{
    if (!OzmIsSavable(&texture)) return;
    if (!WriteObjectHeader(texture, "LayeredTexture"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("LayeredTexture", 100);
    WriteObjectProperties(texture);
    OzmWriteBlendModes(mIO, texture);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Videos --------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadVideoRecord(const OzmRecordHead& head)
{
    OzmVideo* clip = OzmCreateFromTemplate<OzmVideo>(&mManager, head.mName, head.mReferenced, &mTemplates);
    if (!clip) return true;
    ReadProperties(*clip);
    Store(mFullName.Buffer(), clip);
    Connect(*static_cast<OzmDocument*>(head.mContainer), clip);
    // An instance shares its video's media.
    if (head.mReferenced && head.mReferenced->Is(OzmVideo::ClassId)) return true;
    clip->ImageTextureSetMipMap(mIO.ReadFieldInt("UseMipMap", 0) != 0);
    if (mIO.ReadFieldInt("Version", 0) > 100)
    {
        clip->SetOriginalFormat(mIO.ReadFieldInt("OriginalFormat", 0) != 0);
        clip->SetOriginalFilename(mIO.ReadFieldString("OriginalFilename", ""));
    }
    // "Filename" repeats the "Path" property, which is what counts.
    const OzmString relative(mIO.ReadFieldString("RelativeFilename", ""));
    OzmString folder;
    if (mOptions.mExtractEmbeddedData && mIO.GetFieldInstanceCount("Content") > 0)
        folder = mIO.HasEmbeddedFileCallback()
                     ? mIO.GetMediaFolder(false)
                     : mIO.GetMediaFolder(true, mOptions.mExtractFolder.IsEmpty() ? nullptr
                                                                                  : mOptions.mExtractFolder.Buffer());
    OzmReadClipMedia(mIO, *clip, OzmString(clip->GetFileName()), relative, mOptions.mExtractEmbeddedData, folder);
    return true;
}

void OzmWriterOzm6Impl::WriteVideoRecord(OzmVideo& clip)
{
    if (!OzmIsSavable(&clip)) return;
    if (!WriteObjectHeader(clip, "Video"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    if (clip.GetReferenceTo())
    {
        WriteObjectProperties(clip);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        return;
    }
    // Media go inside binary files only.
    const bool embed = mOptions.mEmbedded && mIO.IsBinary();
    mIO.WriteFieldString("Type", clip.GetTypeName());
    OzmString fileName(clip.GetFileName());
    if (fileName.IsEmpty() && *clip.GetRelativeFileName()) fileName = mIO.GetFullPathOf(clip.GetRelativeFileName());
    // The record names the file relative to the file written; the clip
    // keeps its own names.
    const OzmString relative(mIO.GetRelativePath(fileName.Buffer()));
    OzmKeptPropertyValue<OzmString> keptPath(clip.FindProperty("Path"), eOzmString);
    OzmKeptPropertyValue<OzmString> keptRelative(clip.FindProperty("RelPath"), eOzmString);
    clip.FindProperty("Path").Set(&fileName, eOzmString, false);
    clip.FindProperty("RelPath").Set(&relative, eOzmString, false);
    WriteObjectProperties(clip);
    keptPath.GiveBack();
    keptRelative.GiveBack();
    mIO.WriteFieldInt("UseMipMap", clip.ImageTextureGetMipMap() ? 1 : 0);
    if (embed)
    {
        mIO.WriteFieldInt("Version", 101);
        mIO.WriteFieldInt("OriginalFormat", 1);
        mIO.WriteFieldString("OriginalFilename", fileName.Buffer());
    }
    mIO.WriteFieldString("Filename", fileName.Buffer());
    mIO.WriteFieldString("RelativeFilename", relative.Buffer());
    if (embed) OzmWriteClipContent(mIO, clip, fileName, relative, clip.GetImageSequence());
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
