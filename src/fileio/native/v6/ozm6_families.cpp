#include "fileio/native/v6/ozm6_families.h"

#include "fileio/native/records/shared_records.h"
#include "fileio/native/v6/character_records.h"
#include "fileio/native/v6/document_records.h"
#include "fileio/native/v6/material_records.h"
#include "fileio/native/v6/model_records.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/pose_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "fileio/native/v7/ozm7_families.h"
#include "fileio/native/v7/pose_records.h"
#include "objects/document.h"
#include "scenegraph/scene.h"

namespace {
using Head = OzmRecordHead;
using enum OzmRecordMake;
using enum OzmRecordScope;
using enum OzmRecordGather;
using namespace OzmSharedRecords;
using namespace OzmVersion6Records;

// ---- The version-6 families -------------------------------------------------------
// The rows where version 6 differs from the version-7 table, in the reader's
// order of matching; the rows of that table that cover version 6 come after
// them (plug-in parameters, clusters, implementations and binding
// operators, the generic geometry, deformer and texture rows, and the kinds
// both versions take as generic objects). The writer's steps place these
// rows among the shared ones as the file lays the records out; the generic
// records come after all of them. A row that makes an object of its class
// (OzmRecordMake::eClass) reads a plain record: "Version", the properties,
// then the content of the object's class (plain_records.h).
// clang-format off
const OzmRecordFamily kFamilies[] = {
    // Before the plug-ins' parameters (step 10).
    {.mType = "Document", .mClass = "OzmDocument", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadDocument},
     .mWrite = {.mSceneStep = 5, .mDocumentStep = 10, .mGather = eDocument, .mBody = WriteDocument}},
    // model_records.cpp
    {.mType = "Model", .mClass = "OzmNode", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadModel},
     .mWrite = {.mSceneStep = 22, .mDocumentStep = 100, .mBody = WriteModel}},
    {.mType = "NodeAttribute", .mClass = "OzmNodeAttribute", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 24, .mDocumentStep = 110, .mBody = WriteNodeAttribute}},
    // geometry_content.cpp: a mesh of a node is written in its model's record.
    {.mType = "Geometry", .mSubType = "Mesh", .mClass = "OzmMesh", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    // NURBS and patches of a node are written in its model's record, the
    // other geometries in records of their own.
    {.mType = "Geometry", .mSubType = "Nurb", .mClass = "OzmNurbs", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "Patch", .mClass = "OzmPatch", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "NurbsSurface", .mClass = "OzmNurbsSurface", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "NurbsCurve", .mClass = "OzmNurbsCurve", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "TrimNurbsSurface", .mClass = "OzmTrimNurbsSurface", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "Boundary", .mClass = "OzmBoundary", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    // A line's record holds its properties only.
    {.mType = "Geometry", .mSubType = "Line", .mClass = "OzmLine", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    // A subdivision's record holds its level count; the level meshes are linked after reading.
    {.mType = "Geometry", .mSubType = "Subdiv", .mClass = "OzmSubDiv", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 25, .mDocumentStep = 115, .mBody = WriteNodeAttribute}},
    // Targets travel as "Shape" fields of their base geometry's record; a
    // record of its own is read by the geometry and deformer rows below.
    {.mClass = "OzmShape", .mVersions = kOzmRecordV6, .mWrite = {.mGather = eWithOwner}},
    {.mClass = "OzmBlendShape", .mVersions = kOzmRecordV6, .mWrite = {.mGather = eWithOwner}},
    {.mClass = "OzmBlendShapeChannel", .mVersions = kOzmRecordV6, .mWrite = {.mGather = eWithOwner}},
    {.mType = "Container", .mClass = "OzmContainer", .mVersions = kOzmRecordV6,
     .mRead = {.mScope = eSceneElseGeneric, .mContent = ReadContainerContent},
     .mWrite = {.mSceneStep = 35, .mVersion = 100, .mBody = WriteSimple, .mContent = WriteContainerContent}},
    // Between the shared implementations (160) and binding operators (180).
    {.mType = "BindingTable", .mClass = "OzmBindingTable", .mVersions = kOzmRecordV6,
     .mRead = {.mContent = ReadBindingTableContent},
     .mWrite = {.mSceneStep = 170, .mDocumentStep = 50, .mVersion = 100, .mBody = WriteSimple,
                .mContent = WriteBindingTableContent}},
    // pose_records.cpp
    {.mType = "Pose", .mSubType = "BindPose", .mClass = "OzmPose", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadPose},
     .mWrite = {.mSceneStep = 60, .mBody = WritePose}},
    {.mType = "Pose", .mSubType = "RestPose", .mClass = "OzmPose", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadPose}},
    {.mType = "SelectionNode", .mClass = "OzmSelectionNode", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadSelectionNode},
     .mWrite = {.mSceneStep = 62, .mBody = OzmVersion7Records::WriteSelectionNode}},
    // Members come through the connections.
    {.mType = "Collection", .mSubType = "SelectionSet", .mClass = "OzmSelectionSet", .mVersions = kOzmRecordV6,
     .mWrite = {.mSceneStep = 64, .mBody = OzmVersion7Records::WriteSelectionSet}},
    {.mType = "Collection", .mClass = "OzmCollection", .mVersions = kOzmRecordV6,
     .mWrite = {.mSceneStep = 66, .mDocumentStep = 90, .mVersion = 100, .mBody = WriteSimple}},
    // material_records.cpp
    {.mType = "Material", .mClass = "OzmSurfaceMaterial", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadMaterial},
     .mWrite = {.mSceneStep = 70, .mDocumentStep = 30, .mBody = WriteMaterial}},
    // media_records.cpp: videos, then file and layered textures
    {.mType = "Video", .mClass = "OzmVideo", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadVideo},
     .mWrite = {.mSceneStep = 110, .mDocumentStep = 33, .mBody = WriteVideo}},
    {.mType = "Texture", .mClass = "OzmFileTexture", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadTexture},
     .mWrite = {.mSceneStep = 120, .mDocumentStep = 36, .mBody = WriteTexture}},
    {.mType = "LayeredTexture", .mClass = "OzmLayeredTexture", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadLayeredTexture},
     .mWrite = {.mSceneStep = 121, .mDocumentStep = 37, .mBody = WriteLayeredTexture}},
    // plain_records.cpp; the reader keeps a weighted map's properties alone.
    {.mType = "GeometryWeightedMap", .mClass = "OzmGeometryWeightedMap", .mVersions = kOzmRecordV6,
     .mWrite = {.mSceneStep = 26, .mBody = WriteWeightedMap}},
    {.mType = "Deformer", .mSubType = "Skin", .mClass = "OzmSkin", .mVersions = kOzmRecordV6,
     .mRead = {.mScope = eSceneOnly, .mContent = ReadSkinContent},
     .mWrite = {.mSceneStep = 80, .mVersion = 100, .mBody = WriteSimple, .mContent = WriteSkinContent}},
    {.mType = "Deformer", .mSubType = "VertexCacheDeformer", .mClass = "OzmVertexCacheDeformer",
     .mVersions = kOzmRecordV6,
     .mRead = {.mScope = eSceneOnly},
     .mWrite = {.mSceneStep = 100, .mVersion = 100, .mBody = WriteSimple}},
    {.mType = "Cache", .mClass = "OzmCache", .mVersions = kOzmRecordV6,
     .mRead = {.mScope = eSceneElseGeneric, .mContent = ReadCacheContent},
     .mWrite = {.mSceneStep = 130, .mVersion = 100, .mBody = WriteSimple}},
    // character_records.cpp: poses first, then plugs, then constraints and characters.
    {.mType = "Pose", .mSubType = "CharacterPose", .mClass = "OzmCharacterPose", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadCharacterPose},
     .mWrite = {.mSceneStep = 200, .mBody = WriteCharacterPose}},
    {.mType = "ControlSetPlug", .mClass = "OzmControlSetPlug", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadControlSetPlug},
     .mWrite = {.mSceneStep = 210, .mBody = WriteControlSetPlug}},
    // constraint_records.cpp
    {.mType = "Constraint", .mSubType = "Character", .mClass = "OzmCharacter", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadCharacter},
     .mWrite = {.mSceneStep = 220, .mBody = WriteConstraint}},
    {.mType = "Constraint", .mClass = "OzmConstraint", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadConstraint},
     .mWrite = {.mSceneStep = 220, .mDocumentStep = 120, .mBody = WriteConstraint}},
    {.mType = "GenericNode", .mClass = "OzmGenericNode", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadGenericNode},
     .mWrite = {.mSceneStep = 30, .mGather = eSceneMembers, .mBody = WriteGenericNode}},
    {.mType = "SceneInfo", .mClass = "OzmDocumentInfo", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadSceneInfo},
     .mWrite = {.mSceneStep = 40, .mDocumentStep = 20, .mGather = eDocument, .mBody = WriteSceneInfo}},
    {.mType = "GlobalSettings", .mClass = "OzmGlobalSettings", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadGlobalSettings},
     .mWrite = {.mSceneStep = 1000, .mGather = eDocument, .mBody = WriteGlobalSettings}},
    // Animation travels in takes; these records, when a file has them, are read.
    {.mType = "AnimationStack", .mClass = "OzmAnimStack", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadAnimationStack}},
    {.mType = "AnimationLayer", .mClass = "OzmAnimLayer", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadAnimationLayer}},
    // thumbnail_records.cpp; a scene's own thumbnails are kept too, after its textures.
    {.mType = "Thumbnail", .mClass = "OzmThumbnail", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadThumbnail},
     .mWrite = {.mSceneStep = 125, .mDocumentStep = 95, .mBody = WriteThumbnail}},
    // A layer container that is no geometry has no record either: refused.
    {.mClass = "OzmLayerContainer", .mVersions = kOzmRecordV6},
    // Its class resolved by type and sub-type among all classes, as a
    // generic record (version 7 makes the row's class).
    {.mType = "ObjectMetaData", .mClass = "OzmObjectMetaData", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    {.mType = kOzmAnyRecordType, .mClass = "OzmObject", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
};
// clang-format on
}  // namespace

const OzmRecordFamily* OzmGetVersion6Families(int* count)
{
    if (count) *count = int(sizeof(kFamilies) / sizeof(kFamilies[0]));
    return kFamilies;
}

OzmVersion6Families::OzmVersion6Families(const OzmManager& manager)
    : OzmOlderVersionFamilies(kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), kOzmRecordV6, manager)
{}
