/*
 * Maps each kind of version-7 record to the functions that read and write it, through one constant
 * table whose rows tie a type word and sub-type to a class. The functions before the table adapt
 * reader and writer calls to the signatures its rows need. An OzmRecordFamilies view keeps the
 * rows of one version and looks up their classes in the manager. Find goes from type words to a
 * row, ForClass from an object's class to a row, and GetWriteOrder sorts the writing rows by step.
 * A view holds pointers into its table, so the table must outlive it.
 */
#include "fileio/native/v7/record_families.h"

#include <cstring>
#include <functional>

#include "animation/anim_curve.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/anim_records.h"
#include "fileio/native/v7/geometry_records_impl.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/shading_records.h"
#include "fileio/native/v7/surface_records.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {
using Reader = OzmReaderOzm7Impl;
using Writer = OzmWriterOzm7Impl;
using Head = OzmRecordHead;
using enum OzmRecordMake;
using enum OzmRecordScope;
using enum OzmRecordImport;
using enum OzmRecordExport;
using enum OzmRecordGather;

// ---- Record bodies and contents ----------------------------------------------
// A body or content runs only for an object of its row's class: the reader
// made it from the row, the writer found it by the row's class, or the
// object's class chose the row.

bool ReadPluginParameters(Reader& reader, OzmObject*, const Head& head)
{
    // The name is the plug-in's, the sub-type its version.
    if (OzmReader* driver = reader.GetDriver()) driver->ReadPluginParameters(head.mName, head.mSubType);
    // Without a driver the record is passed over and still counts as read, so a file opened with
    // no driver does not fail here.
    return true;
}

void WritePluginParameters(Writer& writer, OzmObject&)
{
    if (OzmWriter* driver = writer.GetDriver()) driver->WritePluginParameters(writer.GetIO(), true);
}

bool ReadModel(Reader& reader, OzmObject* object, const Head&)
{
    return reader.ReadModel(object);
}

void WriteModel(Writer& writer, OzmObject& object)
{
    writer.WriteModel(static_cast<OzmNode*>(&object));
}

// The row has no sub-type, so a NodeAttribute record lands here whatever its second word is; the
// sub-type goes along because the row alone does not tell the kinds apart.
bool ReadNodeAttribute(Reader& reader, OzmObject* object, const Head& head)
{
    reader.ReadNodeAttribute(object, head.mSubType);
    return true;
}

void WriteNodeAttribute(Writer& writer, OzmObject& object)
{
    writer.WriteNodeAttributeRecord(static_cast<OzmNodeAttribute*>(&object));
}

// The shared body of many rows. What sets them apart stands in the row rather than here: the skin
// row gives version 101 and WriteSkinContent, the cache row gives neither.
void WriteSimple(Writer& writer, OzmObject& object)
{
    writer.WriteSimpleRecord(&object);
}

// Reads in three steps that share one ReadState: the mesh first, then clusters and legacy shapes
// if the read options ask for them. A false return comes only from the mesh step.
bool ReadMeshContent(Reader& reader, OzmObject& object, const Head& head)
{
    using namespace OzmGeometryRecords;
    OzmMesh& mesh = static_cast<OzmMesh&>(object);
    const OzmGeometryReadOptions& options = reader.GetGeometryOptions();
    ReadState state{reader.GetIO(), reader.GetStatus(), options, &mesh};
    state.mContainer = head.mContainer;
    // Stops before the clusters and shapes, so neither is attached to a mesh that could not be
    // read.
    if (!ReadMesh(state, mesh)) return false;
    if (options.mLink) ReadLinkClusters(state, mesh);
    if (options.mShape) ReadLegacyShapes(state, mesh);
    return true;
}

// Besides the mesh itself, one export version also gets its shapes embedded in the mesh record.
// The test is for equality, so neither 2010 nor 2012 takes that branch.
void WriteMeshContent(Writer& writer, OzmObject& object)
{
    using namespace OzmGeometryRecords;
    OzmMesh& mesh = static_cast<OzmMesh&>(object);
    const int exportVersion = writer.GetOptions().mExportVersion;
    WriteMesh(writer.GetIO(), mesh, exportVersion);
    if (exportVersion == 2011 && mesh.GetControlPointsCount() > 0) WriteEmbeddedShapes(writer.GetIO(), mesh);
}

bool ReadShapeContent(Reader& reader, OzmObject& object, const Head&)
{
    using namespace OzmGeometryRecords;
    OzmShape& shape = static_cast<OzmShape&>(object);
    ReadState state{reader.GetIO(), reader.GetStatus(), reader.GetGeometryOptions(), &shape};
    return ReadShape(state, shape);
}

void WriteShapeContent(Writer& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteState state(writer.GetIO(), writer.GetOptions().mExportVersion);
    OzmGeometryRecords::WriteShapeRecord(state, static_cast<OzmShape&>(object));
}

// The version is read before ReadSkin starts, as it is an argument of that call. A record with no
// Version field is taken as version 100, while the row's write side declares 101, so ReadSkin may
// be given either.
bool ReadSkinContent(Reader& reader, OzmObject& object, const Head&)
{
    OzmIO& io = reader.GetIO();
    OzmGeometryRecords::ReadSkin(io, static_cast<OzmSkin&>(object), io.ReadFieldInt("Version", 100));
    return true;
}

void WriteSkinContent(Writer& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteSkin(writer.GetIO(), static_cast<OzmSkin&>(object), writer.GetOptions().mExportVersion);
}

bool ReadClusterContent(Reader& reader, OzmObject& object, const Head&)
{
    OzmGeometryRecords::ReadCluster(reader.GetIO(), static_cast<OzmCluster&>(object));
    return true;
}

void WriteClusterContent(Writer& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteCluster(writer.GetIO(), static_cast<OzmCluster&>(object));
}

bool ReadChannelContent(Reader& reader, OzmObject& object, const Head&)
{
    OzmGeometryRecords::ReadChannel(reader.GetIO(), static_cast<OzmBlendShapeChannel&>(object));
    return true;
}

void WriteChannelContent(Writer& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteChannel(writer.GetIO(), static_cast<OzmBlendShapeChannel&>(object));
}

// The object parameter has no name because the row leaves the making to the body:
// ReadMaterialRecord gets the container, sub-type, name and id from the head and works from those
// instead of a ready object.
bool ReadMaterial(Reader& reader, OzmObject*, const Head& head)
{
    reader.ReadMaterialRecord(head.mContainer, head.mSubType, head.mName, head.mId, head.mReferenced);
    return true;
}

void WriteMaterial(Writer& writer, OzmObject& object)
{
    writer.WriteMaterial(&object);
}

bool ReadCharacterPose(Reader& reader, OzmObject*, const Head& head)
{
    reader.ReadCharacterPoseRecord(head.mContainer, head.mName, head.mId);
    return true;
}

void WriteCharacterPose(Writer& writer, OzmObject& object)
{
    writer.WriteCharacterPose(static_cast<OzmCharacterPose*>(&object));
}

// Both the BindPose and the RestPose row use this body with the same class, so the sub-type in the
// head is what tells ReadPose which of them it has.
bool ReadPose(Reader& reader, OzmObject* object, const Head& head)
{
    return reader.ReadPose(object, head.mSubType);
}

void WritePose(Writer& writer, OzmObject& object)
{
    writer.WritePose(static_cast<OzmPose*>(&object));
}

// Used by the Constraint row for the sub-type Character, which stands before the general
// Constraint row; otherwise ReadConstraint would take characters as well.
bool ReadCharacter(Reader& reader, OzmObject* object, const Head&)
{
    reader.ReadCharacter(object);
    return true;
}

// Gets the Constraint records that are not characters. The row covers many sub-types, so the
// sub-type is passed on, and the result of the read is returned rather than a fixed true.
bool ReadConstraint(Reader& reader, OzmObject*, const Head& head)
{
    return reader.ReadConstraintRecord(head.mContainer, head.mSubType, head.mName, head.mId);
}

void WriteConstraint(Writer& writer, OzmObject& object)
{
    writer.WriteConstraint(&object);
}

void WriteControlSetPlug(Writer& writer, OzmObject& object)
{
    writer.WriteControlSetPlug(static_cast<OzmControlSetPlug*>(&object));
}

// Makes no object: the values go straight into the settings the scene already has. With no scene
// at hand the properties are left unread and the record still counts as success.
bool ReadGlobalSettings(Reader& reader, OzmObject*, const Head&)
{
    if (OzmScene* scene = reader.GetScene()) reader.ReadObjectProperties(scene->GetGlobalSettings());
    return true;
}

// What arrives is the document, not the settings object, because the row gathers by eDocument
// although its class is OzmGlobalSettings.
void WriteGlobalSettings(Writer& writer, OzmObject& document)
{
    writer.WriteGlobalSettings(&document);
}

bool ReadSelectionNode(Reader& reader, OzmObject* object, const Head&)
{
    return reader.ReadSelectionNode(object);
}

void WriteSelectionNode(Writer& writer, OzmObject& object)
{
    writer.WriteSelectionNode(static_cast<OzmSelectionNode*>(&object));
}

void WriteSelectionSet(Writer& writer, OzmObject& object)
{
    writer.WriteSelectionSet(static_cast<OzmSelectionSet*>(&object));
}

bool ReadCurveContent(Reader& reader, OzmObject& object, const Head&)
{
    OzmReadAnimCurveContent(reader.GetIO(), reader.GetStatus(), static_cast<OzmAnimCurve&>(object));
    return true;
}

void WriteCurveContent(Writer& writer, OzmObject& object)
{
    OzmWriteAnimCurveContent(writer.GetIO(), writer.GetStatus(), static_cast<OzmAnimCurve&>(object));
}

bool ReadAudioContent(Reader& reader, OzmObject& object, const Head&)
{
    reader.ReadAudioContent(&object);
    return true;
}

void WriteAudio(Writer& writer, OzmObject& object)
{
    writer.WriteAudio(&object);
}

// ---- The version-7 families ----------------------------------------------------
// In the reader's order of matching: a row with a sub-type comes before the
// row of any sub-type of the same type word. A row whose class the SDK does
// not define yet reads as "not supported" and writes nothing.
// clang-format off
const OzmRecordFamily kFamilies[] = {
    {.mType = "PluginParameters",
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
    {.mType = "Geometry", .mClass = "OzmGeometry", .mRead = {.mMake = eResolved}},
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
    {.mType = "Deformer", .mSubType = "Cluster", .mClass = "OzmCluster",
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
    {.mType = "Deformer", .mClass = "OzmDeformer",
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
    {.mType = "Implementation", .mClass = "OzmImplementation",
     .mRead = {.mSkipVersion = true},
     .mWrite = {.mSceneStep = 160, .mDocumentStep = 40, .mVersion = 100, .mBody = WriteSimple}},
    {.mType = "BindingTable", .mClass = "OzmBindingTable",
     .mRead = {.mSkipVersion = true, .mContent = OzmReadBindingEntries},
     .mWrite = {.mSceneStep = 170, .mDocumentStep = 50, .mVersion = 100, .mBody = WriteSimple,
                .mContent = OzmWriteBindingEntries}},
    {.mType = "BindingOperator", .mClass = "OzmBindingOperator",
     .mRead = {.mSkipVersion = true, .mContent = OzmReadBindingEntries},
     .mWrite = {.mSceneStep = 180, .mDocumentStep = 60, .mVersion = 100, .mBody = WriteSimple,
                .mContent = OzmWriteBindingEntries}},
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
    {.mType = "ObjectMetaData", .mClass = "OzmObjectMetaData", .mWrite = {.mGeneric = true}},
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
    // Kinds that readers and writers take as generic objects.
    {.mType = "VOzmEnvironment", .mClass = "OzmEnvironment", .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    {.mType = "CollectionExclusive", .mClass = "OzmCollectionExclusive",
     .mRead = {.mMake = eGeneric},
     .mWrite = {.mGeneric = true}},
    {.mType = "AnimationEvaluator", .mClass = "OzmAnimEvalClassic",
     .mRead = {.mMake = eGeneric},
     .mWrite = {.mGeneric = true}},
    {.mType = "SubDeformer", .mClass = "OzmSubDeformer", .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}},
    // The texture families' base: a plain texture has no record.
    {.mClass = "OzmTexture"},
    // Held by its container, whose record would carry its files; one that
    // is made a document's member is written as a generic object.
    {.mClass = "OzmContainerTemplate", .mWrite = {.mGeneric = true}},
    {.mType = kOzmAnyRecordType, .mClass = "OzmObject",
     .mRead = {.mMake = eGeneric},
     .mWrite = {.mSceneStep = 350, .mDocumentStep = 190, .mGather = eGenericObjects, .mBody = WriteSimple,
                .mGeneric = true}},
};
// clang-format on

// The any-type row of a table that has none.
const OzmRecordFamily kNoFamily{.mType = kOzmAnyRecordType, .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}};
}  // namespace

// The array has static storage and stays valid for the whole run; the caller must not free it. The
// order of the rows is part of the contract, as Find takes the first match.
const OzmRecordFamily* OzmGetRecordFamilies(int* count)
{
    if (count) *count = int(sizeof(kFamilies) / sizeof(kFamilies[0]));
    return kFamilies;
}

// ---- Views ---------------------------------------------------------------------

OzmRecordFamilies::OzmRecordFamilies(const OzmRecordFamily* rows, int count, unsigned version,
                                     const OzmManager& manager)
    : mTable(rows)
{
    // Walks the whole table, not just the wanted version, so that mClasses gets one entry per row
    // and ClassOf can use a row's position as index. mRows holds only the rows that pass the
    // version test. With three rows of which the second belongs to another version, mClasses has
    // three entries and mRows two.
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordFamily& row = rows[i];
        // Must stay above the version test, or the entries would no longer line up with the table.
        // A row without a class, such as PluginParameters, gets an empty id, which ForClass skips.
        mClasses.Add(row.mClass ? manager.FindClass(row.mClass) : OzmClassId());
        if (!(row.mVersions & version)) continue;
        mRows.Add(&row);
        // The first any-type row of the version wins. It is kept in mRows as well, so its class
        // OzmObject still takes part in ForClass.
        if (!mAnyType && row.mType && std::strcmp(row.mType, kOzmAnyRecordType) == 0) mAnyType = &row;
    }
    // From here on mAnyType is set, which lets the lookups return a reference without a null test.
    // kNoFamily lies outside the table, so ClassOf gives an empty id for it.
    if (!mAnyType) mAnyType = &kNoFamily;
}

OzmRecordFamilies::OzmRecordFamilies(unsigned version, const OzmManager& manager)
    : OzmRecordFamilies(kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), version, manager)
{}

// Finds the class by the row's place in the table, so the argument must be the row itself and not
// a copy; a copy lies outside the array and yields the empty id.
const OzmClassId& OzmRecordFamilies::ClassOf(const OzmRecordFamily& family) const
{
    static const OzmClassId kNone;
    // std::less orders pointers into different arrays too, where the plain operator gives no
    // dependable answer; the row may well be kNoFamily or come from another table.
    const std::less<const OzmRecordFamily*> before;
    if (before(&family, mTable) || !before(&family, mTable + mClasses.GetCount())) return kNone;
    return mClasses.GetArray()[&family - mTable];
}

// Takes the first row in table order whose type is equal and whose sub-type is equal or missing.
// Geometry with Mesh stops at the mesh row; Geometry with a sub-type no row names runs on to the
// row for OzmGeometry; an unknown type word ends at the any-type row. A general row placed above a
// special one would hide it.
const OzmRecordFamily& OzmRecordFamilies::Find(const char* type, const char* subType) const
{
    if (!type) return *mAnyType;
    if (!subType) subType = "";
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmRecordFamily* row = mRows.GetAt(i);
        // Rows without a type, such as the one for OzmTexture, are passed over: they can be found
        // by class but not by name.
        if (row->mType && std::strcmp(row->mType, type) == 0 &&
            (!row->mSubType || std::strcmp(row->mSubType, subType) == 0))
            return *row;
    }
    return *mAnyType;
}

// Finds the row whose class is nearest to the given one among its bases, and remembers the answer
// by class slot. It is const but may fill the cache. The result refers to a row of the table or to
// kNoFamily, so it stays good when the cache is cleared later.
const OzmRecordFamily& OzmRecordFamilies::ForClass(const OzmClassId& classId) const
{
    const unsigned slot = classId.GetSlot();
    if (slot == 0) return *mAnyType;
    // A destroyed class frees its slot for another.
    if (mDestroyCount != OzmClassId::GetDestroyCount())
    {
        mByClassSlot.Clear();
        mDestroyCount = OzmClassId::GetDestroyCount();
    }
    // Cached values are positions in mRows plus one, so that 0 can mean not looked up yet: the
    // first row is kept as 1 and the minus one undoes it.
    if (slot < unsigned(mByClassSlot.GetCount()) && mByClassSlot.GetAt(int(slot)) > 0)
        return *mRows.GetAt(mByClassSlot.GetAt(int(slot)) - 1);

    // The search has no early exit, since a nearer class may stand further down: a mesh, if its
    // class derives from the node attribute class, first matches the NodeAttribute row and then
    // moves on to the mesh row.
    int best = -1;
    OzmClassId bestClass;
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmClassId& own = ClassOf(*mRows.GetAt(i));
        // An invalid id belongs to a row with no class or one the manager does not know; such a
        // row cannot be chosen by class.
        if (!own.IsValid() || !classId.Is(own)) continue;
        // The nearest class wins; the first row of a class over the later ones.
        if (best < 0 || (own != bestClass && own.Is(bestClass)))
        {
            best = i;
            bestClass = own;
        }
    }
    if (best < 0) return *mAnyType;
    while (slot >= unsigned(mByClassSlot.GetCount())) mByClassSlot.Add(0);
    // The loop above has grown the array with zeros up to this slot: for slot 7 and a cache of 3
    // entries it adds five, making 8.
    mByClassSlot.SetAt(int(slot), best + 1);
    return *mRows.GetAt(best);
}

// Fills the list with the rows that write, lowest step first, for a scene or for a plain document;
// earlier contents are lost. For a document, Model with 120 goes in first, NodeAttribute with 110
// before it, then Material with 10 in front of both.
void OzmRecordFamilies::GetWriteOrder(bool scene, OzmArray<const OzmRecordFamily*>& order) const
{
    order.Clear();
    auto step = [scene](const OzmRecordFamily* row) {
        return scene ? row->mWrite.mSceneStep : row->mWrite.mDocumentStep;
    };
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmRecordFamily* row = mRows.GetAt(i);
        // A row needs both a step above zero and a body. The mesh row sets only a content, so it
        // has no turn of its own and its objects are written in the turn of NodeAttribute.
        if (step(row) <= 0 || !row->mWrite.mBody) continue;
        // Insertion by step; few rows write, so this stays short.
        int at = order.GetCount();
        while (at > 0 && step(order.GetAt(at - 1)) > step(row)) --at;
        // The loop's comparison is strict, so rows with equal steps keep their table order.
        order.InsertAt(at, row);
    }
}
