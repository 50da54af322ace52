#include "sdk_startup.h"

#include <string_view>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/audio.h"
#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/constraint.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "animation/character/control_set_plug.h"
#include "animation/converter_animation.h"
#include "animation/property_animation.h"
#include "animation/curve/vf_curve_pools.h"
#include "animation/node_animation_hooks.h"
#include "base/message.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_base.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/io_worker.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/geometry_base.h"
#include "geometry/geometry_clone_hooks.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layer_container.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/node_geometry_hooks.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/callback.h"
#include "objects/collection.h"
#include "objects/container.h"
#include "objects/define_record.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/object.h"
#include "objects/simple_objects.h"
#include "objects/startup.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/lod_group.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/node_transform.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_reference.h"
#include "scenegraph/selection.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"

namespace {
// Built-in classes in registration order; parents precede their children.
// A row without a slot names a class the SDK does not define: it is
// skipped, and no class the SDK defines derives from it. Rows whose class
// a later part of the SDK builds say so; OzmConstraintCustom,
// OzmCachedEffect, OzmProceduralGeometry and OzmSubDiv have no builder.
// clang-format off
constexpr OzmBuiltInClass kBuiltIn[] = {
    {"OzmObject", -1, "Object", nullptr, nullptr, &OzmObject::ClassId, &OzmObject::Allocate},
    // Seam(OzmThumbnail): its class
    {"OzmThumbnail", 0, "Thumbnail", nullptr, "Thumbnail::", nullptr, nullptr},
    {"OzmDocumentInfo", 0, "SceneInfo", nullptr, nullptr, &OzmDocumentInfo::ClassId, &OzmDocumentInfo::Allocate},
    {"OzmGeometryWeightedMap", 0, "GeometryWeightedMap", nullptr, "GeometryWeightedMap::", &OzmGeometryWeightedMap::ClassId,
     &OzmGeometryWeightedMap::Allocate},
    {"OzmPose", 0, "Pose", nullptr, "Pose::", &OzmPose::ClassId, &OzmPose::Allocate},
    {"OzmControlSetPlug", 0, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", &OzmControlSetPlug::ClassId,
     &OzmControlSetPlug::Allocate},
    {"OzmCharacterPose", 0, "Pose", "CharacterPose", "Pose::", &OzmCharacterPose::ClassId,
     &OzmCharacterPose::Allocate},
    {"OzmIOSettings", 0, nullptr, nullptr, nullptr, &OzmIOSettings::ClassId, &OzmIOSettings::Allocate},
    // Seam(OzmCache): its class
    {"OzmCache", 0, "Cache", nullptr, "Cache::", nullptr, nullptr},
    {"OzmGlobalSettings", 0, "GlobalSettings", nullptr, nullptr, &OzmGlobalSettings::ClassId,
     &OzmGlobalSettings::Allocate},
    {"OzmIOBase", 0, nullptr, nullptr, nullptr, &OzmIOBase::ClassId, &OzmIOBase::Allocate},
    {"OzmEnvironment", 0, "VOzmEnvironment", nullptr, "VOzmEnvironment::", &OzmEnvironment::ClassId,
     &OzmEnvironment::Allocate},
    {"OzmObjectMetaData", 0, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::", &OzmObjectMetaData::ClassId,
     &OzmObjectMetaData::Allocate},
    {"OzmCollection", 0, "Collection", nullptr, "Collection::", &OzmCollection::ClassId, &OzmCollection::Allocate},
    {"OzmCollectionExclusive", 13, "CollectionExclusive", nullptr, "CollectionExclusive::", &OzmCollectionExclusive::ClassId,
     &OzmCollectionExclusive::Allocate},
    {"OzmDocument", 13, "Document", nullptr, "Document::", &OzmDocument::ClassId, &OzmDocument::Allocate},
    {"OzmScene", 15, "Scene", nullptr, "Scene::", &OzmScene::ClassId, &OzmScene::Allocate},
    // Seam(OzmLibrary): its class
    {"OzmLibrary", 15, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmContainer", 0, "Container", "Container", "Container::", &OzmContainer::ClassId, &OzmContainer::Allocate},
    {"OzmContainerTemplate", 0, "Container", "ContainerTemplate", nullptr, &OzmContainerTemplate::ClassId,
     &OzmContainerTemplate::Allocate},
    {"OzmSceneReference", 0, "SceneReference", "SceneReference", "SceneReference::", &OzmSceneReference::ClassId,
     &OzmSceneReference::Allocate},
    {"OzmSelectionSet", 13, "Collection", "SelectionSet", "SelectionSet::", &OzmSelectionSet::ClassId,
     &OzmSelectionSet::Allocate},
    {"OzmSelectionNode", 0, "SelectionNode", nullptr, "SelectionNode::", &OzmSelectionNode::ClassId,
     &OzmSelectionNode::Allocate},
    {"OzmDisplayLayer", 14, "CollectionExclusive", "DisplayLayer", "DisplayLayer::", &OzmDisplayLayer::ClassId,
     &OzmDisplayLayer::Allocate},
    {"OzmMediaClip", 0, nullptr, nullptr, nullptr, &OzmMediaClip::ClassId, nullptr},
    {"OzmAudioLayer", 13, "AudioLayer", nullptr, "AudioLayer::", &OzmAudioLayer::ClassId, &OzmAudioLayer::Allocate},
    {"OzmAudio", 24, "Audio", "Clip", "Audio::", &OzmAudio::ClassId, &OzmAudio::Allocate},
    {"OzmAnimStack", 13, "AnimationStack", nullptr, "AnimStack::", &OzmAnimStack::ClassId, &OzmAnimStack::Allocate},
    {"OzmAnimLayer", 13, "AnimationLayer", nullptr, "AnimLayer::", &OzmAnimLayer::ClassId, &OzmAnimLayer::Allocate},
    {"OzmAnimCurveNode", 0, "AnimationCurveNode", nullptr, "AnimCurveNode::", &OzmAnimCurveNode::ClassId,
     &OzmAnimCurveNode::Allocate},
    {"OzmAnimCurveBase", 0, nullptr, nullptr, nullptr, &OzmAnimCurveBase::ClassId, nullptr},
    {"OzmAnimCurve", 30, "AnimationCurve", nullptr, "AnimCurve::", &OzmAnimCurve::ClassId, nullptr},
    {"OzmAnimCurveVFCurve", 31, "AnimationCurve", nullptr, nullptr, &OzmAnimCurveVFCurve::OwnClassId,
     &OzmAnimCurveVFCurve::Allocate},
    {"OzmAnimEvaluator", 0, nullptr, nullptr, "AnimEvaluator::", &OzmAnimEvaluator::ClassId, nullptr},
    {"OzmAnimEvalClassic", 33, "AnimationEvaluator", nullptr, nullptr, &OzmAnimEvalClassic::ClassId,
     &OzmAnimEvalClassic::Allocate},
    {"OzmImporter", 10, nullptr, nullptr, nullptr, &OzmImporter::ClassId, &OzmImporter::Allocate},
    {"OzmExporter", 10, nullptr, nullptr, nullptr, &OzmExporter::ClassId, &OzmExporter::Allocate},
    {"OzmCallback", 0, nullptr, nullptr, nullptr, &OzmCallback::ClassId, nullptr},
    {"OzmEmbeddedFileCallback", 37, nullptr, nullptr, nullptr, &OzmEmbeddedFileCallback::ClassId,
     &OzmEmbeddedFileCallback::Allocate},
    {"OzmNode", 0, "Model", nullptr, "Model::", &OzmNode::ClassId, &OzmNode::Allocate},
    {"OzmGenericNode", 0, "GenericNode", "GenericNode", "", &OzmGenericNode::ClassId, &OzmGenericNode::Allocate},
    {"OzmDeformer", 0, "Deformer", nullptr, "Deformer::", &OzmDeformer::ClassId, &OzmDeformer::Allocate},
    {"OzmSubDeformer", 0, "SubDeformer", nullptr, "SubDeformer::", &OzmSubDeformer::ClassId,
     &OzmSubDeformer::Allocate},
    {"OzmConstraint", 0, "Constraint", "Constraint", "Constraint::", &OzmConstraint::ClassId,
     &OzmConstraint::Allocate},
    // Seam(OzmVideo): its class
    {"OzmVideo", 24, "Video", "Clip", "Video::", nullptr, nullptr},
    {"OzmSurfaceMaterial", 0, "Material", nullptr, "Material::", &OzmSurfaceMaterial::ClassId,
     &OzmSurfaceMaterial::Allocate},
    {"OzmNodeAttribute", 0, "NodeAttribute", "NodeAttribute", "NodeAttribute::", &OzmNodeAttribute::ClassId,
     &OzmNodeAttribute::Allocate},
    {"OzmSkin", 41, "Deformer", "Skin", nullptr, &OzmSkin::ClassId, &OzmSkin::Allocate},
    {"OzmBlendShape", 41, "Deformer", "BlendShape", nullptr, &OzmBlendShape::ClassId, &OzmBlendShape::Allocate},
    // Seam(OzmVertexCacheDeformer): its class
    {"OzmVertexCacheDeformer", 41, "Deformer", "VertexCacheDeformer", nullptr, nullptr, nullptr},
    {"OzmCluster", 42, "Deformer", "Cluster", nullptr, &OzmCluster::ClassId, &OzmCluster::Allocate},
    {"OzmBlendShapeChannel", 42, "Deformer", "BlendShapeChannel", nullptr, &OzmBlendShapeChannel::ClassId,
     &OzmBlendShapeChannel::Allocate},
    {"OzmConstraintAim", 43, "Constraint", "Aim", nullptr, &OzmConstraintAim::ClassId,
     &OzmConstraintAim::Allocate},
    {"OzmConstraintParent", 43, "Constraint", "Parent-Child", nullptr, &OzmConstraintParent::ClassId,
     &OzmConstraintParent::Allocate},
    {"OzmConstraintPosition", 43, "Constraint", "Position From Positions", nullptr, &OzmConstraintPosition::ClassId,
     &OzmConstraintPosition::Allocate},
    {"OzmConstraintRotation", 43, "Constraint", "Rotation From Rotations", nullptr, &OzmConstraintRotation::ClassId,
     &OzmConstraintRotation::Allocate},
    {"OzmConstraintScale", 43, "Constraint", "Scale From Scales", nullptr, &OzmConstraintScale::ClassId,
     &OzmConstraintScale::Allocate},
    {"OzmCharacter", 43, "Constraint", "Character", nullptr, &OzmCharacter::ClassId, &OzmCharacter::Allocate},
    {"OzmConstraintSingleChainIK", 43, "Constraint", "Single Chain IK", nullptr, &OzmConstraintSingleChainIK::ClassId,
     &OzmConstraintSingleChainIK::Allocate},
    {"OzmConstraintCustom", 43, "Constraint", "Custom", nullptr, nullptr, nullptr},
    {"OzmCachedEffect", 46, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmLODGroup", 46, "NodeAttribute", "LodGroup", nullptr, &OzmLODGroup::ClassId, &OzmLODGroup::Allocate},
    {"OzmNull", 46, "NodeAttribute", "Null", nullptr, &OzmNull::ClassId, &OzmNull::Allocate},
    {"OzmMarker", 46, nullptr, nullptr, nullptr, &OzmMarker::ClassId, &OzmMarker::Allocate},
    {"OzmCamera", 46, "NodeAttribute", "Camera", nullptr, &OzmCamera::ClassId, &OzmCamera::Allocate},
    {"OzmCameraStereo", 64, "NodeAttribute", "CameraStereo", nullptr, &OzmCameraStereo::ClassId,
     &OzmCameraStereo::Allocate},
    {"OzmCameraSwitcher", 46, "NodeAttribute", "CameraSwitcher", nullptr, &OzmCameraSwitcher::ClassId,
     &OzmCameraSwitcher::Allocate},
    {"OzmLight", 46, "NodeAttribute", "Light", nullptr, &OzmLight::ClassId, &OzmLight::Allocate},
    {"OzmSkeleton", 46, nullptr, nullptr, nullptr, &OzmSkeleton::ClassId, &OzmSkeleton::Allocate},
    // Seam(OzmOpticalReference): its class
    {"OzmOpticalReference", 46, "NodeAttribute", "Optical", nullptr, nullptr, nullptr},
    {"OzmLayerContainer", 46, nullptr, nullptr, nullptr, &OzmLayerContainer::ClassId, &OzmLayerContainer::Allocate},
    {"OzmGeometryBase", 70, "Geometry", nullptr, "Geometry::", &OzmGeometryBase::ClassId,
     &OzmGeometryBase::Allocate},
    {"OzmShape", 71, "Geometry", "Shape", nullptr, &OzmShape::ClassId, &OzmShape::Allocate},
    {"OzmGeometry", 71, nullptr, nullptr, nullptr, &OzmGeometry::ClassId, &OzmGeometry::Allocate},
    {"OzmMesh", 73, "Geometry", "Mesh", nullptr, &OzmMesh::ClassId, &OzmMesh::Allocate},
    // Seam(OzmPatch): its class
    {"OzmPatch", 73, "Geometry", "Patch", nullptr, nullptr, nullptr},
    // Seam(OzmNurbs): its class
    {"OzmNurbs", 73, "Geometry", "Nurb", nullptr, nullptr, nullptr},
    // Seam(OzmNurbsSurface): its class
    {"OzmNurbsSurface", 73, "Geometry", "NurbsSurface", nullptr, nullptr, nullptr},
    // Seam(OzmNurbsCurve): its class
    {"OzmNurbsCurve", 73, "Geometry", "NurbsCurve", nullptr, nullptr, nullptr},
    {"OzmLine", 73, "Geometry", "Line", nullptr, &OzmLine::ClassId, &OzmLine::Allocate},
    // Seam(OzmTrimNurbsSurface): its class
    {"OzmTrimNurbsSurface", 73, "Geometry", "TrimNurbsSurface", nullptr, nullptr, nullptr},
    // Seam(OzmBoundary): its class
    {"OzmBoundary", 73, "Geometry", "Boundary", nullptr, nullptr, nullptr},
    {"OzmProceduralGeometry", 73, "Geometry", nullptr, nullptr, nullptr, nullptr},
    {"OzmSubDiv", 73, "Geometry", "Subdiv", nullptr, nullptr, nullptr},
    // Seam(OzmImplementation): its class
    {"OzmImplementation", 0, "Implementation", nullptr, "Implementation::", nullptr, nullptr},
    // Seam(OzmBindingTableBase): its class
    {"OzmBindingTableBase", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Seam(OzmBindingTable): its class
    {"OzmBindingTable", 85, "BindingTable", nullptr, "BindingTable::", nullptr, nullptr},
    // Seam(OzmBindingOperator): its class
    {"OzmBindingOperator", 85, "BindingOperator", nullptr, "BindingOperator::", nullptr, nullptr},
    {"OzmTexture", 0, nullptr, nullptr, nullptr, &OzmTexture::ClassId, &OzmTexture::Allocate},
    // Seam(OzmFileTexture): its class
    {"OzmFileTexture", 88, "Texture", nullptr, "Texture::", nullptr, nullptr},
    // Seam(OzmLayeredTexture): its class
    {"OzmLayeredTexture", 88, "LayeredTexture", nullptr, "LayeredTexture::", nullptr, nullptr},
    // Seam(OzmProceduralTexture): its class
    {"OzmProceduralTexture", 88, "ProceduralTexture", nullptr, "ProceduralTexture::", nullptr, nullptr},
    {"OzmSurfaceLambert", 45, "Material", nullptr, nullptr, &OzmSurfaceLambert::ClassId, &OzmSurfaceLambert::Allocate},
    {"OzmSurfacePhong", 92, "Material", nullptr, nullptr, &OzmSurfacePhong::ClassId, &OzmSurfacePhong::Allocate},
    // Seam(OzmCameraManipulator): its class
    {"OzmCameraManipulator", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Seam(OzmProcessor): its class
    {"OzmProcessor", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Seam(OzmProcessorXRefCopy): its class
    {"OzmProcessorXRefCopy", 95, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Seam(OzmProcessorXRefCopyUserLibrary): its class
    {"OzmProcessorXRefCopyUserLibrary", 96, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Seam(OzmProcessorShaderDependency): its class
    {"OzmProcessorShaderDependency", 95, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

constexpr int kBuiltInCount = int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));
static_assert(kBuiltInCount == 99);

// The classes whose DefineProperties, run for an object after the first of
// its class, finds the properties the class declared and binds its member
// handles to them and does nothing else: later objects take those handles
// from a record (objects/define_record.h). Classes that declare no
// DefineProperties of their own run one of these. Left out: characters
// (each hands its links their properties), control set plugs (each fills
// lists of properties) and IO settings (each builds its own option tree).
constexpr const void* kRecordedDefinitions[] = {
    OzmObject::GetDefinitionMark<OzmObject>(),
    OzmObject::GetDefinitionMark<OzmDocument>(),
    OzmObject::GetDefinitionMark<OzmDocumentInfo>(),
    OzmObject::GetDefinitionMark<OzmDisplayLayer>(),
    OzmObject::GetDefinitionMark<OzmContainer>(),
    OzmObject::GetDefinitionMark<OzmContainerTemplate>(),
    OzmObject::GetDefinitionMark<OzmGeometryBase>(),
    OzmObject::GetDefinitionMark<OzmShape>(),
    OzmObject::GetDefinitionMark<OzmLine>(),
    OzmObject::GetDefinitionMark<OzmSurfaceMaterial>(),
    OzmObject::GetDefinitionMark<OzmSurfaceLambert>(),
    OzmObject::GetDefinitionMark<OzmSurfacePhong>(),
    OzmObject::GetDefinitionMark<OzmBlendShapeChannel>(),
    OzmObject::GetDefinitionMark<OzmTexture>(),
    OzmObject::GetDefinitionMark<OzmCluster>(),
    OzmObject::GetDefinitionMark<OzmNode>(),
    OzmObject::GetDefinitionMark<OzmNodeAttribute>(),
    OzmObject::GetDefinitionMark<OzmNull>(),
    OzmObject::GetDefinitionMark<OzmCamera>(),
    OzmObject::GetDefinitionMark<OzmCameraStereo>(),
    OzmObject::GetDefinitionMark<OzmCameraSwitcher>(),
    OzmObject::GetDefinitionMark<OzmLight>(),
    OzmObject::GetDefinitionMark<OzmMarker>(),
    OzmObject::GetDefinitionMark<OzmSkeleton>(),
    OzmObject::GetDefinitionMark<OzmLODGroup>(),
    OzmObject::GetDefinitionMark<OzmPose>(),
    OzmObject::GetDefinitionMark<OzmSelectionSet>(),
    OzmObject::GetDefinitionMark<OzmSceneReference>(),
    OzmObject::GetDefinitionMark<OzmGlobalSettings>(),
    OzmObject::GetDefinitionMark<OzmAnimCurveNode>(),
    OzmObject::GetDefinitionMark<OzmAnimStack>(),
    OzmObject::GetDefinitionMark<OzmAnimLayer>(),
    OzmObject::GetDefinitionMark<OzmAudio>(),
    OzmObject::GetDefinitionMark<OzmAudioLayer>(),
    OzmObject::GetDefinitionMark<OzmConstraint>(),
    OzmObject::GetDefinitionMark<OzmConstraintAim>(),
    OzmObject::GetDefinitionMark<OzmConstraintParent>(),
    OzmObject::GetDefinitionMark<OzmConstraintSingleChainIK>(),
    OzmObject::GetDefinitionMark<OzmConstraintPosition>(),
    OzmObject::GetDefinitionMark<OzmConstraintRotation>(),
    OzmObject::GetDefinitionMark<OzmConstraintScale>(),
};
constexpr int kRecordedDefinitionCount = int(sizeof(kRecordedDefinitions) / sizeof(kRecordedDefinitions[0]));

// Every listed class declares a DefineProperties of its own, which the
// list can reach.
constexpr bool RecordedDefinitionsAreDistinct()
{
    for (int i = 0; i < kRecordedDefinitionCount; ++i)
    {
        if (!kRecordedDefinitions[i]) return false;
        for (int j = 0; j < i; ++j)
            if (kRecordedDefinitions[i] == kRecordedDefinitions[j]) return false;
    }
    return true;
}
static_assert(RecordedDefinitionsAreDistinct());

void AllowRecordedDefinitions()
{
    OzmAllowDefineRecords(kRecordedDefinitions, kRecordedDefinitionCount);
}

void DisallowRecordedDefinitions()
{
    OzmDisallowDefineRecords(kRecordedDefinitions);
}

// Steps between rows, in table order: objects of the listed classes may
// take their member handles from records; OzmAnimCurve takes the concrete
// curve's allocate function, the object graph cloner reaches curve nodes,
// the converter its animation layers and properties their curve nodes;
// the log message kinds come right after OzmAnimEvalClassic, and scenes
// make classic evaluators (and nodes reach their rotation curve nodes)
// from then on; the object graph cloner, node pivots and bind poses learn
// about the geometry classes once they are in; the attribute and material
// classes watch the variables they read property names from.
constexpr OzmClassTableStep kSteps[] = {
    {"OzmObject", AllowRecordedDefinitions, DisallowRecordedDefinitions},
    {"OzmAnimCurveVFCurve", OzmAnimCurveVFCurve::RegisterConcreteClass, OzmAnimCurveVFCurve::UnregisterConcreteClass},
    {"OzmAnimCurveVFCurve", OzmAnimCurveNode::RegisterHooks, OzmAnimCurveNode::UnregisterHooks},
    {"OzmAnimCurveVFCurve", OzmInstallConverterAnimationHooks, OzmRemoveConverterAnimationHooks},
    {"OzmAnimCurveVFCurve", OzmInstallPropertyAnimationHooks, OzmRemovePropertyAnimationHooks},
    {"OzmAnimEvalClassic", OzmRegisterBuiltInLogMsgTypes, OzmUnregisterBuiltInLogMsgTypes},
    {"OzmAnimEvalClassic", OzmInstallSceneEvaluatorHooks, OzmRemoveSceneEvaluatorHooks},
    {"OzmAnimEvalClassic", OzmInstallNodeAnimationHooks, OzmRemoveNodeAnimationHooks},
    {"OzmCharacter", OzmInstallCharacterNodeHooks, OzmRemoveCharacterNodeHooks},
    {"OzmSkeleton", OzmNodeAttribute::WatchPropertyNames, OzmNodeAttribute::UnwatchPropertyNames},
    {"OzmSurfacePhong", OzmSurfaceMaterial::WatchPropertyNames, OzmSurfaceMaterial::UnwatchPropertyNames},
    {"OzmSurfacePhong", OzmInstallGeometryCloneHooks, OzmRemoveGeometryCloneHooks},
    {"OzmSurfacePhong", OzmInstallNodeGeometryHooks, OzmRemoveNodeGeometryHooks},
};
constexpr int kStepCount = int(sizeof(kSteps) / sizeof(kSteps[0]));

constexpr int RowOf(std::string_view name)
{
    for (int i = 0; i < kBuiltInCount; ++i)
        if (name == kBuiltIn[i].mName) return i;
    return -1;
}

// Every step names a row, and the steps follow the table's order.
constexpr bool StepsFollowTheTable()
{
    int last = -1;
    for (const OzmClassTableStep& step : kSteps)
    {
        const int row = RowOf(step.mAfterClass);
        if (row < last) return false;
        last = row;
    }
    return last >= 0 || kStepCount == 0;
}
static_assert(StepsFollowTheTable());
}  // namespace

const OzmBuiltInClass* OzmGetBuiltInClasses(int* count)
{
    if (count) *count = kBuiltInCount;
    return kBuiltIn;
}

const OzmClassTableStep* OzmGetBuiltInClassSteps(int* count)
{
    if (count) *count = kStepCount;
    return kSteps;
}

void OzmStartupRegisterClasses(OzmFileClassMap* fileClasses)
{
    OzmRegisterClassTable(kBuiltIn, kBuiltInCount, kSteps, kStepCount, fileClasses);
}

void OzmStartupEnterFileClasses(OzmFileClassMap* fileClasses)
{
    OzmEnterClassTableFileClasses(kBuiltIn, kBuiltInCount, fileClasses);
}

void OzmStartupUnregisterClasses()
{
    OzmUnregisterClassTable(kBuiltIn, kBuiltInCount, kSteps, kStepCount);
}

void OzmStartupCreatePools()
{
    VFCurvePoolsInit();
}

void OzmStartupDestroyPools()
{
    VFCurvePoolsRelease();
}

OzmManagerService* OzmStartupCreateIOPluginRegistry(OzmManager*)
{
    return new OzmIOPluginRegistry();
}

void OzmStartupFinishWorkFor(OzmManager* manager)
{
    OzmIOWorker::FinishJobsFor(manager);
}

void OzmStartupFinishWorkOf(OzmObject* object)
{
    OzmIOWorker::FinishJobsOf(object);
}
