/*
 * Defines the properties of the inverse-kinematics chain: four references, three mode enums, a
 * pole vector and a twist. Pole-vector objects go through the base's AddSource, as ordinary
 * constraint sources do, but into their own reference property.
 */
#include "animation/character/constraint_single_chain_ik.h"

#include "objects/data_type.h"

OzmClassId OzmConstraintSingleChainIK::ClassId;

OzmConstraintSingleChainIK* OzmConstraintSingleChainIK::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintSingleChainIK>(manager, name);
}

OzmConstraintSingleChainIK* OzmConstraintSingleChainIK::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintSingleChainIK>(container, name);
}

OzmObject* OzmConstraintSingleChainIK::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintSingleChainIK(manager, name), source);
}

void OzmConstraintSingleChainIK::DefineProperties(bool force)
{
    OzmConstraint::DefineProperties(force);
    // Passed only for PoleVector and Twist below; the three mode enums are defined without it.
    const int animatable = OzmPropertyFlags::eAnimatable;
    DefineReference(FirstJointObject, "First Joint", force);
    DefineReference(EndJointObject, "End Joint", force);
    DefineReference(EffectorObject, "Effector", force);
    DefineReference(PoleVectorObjects, "Pole Vector Object", force);
    // The enum defaults are cast to int to match the eOzmInt tag that describes the value passed.
    DefineValue(SolverType, OzmEnumDT, "SolverType", int(eRotatePlane), eOzmInt, force);
    DefineValue(PoleVectorType, OzmEnumDT, "PoleVectorType", int(eVector), eOzmInt, force);
    DefineValue(EvaluateTSAnim, OzmEnumDT, "EvaluateTSAnim", int(eNeverTS), eOzmInt, force);
    DefineValue(PoleVector, OzmDouble3DT, "PoleVector", OzmDouble3(0, 1, 0), eOzmDouble3, force, animatable);
    DefineValue(Twist, OzmDoubleDT, "Twist", 0.0, eOzmDouble, force, animatable);
}

// The weight is read back by object, not by index, through GetPoleVectorObjectWeight.
void OzmConstraintSingleChainIK::AddPoleVectorObject(OzmObject* object, double weight)
{
    AddSource(PoleVectorObjects, object, weight);
}
