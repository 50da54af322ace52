#pragma once
// OzmFileTexture: a texture whose image comes from a file. It keeps the
// file's absolute and relative names, the name of the video clip that
// stands for the file in the scene (the media name) and two flags. Names
// set on the texture go on to its first video source; the video sends its
// own names back when it is connected or renamed.

#include "geometry/texture.h"

class OzmFileTexture : public OzmTexture
{
public:
    enum EMaterialUse : int
    {
        eModelMaterial,
        eDefaultMaterial
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmFileTexture* Create(OzmManager* manager, const char* name);
    static OzmFileTexture* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The texture copy, then the three names and the UV values once more.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;

    // Never null; empty when unset.
    const char* GetFileName() const { return mFileName.Buffer(); }
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
    // False, changing nothing, for a null or empty name. Another file name
    // is the program's own: the texture is no longer named by a read.
    bool SetFileName(const char* name);
    bool SetRelativeFileName(const char* name);

    // Whether a read named the texture's file, and the folder of the file
    // read (empty for a stream). Writers copy a file a read named only from
    // inside that folder or the scene's media folder, so a scene file
    // cannot make them copy out whatever the process can read. Copies keep
    // both; neither is saved.
    bool IsNamedByRead() const { return mNamedByRead; }
    const char* GetSourceFolder() const { return mSourceFolder.Buffer(); }
    void SetNamedByRead(const char* sourceFolder)
    {
        mNamedByRead = true;
        mSourceFolder = sourceFolder ? sourceFolder : "";
    }

    EMaterialUse GetMaterialUse() const { return UseMaterial.Get() ? eModelMaterial : eDefaultMaterial; }
    void SetMaterialUse(EMaterialUse use);

    // The name of the video clip that stands for the file; null empties it.
    const OzmString& GetMediaString() const { return mMediaName; }
    void SetMediaString(const char* name) { mMediaName = name ? name : ""; }

    // Texture equality, the same "UseMaterial", file name and media name.
    bool operator==(const OzmFileTexture& other) const;
    bool operator!=(const OzmFileTexture& other) const { return !(*this == other); }

    OzmPropertyBool1 UseMaterial;
    OzmPropertyBool1 UseMipMap;

protected:
    OzmFileTexture(OzmManager* manager, const char* name) : OzmTexture(manager, name) {}

private:
    // Hands a name just stored to the first video source, unless it has it.
    void PassToClip(bool relative, const char* name);

    OzmString mFileName;
    OzmString mRelativeFileName;
    OzmString mMediaName;
    OzmString mSourceFolder;
    bool mNamedByRead = false;
};
