/*
 * Creates aim constraints and defines their properties with starting values, leaving connections
 * and weights to the helpers of OzmConstraint. No rotation is computed here; the properties only
 * describe the constraint.
 */
#include "animation/character/constraint_aim.h"

#include "objects/data_type.h"

OzmClassId OzmConstraintAim::ClassId;

OzmConstraintAim* OzmConstraintAim::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintAim>(manager, name);
}

OzmConstraintAim* OzmConstraintAim::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintAim>(container, name);
}

OzmObject* OzmConstraintAim::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintAim(manager, name), source);
}

void OzmConstraintAim::DefineProperties(bool force)
{
    // Binds Active, Lock and Weight, which this class does not define itself.
    OzmConstraint::DefineProperties(force);
    const int animatable = OzmPropertyFlags::eAnimatable;
    DefineReference(ConstrainedObject, "Constrained Object", force);
    DefineReference(AimAtObjects, "Aim At Object", force);
    DefineReference(WorldUpObject, "World Up Object", force);
    // The start is eAimAtNone, which is 4 and not the zero value of the enumeration. The cast to
    // int matters because DefineValue hands over the value's address together with eOzmInt.
    DefineValue(WorldUpType, OzmEnumDT, "WorldUpType", int(eAimAtNone), eOzmInt, force);
    DefineValue(RotationOffset, OzmDouble3DT, "RotationOffset", OzmDouble3(0, 0, 0), eOzmDouble3, force, animatable);
    DefineValue(WorldUpVector, OzmDouble3DT, "WorldUpVector", OzmDouble3(0, 1, 0), eOzmDouble3, force, animatable);
    DefineValue(UpVector, OzmDouble3DT, "UpVector", OzmDouble3(0, 1, 0), eOzmDouble3, force, animatable);
    // The starting aim is along X and the starting up along Y, so the two are perpendicular.
    DefineValue(AimVector, OzmDouble3DT, "AimVector", OzmDouble3(1, 0, 0), eOzmDouble3, force, animatable);
    DefineValue(AffectX, OzmBoolDT, "AffectX", true, eOzmBool, force);
    DefineValue(AffectY, OzmBoolDT, "AffectY", true, eOzmBool, force);
    DefineValue(AffectZ, OzmBoolDT, "AffectZ", true, eOzmBool, force);
}

void OzmConstraintAim::AddConstraintSource(OzmObject* object, double weight)
{
    AddSource(AimAtObjects, object, weight);
}
