#pragma once
// How a property reaches its animation. Curve nodes, curves, layers and
// stacks are classes of the animation layer, far above the object model:
// the animation layer installs these once its classes are registered, and
// OzmProperty's animation operations (and the lower layers that need a
// curve node's services) go through them. Without them every animation
// answer is null or false.

class OzmAnimCurve;      // bodies in animation/property_animation.cpp
class OzmAnimCurveNode;  // bodies in animation/property_animation.cpp
class OzmAnimLayer;      // bodies in animation/property_animation.cpp
class OzmAnimStack;      // bodies in animation/property_animation.cpp
class OzmObject;
class OzmProperty;

struct OzmPropertyAnimationHooks
{
    // ---- What OzmProperty's animation operations need ----------------------
    // The layer's new curve node for the property (OzmAnimLayer::CreateCurveNode).
    OzmAnimCurveNode* (*mCreateCurveNode)(OzmProperty& property, OzmAnimLayer* layer);
    // The property's curve node in the layer; creates nothing.
    OzmAnimCurveNode* (*mFindCurveNode)(const OzmProperty& property, OzmAnimLayer* layer);
    // The layer the stack form works in: owner itself when it is a layer,
    // else the first layer of stack (of the owner's scene's first stack when
    // stack is null). Null when the owner belongs to no scene.
    OzmAnimLayer* (*mStackLayer)(OzmObject* owner, OzmAnimStack* stack);
    // The same with the owner's scene's current stack (its first stack
    // when none is current).
    OzmAnimLayer* (*mCurrentLayer)(OzmObject* owner);
    // The curve of the named channel (0 for a null or empty name) in the
    // node found by nodeName; made with create. Null for an unknown channel.
    OzmAnimCurve* (*mChannelCurve)(OzmAnimCurveNode* node, const char* nodeName, const char* channelName, bool create);
    // The node animates its property (OzmAnimCurveNode::IsAnimated(false)).
    bool (*mIsAnimated)(const OzmAnimCurveNode* node);

    // ---- Curve-node services for the lower layers ----------------------------
    OzmObject* (*mCurveNodeObject)(OzmAnimCurveNode* node);
    OzmObject* (*mCurveObject)(OzmAnimCurve* curve);
    // The document's animation stack named name (exact), or null.
    OzmAnimStack* (*mFindStack)(const OzmObject* document, const char* name);
    // Connects every curve of every channel of from to the same channel of
    // into; false, and nothing moved, when the channel counts differ.
    bool (*mMoveCurves)(OzmAnimCurveNode* into, OzmAnimCurveNode* from);
};

// Null removes them. Process-wide; installed at start-up.
void OzmSetPropertyAnimationHooks(const OzmPropertyAnimationHooks* hooks);
// Null before they are installed.
const OzmPropertyAnimationHooks* OzmGetPropertyAnimationHooks();
