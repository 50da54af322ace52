/*
 * Supplies the functions by which the object model creates, finds and moves curve nodes and curves
 * without naming the animation classes. They sit in one constant table: installing hands over its
 * address and removing hands over null, so nothing is allocated or counted here. The two layer
 * lookups pick the layer on which a curve node is then created or sought. Missing scenes, stacks,
 * layers and channels come back as null rather than as errors.
 */
#include "animation/property_animation.h"

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/ozm_array.h"
#include "objects/criteria.h"
#include "objects/property_animation_hooks.h"
#include "scenegraph/scene.h"

namespace {
OzmScene* SceneOf(const OzmObject* object)
{
    return object ? OzmCast<OzmScene>(object->GetDocument()) : nullptr;
}

bool IsLayer(const OzmObject* object)
{
    return object && object->Is(OzmAnimLayer::ClassId);
}

OzmAnimStack* FirstStack(const OzmObject* document)
{
    return static_cast<OzmAnimStack*>(document->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
}

OzmAnimLayer* FirstLayer(const OzmObject* stack)
{
    if (!stack) return nullptr;
    return static_cast<OzmAnimLayer*>(stack->GetSrcObject(OzmCriteria::ObjectType(OzmAnimLayer::ClassId), 0));
}

OzmAnimCurveNode* CreateCurveNode(OzmProperty& property, OzmAnimLayer* layer)
{
    return layer ? layer->CreateCurveNode(property) : nullptr;
}

OzmAnimCurveNode* FindCurveNode(const OzmProperty& property, OzmAnimLayer* layer)
{
    return OzmAnimEvalClassic::GetPropertyCurveNode(property, layer);
}

// An owner that is itself a layer is the answer, whatever stack was passed. Otherwise a null stack
// means the scene's first one, and an owner outside a scene gets null even when a stack is given.
OzmAnimLayer* StackLayer(OzmObject* owner, OzmAnimStack* stack)
{
    OzmScene* scene = SceneOf(owner);
    if (!scene) return nullptr;
    if (IsLayer(owner)) return static_cast<OzmAnimLayer*>(owner);
    return FirstLayer(stack ? stack : FirstStack(scene));
}

OzmAnimLayer* CurrentLayer(OzmObject* owner)
{
    OzmScene* scene = SceneOf(owner);
    if (!scene) return nullptr;
    if (IsLayer(owner)) return static_cast<OzmAnimLayer*>(owner);
    // The current stack falls back on the scene's first one by itself.
    return FirstLayer(scene->GetCurrentAnimationStack());
}

// Only the first curve of the channel is looked at, and one is created only when there is none, so
// repeated calls with create set do not pile up curves. An unknown channel name yields null and
// creates nothing.
OzmAnimCurve* ChannelCurve(OzmAnimCurveNode* node, const char* nodeName, const char* channelName, bool create)
{
    if (!node) return nullptr;
    const int channel = node->GetChannelIndex(channelName);
    if (channel < 0) return nullptr;
    OzmAnimCurve* curve = node->GetCurve(channel, 0, nodeName);
    // By index: an empty channel name stands for channel 0 here too.
    if (!curve && create) curve = node->CreateCurve(nodeName, channel);
    return curve;
}

bool IsAnimated(const OzmAnimCurveNode* node)
{
    return node && node->IsAnimated(false);
}

// The conversion to the base class needs the complete type, which the callers of the table need
// not include.
OzmObject* CurveNodeObject(OzmAnimCurveNode* node)
{
    return node;
}

OzmObject* CurveObject(OzmAnimCurve* curve)
{
    return curve;
}

OzmAnimStack* FindStack(const OzmObject* document, const char* name)
{
    if (!document || !name) return nullptr;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const int count = document->GetSrcObjectCount(stacks);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* stack = document->GetSrcObject(stacks, i);
        if (stack && std::strcmp(stack->GetName(), name) == 0) return static_cast<OzmAnimStack*>(stack);
    }
    return nullptr;
}

// Channels are paired by index, not by name, and every refusal comes before the first connection,
// so a false result leaves both nodes as they were. True does not mean that a curve was found.
bool MoveCurves(OzmAnimCurveNode* into, OzmAnimCurveNode* from)
{
    if (!into || !from || into == from) return false;
    const int channels = from->GetChannelsCount();
    if (channels != into->GetChannelsCount()) return false;
    OzmArray<OzmAnimCurve*> curves;
    for (int c = 0; c < channels; ++c)
    {
        // Gathered before any is connected, so the walk over the old node's list does not depend
        // on what connecting does to it.
        curves.Clear();
        const int count = from->GetCurveCount(c);
        for (int i = 0; i < count; ++i)
            if (OzmAnimCurve* curve = from->GetCurve(c, i)) curves.Add(curve);
        for (int i = 0; i < curves.GetCount(); ++i) into->ConnectToChannel(curves.GetAt(i), c);
    }
    return true;
}

// The entries are matched by position: their order must follow the members of
// OzmPropertyAnimationHooks.
const OzmPropertyAnimationHooks kHooks = {&CreateCurveNode, &FindCurveNode, &StackLayer,      &CurrentLayer,
                                          &ChannelCurve,    &IsAnimated,    &CurveNodeObject, &CurveObject,
                                          &FindStack,       &MoveCurves};
}  // namespace

void OzmInstallPropertyAnimationHooks()
{
    OzmSetPropertyAnimationHooks(&kHooks);
}

void OzmRemovePropertyAnimationHooks()
{
    OzmSetPropertyAnimationHooks(nullptr);
}
