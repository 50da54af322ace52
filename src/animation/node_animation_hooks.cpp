/*
 * Gives the scene graph two function tables through which it can reach curve nodes. One function
 * walks the stacks of a node's document and sets the interpolation kind on the rotation curve
 * nodes; the other copies a vector into the channels of one curve node. Installing registers both
 * tables and removing replaces both with null, so the two calls work as a pair.
 */
#include "animation/node_animation_hooks.h"

#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "objects/criteria.h"
#include "scenegraph/camera_manipulator.h"
#include "scenegraph/node.h"
#include "scenegraph/node_transform.h"
#include "scenegraph/scene.h"

namespace {
// Each stack's curve node on "Lcl Rotation" lives in the stack's first
// layer; stacks without one are left alone.
void SetRotationInterpolation(OzmNode& node, int kind)
{
    OzmDocument* document = node.GetDocument();
    // A negative kind is refused here because the later cast to an unsigned 16-bit value would
    // turn -1 into 65535.
    if (!document || !document->Is(OzmScene::ClassId) || kind < 0) return;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
    for (int i = 0, count = document->GetSrcObjectCount(stacks); i < count; ++i)
    {
        OzmObject* stack = document->GetSrcObject(stacks, i);
        auto* layer = stack ? static_cast<OzmAnimLayer*>(stack->GetSrcObject(layers, 0)) : nullptr;
        if (OzmAnimCurveNode* curveNode = OzmAnimEvalClassic::GetPropertyCurveNode(node.LclRotation, layer))
            curveNode->SetQuaternionInterpolate(OzmUInt16(kind));
    }
}

void SetChannels(OzmAnimCurveNode* node, const OzmVector4& value)
{
    if (!node) return;
    // Only x, y and z are written; the fourth component of the vector is ignored.
    for (int channel = 0; channel < 3; ++channel) node->SetChannelValue(channel, value[channel]);
}

const OzmNodeAnimationHooks kHooks = {&SetRotationInterpolation};
const OzmCameraManipulatorHooks kManipulatorHooks = {&SetChannels};
}  // namespace

void OzmInstallNodeAnimationHooks()
{
    OzmSetNodeAnimationHooks(&kHooks);
    OzmSetCameraManipulatorHooks(&kManipulatorHooks);
}

void OzmRemoveNodeAnimationHooks()
{
    OzmSetNodeAnimationHooks(nullptr);
    OzmSetCameraManipulatorHooks(nullptr);
}
