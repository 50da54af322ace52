/*
 * Keeps the ordered table of built-in classes together with the steps tied to its rows, and hands
 * both to the functions that register and unregister a class table. A step names the row it
 * follows and pairs an install function with a remove function, so later features can hook into
 * classes that are already in. Row order and step order both carry meaning, and compile-time
 * checks stop the build when a parent comes after its child or a step falls behind an earlier one.
 * The remaining functions forward pool, role, plugin registry and worker requests to the concrete
 * classes, and the tables themselves stay constant.
 */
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
#include "animation/character/constraint_custom.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "animation/character/control_set_plug.h"
#include "animation/converter_animation.h"
#include "animation/curve/vf_curve_pools.h"
#include "animation/deformed_bounding_box.h"
#include "animation/node_animation_hooks.h"
#include "animation/pivot_conversion.h"
#include "animation/property_animation.h"
#include "base/message.h"
#include "components/cache/cache_channel_file.h"
#include "fileio/alembic/alembic_reader.h"
#include "fileio/cache/cache_pc2.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_base.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/io_worker.h"
#include "fileio/native/records/curve_storage.h"
#include "geometry/blend_shape.h"
#include "geometry/boundary.h"
#include "geometry/bounding_box_hooks.h"
#include "geometry/cache.h"
#include "geometry/cache_backends.h"
#include "geometry/cached_effect.h"
#include "geometry/cluster.h"
#include "geometry/deformer.h"
#include "geometry/file_texture.h"
#include "geometry/geometry.h"
#include "geometry/geometry_base.h"
#include "geometry/geometry_clone_hooks.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layer_container.h"
#include "geometry/layer_conversion.h"
#include "geometry/layered_texture.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/name_clash_hooks.h"
#include "geometry/node_geometry_hooks.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/procedural_geometry.h"
#include "geometry/procedural_texture.h"
#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/implementation.h"
#include "geometry/shading/shader_dependency_hooks.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/subdiv.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/thumbnail.h"
#include "geometry/trim_nurbs_surface.h"
#include "geometry/vertex_cache_deformer.h"
#include "geometry/video.h"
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
#include "scenegraph/camera_manipulator.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/library.h"
#include "scenegraph/light.h"
#include "scenegraph/lod_group.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/node_transform.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/pose.h"
#include "scenegraph/processor.h"
#include "scenegraph/processor_shader_dependency.h"
#include "scenegraph/processor_xref_copy.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_reference.h"
#include "scenegraph/selection.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"

namespace {
// Built-in classes in registration order; parents precede their children.
// A row without a slot names a class the SDK does not define: it is
// skipped, and no class the SDK defines derives from it. Rows whose class
// a later part of the SDK builds say so.
// clang-format off
constexpr OzmBuiltInClass kBuiltIn[] = {
    {"OzmObject", nullptr, "Object", nullptr, nullptr, &OzmObject::ClassId, &OzmObject::Allocate},
    {"OzmThumbnail", "OzmObject", "Thumbnail", nullptr, "Thumbnail::", &OzmThumbnail::ClassId, &OzmThumbnail::Allocate},
    {"OzmDocumentInfo", "OzmObject", "SceneInfo", nullptr, nullptr, &OzmDocumentInfo::ClassId, &OzmDocumentInfo::Allocate},
    {"OzmGeometryWeightedMap", "OzmObject", "GeometryWeightedMap", nullptr, "GeometryWeightedMap::", &OzmGeometryWeightedMap::ClassId,
     &OzmGeometryWeightedMap::Allocate},
    {"OzmPose", "OzmObject", "Pose", nullptr, "Pose::", &OzmPose::ClassId, &OzmPose::Allocate},
    {"OzmControlSetPlug", "OzmObject", "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", &OzmControlSetPlug::ClassId,
     &OzmControlSetPlug::Allocate},
    {"OzmCharacterPose", "OzmObject", "Pose", "CharacterPose", "Pose::", &OzmCharacterPose::ClassId,
     &OzmCharacterPose::Allocate},
    {"OzmIOSettings", "OzmObject", nullptr, nullptr, nullptr, &OzmIOSettings::ClassId, &OzmIOSettings::Allocate},
    {"OzmCache", "OzmObject", "Cache", nullptr, "Cache::", &OzmCache::ClassId, &OzmCache::Allocate},
    {"OzmGlobalSettings", "OzmObject", "GlobalSettings", nullptr, nullptr, &OzmGlobalSettings::ClassId,
     &OzmGlobalSettings::Allocate},
    {"OzmIOBase", "OzmObject", nullptr, nullptr, nullptr, &OzmIOBase::ClassId, &OzmIOBase::Allocate},
    {"OzmEnvironment", "OzmObject", "VOzmEnvironment", nullptr, "VOzmEnvironment::", &OzmEnvironment::ClassId,
     &OzmEnvironment::Allocate},
    {"OzmObjectMetaData", "OzmObject", "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::", &OzmObjectMetaData::ClassId,
     &OzmObjectMetaData::Allocate},
    {"OzmCollection", "OzmObject", "Collection", nullptr, "Collection::", &OzmCollection::ClassId, &OzmCollection::Allocate},
    {"OzmCollectionExclusive", "OzmCollection", "CollectionExclusive", nullptr, "CollectionExclusive::", &OzmCollectionExclusive::ClassId,
     &OzmCollectionExclusive::Allocate},
    {"OzmDocument", "OzmCollection", "Document", nullptr, "Document::", &OzmDocument::ClassId, &OzmDocument::Allocate},
    {"OzmScene", "OzmDocument", "Scene", nullptr, "Scene::", &OzmScene::ClassId, &OzmScene::Allocate},
    {"OzmLibrary", "OzmDocument", nullptr, nullptr, nullptr, &OzmLibrary::ClassId, &OzmLibrary::Allocate},
    {"OzmContainer", "OzmObject", "Container", "Container", "Container::", &OzmContainer::ClassId, &OzmContainer::Allocate},
    {"OzmContainerTemplate", "OzmObject", "Container", "ContainerTemplate", nullptr, &OzmContainerTemplate::ClassId,
     &OzmContainerTemplate::Allocate},
    {"OzmSceneReference", "OzmObject", "SceneReference", "SceneReference", "SceneReference::", &OzmSceneReference::ClassId,
     &OzmSceneReference::Allocate},
    {"OzmSelectionSet", "OzmCollection", "Collection", "SelectionSet", "SelectionSet::", &OzmSelectionSet::ClassId,
     &OzmSelectionSet::Allocate},
    {"OzmSelectionNode", "OzmObject", "SelectionNode", nullptr, "SelectionNode::", &OzmSelectionNode::ClassId,
     &OzmSelectionNode::Allocate},
    {"OzmDisplayLayer", "OzmCollectionExclusive", "CollectionExclusive", "DisplayLayer", "DisplayLayer::", &OzmDisplayLayer::ClassId,
     &OzmDisplayLayer::Allocate},
    {"OzmMediaClip", "OzmObject", nullptr, nullptr, nullptr, &OzmMediaClip::ClassId, nullptr},
    {"OzmAudioLayer", "OzmCollection", "AudioLayer", nullptr, "AudioLayer::", &OzmAudioLayer::ClassId, &OzmAudioLayer::Allocate},
    {"OzmAudio", "OzmMediaClip", "Audio", "Clip", "Audio::", &OzmAudio::ClassId, &OzmAudio::Allocate},
    {"OzmAnimStack", "OzmCollection", "AnimationStack", nullptr, "AnimStack::", &OzmAnimStack::ClassId, &OzmAnimStack::Allocate},
    {"OzmAnimLayer", "OzmCollection", "AnimationLayer", nullptr, "AnimLayer::", &OzmAnimLayer::ClassId, &OzmAnimLayer::Allocate},
    {"OzmAnimCurveNode", "OzmObject", "AnimationCurveNode", nullptr, "AnimCurveNode::", &OzmAnimCurveNode::ClassId,
     &OzmAnimCurveNode::Allocate},
    {"OzmAnimCurveBase", "OzmObject", nullptr, nullptr, nullptr, &OzmAnimCurveBase::ClassId, nullptr},
    {"OzmAnimCurve", "OzmAnimCurveBase", "AnimationCurve", nullptr, "AnimCurve::", &OzmAnimCurve::ClassId, nullptr},
    {"OzmAnimCurveVFCurve", "OzmAnimCurve", "AnimationCurve", nullptr, nullptr, &OzmAnimCurveVFCurve::OwnClassId,
     &OzmAnimCurveVFCurve::Allocate},
    {"OzmAnimEvaluator", "OzmObject", nullptr, nullptr, "AnimEvaluator::", &OzmAnimEvaluator::ClassId, nullptr},
    {"OzmAnimEvalClassic", "OzmAnimEvaluator", "AnimationEvaluator", nullptr, nullptr, &OzmAnimEvalClassic::ClassId,
     &OzmAnimEvalClassic::Allocate},
    {"OzmImporter", "OzmIOBase", nullptr, nullptr, nullptr, &OzmImporter::ClassId, &OzmImporter::Allocate},
    {"OzmExporter", "OzmIOBase", nullptr, nullptr, nullptr, &OzmExporter::ClassId, &OzmExporter::Allocate},
    {"OzmCallback", "OzmObject", nullptr, nullptr, nullptr, &OzmCallback::ClassId, nullptr},
    {"OzmEmbeddedFileCallback", "OzmCallback", nullptr, nullptr, nullptr, &OzmEmbeddedFileCallback::ClassId,
     &OzmEmbeddedFileCallback::Allocate},
    {"OzmNode", "OzmObject", "Model", nullptr, "Model::", &OzmNode::ClassId, &OzmNode::Allocate},
    {"OzmGenericNode", "OzmObject", "GenericNode", "GenericNode", "", &OzmGenericNode::ClassId, &OzmGenericNode::Allocate},
    {"OzmDeformer", "OzmObject", "Deformer", nullptr, "Deformer::", &OzmDeformer::ClassId, &OzmDeformer::Allocate},
    {"OzmSubDeformer", "OzmObject", "SubDeformer", nullptr, "SubDeformer::", &OzmSubDeformer::ClassId,
     &OzmSubDeformer::Allocate},
    {"OzmConstraint", "OzmObject", "Constraint", "Constraint", "Constraint::", &OzmConstraint::ClassId,
     &OzmConstraint::Allocate},
    {"OzmVideo", "OzmMediaClip", "Video", "Clip", "Video::", &OzmVideo::ClassId, &OzmVideo::Allocate},
    {"OzmSurfaceMaterial", "OzmObject", "Material", nullptr, "Material::", &OzmSurfaceMaterial::ClassId,
     &OzmSurfaceMaterial::Allocate},
    {"OzmNodeAttribute", "OzmObject", "NodeAttribute", "NodeAttribute", "NodeAttribute::", &OzmNodeAttribute::ClassId,
     &OzmNodeAttribute::Allocate},
    {"OzmSkin", "OzmDeformer", "Deformer", "Skin", nullptr, &OzmSkin::ClassId, &OzmSkin::Allocate},
    {"OzmBlendShape", "OzmDeformer", "Deformer", "BlendShape", nullptr, &OzmBlendShape::ClassId, &OzmBlendShape::Allocate},
    {"OzmVertexCacheDeformer", "OzmDeformer", "Deformer", "VertexCacheDeformer", nullptr, &OzmVertexCacheDeformer::ClassId,
     &OzmVertexCacheDeformer::Allocate},
    {"OzmCluster", "OzmSubDeformer", "Deformer", "Cluster", nullptr, &OzmCluster::ClassId, &OzmCluster::Allocate},
    {"OzmBlendShapeChannel", "OzmSubDeformer", "Deformer", "BlendShapeChannel", nullptr, &OzmBlendShapeChannel::ClassId,
     &OzmBlendShapeChannel::Allocate},
    {"OzmConstraintAim", "OzmConstraint", "Constraint", "Aim", nullptr, &OzmConstraintAim::ClassId,
     &OzmConstraintAim::Allocate},
    {"OzmConstraintParent", "OzmConstraint", "Constraint", "Parent-Child", nullptr, &OzmConstraintParent::ClassId,
     &OzmConstraintParent::Allocate},
    {"OzmConstraintPosition", "OzmConstraint", "Constraint", "Position From Positions", nullptr, &OzmConstraintPosition::ClassId,
     &OzmConstraintPosition::Allocate},
    {"OzmConstraintRotation", "OzmConstraint", "Constraint", "Rotation From Rotations", nullptr, &OzmConstraintRotation::ClassId,
     &OzmConstraintRotation::Allocate},
    {"OzmConstraintScale", "OzmConstraint", "Constraint", "Scale From Scales", nullptr, &OzmConstraintScale::ClassId,
     &OzmConstraintScale::Allocate},
    {"OzmCharacter", "OzmConstraint", "Constraint", "Character", nullptr, &OzmCharacter::ClassId, &OzmCharacter::Allocate},
    {"OzmConstraintSingleChainIK", "OzmConstraint", "Constraint", "Single Chain IK", nullptr, &OzmConstraintSingleChainIK::ClassId,
     &OzmConstraintSingleChainIK::Allocate},
    {"OzmConstraintCustom", "OzmConstraint", "Constraint", "Custom", nullptr, &OzmConstraintCustom::ClassId,
     &OzmConstraintCustom::Allocate},
    {"OzmCachedEffect", "OzmNodeAttribute", nullptr, nullptr, nullptr, &OzmCachedEffect::ClassId, &OzmCachedEffect::Allocate},
    {"OzmLODGroup", "OzmNodeAttribute", "NodeAttribute", "LodGroup", nullptr, &OzmLODGroup::ClassId, &OzmLODGroup::Allocate},
    {"OzmNull", "OzmNodeAttribute", "NodeAttribute", "Null", nullptr, &OzmNull::ClassId, &OzmNull::Allocate},
    {"OzmMarker", "OzmNodeAttribute", nullptr, nullptr, nullptr, &OzmMarker::ClassId, &OzmMarker::Allocate},
    {"OzmCamera", "OzmNodeAttribute", "NodeAttribute", "Camera", nullptr, &OzmCamera::ClassId, &OzmCamera::Allocate},
    {"OzmCameraStereo", "OzmCamera", "NodeAttribute", "CameraStereo", nullptr, &OzmCameraStereo::ClassId,
     &OzmCameraStereo::Allocate},
    {"OzmCameraSwitcher", "OzmNodeAttribute", "NodeAttribute", "CameraSwitcher", nullptr, &OzmCameraSwitcher::ClassId,
     &OzmCameraSwitcher::Allocate},
    {"OzmLight", "OzmNodeAttribute", "NodeAttribute", "Light", nullptr, &OzmLight::ClassId, &OzmLight::Allocate},
    {"OzmSkeleton", "OzmNodeAttribute", nullptr, nullptr, nullptr, &OzmSkeleton::ClassId, &OzmSkeleton::Allocate},
    {"OzmOpticalReference", "OzmNodeAttribute", "NodeAttribute", "Optical", nullptr, &OzmOpticalReference::ClassId,
     &OzmOpticalReference::Allocate},
    {"OzmLayerContainer", "OzmNodeAttribute", nullptr, nullptr, nullptr, &OzmLayerContainer::ClassId, &OzmLayerContainer::Allocate},
    {"OzmGeometryBase", "OzmLayerContainer", "Geometry", nullptr, "Geometry::", &OzmGeometryBase::ClassId,
     &OzmGeometryBase::Allocate},
    {"OzmShape", "OzmGeometryBase", "Geometry", "Shape", nullptr, &OzmShape::ClassId, &OzmShape::Allocate},
    {"OzmGeometry", "OzmGeometryBase", nullptr, nullptr, nullptr, &OzmGeometry::ClassId, &OzmGeometry::Allocate},
    {"OzmMesh", "OzmGeometry", "Geometry", "Mesh", nullptr, &OzmMesh::ClassId, &OzmMesh::Allocate},
    {"OzmPatch", "OzmGeometry", "Geometry", "Patch", nullptr, &OzmPatch::ClassId, &OzmPatch::Allocate},
    {"OzmNurbs", "OzmGeometry", "Geometry", "Nurb", nullptr, &OzmNurbs::ClassId, &OzmNurbs::Allocate},
    {"OzmNurbsSurface", "OzmGeometry", "Geometry", "NurbsSurface", nullptr, &OzmNurbsSurface::ClassId,
     &OzmNurbsSurface::Allocate},
    {"OzmNurbsCurve", "OzmGeometry", "Geometry", "NurbsCurve", nullptr, &OzmNurbsCurve::ClassId,
     &OzmNurbsCurve::Allocate},
    {"OzmLine", "OzmGeometry", "Geometry", "Line", nullptr, &OzmLine::ClassId, &OzmLine::Allocate},
    {"OzmTrimNurbsSurface", "OzmGeometry", "Geometry", "TrimNurbsSurface", nullptr, &OzmTrimNurbsSurface::ClassId,
     &OzmTrimNurbsSurface::Allocate},
    {"OzmBoundary", "OzmGeometry", "Geometry", "Boundary", nullptr, &OzmBoundary::ClassId, &OzmBoundary::Allocate},
    {"OzmProceduralGeometry", "OzmGeometry", "Geometry", nullptr, nullptr, &OzmProceduralGeometry::ClassId,
     &OzmProceduralGeometry::Allocate},
    {"OzmSubDiv", "OzmGeometry", "Geometry", "Subdiv", nullptr, &OzmSubDiv::ClassId, &OzmSubDiv::Allocate},
    {"OzmImplementation", "OzmObject", "Implementation", nullptr, "Implementation::", &OzmImplementation::ClassId,
     &OzmImplementation::Allocate},
    {"OzmBindingTableBase", "OzmObject", nullptr, nullptr, nullptr, &OzmBindingTableBase::ClassId, nullptr},
    {"OzmBindingTable", "OzmBindingTableBase", "BindingTable", nullptr, "BindingTable::", &OzmBindingTable::ClassId,
     &OzmBindingTable::Allocate},
    {"OzmBindingOperator", "OzmBindingTableBase", "BindingOperator", nullptr, "BindingOperator::",
     &OzmBindingOperator::ClassId, &OzmBindingOperator::Allocate},
    {"OzmTexture", "OzmObject", nullptr, nullptr, nullptr, &OzmTexture::ClassId, &OzmTexture::Allocate},
    {"OzmFileTexture", "OzmTexture", "Texture", nullptr, "Texture::", &OzmFileTexture::ClassId, &OzmFileTexture::Allocate},
    {"OzmLayeredTexture", "OzmTexture", "LayeredTexture", nullptr, "LayeredTexture::", &OzmLayeredTexture::ClassId,
     &OzmLayeredTexture::Allocate},
    {"OzmProceduralTexture", "OzmTexture", "ProceduralTexture", nullptr, "ProceduralTexture::", &OzmProceduralTexture::ClassId,
     &OzmProceduralTexture::Allocate},
    {"OzmSurfaceLambert", "OzmSurfaceMaterial", "Material", nullptr, nullptr, &OzmSurfaceLambert::ClassId, &OzmSurfaceLambert::Allocate},
    {"OzmSurfacePhong", "OzmSurfaceLambert", "Material", nullptr, nullptr, &OzmSurfacePhong::ClassId, &OzmSurfacePhong::Allocate},
    {"OzmCameraManipulator", "OzmObject", nullptr, nullptr, nullptr, &OzmCameraManipulator::ClassId,
     &OzmCameraManipulator::Allocate},
    {"OzmProcessor", "OzmObject", nullptr, nullptr, nullptr, &OzmProcessor::ClassId, &OzmProcessor::Allocate},
    {"OzmProcessorXRefCopy", "OzmProcessor", nullptr, nullptr, nullptr, &OzmProcessorXRefCopy::ClassId,
     &OzmProcessorXRefCopy::Allocate},
    {"OzmProcessorXRefCopyUserLibrary", "OzmProcessorXRefCopy", nullptr, nullptr, nullptr,
     &OzmProcessorXRefCopyUserLibrary::ClassId, &OzmProcessorXRefCopyUserLibrary::Allocate},
    {"OzmProcessorShaderDependency", "OzmProcessor", nullptr, nullptr, nullptr, &OzmProcessorShaderDependency::ClassId,
     &OzmProcessorShaderDependency::Allocate},
};
// clang-format on

constexpr int kBuiltInCount = int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));
// The count is written out by hand, so a row dropped or added by accident stops the build. Whoever
// changes the table on purpose changes this number too. Replacing one row by another keeps the
// total at 99 and goes unnoticed here.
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
    OzmObject::GetDefinitionMark<OzmFileTexture>(),
    OzmObject::GetDefinitionMark<OzmProceduralTexture>(),
    OzmObject::GetDefinitionMark<OzmVideo>(),
    OzmObject::GetDefinitionMark<OzmThumbnail>(),
    OzmObject::GetDefinitionMark<OzmCluster>(),
    OzmObject::GetDefinitionMark<OzmCache>(),
    OzmObject::GetDefinitionMark<OzmVertexCacheDeformer>(),
    OzmObject::GetDefinitionMark<OzmNode>(),
    OzmObject::GetDefinitionMark<OzmNodeAttribute>(),
    OzmObject::GetDefinitionMark<OzmNull>(),
    OzmObject::GetDefinitionMark<OzmCachedEffect>(),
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
// Taken from the array, so a new entry needs no second edit; there are 48 now. The count has to
// travel beside the list, because the array decays to a bare pointer when it is passed to a
// function.
constexpr int kRecordedDefinitionCount = int(sizeof(kRecordedDefinitions) / sizeof(kRecordedDefinitions[0]));

// Every listed class declares a DefineProperties of its own, which the
// list can reach.
constexpr bool RecordedDefinitionsAreDistinct()
{
    // Runs in the compiler when the assertion below is built, so a bad entry costs nothing at run
    // time. One pass covers both conditions: the entry itself is tested first, then compared with
    // the entries before it.
    for (int i = 0; i < kRecordedDefinitionCount; ++i)
    {
        // A null mark identifies no definition, so one such entry is enough to reject the list.
        if (!kRecordedDefinitions[i]) return false;
        // Looking only at earlier entries compares each pair once and never an entry with itself:
        // entry 2 meets 0 and 1, and the 48 entries make 1128 comparisons. A repeat means that a
        // class was listed twice or that two listed classes share one definition.
        for (int j = 0; j < i; ++j)
            if (kRecordedDefinitions[i] == kRecordedDefinitions[j]) return false;
    }
    // Reached also for an empty range, but here only after each of the entries has passed both
    // tests.
    return true;
}
// The sanitizers' builds cannot compare the marks' addresses at compile
// time; the plain build checks the same list.
#ifndef __SANITIZE_ADDRESS__
static_assert(RecordedDefinitionsAreDistinct());
#endif

// The .pc2 and channel-cache back ends of OzmCache; the factories of
// other back ends are left as they are.
void InstallCacheFileBackends()
{
    // Works on a copy of the current set instead of a fresh one. The step before this one, also
    // tied to OzmCache, installs the Alembic back end, and starting from an empty set would hand
    // back defaults for the fields not written below.
    OzmCacheBackendFactories factories = OzmGetCacheBackendFactories();
    // Only the address of the create function is stored; no cache file is opened and no back end
    // is built during registration.
    factories.mPc2 = &OzmCachePc2::Create;
    factories.mChannelFile = &OzmCacheChannelFile::Create;
    // The edits above touch a local copy, so they take effect only with this call.
    OzmSetCacheBackendFactories(factories);
}

// Undoes InstallCacheFileBackends by the same read, change and write sequence. It puts null into
// the two fields instead of the values they held before the install, so an earlier factory does
// not come back.
void RemoveCacheFileBackends()
{
    // Read again at removal time, since the other fields may have changed after the install; a
    // copy saved back then would overwrite those changes.
    OzmCacheBackendFactories factories = OzmGetCacheBackendFactories();
    // Both fields that the install sets must be cleared here. A back end added to the install
    // needs a matching line, or its factory would stay in the set after the classes are
    // unregistered.
    factories.mPc2 = nullptr;
    factories.mChannelFile = nullptr;
    // Until this call the current set still carries the two create functions.
    OzmSetCacheBackendFactories(factories);
}

// Install half of the first step, tied to OzmObject in row 0. Being first in kSteps, it comes
// ahead of the steps for all the derived classes that the list names.
void AllowRecordedDefinitions()
{
    // Passes the array by address with its length. The array has static storage, so the address
    // stays valid until the program ends, however long the receiver keeps it.
    OzmAllowDefineRecords(kRecordedDefinitions, kRecordedDefinitionCount);
}

// Remove half of the same step. It has the plain no-argument form that the step table expects,
// which is why the list is fixed inside the body and not passed in.
void DisallowRecordedDefinitions()
{
    // Names the same array as AllowRecordedDefinitions, this time without a length. The two calls
    // have to go on using one array, so a split of the list would need changes in both.
    OzmDisallowDefineRecords(kRecordedDefinitions);
}

// Steps between rows, in table order: objects of the listed classes may
// take their member handles from records; documents reset their stacks
// from takes once stacks exist; OzmAnimCurve takes the concrete
// curve's allocate function, the object graph cloner reaches curve nodes,
// the converter its animation layers, properties their curve nodes and
// curves their native storage;
// the log message kinds come right after OzmAnimEvalClassic, and scenes
// make classic evaluators (and nodes reach their rotation curve nodes)
// from then on; the object graph cloner, node pivots and bind poses learn
// about the geometry classes once they are in, and so does the name-clash
// visitor and the bounding boxes; the shader dependency processor learns the binding tables, and
// the binding functions come right after the binding operator class; the
// attribute and material classes watch the variables they read property
// names from.
constexpr OzmClassTableStep kSteps[] = {
    {"OzmObject", AllowRecordedDefinitions, DisallowRecordedDefinitions},
    // The vertex cache reads Alembic archives through the Alembic reader.
    {"OzmCache", OzmInstallAlembicCacheBackend, OzmRemoveAlembicCacheBackend},
    {"OzmCache", InstallCacheFileBackends, RemoveCacheFileBackends},
    {"OzmAnimStack", OzmInstallTakeStackHooks, OzmRemoveTakeStackHooks},
    {"OzmAnimCurveVFCurve", OzmAnimCurveVFCurve::RegisterConcreteClass, OzmAnimCurveVFCurve::UnregisterConcreteClass},
    {"OzmAnimCurveVFCurve", OzmAnimCurveNode::RegisterHooks, OzmAnimCurveNode::UnregisterHooks},
    {"OzmAnimCurveVFCurve", OzmInstallConverterAnimationHooks, OzmRemoveConverterAnimationHooks},
    {"OzmAnimCurveVFCurve", OzmInstallPropertyAnimationHooks, OzmRemovePropertyAnimationHooks},
    {"OzmAnimCurveVFCurve", OzmInstallNativeCurveStorage, OzmRemoveNativeCurveStorage},
    {"OzmAnimEvalClassic", OzmRegisterBuiltInLogMsgTypes, OzmUnregisterBuiltInLogMsgTypes},
    {"OzmAnimEvalClassic", OzmInstallSceneEvaluatorHooks, OzmRemoveSceneEvaluatorHooks},
    {"OzmAnimEvalClassic", OzmInstallNodeAnimationHooks, OzmRemoveNodeAnimationHooks},
    {"OzmCharacter", OzmInstallCharacterNodeHooks, OzmRemoveCharacterNodeHooks},
    {"OzmSkeleton", OzmNodeAttribute::WatchPropertyNames, OzmNodeAttribute::UnwatchPropertyNames},
    {"OzmBindingTable", OzmInstallShaderDependencyHooks, OzmRemoveShaderDependencyHooks},
    // Unregistered apart, before every other step (OzmStartupUnregisterClasses).
    {"OzmBindingOperator", OzmRegisterBindingFunctions, nullptr},
    {"OzmSurfacePhong", OzmSurfaceMaterial::WatchPropertyNames, OzmSurfaceMaterial::UnwatchPropertyNames},
    {"OzmSurfacePhong", OzmInstallGeometryCloneHooks, OzmRemoveGeometryCloneHooks},
    {"OzmSurfacePhong", OzmInstallNodeGeometryHooks, OzmRemoveNodeGeometryHooks},
    {"OzmSurfacePhong", OzmInstallNameClashHooks, OzmRemoveNameClashHooks},
    {"OzmSurfacePhong", OzmInstallPivotConversionHooks, OzmRemovePivotConversionHooks},
    {"OzmSurfacePhong", OzmInstallLayerConversionHooks, OzmRemoveLayerConversionHooks},
    {"OzmSurfacePhong", OzmInstallBoundingBoxHooks, OzmRemoveBoundingBoxHooks},
    // After the stored boxes, which it wraps.
    {"OzmSurfacePhong", OzmInstallDeformedBoxHooks, OzmRemoveDeformedBoxHooks},
};
// Derived like the other counts, 24 at present, and not pinned to a number as the class count is:
// steps can be added freely as long as their order passes the check below.
constexpr int kStepCount = int(sizeof(kSteps) / sizeof(kSteps[0]));

// Turns a class name into its position in kBuiltIn, which gives the two order checks below numbers
// to compare. It finds OzmObject at 0, OzmCache at 8 and OzmSurfacePhong at 93.
constexpr int RowOf(std::string_view name)
{
    // A linear search is enough, as only the compiler runs it. Comparing through string_view
    // compares the characters; two plain char pointers would compare addresses, which need not
    // match for equal text. With a repeated name the first row would win.
    for (int i = 0; i < kBuiltInCount; ++i)
        if (name == kBuiltIn[i].mName) return i;
    // No row can have this index, so callers can tell a misspelt or removed class from one in row
    // 0.
    return -1;
}

// Every row but the first names its parent, a row before it.
constexpr bool ParentsComeFirst()
{
    // Visits the rows in table order, so the index i is also the number of rows already in place
    // when a row is reached.
    for (int i = 0; i < kBuiltInCount; ++i)
    {
        // The missing parent is tested before the lookup because a string_view cannot be built
        // from a null pointer.
        if (!kBuiltIn[i].mParent)
        {
            // Only OzmObject in row 0 may be a root. A second row with a null parent, for example
            // a new class whose parent was forgotten, makes the check fail.
            if (i != 0) return false;
            // The root has nothing to look up, so the parent test below is skipped for it.
            continue;
        }
        // The parent is named by text, not by index, so rows can be moved without renumbering. For
        // OzmCameraStereo in row 65 the lookup of OzmCamera gives 64.
        const int parent = RowOf(kBuiltIn[i].mParent);
        // Rejects three mistakes: a parent that is not in the table gives -1, a class that names
        // itself gives i, and a parent placed further down gives more than i. OzmCameraStereo
        // passes, since 64 is below 65.
        if (parent < 0 || parent >= i) return false;
    }
    // By now each row after the first leads to a lower row, so following parents from any class
    // ends at OzmObject and cannot run in a circle.
    return true;
}
// Moving a row above its parent fails to compile here, before it could reach registration, where a
// child would come up while its parent is still unknown.
static_assert(ParentsComeFirst());

// Every step names a row, and the steps follow the table's order.
constexpr bool StepsFollowTheTable()
{
    // Starts one below the first index, so that a first step tied to row 0 is accepted.
    int last = -1;
    // The current steps give the rows 0, 8, 8, 27, five times 32, three times 34, then 57, 68, 86,
    // 87 and eight times 93.
    for (const OzmClassTableStep& step : kSteps)
    {
        // Looked up by name, so inserting a class row shifts the numbers of the steps behind it
        // together and leaves their order intact.
        const int row = RowOf(step.mAfterClass);
        // Equal rows pass, because several steps may follow one class. A step for OzmCache placed
        // after the one for OzmAnimStack would give 8 after 27 and fail. The order among steps of
        // one row is not checked: that the deformed boxes come after the stored boxes they wrap
        // rests on the written order alone.
        if (row < last) return false;
        // Keeps the highest row reached so far, which is simply the latest one, since a lower row
        // has already ended the check.
        last = row;
    }
    // The value is still -1 only if no step found its class. That is accepted for an empty step
    // list and refused for a list with entries.
    return last >= 0 || kStepCount == 0;
}
// This depends on both tables, so moving a class row in kBuiltIn can make it fail although kSteps
// was not touched; the steps then have to be put back in the new row order.
static_assert(StepsFollowTheTable());
}  // namespace

// Gives code outside this unit read access to the table, which is otherwise hidden in the unnamed
// namespace.
const OzmBuiltInClass* OzmGetBuiltInClasses(int* count)
{
    // The length is optional: a caller that wants just the first row or already knows the size may
    // pass null.
    if (count) *count = kBuiltInCount;
    // Points at the table itself, not at a copy. It is constant, lives as long as the program and
    // must not be freed by the caller.
    return kBuiltIn;
}

// The companion of OzmGetBuiltInClasses. Each step refers to its row by class name, so a caller
// that needs the row has to match mAfterClass against the names in that table.
const OzmClassTableStep* OzmGetBuiltInClassSteps(int* count)
{
    // Filled in only on request, under the same rule as for the class table.
    if (count) *count = kStepCount;
    // The steps come back in the order in which they are to be installed. A caller must allow for
    // a null remove function, which the OzmBindingOperator step has.
    return kSteps;
}

// Hands over classes and steps in a single call, because the steps have to run between the rows: a
// hook that needs OzmAnimCurveVFCurve must wait for that class, yet be in place for what follows
// it.
void OzmStartupRegisterClasses(OzmFileClassMap* fileClasses)
{
    // The map pointer is passed on as it came, without a test for null here.
    OzmRegisterClassTable(kBuiltIn, kBuiltInCount, kSteps, kStepCount, fileClasses);
}

// Uses the same class table as the registration but passes no steps, so the call is about the file
// classes of the rows and not about installing hooks. This allows a further map to be filled from
// the one table.
void OzmStartupEnterFileClasses(OzmFileClassMap* fileClasses)
{
    OzmEnterClassTableFileClasses(kBuiltIn, kBuiltInCount, fileClasses);
}

// Takes back what OzmStartupRegisterClasses set up. The order of the two calls matters, and the
// second needs the same rows and steps that were used to register.
void OzmStartupUnregisterClasses()
{
    // The binding functions go first, before any class.
    OzmUnregisterBindingFunctions();
    // The steps go along so that their remove functions can be found. The one for
    // OzmBindingOperator has null in that place, since its work was undone by the call above;
    // giving it a remove function as well would undo it twice.
    OzmUnregisterClassTable(kBuiltIn, kBuiltInCount, kSteps, kStepCount);
}

// Kept apart from class registration: neither function calls the other, so the caller decides when
// the pools come into being relative to the classes.
void OzmStartupCreatePools()
{
    VFCurvePoolsInit();
}

// Counterpart of OzmStartupCreatePools. Nothing here checks whether curves still use the pools, so
// the caller has to pick a moment when none do.
void OzmStartupDestroyPools()
{
    VFCurvePoolsRelease();
}

// Lets a caller reach a concrete class by its role without including that class's header. The
// result is the address of the class's own static id, not a copy, so the same pointer serves
// before and after registration and shows the id's value at the time it is read.
const OzmClassId* OzmStartupClassOfRole(EOzmClassRole role)
{
    // In the order of EOzmClassRole.
    static const OzmClassId* const kRoles[] = {
        &OzmScene::ClassId,
        &OzmNode::ClassId,
        &OzmNodeAttribute::ClassId,
        &OzmConstraint::ClassId,
        &OzmDeformer::ClassId,
        &OzmGeometry::ClassId,
        &OzmGeometryWeightedMap::ClassId,
        &OzmSkin::ClassId,
        &OzmCluster::ClassId,
        &OzmAnimStack::ClassId,
        &OzmAnimLayer::ClassId,
        &OzmAnimEvalClassic::ClassId,
        &OzmImplementation::ClassId,
        &OzmLibrary::ClassId,
    };
    // Catches a role added to the enum without an entry here, and the reverse. It compares the
    // lengths alone, so two swapped entries would compile and answer with the wrong class; a new
    // role must go in at its matching position.
    static_assert(sizeof(kRoles) / sizeof(kRoles[0]) == size_t(EOzmClassRole::eCount));
    // A plain signed number allows both ends of the range to be tested, including values that were
    // cast into the enum.
    const int index = int(role);
    // With 14 entries, index 0 gives the id of OzmScene and 13 that of OzmLibrary. The value
    // eCount itself, 14, is already out of range and gives null, as does a negative one, so the
    // array is never read outside its bounds.
    return index >= 0 && index < int(EOzmClassRole::eCount) ? kRoles[index] : nullptr;
}

// The manager parameter is left unnamed because the registry is built without it; it is there only
// to fit the signature.
OzmManagerService* OzmStartupCreateIOPluginRegistry(OzmManager*)
{
    // Each call makes a new registry and keeps no pointer to it here, so the caller receives it
    // through the base type and is responsible for it from then on.
    return new OzmIOPluginRegistry();
}

// Forwards to the worker by manager, so code that knows only the startup functions can settle a
// manager's jobs without depending on the file IO headers.
void OzmStartupFinishWorkFor(OzmManager* manager)
{
    OzmIOWorker::FinishJobsFor(manager);
}

// The same request keyed by a single object in place of a manager. The two worker functions differ
// in name by one word, For against Of, so take care not to mix them up when editing.
void OzmStartupFinishWorkOf(OzmObject* object)
{
    OzmIOWorker::FinishJobsOf(object);
}
