#pragma once
// What a version-5 read does once its records are read: links that only
// the whole scene resolves, and the fix-ups the older layouts need. The
// reader keeps here what the records hand over for them as it reads.

#include "base/name_set.h"
#include "base/ozm_array.h"

class OzmCamera;
class OzmConstraintParent;
class OzmIOSettings;
class OzmNode;
class OzmScene;

class OzmScenePasses5
{
public:
    OzmScenePasses5() = default;
    OzmScenePasses5(const OzmScenePasses5&) = delete;
    OzmScenePasses5& operator=(const OzmScenePasses5&) = delete;

    // The legacy layout: the camera gets the texture of that name once
    // every record is read (ConnectCameraBackgroundTextures).
    void KeepCameraBackground(const char* fileName, OzmCamera& camera) { mBackgrounds.Add(fileName, &camera); }
    // A parent constraint's older offset (kOzmParentOffsetCount values),
    // applied once the connections give its first source.
    void KeepParentOffset(OzmConstraintParent& constraint, const double* offset);
    // Some record gave its node a mesh (whose skin may link clusters).
    void KeepMeshRead() { mReadMeshes = true; }

    // The legacy layout: clusters read from "Link" records of the models'
    // meshes get the nodes they name below root.
    void ResolveClusterLinks(const OzmArray<OzmNode*>& models, OzmNode& root, const OzmIOSettings* settings) const;
    // Legacy cameras whose background names a texture of the scene get it
    // as their background texture.
    void ConnectCameraBackgroundTextures(OzmScene& scene) const;
    // Parent constraints give their older offsets to their first sources.
    void ApplyParentOffsets();

private:
    // Background file name to camera.
    OzmNameSet mBackgrounds{20, true};
    // Six values each in mParentOffsets.
    OzmArray<OzmConstraintParent*> mOffsetParents;
    OzmArray<double> mParentOffsets;
    bool mReadMeshes = false;
};

namespace OzmVersion5Records {
// The legacy layout repeats a shared material or texture in every model
// that uses it: of the scene's materials (file textures) of one name that
// compare equal, the first stays and takes the others' places in the
// layers (material, diffuse texture) and in objects, the map of the 5.8
// layout's connections ("Material::name" to object); the others go.
void MergeDuplicateShading(OzmScene& scene, OzmNameSet& objects);
}  // namespace OzmVersion5Records
