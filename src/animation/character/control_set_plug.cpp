/*
 * Builds an object whose properties can hold the content of a control set. DefineProperties
 * creates the settings and the per-id node references, and collects handles to the latter in two
 * arrays. OzmControlSet::FromPlug and ToPlug walk those arrays by index and recover each id from
 * the property's user tag.
 */
#include "animation/character/control_set_plug.h"

#include "animation/character/character.h"
#include "objects/data_type.h"
#include "objects/object_manager_link.h"

OzmClassId OzmControlSetPlug::ClassId;

namespace {
// Must equal the constant of the same name in control_set.cpp, which subtracts it to get the id
// back.
constexpr int kUserTagBase = 1000;

// Gives this file a way to call Notify, through a copy of the property made as a derived class.
class NotifyingProperty : public OzmProperty
{
public:
    explicit NotifyingProperty(const OzmProperty& property) : OzmProperty(property) {}
    bool Ask(int kind) const { return Notify(kind); }
};

OzmProperty DefineNodeReference(OzmProperty& root, const char* name, int id)
{
    OzmProperty property = OzmProperty::Create(root, OzmReferenceObjectDT, name, "", true);
    if (property.IsValid()) property.SetUserTag(id + kUserTagBase);
    return property;
}
}  // namespace

OzmControlSetPlug* OzmControlSetPlug::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmControlSetPlug*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmControlSetPlug* OzmControlSetPlug::Create(OzmObject* container, const char* name)
{
    // The manager is taken from the container, so both have to be there before the object can be
    // created.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmControlSetPlug*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmControlSetPlug::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmControlSetPlug(manager, name), source);
}

OzmControlSetPlug::~OzmControlSetPlug()
{
    mNodeProperties.Clear();
    mEffectorProperties.Clear();
}

bool OzmControlSetPlug::HasNodeProperty(int nodeId)
{
    if (nodeId < 0 || nodeId >= OzmControlSet::kLinkCount) return false;
    // Leaves out 18 ids from 70 to 87 and two more, so 241 ids give 221 properties.
    return !(nodeId >= 70 && nodeId <= 87) && nodeId != 96 && nodeId != 97;
}

void OzmControlSetPlug::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    bool found = false;
    UseAxis = OzmProperty::Create(RootProperty, OzmBoolDT, "UseAxis", "", true, &found);
    // A value that is already there survives unless force is set; only a newly created property
    // gets the default.
    if (force || !found)
    {
        const bool useAxis = true;
        UseAxis.Set(&useAxis, eOzmBool, false);
    }
    UseAxis.ModifyFlag(OzmPropertyFlags::eStatic, true);

    ControlSetType = OzmProperty::Create(RootProperty, OzmEnumDT, "ControlSetType", "", true, &found);
    if (force || !found)
    {
        const int type = OzmControlSet::eNone;
        ControlSetType.Set(&type, eOzmEnum, false);
    }
    ControlSetType.ModifyFlag(OzmPropertyFlags::eStatic, true);
    // The texts are added once, even if this method runs again. Their order must follow EType,
    // since position 0 stands for eNone, 1 for eFkIk and 2 for eIkOnly.
    if (ControlSetType.GetEnumCount() == 0)
    {
        for (const char* text : {"Node", "FK IK", "IK Only"}) ControlSetType.AddEnumValue(text);
    }

    Character = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, "Character", "", true, &found);
    // Clearing the reference goes through a disconnect instead of Set, so the before-set notice is
    // asked for here, and a refusal keeps the connections.
    if ((force || !found) && NotifyingProperty(Character).Ask(eBeforeSetValue)) Character.DisconnectAllSrcObject();
    Character.ModifyFlag(OzmPropertyFlags::eStatic, true);

    // The per-id properties belong to the class: every plug inherits them.
    mNodeProperties.Clear();
    mEffectorProperties.Clear();
    for (int id = 0; id < OzmControlSet::kLinkCount; ++id)
    {
        const char* name = nullptr;
        // Skipped ids make index and id drift apart: index 70 holds id 88, with tag 1088. Callers
        // must use the tag, not the index.
        if (!HasNodeProperty(id) || !OzmCharacter::GetCharacterNodeNameFromNodeId(id, name)) continue;
        mNodeProperties.Add(DefineNodeReference(RootProperty, name, id));
    }
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
        mEffectorProperties.Add(DefineNodeReference(RootProperty, OzmControlSet::GetEffectorNodeName(id), id));
}

OzmStringList OzmControlSetPlug::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("ControlSetPlug");
    return flags;
}

OzmProperty OzmControlSetPlug::GetNodeProperty(int index) const
{
    // An index out of range gives a default-constructed property.
    return index >= 0 && index < mNodeProperties.GetCount() ? mNodeProperties.GetAt(index) : OzmProperty();
}

OzmProperty OzmControlSetPlug::GetEffectorProperty(int index) const
{
    return index >= 0 && index < mEffectorProperties.GetCount() ? mEffectorProperties.GetAt(index) : OzmProperty();
}
