#include "fileio/native/v7/ozm7_families.h"

#include <cstring>
#include <functional>

#include "animation/anim_curve.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/object_collection.h"
#include "fileio/native/records/object_type_table.h"
#include "fileio/native/records/shared_records.h"
#include "fileio/native/v7/anim_records.h"
#include "fileio/native/v7/character_records.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/native/v7/pose_records.h"
#include "fileio/native/v7/shading_records.h"
#include "fileio/native/v7/surface_contents.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {
using Head = OzmRecordHead;
using enum OzmRecordMake;
using enum OzmRecordScope;
using enum OzmRecordImport;
using enum OzmRecordExport;
using enum OzmRecordGather;
using namespace OzmSharedRecords;
using namespace OzmVersion7Records;

// ---- Record bodies and contents ----------------------------------------------
// A body or content runs only for an object of its row's class: the reader
// made it from the row, the writer found it by the row's class, or the
// object's class chose the row.

bool ReadMeshContent(OzmRecordReader& reader, OzmObject& object, const Head& head)
{
    using namespace OzmGeometryRecords;
    OzmMesh& mesh = static_cast<OzmMesh&>(object);
    const OzmGeometryReadOptions& options = reader.GetGeometryOptions();
    ReadState state{reader.GetIO(), reader.GetStatus(), options, &mesh};
    state.mContainer = head.mContainer;
    if (!ReadMesh(state, mesh)) return false;
    if (options.mLink) ReadLinkClusters(state, mesh);
    if (options.mShape) ReadLegacyShapes(state, mesh);
    return true;
}

void WriteMeshContent(OzmRecordWriter& writer, OzmObject& object)
{
    using namespace OzmGeometryRecords;
    OzmMesh& mesh = static_cast<OzmMesh&>(object);
    const int exportVersion = writer.GetExportYear();
    WriteMesh(writer.GetIO(), mesh, exportVersion);
    if (exportVersion == 2011 && mesh.GetControlPointsCount() > 0) WriteEmbeddedShapes(writer.GetIO(), mesh);
}

bool ReadShapeContent(OzmRecordReader& reader, OzmObject& object, const Head&)
{
    using namespace OzmGeometryRecords;
    OzmShape& shape = static_cast<OzmShape&>(object);
    ReadState state{reader.GetIO(), reader.GetStatus(), reader.GetGeometryOptions(), &shape};
    return ReadShape(state, shape);
}

void WriteShapeContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteState state(writer.GetIO(), writer.GetExportYear());
    OzmGeometryRecords::WriteShapeRecord(state, static_cast<OzmShape&>(object));
}

bool ReadSkinContent(OzmRecordReader& reader, OzmObject& object, const Head&)
{
    OzmIO& io = reader.GetIO();
    OzmGeometryRecords::ReadSkin(io, static_cast<OzmSkin&>(object), io.ReadFieldInt("Version", 100));
    return true;
}

void WriteSkinContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteSkin(writer.GetIO(), static_cast<OzmSkin&>(object), writer.GetExportYear());
}

bool ReadChannelContent(OzmRecordReader& reader, OzmObject& object, const Head&)
{
    OzmGeometryRecords::ReadChannel(reader.GetIO(), static_cast<OzmBlendShapeChannel&>(object));
    return true;
}

void WriteChannelContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteChannel(writer.GetIO(), static_cast<OzmBlendShapeChannel&>(object));
}

bool ReadCurveContent(OzmRecordReader& reader, OzmObject& object, const Head&)
{
    OzmReadAnimCurveContent(reader.GetIO(), reader.GetStatus(), static_cast<OzmAnimCurve&>(object));
    return true;
}

void WriteCurveContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmWriteAnimCurveContent(writer.GetIO(), writer.GetStatus(), static_cast<OzmAnimCurve&>(object));
}

// ---- The version-7 families ----------------------------------------------------
// In the reader's order of matching: a row with a sub-type comes before the
// row of any sub-type of the same type word. Every body reaches the file
// through the state all versions share (record_families.h); a row that
// also covers an older version, seen by that version after its own rows,
// calls only bodies whose layout is the same in each version it covers
// (shared_records.h), the others the version-7 layouts. A row whose class
// the SDK does not define yet reads as "not supported" and writes nothing.
// clang-format off
const OzmRecordFamily kFamilies[] = {
    {.mType = "PluginParameters", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eByBody, .mBody = ReadPluginParameters},
     .mWrite = {.mSceneStep = 10, .mGather = eDocument, .mBody = WritePluginParameters}},
    // Written with its document in "Documents".
    {.mType = "SceneInfo", .mClass = "OzmDocumentInfo", .mRead = {.mMake = eNothing}},
    {.mType = "Model", .mClass = "OzmNode",
     .mRead = {.mBody = ReadModel},
     .mWrite = {.mSceneStep = 40, .mDocumentStep = 120, .mGather = eModels, .mBody = WriteModel}},
    // Every node attribute, geometry included, is written in this family's
    // turn; the family of its class writes what follows its properties.
    {.mType = "NodeAttribute", .mClass = "OzmNodeAttribute",
     .mRead = {.mMake = eNodeAttribute, .mBody = ReadNodeAttribute},
     .mWrite = {.mSceneStep = 20, .mDocumentStep = 110, .mExport = eModelInScene, .mBody = WriteNodeAttribute}},
    {.mType = "Geometry", .mSubType = "Mesh", .mClass = "OzmMesh",
     .mRead = {.mContent = ReadMeshContent},
     .mWrite = {.mContent = WriteMeshContent}},
    {.mType = "Geometry", .mSubType = "Nurb", .mClass = "OzmNurbs",
     .mRead = {.mContent = OzmReadNurbContent},
     .mWrite = {.mContent = OzmWriteNurbContent}},
    {.mType = "Geometry", .mSubType = "NurbsSurface", .mClass = "OzmNurbsSurface",
     .mRead = {.mContent = OzmReadNurbsSurfaceContent},
     .mWrite = {.mContent = OzmWriteNurbsSurfaceContent}},
    {.mType = "Geometry", .mSubType = "Patch", .mClass = "OzmPatch",
     .mRead = {.mContent = OzmReadPatchContent},
     .mWrite = {.mContent = OzmWritePatchContent}},
    {.mType = "Geometry", .mSubType = "NurbsCurve", .mClass = "OzmNurbsCurve",
     .mRead = {.mContent = OzmReadNurbsCurveContent},
     .mWrite = {.mContent = OzmWriteNurbsCurveContent}},
    {.mType = "Geometry", .mSubType = "TrimNurbsSurface", .mClass = "OzmTrimNurbsSurface",
     .mRead = {.mContent = OzmReadTrimNurbsSurfaceContent},
     .mWrite = {.mContent = OzmWriteTrimNurbsSurfaceContent}},
    {.mType = "Geometry", .mSubType = "Boundary", .mClass = "OzmBoundary",
     .mRead = {.mContent = OzmReadBoundaryContent},
     .mWrite = {.mContent = OzmWriteBoundaryContent}},
    {.mType = "Geometry", .mSubType = "Line", .mClass = "OzmLine",
     .mRead = {.mContent = OzmReadLineContent},
     .mWrite = {.mContent = OzmWriteLineContent}},
    {.mType = "Geometry", .mSubType = "Shape", .mClass = "OzmShape",
     .mRead = {.mImport = eShape, .mContent = ReadShapeContent},
     .mWrite = {.mContent = WriteShapeContent}},
    // Geometry kinds without a record of their own are read with their
    // properties; the writer refuses them (no body, not generic), as a file
    // must not silently lack what the scene holds.
    {.mType = "Geometry", .mClass = "OzmGeometry", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eResolved}},
    {.mType = "Material", .mClass = "OzmSurfaceMaterial",
     .mRead = {.mMake = eByBody, .mBody = ReadMaterial},
     .mWrite = {.mSceneStep = 70, .mDocumentStep = 10, .mBody = WriteMaterial}},
    {.mType = "Texture", .mClass = "OzmFileTexture",
     .mRead = {.mAppClass = "QURNTextureDefinition", .mBody = OzmReadTextureRecord},
     .mWrite = {.mSceneStep = 140, .mDocumentStep = 30, .mBody = OzmWriteTextureRecord}},
    {.mType = "Thumbnail", .mClass = "OzmThumbnail",
     .mRead = {.mBody = OzmReadThumbnailRecord},
     .mWrite = {.mDocumentStep = 100, .mBody = OzmWriteThumbnailRecord}},
    {.mType = "Video", .mClass = "OzmVideo",
     .mRead = {.mContent = OzmReadVideoContent},
     .mWrite = {.mSceneStep = 130, .mDocumentStep = 20, .mBody = OzmWriteVideoRecord}},
    {.mType = "Container", .mClass = "OzmContainer",
     .mRead = {.mScope = eSceneElseGeneric, .mContent = OzmReadContainerContent},
     .mWrite = {.mSceneStep = 230, .mVersion = 100, .mBody = WriteSimple, .mContent = OzmWriteContainerContent}},
    {.mType = "Deformer", .mSubType = "Skin", .mClass = "OzmSkin",
     .mRead = {.mScope = eSceneOnly, .mContent = ReadSkinContent},
     .mWrite = {.mSceneStep = 80, .mVersion = 101, .mBody = WriteSimple, .mContent = WriteSkinContent}},
    {.mType = "Deformer", .mSubType = "Cluster", .mClass = "OzmCluster", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mScope = eSceneOnly, .mContent = ReadClusterContent},
     .mWrite = {.mSceneStep = 90, .mVersion = 100, .mBody = WriteSimple, .mContent = WriteClusterContent}},
    {.mType = "Deformer", .mSubType = "VertexCacheDeformer", .mClass = "OzmVertexCacheDeformer",
     .mRead = {.mScope = eSceneOnly, .mSkipVersion = true},
     .mWrite = {.mSceneStep = 100, .mBody = WriteSimple}},
    {.mType = "Deformer", .mSubType = "BlendShape", .mClass = "OzmBlendShape",
     .mRead = {.mScope = eSceneOnly, .mImport = eShape, .mSkipVersion = true},
     .mWrite = {.mSceneStep = 110, .mVersion = 100, .mBody = WriteSimple}},
    {.mType = "Deformer", .mSubType = "BlendShapeChannel", .mClass = "OzmBlendShapeChannel",
     .mRead = {.mScope = eSceneOnly, .mImport = eShape, .mContent = ReadChannelContent},
     .mWrite = {.mSceneStep = 120, .mVersion = 100, .mBody = WriteSimple, .mContent = WriteChannelContent}},
    // Other deformers are plain records of their properties, read in scenes only.
    {.mType = "Deformer", .mClass = "OzmDeformer", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eResolved, .mScope = eSceneOnly},
     .mWrite = {.mGeneric = true}},
    {.mType = "Pose", .mSubType = "CharacterPose", .mClass = "OzmCharacterPose",
     .mRead = {.mMake = eByBody, .mScope = eSceneOnly, .mBody = ReadCharacterPose},
     .mWrite = {.mSceneStep = 210, .mExport = eCharacter, .mGather = eCharacterPoses, .mBody = WriteCharacterPose}},
    // Bind and rest poses alike are written in this row's turn.
    {.mType = "Pose", .mSubType = "BindPose", .mClass = "OzmPose",
     .mRead = {.mScope = eSceneOnly, .mBody = ReadPose},
     .mWrite = {.mSceneStep = 60, .mGather = eExactClass, .mBody = WritePose}},
    {.mType = "Pose", .mSubType = "RestPose", .mClass = "OzmPose",
     .mRead = {.mScope = eSceneOnly, .mBody = ReadPose}},
    {.mType = "GenericNode", .mClass = "OzmGenericNode",
     .mRead = {.mSkipVersion = true},
     .mWrite = {.mSceneStep = 50, .mVersion = 100, .mBody = WriteSimple}},
    // Written in the turn of the constraints.
    {.mType = "Constraint", .mSubType = "Character", .mClass = "OzmCharacter",
     .mRead = {.mBody = ReadCharacter}},
    {.mType = "Constraint", .mClass = "OzmConstraint",
     .mRead = {.mMake = eByBody, .mBody = ReadConstraint},
     .mWrite = {.mSceneStep = 270, .mExport = eConstraintOrCharacter, .mBody = WriteConstraint}},
    {.mType = "ControlSetPlug", .mSubType = "ControlSetPlug", .mClass = "OzmControlSetPlug",
     .mRead = {.mScope = eSceneElseGeneric, .mSkipVersion = true},
     .mWrite = {.mSceneStep = 220, .mExport = eCharacter, .mGather = eControlSetPlugs, .mBody = WriteControlSetPlug}},
    {.mType = "ControlSetPlug", .mRead = {.mMake = eNothing}},
    {.mType = "Cache", .mClass = "OzmCache",
     .mRead = {.mScope = eSceneElseGeneric},
     .mWrite = {.mSceneStep = 150, .mBody = WriteSimple}},
    {.mType = "GlobalSettings", .mClass = "OzmGlobalSettings",
     .mRead = {.mMake = eByBody, .mScope = eSceneElseGeneric, .mBody = ReadGlobalSettings},
     .mWrite = {.mSceneStep = 340, .mExport = eSettingsInObjects, .mGather = eDocument, .mBody = WriteGlobalSettings}},
    {.mType = "Implementation", .mClass = "OzmImplementation", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mSkipVersion = true},
     .mWrite = {.mSceneStep = 160, .mDocumentStep = 40, .mVersion = 100, .mBody = WriteSimple}},
    {.mType = "BindingTable", .mClass = "OzmBindingTable",
     .mRead = {.mSkipVersion = true, .mContent = ReadBindingEntries},
     .mWrite = {.mSceneStep = 170, .mDocumentStep = 50, .mVersion = 100, .mBody = WriteSimple,
                .mContent = WriteBindingEntries}},
    {.mType = "BindingOperator", .mClass = "OzmBindingOperator", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mSkipVersion = true, .mContent = ReadBindingEntries},
     .mWrite = {.mSceneStep = 180, .mDocumentStep = 60, .mVersion = 100, .mBody = WriteSimple,
                .mContent = WriteBindingEntries}},
    {.mType = "SelectionNode", .mClass = "OzmSelectionNode",
     .mRead = {.mBody = ReadSelectionNode},
     .mWrite = {.mSceneStep = 240, .mGather = eSceneMembers, .mBody = WriteSelectionNode}},
    {.mType = "Collection", .mSubType = "SelectionSet", .mClass = "OzmSelectionSet",
     .mWrite = {.mSceneStep = 250, .mGather = eSceneMembers, .mBody = WriteSelectionSet}},
    {.mType = "Collection", .mClass = "OzmCollection",
     .mRead = {.mSkipVersion = true},
     .mWrite = {.mDocumentStep = 90, .mGather = eExactInstanceClass, .mVersion = 100, .mBody = WriteSimple}},
    // Written in "Documents".
    {.mType = "Document", .mClass = "OzmDocument", .mRead = {.mSkipVersion = true}},
    {.mType = "LayeredTexture", .mClass = "OzmLayeredTexture",
     .mRead = {.mBody = OzmReadLayeredTextureRecord},
     .mWrite = {.mSceneStep = 190, .mDocumentStep = 70, .mBody = OzmWriteLayeredTextureRecord}},
    {.mType = "ProceduralTexture", .mClass = "OzmProceduralTexture",
     .mWrite = {.mSceneStep = 200, .mDocumentStep = 80, .mBody = OzmWriteProceduralTextureRecord}},
    {.mType = "ObjectMetaData", .mClass = "OzmObjectMetaData",
     .mWrite = {.mGeneric = true}},
    {.mType = "AnimationStack", .mClass = "OzmAnimStack",
     .mRead = {.mImport = eAnimationOrAudio},
     .mWrite = {.mSceneStep = 280, .mDocumentStep = 130, .mBody = WriteSimple, .mContent = OzmWriteStackThumbnail}},
    {.mType = "AnimationLayer", .mClass = "OzmAnimLayer",
     .mRead = {.mImport = eAnimation},
     .mWrite = {.mSceneStep = 310, .mDocumentStep = 160, .mBody = WriteSimple}},
    {.mType = "AnimationCurveNode", .mClass = "OzmAnimCurveNode",
     .mRead = {.mImport = eAnimation},
     .mWrite = {.mSceneStep = 300, .mDocumentStep = 150, .mBody = WriteSimple}},
    {.mType = "AnimationCurve", .mClass = "OzmAnimCurve",
     .mRead = {.mImport = eAnimation, .mContent = ReadCurveContent},
     .mWrite = {.mSceneStep = 290, .mDocumentStep = 140, .mBody = WriteSimple, .mContent = WriteCurveContent}},
    {.mType = "AudioLayer", .mClass = "OzmAudioLayer",
     .mRead = {.mImport = eAudio},
     .mWrite = {.mSceneStep = 320, .mDocumentStep = 170, .mBody = WriteSimple}},
    {.mType = "Audio", .mClass = "OzmAudio",
     .mRead = {.mImport = eAudio, .mContent = ReadAudioContent},
     .mWrite = {.mSceneStep = 330, .mDocumentStep = 180, .mBody = WriteAudio}},
    {.mType = "SceneReference", .mClass = "OzmSceneReference",
     .mRead = {.mMake = eReference},
     .mWrite = {.mSceneStep = 260, .mBody = WriteSimple}},
    {.mType = "GeometryWeightedMap", .mClass = "OzmGeometryWeightedMap",
     .mRead = {.mContent = OzmReadWeightedMapContent},
     .mWrite = {.mSceneStep = 30, .mExport = eModelInScene, .mBody = OzmWriteWeightedMapRecord}},
    // Kinds that readers and writers of both versions take as generic
    // objects (display layers and the like).
    {.mType = "VOzmEnvironment", .mClass = "OzmEnvironment", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    {.mType = "CollectionExclusive", .mClass = "OzmCollectionExclusive", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    {.mType = "AnimationEvaluator", .mClass = "OzmAnimEvalClassic", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    {.mType = "SubDeformer", .mClass = "OzmSubDeformer", .mVersions = kOzmRecordV6 | kOzmRecordV7,
     .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    // The texture families' base: a plain texture has no record (version 6
    // preparation hides procedural ones; anything else is refused).
    {.mClass = "OzmTexture", .mVersions = kOzmRecordV6 | kOzmRecordV7},
    // Held by its container, whose record would carry its files; one that
    // is made a document's member is written as a generic object.
    {.mClass = "OzmContainerTemplate", .mVersions = kOzmRecordV6 | kOzmRecordV7, .mWrite = {.mGeneric = true}},
    {.mType = kOzmAnyRecordType, .mClass = "OzmObject",
     .mRead = {.mMake = eGeneric},
     .mWrite = {.mSceneStep = 350, .mDocumentStep = 190, .mGather = eGenericObjects, .mBody = WriteSimple,
                .mGeneric = true}},
};
// clang-format on

}  // namespace

const OzmRecordFamily* OzmGetRecordFamilies(int* count)
{
    if (count) *count = int(sizeof(kFamilies) / sizeof(kFamilies[0]));
    return kFamilies;
}

OzmVersion7Families::OzmVersion7Families(const OzmManager& manager)
    : OzmRecordFamilies(kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), kOzmRecordV7, manager)
{}

OzmOlderVersionFamilies::OzmOlderVersionFamilies(const OzmRecordFamily* own, int ownCount, unsigned version,
                                                 const OzmManager& manager)
    : OzmRecordFamilies(own, ownCount, kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), version, manager)
{}

void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmRecordFamilies& families)
{
    // The family of an entry's class says whether the generic object writer
    // takes it; a class no family names is left to it.
    for (int i = 0; i < table.GetCount(); ++i)
    {
        OzmObjectTypeTable::Entry* entry = table.GetAt(i);
        const OzmClassId& c = entry->mClass;
        entry->mGeneric = families.ForClass(c).mWrite.mGeneric;
        if (c.Is(OzmDocumentInfo::ClassId) || c.Is(OzmGlobalSettings::ClassId) || c.Is(OzmDocument::ClassId))
            entry->mTemplate = false;
    }
}

void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmManager& manager)
{
    OzmMarkGenericDefinitions(table, OzmVersion7Families(manager));
}
