#include "fileio/native/v6/ozm6_families.h"

#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "objects/document.h"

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

// A kind whose record comes with its own family: nothing is read, and the
// writer refuses the objects (no body, not generic).
constexpr OzmRecordReading kLater = {.mMake = eNothing};

// ---- The version-6 families -------------------------------------------------------
// In the reader's order of matching; the writer's steps as the file lays
// the records out, the generic records after all of them.
// clang-format off
const OzmRecordFamily kFamilies[] = {
    {.mType = "Document", .mClass = "OzmDocument", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadDocument},
     .mWrite = {.mSceneStep = 10, .mDocumentStep = 10, .mGather = eDocument, .mBody = WriteDocument}},
    {.mType = "PluginParameters", .mVersions = kOzmRecordV6,
     .mRead = {.mMake = eByBody, .mBody = ReadPluginParameters},
     .mWrite = {.mSceneStep = 20, .mGather = eDocument, .mBody = WritePluginParameters}},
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
    // Seam(OzmReaderOzm6::RecordFamilies): the records of these kinds
    {.mType = "Model", .mClass = "OzmNode", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "NodeAttribute", .mClass = "OzmNodeAttribute", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Geometry", .mClass = "OzmGeometry", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "GeometryWeightedMap", .mClass = "OzmGeometryWeightedMap", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Material", .mClass = "OzmSurfaceMaterial", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Texture", .mClass = "OzmTexture", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "LayeredTexture", .mClass = "OzmLayeredTexture", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Video", .mClass = "OzmVideo", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Thumbnail", .mClass = "OzmThumbnail", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Deformer", .mClass = "OzmDeformer", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Pose", .mSubType = "CharacterPose", .mClass = "OzmCharacterPose", .mVersions = kOzmRecordV6,
     .mRead = kLater},
    {.mType = "Pose", .mClass = "OzmPose", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Container", .mClass = "OzmContainer", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Constraint", .mSubType = "Character", .mClass = "OzmCharacter", .mVersions = kOzmRecordV6,
     .mRead = kLater},
    {.mType = "Constraint", .mClass = "OzmConstraint", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "ControlSetPlug", .mClass = "OzmControlSetPlug", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Cache", .mClass = "OzmCache", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Implementation", .mClass = "OzmImplementation", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "BindingTable", .mClass = "OzmBindingTable", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "BindingOperator", .mClass = "OzmBindingOperator", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "SelectionNode", .mClass = "OzmSelectionNode", .mVersions = kOzmRecordV6, .mRead = kLater},
    {.mType = "Collection", .mClass = "OzmCollection", .mVersions = kOzmRecordV6, .mRead = kLater},
    // Seam(OzmWriterOzm6::RecordFamilies): classes written with the records above
    {.mClass = "OzmLayerContainer", .mVersions = kOzmRecordV6},
    {.mClass = "OzmAnimCurve", .mVersions = kOzmRecordV6},
    {.mClass = "OzmAnimCurveNode", .mVersions = kOzmRecordV6},
    {.mClass = "OzmAudio", .mVersions = kOzmRecordV6},
    {.mClass = "OzmAudioLayer", .mVersions = kOzmRecordV6},
    // Display layers and the like are generic objects.
    {.mClass = "OzmCollectionExclusive", .mVersions = kOzmRecordV6, .mWrite = {.mGeneric = true}},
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
    : OzmRecordFamilies(kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), kOzmRecordV6, manager)
{}
