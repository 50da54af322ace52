/*
 * Carries the file paths of textures, camera backgrounds and lights through the clips of the
 * "Media" section, where a clip name stands for a path. When writing, each texture and camera has
 * its media name replaced by a clip name, and the writer's destructor puts the old names back, so
 * the clip names hold only while that object lives. When reading the legacy layout, the clips are
 * gathered into a map from name to path and then applied to the objects already in the scene. In
 * the other layout a video object reads its own fields instead. Both readers can extract embedded
 * bytes and fall back to a file found by its relative name.
 */
#include "fileio/native/v5/media_records.h"

#include <cstdio>
#include <cstring>

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/file_texture.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/object.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/scene.h"

namespace {
// Both readers take this option as on when it is unset or when there are no settings.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData";

// The arrays hold owned pointers, so each string is deleted before Clear drops the pointers.
void FreeStrings(OzmArray<OzmString*>& strings)
{
    for (int i = 0; i < strings.GetCount(); ++i) delete strings.GetAt(i);
    strings.Clear();
}

// Uses the same criteria as Source, so the indices below this count are the ones Source accepts.
template <class T>
int SourceCount(const OzmScene& scene)
{
    return scene.GetSrcObjectCount(OzmCriteria::ObjectType(T::ClassId));
}

template <class T>
T* Source(const OzmScene& scene, int index)
{
    return static_cast<T*>(scene.GetSrcObject(OzmCriteria::ObjectType(T::ClassId), index));
}

// An empty path is refused before the stat, and a folder does not count, so a relative name that
// leads to a folder is not taken for an image.
bool IsFile(const char* path)
{
    OzmPlatformFileInfo info;
    return path[0] && OzmFileStat(info, path) && info.type != eOzmPlatformFolder;
}

// The path of one clip, its block current: the extracted file for embedded
// bytes, else the stored path as found beside the scene or as stored.
OzmString ReadClip(OzmIO& io, bool extract)
{
    // Above version 100 two more fields come before the file name. They are read but not used for
    // a clip.
    if (io.ReadFieldInt("Version", 100) > 100)
    {
        io.ReadFieldBool("OriginalFormat");
        io.ReadFieldString("OriginalFilename", "");
    }
    OzmString fileName(io.ReadFieldString("Filename", ""));
    OzmString relative(io.ReadFieldString("RelativeFilename", ""));
    if (io.BeginFieldRead("Content"))
    {
        // With extraction off this starts true, so the stored name is returned below without
        // looking on disk. With extraction on but no file name it stays false and the search below
        // runs.
        bool extracted = !extract;
        if (extract && !fileName.IsEmpty())
        {
            // The codec writes only inside the media folder, under the
            // stored name's last part, never over a file it did not make.
            bool written = false;
            extracted = io.ExtractEmbeddedFile(fileName, relative, nullptr, written, nullptr);
        }
        // The field is ended before the return, so both ways out leave the codec at the same
        // level.
        io.EndFieldRead();
        if (extracted) return fileName;
    }
    // Found beside the scene, else as stored.
    OzmString full = fileName.IsEmpty() ? OzmString() : OzmString(io.GetFullPathOf(fileName.Buffer()));
    if (!full.IsEmpty() && OzmFileExists(full.Buffer())) return full;
    OzmString beside = relative.IsEmpty() ? OzmString() : OzmString(io.GetFullPathOf(relative.Buffer()));
    if (!beside.IsEmpty() && OzmFileExists(beside.Buffer())) return beside;
    // Nothing was found on disk: the full form of the stored name is preferred, then that of the
    // relative one. With both names empty the result is empty and the caller drops the clip.
    if (!fileName.IsEmpty()) return full;
    return beside;
}
}  // namespace

// ---- Writing -----------------------------------------------------------------------

OzmMediaWriter5::OzmMediaWriter5(OzmScene& scene) : mScene(scene) {}

// Puts back the media names Write replaced, pairing object and name by index. The textures and
// cameras must therefore outlive this object.
OzmMediaWriter5::~OzmMediaWriter5()
{
    for (int i = 0; i < mTextures.GetCount(); ++i) mTextures.GetAt(i)->SetMediaString(mTextureNames.GetAt(i)->Buffer());
    for (int i = 0; i < mCameras.GetCount(); ++i)
        mCameras.GetAt(i)->SetBackgroundMediaName(mCameraNames.GetAt(i)->Buffer());
    FreeStrings(mPaths);
    FreeStrings(mNames);
    FreeStrings(mTextureNames);
    FreeStrings(mCameraNames);
}

// Gives one clip name per distinct path. A known path returns its earlier name whatever the base,
// so a camera showing a texture's image shares its clip. A new path takes its base name, numbered
// if taken: three paths with the base wood become wood, wood1 and wood2. The returned text belongs
// to mNames and lasts as long as this object.
const char* OzmMediaWriter5::NameFor(const OzmString& path, const OzmString& base)
{
    int index = -1;
    if (mPathIndex.Find(path.Buffer(), &index))
        return static_cast<OzmString*>(mPathIndex.GetFromIndex(index))->Buffer();
    OzmString name(base);
    char digits[16];
    for (int n = 1; mNameIndex.Find(name.Buffer()); ++n)
    {
        std::snprintf(digits, sizeof digits, "%d", n);
        // Each try starts again from the base, so the digits replace each other: wood2 follows
        // wood1, not wood12.
        name = base;
        name += digits;
    }
    OzmString* stored = new OzmString(name);
    // mPaths and mNames grow together, since Write pairs them by index.
    mPaths.Add(new OzmString(path));
    mNames.Add(stored);
    mPathIndex.Add(path.Buffer(), stored);
    mNameIndex.Add(stored->Buffer(), stored);
    return stored->Buffer();
}

// Names every texture and camera image first, then writes one clip per name. Returns the number of
// distinct clips, which can be lower than the number of objects; with none, the section is still
// written, but empty.
int OzmMediaWriter5::Write(OzmIO& io, bool embed)
{
    for (int i = 0; i < mScene.GetTextureCount(); ++i)
    {
        OzmFileTexture* texture = OzmCast<OzmFileTexture>(mScene.GetTexture(i));
        if (!texture) continue;
        mTextures.Add(texture);
        // The old media name is copied before it is overwritten below, for the destructor to
        // restore.
        mTextureNames.Add(new OzmString(texture->GetMediaString()));
        const OzmString path = OzmPathUtils::Clean(texture->GetFileName());
        const OzmString base = OzmPathUtils::GetFileName(path.Buffer(), false);
        // An empty path or base clears the media name, so the texture refers to no clip.
        texture->SetMediaString(path.IsEmpty() || base.IsEmpty() ? "" : NameFor(path, base));
    }
    for (int i = 0; i < SourceCount<OzmCamera>(mScene); ++i)
    {
        OzmCamera* camera = Source<OzmCamera>(mScene, i);
        mCameras.Add(camera);
        mCameraNames.Add(new OzmString(camera->GetBackgroundMediaName()));
        const OzmString path = OzmPathUtils::Clean(camera->GetBackgroundFileName());
        const OzmString base = OzmPathUtils::GetFileName(path.Buffer(), true);
        camera->SetBackgroundMediaName(path.IsEmpty() || base.IsEmpty() ? "" : NameFor(path, base));
    }
    // ASCII files never hold the bytes.
    const bool embedding = embed && io.IsBinary();
    io.BeginFieldWrite("Media");
    io.BeginBlockWrite();
    // The outer "Video" field is the list and each clip inside it is again a "Video" field, so the
    // reader opens the same name at two levels.
    io.BeginFieldWrite("Video");
    io.BeginBlockWrite();
    for (int i = 0; i < mNames.GetCount(); ++i)
    {
        const char* path = mPaths.GetAt(i)->Buffer();
        io.BeginFieldWrite("Video");
        io.WriteValueString(mNames.GetAt(i)->Buffer());
        io.BeginBlockWrite();
        io.WriteFieldString("Type", "Clip");
        if (embedding)
        {
            // Written only with embedded bytes. Without a version ReadClip assumes 100 and does
            // not look for the two fields that follow.
            io.WriteFieldInt("Version", 101);
            io.WriteFieldBool("OriginalFormat", true);
            io.WriteFieldString("OriginalFilename", path);
        }
        io.WriteFieldString("Filename", path);
        const OzmString relative(io.GetRelativePath(path));
        io.WriteFieldString("RelativeFilename", relative.Buffer());
        if (embedding)
        {
            // The bytes come after both file names, which ReadClip needs before it can extract
            // them.
            io.BeginFieldWrite("Content");
            io.EmbedFile(path, relative.Buffer(), nullptr);
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    return mNames.GetCount();
}

// ---- Reading -----------------------------------------------------------------------

void OzmReadMedia5(OzmIO& io, OzmScene& scene, OzmIOSettings* settings)
{
    if (!io.IsLegacyLayout() || !io.BeginFieldRead("Media")) return;
    const bool extract = !settings || settings->GetBoolProp(kExtractOption, true);
    // Media name to its clip's path (owned).
    OzmNameSet clips(20, true);
    OzmArray<OzmString*> paths;
    if (io.BeginBlockRead())
    {
        if (io.BeginFieldRead("Video"))
        {
            if (io.BeginBlockRead())
            {
                while (io.BeginFieldRead("Video"))
                {
                    const OzmString name(
                        OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
                    // The first clip of a name holds.
                    if (!name.IsEmpty() && !clips.Find(name.Buffer()) && io.BeginBlockRead())
                    {
                        if (std::strcmp(io.ReadFieldString("Type", ""), "Clip") == 0)
                        {
                            OzmString path = ReadClip(io, extract);
                            // A clip without a path is not registered, so a later clip of the same
                            // name can still take its place.
                            if (!path.IsEmpty())
                            {
                                // The array owns the string and the map only points to it, so the
                                // strings are freed after the last lookup.
                                paths.Add(new OzmString(OzmPathUtils::Clean(path.Buffer())));
                                clips.Add(name.Buffer(), paths.GetAt(paths.GetCount() - 1));
                            }
                        }
                        io.EndBlockRead();
                    }
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();

    const bool lookBeside = extract && !io.HasEmbeddedFileCallback();
    for (int i = 0; i < scene.GetTextureCount(); ++i)
    {
        OzmFileTexture* texture = OzmCast<OzmFileTexture>(scene.GetTexture(i));
        // A texture of another class, or one whose media name matches no clip, keeps its file
        // name.
        const OzmString* path =
            texture ? static_cast<const OzmString*>(clips.Find(texture->GetMediaString().Buffer())) : nullptr;
        if (!path) continue;
        texture->SetFileName(path->Buffer());
        // A relative name the texture already has is kept; only an empty one is derived from the
        // clip's path.
        if (!texture->GetRelativeFileName()[0]) texture->SetRelativeFileName(io.GetRelativePath(path->Buffer()));
        // When the clip's path does not exist, the texture's own relative name gets a try. The new
        // path is taken only if it is a file, else the missing one stays.
        if (lookBeside && !OzmFileExists(texture->GetFileName()) && texture->GetRelativeFileName()[0])
        {
            const OzmString beside = OzmPathUtils::Clean(io.GetFullPathOf(texture->GetRelativeFileName()));
            if (IsFile(beside.Buffer())) texture->SetFileName(beside.Buffer());
        }
    }
    for (int i = 0; i < SourceCount<OzmCamera>(scene); ++i)
    {
        OzmCamera* camera = Source<OzmCamera>(scene, i);
        if (const auto* path = static_cast<const OzmString*>(clips.Find(camera->GetBackgroundMediaName())))
            camera->SetBackgroundFileName(path->Buffer());
    }
    // A light's file name serves as the lookup key itself: when it equals a clip name, the clip's
    // path replaces it.
    for (int i = 0; i < SourceCount<OzmLight>(scene); ++i)
    {
        OzmLight* light = Source<OzmLight>(scene, i);
        if (const auto* path = static_cast<const OzmString*>(clips.Find(light->FileName.Get().Buffer())))
            light->FileName.Set(path, eOzmString);
    }
    FreeStrings(paths);
}

// Fills one video from its own fields. The legacy layout returns at once, as its paths come from
// the clips in OzmReadMedia5.
void OzmReadVideoObject5(OzmIO& io, OzmVideo& video, OzmIOSettings* settings)
{
    if (io.IsLegacyLayout()) return;
    const bool extract = !settings || settings->GetBoolProp(kExtractOption, true);
    video.ImageTextureSetMipMap(io.ReadFieldBool("UseMipMap"));
    if (io.ReadFieldInt("Version", 0) > 100)
    {
        video.SetOriginalFormat(io.ReadFieldBool("OriginalFormat"));
        video.SetOriginalFilename(io.ReadFieldString("OriginalFilename", ""));
    }
    // The file name comes from the video and not from a field read here, so it must be set before
    // this call.
    OzmString fileName(video.GetFileName());
    OzmString relative(io.ReadFieldString("RelativeFilename", ""));
    // "Content" is tested last, so the field is begun only when it will be extracted and ended.
    if (extract && !fileName.IsEmpty() && io.BeginFieldRead("Content"))
    {
        // Confined to the media folder, as the clips of the older layout.
        bool written = false;
        io.ExtractEmbeddedFile(fileName, relative, nullptr, written, nullptr);
        io.EndFieldRead();
    }
    video.SetFileName(fileName.Buffer());
    video.SetRelativeFileName(relative.Buffer());
    // The relative name is tried only when extraction is on, no callback handles embedded files
    // and the file is missing.
    if (extract && !io.HasEmbeddedFileCallback() && !OzmFileExists(video.GetFileName().Buffer()) && !relative.IsEmpty())
    {
        const OzmString beside = OzmPathUtils::Clean(io.GetFullPathOf(relative.Buffer()));
        if (IsFile(beside.Buffer())) video.SetFileName(beside.Buffer());
    }
}
