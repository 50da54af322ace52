/*
 * Answers whether objects and channels carry keys, and reworks curve nodes: merging imported
 * layers, sharing curves between properties and attaching time warps. The import path runs from
 * FilterImportedCurveNodes, which collects nodes whose VFCurveNode mirror has further layers,
 * through BakeImportedLayers to ReduceImportedKeys. Baking works on the mirror, yet its result has
 * to end up in the curve objects that the animation curves already use, which is why BakeMirror
 * swaps them out and back.
 */
#include "animation/anim_utilities.h"

#include <cstdint>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/vf_curve_filter.h"
#include "animation/legacy/anim_curve_node_handle.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/ptr_pair_set.h"
#include "objects/criteria.h"
#include "objects/property.h"
#include "scenegraph/scene.h"

namespace {
// Takes the first connected curve node, whichever layer it belongs to; the IsAnimated and
// IsChannelAnimated answers rest on that node alone.
OzmAnimCurveNode* FirstCurveNode(const OzmProperty& property)
{
    return static_cast<OzmAnimCurveNode*>(property.GetSrcObject(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId), 0));
}

// The property's curve node that is also a member of the layer.
OzmAnimCurveNode* CurveNodeInLayer(const OzmProperty& property, OzmObject* layer)
{
    // The layer is used without a null test, so callers check it first.
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    const int count = property.GetSrcObjectCount(nodes);
    for (int i = 0; i < count; ++i)
    {
        auto* node = static_cast<OzmAnimCurveNode*>(property.GetSrcObject(nodes, i));
        if (node && layer->IsConnectedSrcObject(node)) return node;
    }
    return nullptr;
}

bool ChannelHasKeys(OzmAnimCurveNode* node, int channel)
{
    // A negative channel index gives false. Only the channel's first curve is looked at, and a
    // curve without keys does not count as animation.
    if (channel < 0 || node->GetCurveCount(channel) <= 0) return false;
    OzmAnimCurve* curve = node->GetCurve(channel, 0);
    return curve && curve->KeyGetCount() > 0;
}

// Bakes the mirror's layers into its base layer. The base leaves borrow the
// animation curves' engines: they are baked on copies, and the engines
// take the baked keys back.
void BakeMirror(VFCurveNode* mirror)
{
    // Starts inverted, from infinite to -infinite. With a time warp, the range to bake is the
    // warp's, not the mirror's own; without any interval the curves stay as they are.
    OzmTime start(OzmTime::kInfinite), stop(-OzmTime::kInfinite);
    VFCurveNode* interval = mirror->GetTimeWarp() ? mirror->GetTimeWarp() : mirror;
    if (!interval->GetTimeInterval(start, stop)) return;
    OzmArray<VFCurveNode*> leaves;
    OzmArray<VFCurve*> engines;
    // A mirror without children is its own single leaf; otherwise its direct children are the
    // leaves.
    if (mirror->GetCount() == 0)
        leaves.Add(mirror);
    else
        for (int i = 0; i < mirror->GetCount(); ++i) leaves.Add(mirror->Get(i));
    for (int i = 0; i < leaves.GetCount(); ++i)
    {
        VFCurve* engine = leaves.GetAt(i)->GetCurve();
        // Null is stored too, so that engines and leaves keep matching indices for the second
        // loop.
        engines.Add(engine);
        if (engine) leaves.GetAt(i)->SetCurve(engine->Clone(), false);
    }
    mirror->BakeLayers(start, stop, VFCurveSettings::GetResamplingPeriod());
    for (int i = 0; i < leaves.GetCount(); ++i)
    {
        VFCurve* engine = engines.GetAt(i);
        if (!engine) continue;
        VFCurveNode* leaf = leaves.GetAt(i);
        // The leaf's curve is asked for after the bake and copied before SetCurve replaces it. The
        // engine object stays the same and only its contents change, so pointers to it remain
        // good.
        if (VFCurve* baked = leaf->GetCurve()) engine->CopyFrom(*baked, true);
        leaf->SetCurve(engine, true);
    }
}
}  // namespace

bool OzmAnimUtilities::IsAnimated(OzmObject* object)
{
    if (!object) return false;
    OzmProperty& root = object->RootProperty;
    bool animated = false;
    // The loops below stop through the animated flag instead of returning, so the matching
    // EndCreateOrFindProperty is reached.
    root.BeginCreateOrFindProperty();
    for (OzmProperty property = root.GetFirstDescendent(); property.IsValid() && !animated;
         property = root.GetNextDescendent(property))
    {
        if (!property.GetFlag(OzmPropertyFlags::eAnimatable)) continue;
        OzmAnimCurveNode* node = FirstCurveNode(property);
        if (!node) continue;
        const int channels = node->GetChannelsCount();
        for (int channel = 0; channel < channels && !animated; ++channel) animated = ChannelHasKeys(node, channel);
    }
    root.EndCreateOrFindProperty();
    return animated;
}

bool OzmAnimUtilities::IsChannelAnimated(OzmObject* object, const char* propertyName, const char* channelName)
{
    if (!object || !propertyName) return false;
    OzmProperty property = object->RootProperty.Find(propertyName, true);
    if (!property.IsValid() || !property.GetFlag(OzmPropertyFlags::eAnimatable)) return false;
    OzmAnimCurveNode* node = FirstCurveNode(property);
    return node && ChannelHasKeys(node, node->GetChannelIndex(channelName));
}

void OzmAnimUtilities::FilterImportedCurveNodes(OzmObject* object, OzmObject* layer)
{
    if (!object || !layer) return;
    // The curve nodes first: the passes change curves, not properties.
    OzmArray<OzmAnimCurveNode*> nodes;
    OzmProperty& root = object->RootProperty;
    root.BeginCreateOrFindProperty();
    for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property))
    {
        OzmAnimCurveNode* node = CurveNodeInLayer(property, layer);
        VFCurveNode* mirror = node ? node->PeekVFCurveNode() : nullptr;
        // A mirror with a single layer has nothing to merge and is left out.
        if (mirror && mirror->GetNextLayer()) nodes.Add(node);
    }
    root.EndCreateOrFindProperty();
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        OzmAnimCurveNode* node = nodes.GetAt(i);
        if (BakeImportedLayers(node->PeekVFCurveNode())) ReduceImportedKeys(node);
    }
}

bool OzmAnimUtilities::BakeImportedLayers(VFCurveNode* node)
{
    if (!node || !node->GetNextLayer()) return false;
    BakeMirror(node);
    // Runs after the bake so that it works on the merged keys, over the whole time line. The
    // result is true even when BakeMirror found no interval to bake.
    VFCurveFilter::ApplyImportRotationFilter(node, OzmTime(-OzmTime::kInfinite), OzmTime(OzmTime::kInfinite));
    return true;
}

void OzmAnimUtilities::ReduceImportedKeys(OzmAnimCurveNode* node)
{
    if (!node || !VFCurveSettings::GetConstantKeyReduction()) return;
    OzmAnimCurveFilterConstantKeyReducer reducer;
    reducer.Apply(node, nullptr);
}

void OzmAnimUtilities::ShareLayerCurves(OzmProperty& destination, OzmProperty& source, OzmAnimStack* stack)
{
    if (!stack) return;
    const int layers = stack->GetLayerCount();
    for (int l = 0; l < layers; ++l)
    {
        OzmAnimLayer* layer = stack->GetLayer(l);
        if (!layer) continue;
        OzmAnimCurveNode* from = CurveNodeInLayer(source, layer);
        if (!from) continue;
        OzmAnimCurveNode* to = CurveNodeInLayer(destination, layer);
        // A destination that cannot be given a curve node in this layer, for instance a
        // non-animatable property, skips the layer.
        if (!to) to = layer->CreateCurveNode(destination);
        if (!to) continue;
        const int channels = from->GetChannelsCount();
        for (int j = 0; j < channels; ++j)
        {
            const int count = from->GetCurveCount(j);
            for (int k = 0; k < count; ++k)
            {
                // The curve itself is connected, not a copy, so later key edits show on both
                // properties. Channel numbers carry over: a curve on source channel 2 goes to
                // destination channel 2.
                if (OzmAnimCurve* curve = from->GetCurve(j, k)) to->ConnectToChannel(curve, j, false);
            }
        }
    }
}

void OzmAnimUtilities::ApplyTimeWarp(OzmObject* curveNode, const OzmAnimCurveNodeHandle& handle, OzmPtrPairSet* set)
{
    VFCurveNode* node = handle.GetNode();
    if (!curveNode || !node) return;
    OzmObject* curve = nullptr;
    const OzmCriteria curves = OzmCriteria::ObjectType(OzmAnimCurve::ClassId);
    if (curveNode->Is(OzmAnimCurveNode::ClassId))
    {
        // The curves feed the channels, not the node itself.
        auto* animNode = static_cast<OzmAnimCurveNode*>(curveNode);
        for (int c = 0; c < animNode->GetChannelsCount() && !curve; ++c)
            curve = animNode->GetCurveCount(c) > 0 ? animNode->GetCurve(c, 0) : nullptr;
    }
    // Fallback for objects of another class, or nodes whose channels gave no curve: a curve
    // connected to the object directly.
    if (!curve) curve = curveNode->GetSrcObject(curves, 0);
    if (!curve) return;
    auto* scene = OzmCast<OzmScene>(curve->GetDocument());
    if (!scene) return;
    OzmObject* layer = curveNode->GetDstObject(OzmCriteria::ObjectType(OzmAnimLayer::ClassId), 0);
    OzmObject* stack = layer ? layer->GetDstObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0) : nullptr;
    if (!stack) return;
    OzmTakeObjectMap* map = scene->FindTakeObjectMap(stack->GetName());
    if (!map) return;
    int index = -1;
    // The map stores an integer id in the pointer itself, so id 0 comes back as null; index, not
    // data, tells whether the curve was found.
    void* data = map->mObjects.Find(curve, &index);
    if (index < 0) return;
    const int id = int(reinterpret_cast<intptr_t>(data));
    if (id < 0) return;
    // Reached only with an id of 0 or more; the earlier returns leave the present warp in place. A
    // null set clears the warp, while id 3 looks up the key whose pointer value is 3.
    node->SetTimeWarp(set ? static_cast<VFCurveNode*>(set->Find(reinterpret_cast<void*>(intptr_t(id)))) : nullptr);
}

void OzmAnimUtilities::ReleaseVFCurveNode(OzmObject* curveNode)
{
    if (curveNode && curveNode->Is(OzmAnimCurveNode::ClassId))
        static_cast<OzmAnimCurveNode*>(curveNode)->ReleaseVFCurveNode();
}
