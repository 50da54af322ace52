/*
 * Supplies the geometry converter with its animation work through a table of function pointers, so
 * the converter can reach these helpers without calling them by name. They gather a scene's
 * layers, copy curves, and release or share a property's curve nodes, and keep no state between
 * calls. Installing hands the converter the table's address; removing hands it null.
 */
#include "animation/converter_animation.h"

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "geometry/converter_animation_hooks.h"
#include "objects/criteria.h"
#include "scenegraph/scene.h"

namespace {
// Appends to what the array already holds, ordered by stack and then by layer.
void CollectLayers(const OzmScene* scene, OzmArray<OzmAnimLayer*>& layers)
{
    if (!scene) return;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const int stackCount = scene->GetSrcObjectCount(stacks);
    for (int s = 0; s < stackCount; ++s)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene->GetSrcObject(stacks, s));
        const int layerCount = stack->GetLayerCount();
        for (int l = 0; l < layerCount; ++l)
            if (OzmAnimLayer* layer = stack->GetLayer(l)) layers.Add(layer);
    }
}

void CopyCurve(OzmAnimCurve* target, const OzmAnimCurve* source)
{
    if (target && source) target->CopyFrom(*source, true);
}

void DestroyCurveNodes(OzmProperty& property, bool destroyCurves)
{
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    OzmArray<OzmAnimCurve*> unused;
    // Asks for index 0 each time, because disconnecting a node moves the next one to the front.
    while (auto* node = static_cast<OzmAnimCurveNode*>(property.GetSrcObject(nodes, 0)))
    {
        for (int c = 0; c < node->GetChannelsCount(); ++c)
        {
            while (OzmAnimCurve* curve = node->GetCurve(c))
            {
                // Its connection to this channel counts as one destination
                // object and one destination property.
                const bool alone = curve->GetSrcObjectCount() == 0 && curve->GetDstObjectCount() <= 1 &&
                                   curve->GetDstPropertyCount() <= 1;
                // The count behind alone has to be taken before this call, while the connection
                // still exists. A curve that also drives a second channel has two destination
                // properties and is spared. Stopping on failure matters, as GetCurve would return
                // the same curve again without end.
                if (!node->DisconnectFromChannel(curve, unsigned(c))) break;
                if (destroyCurves && alone) unused.Add(curve);
            }
        }
        property.DisconnectSrcObject(node);
        node->Destroy();
        // A node that outlives its destruction would loop forever.
        if (property.GetSrcObject(nodes, 0) == node) break;
    }
    // Destruction waits until the nodes have been dealt with, so no curve disappears while they
    // are being walked.
    for (int i = 0; i < unused.GetCount(); ++i) unused.GetAt(i)->Destroy();
}

// The curves are connected to the target, not duplicated, so a later edit to one shows through
// both nodes.
void ShareCurveNode(OzmAnimCurveNode* target, OzmAnimCurveNode* source)
{
    if (!target || !source || target == source) return;
    target->CopyFrom(*source);
    if (!source->IsAnimated()) return;
    for (int c = 0; c < source->GetChannelsCount(); ++c)
        for (int i = 0; i < source->GetCurveCount(c); ++i)
            if (OzmAnimCurve* curve = source->GetCurve(c, i)) target->ConnectToChannel(curve, c, false);
}

// Filled by position, so the order must match the fields of the hook table. It has static lifetime
// because the converter is given its address.
const OzmConverterAnimationHooks kHooks = {&CollectLayers, &CopyCurve, &DestroyCurveNodes, &ShareCurveNode};
}  // namespace

void OzmInstallConverterAnimationHooks()
{
    OzmSetConverterAnimationHooks(&kHooks);
}

void OzmRemoveConverterAnimationHooks()
{
    OzmSetConverterAnimationHooks(nullptr);
}
