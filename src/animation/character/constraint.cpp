/*
 * Gives the constraint classes their shared mechanics: creation through the manager, binding of
 * members to properties under RootProperty, and handling of reference and weight properties.
 * DefineProperties has to run before the members are used, since the define steps assign them.
 * Sources are connections of a reference property, while their weights live apart in properties
 * found by the source's name.
 */
#include "animation/character/constraint.h"

#include "objects/data_type.h"
#include "objects/object_manager_link.h"

OzmClassId OzmConstraint::ClassId;

namespace {
// Lets the constraint ask the owner of a property, as the property would.
class NotifyingProperty : public OzmProperty
{
public:
    explicit NotifyingProperty(const OzmProperty& property) : OzmProperty(property) {}
    // False means that the owner refuses. Callers heed it for eBeforeSetValue and ignore it for
    // the other notices.
    bool Ask(int kind) const { return Notify(kind); }
};

// Both the starting value of "Weight" and the answer of GetSourceWeight for a source that has no
// weight of its own.
constexpr double kDefaultWeight = 100.0;
}  // namespace

OzmObject* OzmConstraint::CreateObjectOf(OzmManager* manager, const OzmClassId& classId, const char* name,
                                         OzmObject* container)
{
    // CreateOf passes on container->GetManager() unchecked, so a container without a manager ends
    // here.
    if (!manager) return nullptr;
    return OzmManagerCreateObject(manager, classId, name, container, nullptr);
}

OzmConstraint* OzmConstraint::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraint>(manager, name);
}

OzmConstraint* OzmConstraint::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraint>(container, name);
}

OzmObject* OzmConstraint::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraint(manager, name), source);
}

void OzmConstraint::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    DefineValue(Active, OzmBoolDT, "Active", true, eOzmBool, force);
    DefineValue(Lock, OzmBoolDT, "Lock", false, eOzmBool, force);
    DefineValue(Weight, OzmWeightDT, "Weight", kDefaultWeight, eOzmDouble, force, OzmPropertyFlags::eAnimatable);
}

void OzmConstraint::DefineReference(OzmProperty& property, const char* name, bool force)
{
    bool found = false;
    property = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, name, "", true, &found);
    if (force || !found)
    {
        // If the owner refuses, the property keeps the objects it had, even when force is set.
        if (NotifyingProperty(property).Ask(eBeforeSetValue)) property.DisconnectAllSrcObject();
    }
    property.ModifyFlag(OzmPropertyFlags::eStatic, true);
}

OzmObject* OzmConstraint::GetReferenceObject(const OzmProperty& property)
{
    if (!property.IsValid()) return nullptr;
    NotifyingProperty(property).Ask(eBeforeGetValue);
    return property.GetSrcObject(0);
}

void OzmConstraint::SetReferenceObject(OzmProperty& property, OzmObject* object)
{
    if (!property.IsValid()) return;
    const NotifyingProperty notifying(property);
    // Asked before the disconnect, so a refused change leaves the old object in place.
    if (!notifying.Ask(eBeforeSetValue)) return;
    property.DisconnectAllSrcObject();
    // For null the work ends here with the property emptied; the override mark and the
    // eAfterSetValue notice belong to a successful connection.
    if (!object || !property.ConnectSrcObject(object)) return;
    property.SetValueInheritType(OzmPropertyFlags::eOverride);
    notifying.Ask(eAfterSetValue);
}

// Built anew from the source's current name at each call, so a weight belongs to the name and not
// to the object. A source called "Hand" with the suffix ".Weight" gives "Hand.Weight".
OzmString OzmConstraint::SourcePropertyName(const OzmObject* source, const char* suffix)
{
    OzmString name(source->GetName());
    name += suffix;
    return name;
}

void OzmConstraint::AddSource(OzmProperty& property, OzmObject* object, double weight)
{
    if (!object) return;
    if (!property.IsConnectedSrcObject(object)) property.ConnectSrcObject(object);
    SetSourceWeight(object, weight);
}

void OzmConstraint::SetSourceWeight(const OzmObject* source, double weight)
{
    if (!source) return;
    OzmProperty property =
        OzmProperty::Create(RootProperty, OzmDoubleDT, SourcePropertyName(source, ".Weight").Buffer(), "", true);
    if (!property.IsValid()) return;
    property.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    property.Set(&weight, eOzmDouble);
}

double OzmConstraint::GetSourceWeight(const OzmObject* source) const
{
    if (!source) return kDefaultWeight;
    const OzmProperty property = RootProperty.Find(SourcePropertyName(source, ".Weight").Buffer());
    // Set beforehand so that the default is returned when the property does not exist.
    double weight = kDefaultWeight;
    if (property.IsValid()) property.Get(&weight, eOzmDouble);
    return weight;
}
