#pragma once
// The "Media" section of version-5 files: one video clip per distinct
// image file that the scene's file textures and camera backgrounds use,
// named by a media name the texture and camera records carry, with the
// image's path relative to the scene and, when asked, its bytes.

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmCamera;
class OzmFileTexture;
class OzmIO;
class OzmIOSettings;
class OzmScene;
class OzmVideo;

// Gives the scene's file textures and camera backgrounds their media names
// for one write and writes the clips; the names are taken back when it
// goes, so the caller's scene ends as it was.
class OzmMediaWriter5
{
public:
    explicit OzmMediaWriter5(OzmScene& scene);
    ~OzmMediaWriter5();
    OzmMediaWriter5(const OzmMediaWriter5&) = delete;
    OzmMediaWriter5& operator=(const OzmMediaWriter5&) = delete;

    // The section at the current block; embed stores the image bytes
    // (binary files only). The number of clips written.
    int Write(OzmIO& io, bool embed);

private:
    // The media name of path: the one it has, else base (made unique with
    // the smallest number appended) for a new clip.
    const char* NameFor(const OzmString& path, const OzmString& base);

    OzmScene& mScene;
    OzmArray<OzmString*> mPaths;
    OzmArray<OzmString*> mNames;
    OzmNameSet mPathIndex{20, true};
    OzmNameSet mNameIndex{20, true};
    // What the textures and cameras were named before this write.
    OzmArray<OzmFileTexture*> mTextures;
    OzmArray<OzmString*> mTextureNames;
    OzmArray<OzmCamera*> mCameras;
    OzmArray<OzmString*> mCameraNames;
};

// The clips of the "Media" section (legacy layout only) give their paths to
// the textures, camera backgrounds and light gobos that name them; embedded
// images are extracted into the file's media folder (option
// "Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData").
void OzmReadMedia5(OzmIO& io, OzmScene& scene, OzmIOSettings* settings);
// The body of a 5.8 layout "Video" object record, its block entered: the
// clip's switches and names, its embedded image extracted as above.
void OzmReadVideoObject5(OzmIO& io, OzmVideo& video, OzmIOSettings* settings);
