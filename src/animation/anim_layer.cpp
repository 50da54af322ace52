/*
 * Defines an animation layer's properties, links properties to curve nodes, and keeps the counter
 * that tells evaluators their cached lookups are out of date. Connecting or disconnecting anything
 * on a layer moves that counter, while setting a property only reports a curve edit. An evaluator
 * may therefore cache layers and curve nodes by the counter, but has to read weight, mute and
 * modes each time.
 */
#include "animation/anim_layer.h"

#include "animation/anim_curve_node.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "scenegraph/node_pivot_data.h"
#include "scenegraph/scene.h"

namespace {
// Starts at 1 while an evaluator's known epoch starts at 0, so a new evaluator never takes its
// empty cache for a current one.
uint64_t sStructureEpoch = 1;
}

uint64_t OzmAnimStructureEpoch()
{
    return sStructureEpoch;
}

void OzmTouchAnimStructure()
{
    ++sStructureEpoch;
    // Curves, curve nodes, layers or stacks came or went: answers
    // evaluated from curves may read other curves now.
    OzmNodePivotData::NoteCurveEdit();
}

bool OzmAnimLayer::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // Only the events after the change count, so a cache rebuilt in response already sees the new
    // connections.
    if (event.GetType() == OzmConnectionEvent::eAfterConnect || event.GetType() == OzmConnectionEvent::eAfterDisconnect)
        OzmTouchAnimStructure();
    return OzmCollection::OnConnectionEvent(event);
}

bool OzmAnimLayer::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    // Weight, mute and the blend modes change what the layer blends in, as
    // a key edit would.
    if (kind == eAfterSetValue) OzmNodePivotData::NoteCurveEdit();
    return OzmCollection::OnPropertyEvent(kind, property);
}

OzmClassId OzmAnimLayer::ClassId;

namespace {
// Bits 0 to 23. Bit 0 stands for no type that can be asked about, since GetBlendModeBypass starts
// at 1.
constexpr OzmULongLong kAllTypesBypass = 0xFFFFFF;
}

OzmAnimLayer* OzmAnimLayer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimLayer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimLayer* OzmAnimLayer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAnimLayer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAnimLayer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimLayer(manager, name), source);
}

void OzmAnimLayer::DefineProperties(bool force)
{
    OzmCollection::DefineProperties(force);
    DefineAll(force);
}

// Creates each property or picks up the existing one, which found reports. Defaults are written
// only to new properties unless force is set, so values already on the layer survive a plain call.
void OzmAnimLayer::DefineAll(bool force)
{
    bool found = false;
    Weight = OzmProperty::Create(RootProperty, OzmDoubleDT, "Weight", "", true, &found);
    Weight.ModifyFlag(OzmPropertyFlags::eStatic, true);
    Weight.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    if (force || !found)
    {
        // A percentage: the evaluator divides by 100, so this is full weight.
        double weight = 100.0;
        Weight.Set(&weight, eOzmDouble);
    }
    OzmPropertyBool1* switches[] = {&Mute, &Solo, &Lock};
    const char* switchNames[] = {"Mute", "Solo", "Lock"};
    for (int i = 0; i < 3; ++i)
    {
        *switches[i] = OzmProperty::Create(RootProperty, OzmBoolDT, switchNames[i], "", true, &found);
        switches[i]->ModifyFlag(OzmPropertyFlags::eStatic, true);
        if (force || !found)
        {
            bool off = false;
            switches[i]->Set(&off, eOzmBool);
        }
    }
    Color = OzmProperty::Create(RootProperty, OzmColor3DT, "Color", "", true, &found);
    Color.ModifyFlag(OzmPropertyFlags::eStatic, true);
    if (force || !found)
    {
        OzmDouble3 grey(0.8, 0.8, 0.8);
        Color.Set(&grey, eOzmDouble3);
    }
    OzmPropertyEnum* modes[] = {&BlendMode, &RotationAccumulationMode, &ScaleAccumulationMode};
    const char* modeNames[] = {"BlendMode", "RotationAccumulationMode", "ScaleAccumulationMode"};
    for (int i = 0; i < 3; ++i)
    {
        *modes[i] = OzmProperty::Create(RootProperty, OzmEnumDT, modeNames[i], "", true, &found);
        modes[i]->ModifyFlag(OzmPropertyFlags::eStatic, true);
        if (force || !found)
        {
            OzmEnum zero = 0;
            modes[i]->Set(&zero, eOzmEnum);
        }
    }
    mBlendModeBypass = OzmProperty::Create(RootProperty, OzmULongLongDT, "BlendModeBypass", "", true, &found);
    mBlendModeBypass.ModifyFlag(OzmPropertyFlags::eStatic, true);
    if (force || !found)
    {
        OzmULongLong none = 0;
        mBlendModeBypass.Set(&none, eOzmULongLong);
    }
}

// Answers null unless the property is valid and animatable and the layer belongs to a scene, which
// the new node is created in.
OzmAnimCurveNode* OzmAnimLayer::CreateCurveNode(OzmProperty& property)
{
    if (!property.IsValid() || !property.GetFlag(OzmPropertyFlags::eAnimatable)) return nullptr;
    OzmScene* scene = OzmCast<OzmScene>(GetDocument());
    if (!scene) return nullptr;
    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(property, scene);
    if (!node) return nullptr;
    // Both links are needed: the evaluator looks for curve nodes among the property's sources and
    // accepts only one that is also connected to the layer.
    ConnectSrcObject(node);
    property.ModifyFlag(OzmPropertyFlags::eAnimated, true);
    property.ConnectSrcObject(node);
    return node;
}

OzmULongLong OzmAnimLayer::GetBlendModeBypassBits() const
{
    OzmULongLong bits = 0;
    if (mBlendModeBypass.IsValid()) mBlendModeBypass.Get(&bits, eOzmULongLong);
    return bits;
}

bool OzmAnimLayer::GetBlendModeBypass(EOzmType type) const
{
    if (type < 1 || type > 23) return false;
    // Each type owns the bit of its own number, so type 3 is bypassed when the bits contain 0x8.
    return (GetBlendModeBypassBits() >> type) & 1u;
}

void OzmAnimLayer::SetBlendModeBypass(EOzmType type, bool state)
{
    if (type < 1 || type > eOzmTypeCount || !mBlendModeBypass.IsValid()) return;
    OzmULongLong bits = GetBlendModeBypassBits();
    // The type count itself is accepted as a request for all types at once. Otherwise one bit
    // changes: from 0x8, switching type 4 on gives 0x18, and then switching type 3 off gives 0x10.
    if (type == eOzmTypeCount)
        bits = state ? kAllTypesBypass : 0;
    else if (state)
        bits |= OzmULongLong(1) << type;
    else
        bits &= ~(OzmULongLong(1) << type);
    mBlendModeBypass.Set(&bits, eOzmULongLong);
}

void OzmAnimLayer::Reset()
{
    // Forcing overwrites every property defined there with its default, the bypass bits included.
    DefineAll(true);
}
