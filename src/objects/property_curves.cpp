// OzmProperty's animation operations: curve nodes and curves per layer,
// answered through the animation layer's hooks.

#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_animation_hooks.h"

// Finds or creates the curve nodes and curves of a property by passing the work to a set of hooks;
// without hooks the answers are null or false. The GetCurveNode overloads without a layer argument
// get one from a hook and call the layer overload, which looks for a node before it creates one.
// GetCurve asks for a channel's curve on that node, and IsAnimated asks about the node itself.
OzmAnimCurveNode* OzmProperty::CreateCurveNode(OzmAnimLayer* layer)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!layer || !hooks) return nullptr;
    return hooks->mCreateCurveNode(*this, layer);
}

OzmAnimCurveNode* OzmProperty::GetCurveNode(OzmAnimLayer* layer, bool create)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!hooks || !IsValid() || !GetOzmObject() || !layer) return nullptr;
    OzmAnimCurveNode* node = hooks->mFindCurveNode(*this, layer);
    // Creation follows only a failed search, so an existing node is reused.
    if (!node && create) node = CreateCurveNode(layer);
    return node;
}

OzmAnimCurveNode* OzmProperty::GetCurveNode(OzmAnimStack* stack, bool create)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    OzmObject* owner = GetOzmObject();
    if (!hooks || !owner) return nullptr;
    // A null layer from the hook needs no test here: the layer overload turns it into null.
    return GetCurveNode(hooks->mStackLayer(owner, stack), create);
}

OzmAnimCurveNode* OzmProperty::GetCurveNode(bool create)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    OzmObject* owner = GetOzmObject();
    if (!hooks || !owner) return nullptr;
    return GetCurveNode(hooks->mCurrentLayer(owner), create);
}

OzmAnimCurve* OzmProperty::GetCurve(OzmAnimLayer* layer, const char* nodeName, const char* channelName, bool create)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!hooks || !IsValid() || !layer || !nodeName || !*nodeName) return nullptr;
    // A property without owner gets no node: one made for it could never be
    // found again, and every call would make another.
    OzmAnimCurveNode* node = GetCurveNode(layer, create);
    if (!node) return nullptr;
    return hooks->mChannelCurve(node, nodeName, channelName, create);
}

OzmAnimCurve* OzmProperty::GetCurve(OzmAnimLayer* layer, bool create)
{
    // The local string keeps the buffer alive for the whole call.
    const OzmString name = GetName();
    return GetCurve(layer, name.Buffer(), nullptr, create);
}

OzmAnimCurve* OzmProperty::GetCurve(OzmAnimLayer* layer, const char* channelName, bool create)
{
    const OzmString name = GetName();
    return GetCurve(layer, name.Buffer(), channelName, create);
}

bool OzmProperty::IsAnimated(OzmAnimLayer* layer) const
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!hooks) return false;
    // GetCurveNode is not const, so this const method calls it on a copy.
    OzmProperty property(*this);
    OzmAnimCurveNode* node = layer ? property.GetCurveNode(layer) : property.GetCurveNode();
    return node && hooks->mIsAnimated(node);
}
