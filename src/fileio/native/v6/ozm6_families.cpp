#include "fileio/native/v6/ozm6_families.h"

#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "fileio/native/v7/ozm7_families.h"
#include "geometry/file_texture.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layered_texture.h"
#include "geometry/surface_material.h"
#include "geometry/thumbnail.h"
#include "geometry/video.h"
#include "objects/container.h"
#include "objects/document.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {
using Reader = OzmReaderOzm6Impl;
using Writer = OzmWriterOzm6Impl;
using Head = OzmRecordHead;
using enum OzmRecordMake;
using enum OzmRecordScope;
using enum OzmRecordGather;

bool ReadPluginParameters(OzmRecordReader& base, OzmObject*, const Head& head)
{
    static_cast<Reader&>(base).ReadPluginParametersRecord(head);
    return true;
}

void WritePluginParameters(OzmRecordWriter& base, OzmObject&)
{
    static_cast<Writer&>(base).WritePluginParametersRecords();
}

bool ReadSceneInfo(OzmRecordReader& base, OzmObject*, const Head& head)
{
    static_cast<Reader&>(base).ReadSceneInfoRecord(head);
    return true;
}

void WriteSceneInfo(OzmRecordWriter& base, OzmObject& document)
{
    static_cast<Writer&>(base).WriteSceneInfoRecord(static_cast<OzmDocument&>(document));
}

bool ReadDocument(OzmRecordReader& base, OzmObject*, const Head& head)
{
    static_cast<Reader&>(base).ReadDocumentRecord(head);
    return true;
}

void WriteDocument(OzmRecordWriter& base, OzmObject& document)
{
    static_cast<Writer&>(base).WriteDocumentRecord(static_cast<OzmDocument&>(document));
}

bool ReadGenericNode(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadGenericNodeRecord(head);
}

void WriteGenericNode(OzmRecordWriter& base, OzmObject& node)
{
    static_cast<Writer&>(base).WriteGenericNodeRecord(node);
}

bool ReadGlobalSettings(OzmRecordReader& base, OzmObject*, const Head&)
{
    return static_cast<Reader&>(base).ReadSceneGlobalSettings();
}

void WriteGlobalSettings(OzmRecordWriter& base, OzmObject& document)
{
    static_cast<Writer&>(base).WriteGlobalSettingsRecord(static_cast<OzmDocument&>(document));
}

bool ReadAnimationStack(OzmRecordReader& base, OzmObject*, const Head& head)
{
    static_cast<Reader&>(base).ReadAnimationRecord(head, "OzmAnimStack");
    return true;
}

bool ReadAnimationLayer(OzmRecordReader& base, OzmObject*, const Head& head)
{
    static_cast<Reader&>(base).ReadAnimationRecord(head, "OzmAnimLayer");
    return true;
}

bool ReadModel(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadModelRecord(head);
}

void WriteModel(OzmRecordWriter& base, OzmObject& node)
{
    static_cast<Writer&>(base).WriteModelRecord(static_cast<OzmNode&>(node));
}

bool ReadNodeAttribute(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadNodeAttributeRecord(head);
}

void WriteNodeAttribute(OzmRecordWriter& base, OzmObject& attribute)
{
    static_cast<Writer&>(base).WriteNodeAttributeRecord(static_cast<OzmNodeAttribute&>(attribute));
}

template <const char* Class>
bool ReadDeformer(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadDeformerRecord(head, Class);
}

template <const char* Class>
bool ReadPlain(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadPlainRecord(head, Class) != nullptr;
}

bool ReadCache(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadCacheRecord(head, "OzmCache");
}

template <const char* Type>
void WritePlain(OzmRecordWriter& base, OzmObject& object)
{
    static_cast<Writer&>(base).WritePlainRecord(object, Type);
}

bool ReadPose(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadPoseRecord(head);
}

void WritePose(OzmRecordWriter& base, OzmObject& pose)
{
    static_cast<Writer&>(base).WritePoseRecord(static_cast<OzmPose&>(pose));
}

bool ReadSelectionNode(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadSelectionNodeRecord(head);
}

void WriteSelectionNode(OzmRecordWriter& base, OzmObject& node)
{
    static_cast<Writer&>(base).WriteSelectionNodeRecord(static_cast<OzmSelectionNode&>(node));
}

bool ReadCollection(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadCollectionRecord(head);
}

void WriteSelectionSet(OzmRecordWriter& base, OzmObject& set)
{
    static_cast<Writer&>(base).WriteSelectionSetRecord(static_cast<OzmSelectionSet&>(set));
}

template <const char* Class>
bool ReadShading(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadShadingRecord(head, Class);
}

template <const char* Type>
void WriteShading(OzmRecordWriter& base, OzmObject& object)
{
    static_cast<Writer&>(base).WriteShadingRecord(object, Type);
}

bool ReadContainer(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadContainerRecord(head);
}

bool ReadMaterial(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadMaterialRecord(head);
}

void WriteMaterial(OzmRecordWriter& base, OzmObject& material)
{
    static_cast<Writer&>(base).WriteMaterialRecord(static_cast<OzmSurfaceMaterial&>(material));
}

bool ReadTexture(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadTextureRecord(head);
}

void WriteTexture(OzmRecordWriter& base, OzmObject& texture)
{
    static_cast<Writer&>(base).WriteTextureRecord(static_cast<OzmFileTexture&>(texture));
}

bool ReadLayeredTexture(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadLayeredTextureRecord(head);
}

void WriteLayeredTexture(OzmRecordWriter& base, OzmObject& texture)
{
    static_cast<Writer&>(base).WriteLayeredTextureRecord(static_cast<OzmLayeredTexture&>(texture));
}

bool ReadVideo(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadVideoRecord(head);
}

void WriteVideo(OzmRecordWriter& base, OzmObject& clip)
{
    static_cast<Writer&>(base).WriteVideoRecord(static_cast<OzmVideo&>(clip));
}

bool ReadThumbnail(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadThumbnailRecord(head);
}

void WriteThumbnail(OzmRecordWriter& base, OzmObject& thumbnail)
{
    static_cast<Writer&>(base).WriteThumbnailRecord(static_cast<OzmThumbnail&>(thumbnail));
}

void WriteContainer(OzmRecordWriter& base, OzmObject& container)
{
    static_cast<Writer&>(base).WriteContainerRecord(static_cast<OzmContainer&>(container));
}

void WriteWeightedMap(OzmRecordWriter& base, OzmObject& map)
{
    static_cast<Writer&>(base).WriteWeightedMapRecord(static_cast<OzmGeometryWeightedMap&>(map));
}

// character_records.cpp, constraint_records.cpp
bool ReadCharacter(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadCharacterRecord(head);
}

bool ReadCharacterPose(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadCharacterPoseRecord(head);
}

bool ReadControlSetPlug(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadControlSetPlugRecord(head);
}

bool ReadConstraint(OzmRecordReader& base, OzmObject*, const Head& head)
{
    return static_cast<Reader&>(base).ReadConstraintRecord(head);
}

void WriteConstraint(OzmRecordWriter& base, OzmObject& constraint)
{
    static_cast<Writer&>(base).WriteConstraintRecord(constraint);
}

void WriteCharacterPose(OzmRecordWriter& base, OzmObject& pose)
{
    static_cast<Writer&>(base).WriteCharacterPoseRecord(static_cast<OzmCharacterPose&>(pose));
}

void WriteControlSetPlug(OzmRecordWriter& base, OzmObject& plug)
{
    static_cast<Writer&>(base).WriteControlSetPlugRecord(static_cast<OzmControlSetPlug&>(plug));
}

constexpr char kWeightedMap[] = "OzmGeometryWeightedMap";
constexpr char kImplementation[] = "OzmImplementation";
constexpr char kBindingTable[] = "OzmBindingTable";
constexpr char kBindingOperator[] = "OzmBindingOperator";
constexpr char kImplementationWord[] = "Implementation";
constexpr char kBindingTableWord[] = "BindingTable";
constexpr char kBindingOperatorWord[] = "BindingOperator";

constexpr char kSkin[] = "OzmSkin";
constexpr char kCluster[] = "OzmCluster";
constexpr char kVertexCacheDeformer[] = "OzmVertexCacheDeformer";
constexpr char kCache[] = "OzmCache";
constexpr char kDeformerWord[] = "Deformer";
constexpr char kCacheWord[] = "Cache";
constexpr char kCollectionWord[] = "Collection";

// ---- The version-6 families -------------------------------------------------------
// The rows where version 6 differs from the version-7 table, in the reader's
// order of matching; the rows of that table that cover version 6 come after
// them (the generic geometry, deformer and texture rows, and the kinds
// both versions take as generic objects). The writer's steps
// as the file lays the records out, the generic records after all of them.
// clang-format off
const OzmRecordFamily kFamilies[] = {
    {.mType = "Document", .mClass = "OzmDocument", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadDocument},
     .mWrite = {.mSceneStep = 10, .mDocumentStep = 10, .mGather = eDocument, .mBody = WriteDocument}},
    {.mType = "PluginParameters", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadPluginParameters},
     .mWrite = {.mSceneStep = 20, .mGather = eDocument, .mBody = WritePluginParameters}},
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
    // container_records.cpp
    {.mType = "Container", .mClass = "OzmContainer", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadContainer},
     .mWrite = {.mSceneStep = 35, .mBody = WriteContainer}},
    {.mType = "Implementation", .mClass = kImplementation, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadShading<kImplementation>},
     .mWrite = {.mSceneStep = 140, .mDocumentStep = 40, .mBody = WriteShading<kImplementationWord>}},
    {.mType = "BindingTable", .mClass = kBindingTable, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadShading<kBindingTable>},
     .mWrite = {.mSceneStep = 150, .mDocumentStep = 50, .mBody = WriteShading<kBindingTableWord>}},
    {.mType = "BindingOperator", .mClass = kBindingOperator, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadShading<kBindingOperator>},
     .mWrite = {.mSceneStep = 160, .mDocumentStep = 60, .mBody = WriteShading<kBindingOperatorWord>}},
    // pose_records.cpp
    {.mType = "Pose", .mSubType = "BindPose", .mClass = "OzmPose", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadPose},
     .mWrite = {.mSceneStep = 60, .mBody = WritePose}},
    {.mType = "Pose", .mSubType = "RestPose", .mClass = "OzmPose", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadPose}},
    {.mType = "SelectionNode", .mClass = "OzmSelectionNode", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadSelectionNode},
     .mWrite = {.mSceneStep = 62, .mBody = WriteSelectionNode}},
    {.mType = "Collection", .mSubType = "SelectionSet", .mClass = "OzmSelectionSet", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadCollection},
     .mWrite = {.mSceneStep = 64, .mBody = WriteSelectionSet}},
    {.mType = "Collection", .mClass = "OzmCollection", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadCollection},
     .mWrite = {.mSceneStep = 66, .mDocumentStep = 90, .mBody = WritePlain<kCollectionWord>}},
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
    // plain_records.cpp
    {.mType = "GeometryWeightedMap", .mClass = kWeightedMap, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadPlain<kWeightedMap>},
     .mWrite = {.mSceneStep = 26, .mBody = WriteWeightedMap}},
    {.mType = "Deformer", .mSubType = "Skin", .mClass = kSkin, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadDeformer<kSkin>},
     .mWrite = {.mSceneStep = 80, .mBody = WritePlain<kDeformerWord>}},
    {.mType = "Deformer", .mSubType = "Cluster", .mClass = kCluster, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadDeformer<kCluster>},
     .mWrite = {.mSceneStep = 90, .mBody = WritePlain<kDeformerWord>}},
    {.mType = "Deformer", .mSubType = "VertexCacheDeformer", .mClass = kVertexCacheDeformer,
     .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadPlain<kVertexCacheDeformer>},
     .mWrite = {.mSceneStep = 100, .mBody = WritePlain<kDeformerWord>}},
    {.mType = "Cache", .mClass = kCache, .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadCache},
     .mWrite = {.mSceneStep = 130, .mBody = WritePlain<kCacheWord>}},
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
