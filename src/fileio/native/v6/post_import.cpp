// Version-6 reads: the fix-ups that turn what a version-6 file stores into
// today's scene once every section was read.

#include <algorithm>
#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/character/constraint.h"
#include "fileio/material_converter.h"
#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/surface_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "geometry/blend_shape.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/subdiv.h"
#include "geometry/texture.h"
#include "objects/class_registry.h"
#include "objects/criteria.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Whether the scene holds an object of the class: the repairs that walk all
// of its objects for one class are spared on scenes without any.
bool HoldsAny(const OzmScene& scene, const OzmClassId& classId)
{
    return OzmAnyInstanceOf(classId) && scene.GetSrcObjectCount(OzmCriteria::ObjectType(classId)) > 0;
}

// A subdivision's level meshes are attributes of its first node: the base
// mesh second, the finest mesh last (when there are more than two). A
// subdivision that no node holds keeps empty levels.
void LinkSubDivMeshes(OzmScene& scene)
{
    if (!OzmAnyInstanceOf(OzmSubDiv::ClassId)) return;
    const OzmCriteria subdivs = OzmCriteria::ObjectType(OzmSubDiv::ClassId);
    for (int i = 0, count = scene.GetSrcObjectCount(subdivs); i < count; ++i)
    {
        auto* subdiv = static_cast<OzmSubDiv*>(scene.GetSrcObject(subdivs, i));
        OzmNode* node = subdiv->GetNode(0);
        if (!node) continue;
        subdiv->SetFirstLevelMesh(OzmCast<OzmMesh>(node->GetNodeAttributeByIndex(1)));
        const int attributes = node->GetNodeAttributeCount();
        if (attributes > 2) subdiv->SetLastLevelMesh(OzmCast<OzmMesh>(node->GetNodeAttributeByIndex(attributes - 1)));
    }
}

// The legacy weight's curves, channel by channel, go to the curve node of
// "DeformPercent" in the same layer; the legacy node goes.
void MoveWeightCurves(OzmScene& scene, OzmProperty& legacy, OzmProperty& percent)
{
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    for (int s = 0, stackCount = scene.GetSrcObjectCount(stacks); s < stackCount; ++s)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene.GetSrcObject(stacks, s));
        for (int l = 0; l < stack->GetLayerCount(); ++l)
        {
            OzmAnimLayer* layer = stack->GetLayer(l);
            OzmAnimCurveNode* from = layer ? legacy.GetCurveNode(layer) : nullptr;
            if (!from) continue;
            OzmAnimCurveNode* to = percent.GetCurveNode(layer, true);
            if (to)
                for (int c = 0; c < from->GetChannelsCount() && c < to->GetChannelsCount(); ++c)
                {
                    to->SetChannelValue(c, from->GetChannelValue(c, 0.0));
                    while (OzmAnimCurve* curve = from->GetCurve(c))
                    {
                        from->DisconnectFromChannel(curve, unsigned(c));
                        to->ConnectToChannel(curve, c);
                    }
                }
            from->Destroy();
        }
    }
}

// Blend-shape weights that files keep as properties named after the target
// shape, on the geometry or on its node.
void ConvertLegacyShapeWeights(OzmScene& scene)
{
    if (!OzmAnyInstanceOf(OzmBlendShape::ClassId)) return;
    OzmArray<OzmObject*> geometries;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmGeometry::ClassId), geometries);
    for (int g = 0; g < geometries.GetCount(); ++g)
    {
        auto* geometry = static_cast<OzmGeometry*>(geometries.GetAt(g));
        OzmObject* node = geometry->GetNode();
        for (int d = 0, deformers = geometry->GetDeformerCount(OzmDeformer::eBlendShape); d < deformers; ++d)
        {
            auto* blendShape = static_cast<OzmBlendShape*>(geometry->GetDeformer(d, OzmDeformer::eBlendShape));
            for (int c = 0, channels = blendShape ? blendShape->GetBlendShapeChannelCount() : 0; c < channels; ++c)
            {
                OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                const OzmShape* target = channel ? channel->GetTargetShape(0) : nullptr;
                if (!target) continue;
                OzmProperty legacy = geometry->RootProperty.Find(target->GetName());
                if (!legacy.IsValid() && node) legacy = node->RootProperty.Find(target->GetName());
                if (!legacy.IsValid()) continue;
                channel->DeformPercent.CopyValue(legacy);
                MoveWeightCurves(scene, legacy, channel->DeformPercent);
                legacy.Destroy();
            }
        }
    }
}

// The models the file may have stored producer cameras and switchers in:
// the scene's nodes but its root with a camera or a switcher, by name in
// byte order (the others take no part in the takeover).
void CollectCameraCandidates(OzmScene& scene, OzmArray<OzmNode*>& candidates)
{
    if (!OzmAnyInstanceOf(OzmCamera::ClassId) && !OzmAnyInstanceOf(OzmCameraSwitcher::ClassId)) return;
    const OzmNode* root = scene.GetRootNode();
    OzmArray<OzmObject*> nodes;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmNode::ClassId), nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        auto* node = static_cast<OzmNode*>(nodes.GetAt(i));
        if (node == root) continue;
        const OzmNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute && (attribute->Is(OzmCamera::ClassId) || attribute->Is(OzmCameraSwitcher::ClassId)) &&
            node->GetDocument() == &scene)
            candidates.Add(node);
    }
    if (candidates.GetCount() > 1)
        std::stable_sort(candidates.GetArray(), candidates.GetArray() + candidates.GetCount(),
                         [](OzmNode* a, OzmNode* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
}
}  // namespace

namespace {
// These files name a polygon's texture by its place among the textures
// connected to the geometry's node; the elements are read with those
// places as indices and no textures of their own. The node's textures
// become each such element's direct array, so the layer form is whole.
void TakeTextureElementsFromNodes(OzmScene& scene)
{
    if (!OzmAnyInstanceOf(OzmTexture::ClassId)) return;
    OzmArray<OzmObject*> geometries;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmGeometry::ClassId), geometries);
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    for (int g = 0; g < geometries.GetCount(); ++g)
    {
        auto* geometry = static_cast<OzmGeometry*>(geometries.GetAt(g));
        const OzmNode* node = geometry->GetNode();
        const int connected = node ? node->GetSrcObjectCount(textures) : 0;
        if (connected == 0) continue;
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
        {
            const OzmLayer* layer = geometry->GetLayer(l);
            for (int type = OzmLayerElement::sTypeTextureStartIndex; type <= OzmLayerElement::sTypeTextureEndIndex;
                 ++type)
            {
                OzmLayerElementTexture* element = layer->GetTextures(OzmLayerElement::EType(type));
                if (!element || element->GetReferenceMode() != OzmLayerElement::eIndexToDirect ||
                    element->GetDirectArray().GetCount() > 0)
                    continue;
                for (int t = 0; t < connected; ++t)
                    element->GetDirectArray().Add(static_cast<OzmTexture*>(node->GetSrcObject(textures, t)));
            }
        }
    }
}
}  // namespace

void OzmReaderOzm6Impl::PostImport(OzmScene& scene)
{
    OzmArray<OzmNode*> candidates;
    CollectCameraCandidates(scene, candidates);
    OzmTakeOverCameraNodes(scene, candidates, mOptions.mKeepProducerCamSrcObj);
    // Material elements index the node's material list in these files.
    scene.ConvertMaterialIndicesToDirect();
    OzmRemapSwitcherCameraIndices(scene);
    OzmRebuildTrimRegions(&scene);
    LinkSubDivMeshes(scene);
    ConvertLegacyShapeWeights(scene);
    // Layer-element materials and textures become connections.
    TakeTextureElementsFromNodes(scene);
    // Only geometries' nodes have materials to convert.
    if (scene.GetGeometryCount() > 0)
        OzmMaterialConverter(scene.GetManager(), nullptr).ConvertToMaterialConnections(scene);
    OzmTakeLayerAlphasFromTextures(scene);
    if (HoldsAny(scene, OzmLight::ClassId)) OzmFixOlderLightAngles(&scene, OzmLightAngleRule::eAlwaysCopy);
    // These files predate character versions: the whole upgrade runs.
    OzmUpgradeSceneCharacters(&scene, true);
    if (mOptions.mConstraint && HoldsAny(scene, OzmConstraint::ClassId)) OzmReverseConstraintReferences(&scene);
    OzmPlaceProducerCameraNodes(scene);
}
