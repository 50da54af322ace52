/*
 * Declares the aim constraint as a set of property members with thin accessors over them.
 * DefineProperties binds the members, so the accessors depend on its having run. Aim-at sources
 * accumulate in one reference property, whereas setting the constrained object or the world up
 * object replaces the one before.
 */
#pragma once
// OzmConstraintAim: turns the constrained object to aim at its sources,
// with an up direction taken from the scene, an object or a vector.

#include "animation/character/constraint.h"

class OzmConstraintAim : public OzmConstraint
{
public:
    // Values of "WorldUpType".
    enum EWorldUp
    {
        eAimAtSceneUp = 0,
        eAimAtObjectUp = 1,
        eAimAtObjectRotationUp = 2,
        eAimAtVector = 3,
        // The value that DefineProperties starts with.
        eAimAtNone = 4,
        // The number of values above, not a choice of its own.
        eAimAtCount = 5
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintAim* Create(OzmManager* manager, const char* name);
    static OzmConstraintAim* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    EType GetConstraintType() const override { return eAim; }
    OzmObject* GetConstrainedObject() const override { return GetReferenceObject(ConstrainedObject); }
    // Source count and lookup go straight to AimAtObjects, without the read notice that
    // GetReferenceObject sends to the owner.
    int GetConstraintSourceCount() const override { return AimAtObjects.GetSrcObjectCount(); }
    OzmObject* GetConstraintSource(int index) const override { return AimAtObjects.GetSrcObject(index); }

    // Adds object as an aim-at source with its weight; nothing for null.
    void AddConstraintSource(OzmObject* object, double weight = 100.0);
    void SetConstrainedObject(OzmObject* object) { SetReferenceObject(ConstrainedObject, object); }
    void SetWorldUpObject(OzmObject* object) { SetReferenceObject(WorldUpObject, object); }
    OzmObject* GetWorldUpObject() const { return GetReferenceObject(WorldUpObject); }

    OzmPropertyDouble3 RotationOffset;
    OzmPropertyOzmReference AimAtObjects;
    OzmPropertyOzmReference ConstrainedObject;
    // Holds an EWorldUp value, written as an int.
    OzmPropertyEnum WorldUpType;
    OzmPropertyOzmReference WorldUpObject;
    OzmPropertyDouble3 WorldUpVector;
    OzmPropertyDouble3 UpVector;
    OzmPropertyDouble3 AimVector;
    // The three axis switches start as true and, unlike the vectors, are not flagged eAnimatable.
    OzmPropertyBool1 AffectX;
    OzmPropertyBool1 AffectY;
    OzmPropertyBool1 AffectZ;

protected:
    // Protected, so outside code gets its objects through Create or Allocate.
    OzmConstraintAim(OzmManager* manager, const char* name) : OzmConstraint(manager, name) {}
};
