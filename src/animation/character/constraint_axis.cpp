/*
 * Implements the position, rotation and scale constraints over one base, which defines their
 * common properties and takes in their sources. Each class adds its own class id and one vector
 * property, which its DefineProperties hands to DefineAxisProperties.
 */
#include "animation/character/constraint_axis.h"

#include "objects/data_type.h"

// Each class needs an id of its own, because CreateOf passes T::ClassId to the manager to say
// which class to create.
OzmClassId OzmConstraintPosition::ClassId;
OzmClassId OzmConstraintRotation::ClassId;
OzmClassId OzmConstraintScale::ClassId;

// The vector is a member of the derived class, passed by reference so that DefineValue can bind it
// to the property called vectorName.
void OzmConstraintAxisBase::DefineAxisProperties(bool force, OzmProperty& vector, const char* vectorName)
{
    // The call must stay qualified: a plain DefineProperties(force) would go to the derived
    // override, which calls this method again without end.
    OzmConstraint::DefineProperties(force);
    DefineReference(ConstrainedObject, "Constrained Object", force);
    DefineReference(ConstraintSources, "Source", force);
    DefineValue(AffectX, OzmBoolDT, "AffectX", true, eOzmBool, force);
    DefineValue(AffectY, OzmBoolDT, "AffectY", true, eOzmBool, force);
    DefineValue(AffectZ, OzmBoolDT, "AffectZ", true, eOzmBool, force);
    // The only property defined here with eAnimatable; the switches and references get no flag
    // besides eStatic.
    DefineValue(vector, OzmDouble3DT, vectorName, OzmDouble3(0, 0, 0), eOzmDouble3, force,
                OzmPropertyFlags::eAnimatable);
}

void OzmConstraintAxisBase::AddConstraintSource(OzmObject* object, double weight)
{
    AddSource(ConstraintSources, object, weight);
}

OzmConstraintPosition* OzmConstraintPosition::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintPosition>(manager, name);
}

OzmConstraintPosition* OzmConstraintPosition::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintPosition>(container, name);
}

OzmObject* OzmConstraintPosition::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintPosition(manager, name), source);
}

bool OzmConstraintPosition::RemoveConstraintSource(OzmObject* object)
{
    if (!object) return false;
    // The outcome of the disconnect is not looked at, so an object that was no source also gives
    // true. The weight left behind does not survive adding the object again, since
    // AddConstraintSource writes its weight argument, 100 by default.
    ConstraintSources.DisconnectSrcObject(object);
    return true;
}

OzmConstraintRotation* OzmConstraintRotation::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintRotation>(manager, name);
}

OzmConstraintRotation* OzmConstraintRotation::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintRotation>(container, name);
}

OzmObject* OzmConstraintRotation::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    // Each class has its own Allocate because new must name the concrete class, whose constructor
    // is protected.
    return FinishAllocate(new OzmConstraintRotation(manager, name), source);
}

OzmConstraintScale* OzmConstraintScale::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintScale>(manager, name);
}

OzmConstraintScale* OzmConstraintScale::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintScale>(container, name);
}

OzmObject* OzmConstraintScale::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintScale(manager, name), source);
}
