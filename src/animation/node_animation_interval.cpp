// OzmNode::GetAnimationInterval: the node reaches its stacks, layers and
// curve nodes through the animation classes, so the body lives here.

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/ozm_array.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// Widens interval by the curve nodes of the layer that animate a property
// of object; true when any of them gave keys.
bool WidenByProperties(const OzmObject& object, const OzmAnimLayer& layer, OzmTimeSpan& interval)
{
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    bool found = false;
    for (OzmProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property))
    {
        const int count = property.GetSrcObjectCount(curveNodes);
        for (int i = 0; i < count; ++i)
        {
            auto* curveNode = static_cast<OzmAnimCurveNode*>(property.GetSrcObject(curveNodes, i));
            // A curve node has few destinations: ask it rather than the layer.
            if (curveNode && curveNode->IsConnectedDstObject(&layer) && curveNode->GetAnimationInterval(interval))
                found = true;
        }
    }
    return found;
}

}  // namespace

bool OzmNode::GetAnimationInterval(OzmTimeSpan& interval, OzmAnimStack* stack, int layerIndex) const
{
    interval.Set(OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite));
    if (!OzmAnimStack::ClassId.IsValid() || !OzmAnimLayer::ClassId.IsValid() || !OzmAnimCurveNode::ClassId.IsValid())
        return false;
    if (!stack)
    {
        OzmDocument* document = GetDocument();
        if (!document || !document->Is(OzmScene::ClassId)) return false;
        stack = static_cast<OzmAnimStack*>(document->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
        if (!stack) return false;
    }
    const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
    if (layerIndex < 0 || layerIndex >= stack->GetSrcObjectCount(layers)) return false;
    const auto* layer = static_cast<const OzmAnimLayer*>(stack->GetSrcObject(layers, layerIndex));
    if (!layer) return false;

    // The subtree without recursion, so that a deep chain of nodes cannot
    // exhaust the call stack; the union does not depend on the order.
    bool found = false;
    OzmArray<const OzmNode*> pending;
    pending.Add(this);
    while (pending.GetCount() > 0)
    {
        const OzmNode* node = pending.RemoveLast();
        if (WidenByProperties(*node, *layer, interval)) found = true;
        if (const OzmNodeAttribute* attribute = node->GetNodeAttribute())
            if (WidenByProperties(*attribute, *layer, interval)) found = true;
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(node->GetChild(i));
    }
    return found;
}
