#pragma once
// OzmObjScene: builds what an OBJ model holds into a scene. Each face
// group becomes one node with one mesh (positions, texture coordinates,
// normals, smoothing groups and per-polygon materials from the MTL
// libraries the file names); each rational B-spline surface becomes a node
// with a NURBS surface. Records the parser skipped, and what could not be
// built, are told as notices of the read report, at their lines.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "fileio/obj/mtl_library.h"
#include "fileio/renaming_strategy.h"

class OzmNode;
class OzmReadReport;
class OzmScene;
class OzmSurfaceMaterial;
struct OzmObjModel;
struct OzmObjSurface;

class OzmObjScene
{
public:
    // fileName names the file the model was read from: its folder is where
    // libraries and textures are looked for first. report outlives the
    // scene.
    OzmObjScene(OzmReadReport& report, OzmScene& scene, const OzmString& fileName);

    // Takes the model's steps (libraries, materials, surfaces, notices) in
    // its order; with groups, then makes a node of each face group under a
    // node named after the file when referenceNode is set. The model's
    // faces are freed on the way. False when a node could not be made.
    bool Build(OzmObjModel& model, bool groups, bool referenceNode);

private:
    // line 0 for none.
    void NotifyWith(OzmInt64 line, const char* before, std::string_view what, const char* after);
    void LoadLibraries(std::string_view rest, OzmInt64 line);
    void MakeMaterial(const std::string& name, OzmInt64 line);
    void BuildSurface(const OzmObjModel& model, const OzmObjSurface& surface, OzmInt64 line);
    bool BuildNodes(OzmObjModel& model, bool referenceNode);
    // With last, no group is built after this one: the model's faces are
    // freed before the mesh is built, so that the two are not held at once.
    bool BuildMesh(OzmObjModel& model, int group, const std::vector<int>& runs, OzmNode& node, bool last);
    std::string NodeName(const std::string& group);

    OzmReadReport& mReport;
    OzmScene& mScene;
    const OzmString& mFileName;
    OzmString mFolder;
    OzmMtlLibraries mLibraries;
    // The material of each name the model uses, null for one not found.
    std::vector<OzmSurfaceMaterial*> mMaterials;
    // File index → index in the mesh being built, -1 until met. The tables
    // are made once and only the entries a group set are reset after it.
    std::vector<int> mPointMap, mUVMap, mNormalMap, mMaterialMap;
    OzmRenamingStrategyNumber mNumbering;
    std::unordered_set<std::string> mNodeNames;
};
