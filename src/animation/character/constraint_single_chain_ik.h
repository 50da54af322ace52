#pragma once
// OzmConstraintSingleChainIK: an inverse-kinematics chain from a first
// joint to an end joint, driven by an effector and steered by weighted
// pole-vector objects. It has no constrained object and no sources of its
// own: the pole vectors are counted apart.

#include "animation/character/constraint.h"

class OzmConstraintSingleChainIK : public OzmConstraint
{
public:
    // Values of "SolverType".
    enum ESolverMode
    {
        eRotatePlane = 0,
        eSingleChain = 1
    };
    // Values of "PoleVectorType".
    enum EPoleVectorMode
    {
        eVector = 0,
        eObject = 1
    };
    // Values of "EvaluateTSAnim".
    enum EEvaluationMode
    {
        eNeverTS = 0,
        eAutoDetect = 1,
        eAlwaysTS = 2
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintSingleChainIK* Create(OzmManager* manager, const char* name);
    static OzmConstraintSingleChainIK* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    EType GetConstraintType() const override { return eSingleChainIK; }

    // Adds object as a pole vector with its weight; nothing for null.
    void AddPoleVectorObject(OzmObject* object, double weight = 100.0);
    int GetConstraintPoleVectorCount() const { return PoleVectorObjects.GetSrcObjectCount(); }
    // Null outside [0, count).
    OzmObject* GetPoleVectorObject(int index) const { return PoleVectorObjects.GetSrcObject(index); }
    double GetPoleVectorObjectWeight(const OzmObject* object) const { return GetSourceWeight(object); }

    void SetFirstJointObject(OzmObject* object) { SetReferenceObject(FirstJointObject, object); }
    OzmObject* GetFirstJointObject() const { return GetReferenceObject(FirstJointObject); }
    void SetEndJointObject(OzmObject* object) { SetReferenceObject(EndJointObject, object); }
    OzmObject* GetEndJointObject() const { return GetReferenceObject(EndJointObject); }
    void SetEffectorObject(OzmObject* object) { SetReferenceObject(EffectorObject, object); }
    OzmObject* GetEffectorObject() const { return GetReferenceObject(EffectorObject); }

    OzmPropertyEnum PoleVectorType;
    OzmPropertyEnum SolverType;
    OzmPropertyEnum EvaluateTSAnim;
    OzmPropertyOzmReference PoleVectorObjects;
    OzmPropertyDouble3 PoleVector;
    OzmPropertyDouble1 Twist;
    OzmPropertyOzmReference FirstJointObject;
    OzmPropertyOzmReference EndJointObject;
    OzmPropertyOzmReference EffectorObject;

protected:
    OzmConstraintSingleChainIK(OzmManager* manager, const char* name) : OzmConstraint(manager, name) {}
};
