#pragma once
// The position, rotation and scale constraints: the constrained object
// takes its translation, rotation or scaling from its weighted sources,
// per axis, plus an offset vector. They share one layout.

#include "animation/character/constraint.h"

class OzmConstraintAxisBase : public OzmConstraint
{
public:
    OzmObject* GetConstrainedObject() const override { return GetReferenceObject(ConstrainedObject); }
    int GetConstraintSourceCount() const override { return ConstraintSources.GetSrcObjectCount(); }
    OzmObject* GetConstraintSource(int index) const override { return ConstraintSources.GetSrcObject(index); }

    // Adds object as a source with its weight; nothing for null.
    void AddConstraintSource(OzmObject* object, double weight = 100.0);
    void SetConstrainedObject(OzmObject* object) { SetReferenceObject(ConstrainedObject, object); }

    OzmPropertyBool1 AffectX;
    OzmPropertyBool1 AffectY;
    OzmPropertyBool1 AffectZ;
    OzmPropertyOzmReference ConstraintSources;
    OzmPropertyOzmReference ConstrainedObject;

protected:
    OzmConstraintAxisBase(OzmManager* manager, const char* name) : OzmConstraint(manager, name) {}

    // The shared properties, with the kind's vector property last.
    void DefineAxisProperties(bool force, OzmProperty& vector, const char* vectorName);
};

class OzmConstraintPosition : public OzmConstraintAxisBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintPosition* Create(OzmManager* manager, const char* name);
    static OzmConstraintPosition* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override { DefineAxisProperties(force, Translation, "Translation"); }
    EType GetConstraintType() const override { return ePosition; }

    // Disconnects object from the sources; false only for null. Its weight
    // property stays.
    bool RemoveConstraintSource(OzmObject* object);

    OzmPropertyDouble3 Translation;

protected:
    OzmConstraintPosition(OzmManager* manager, const char* name) : OzmConstraintAxisBase(manager, name) {}
};

class OzmConstraintRotation : public OzmConstraintAxisBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintRotation* Create(OzmManager* manager, const char* name);
    static OzmConstraintRotation* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override { DefineAxisProperties(force, Rotation, "Rotation"); }
    EType GetConstraintType() const override { return eRotation; }

    OzmPropertyDouble3 Rotation;

protected:
    OzmConstraintRotation(OzmManager* manager, const char* name) : OzmConstraintAxisBase(manager, name) {}
};

class OzmConstraintScale : public OzmConstraintAxisBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintScale* Create(OzmManager* manager, const char* name);
    static OzmConstraintScale* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // "Scaling" starts at (0, 0, 0): it is an offset, not a scale factor.
    void DefineProperties(bool force) override { DefineAxisProperties(force, Scaling, "Scaling"); }
    EType GetConstraintType() const override { return eScale; }

    OzmPropertyDouble3 Scaling;

protected:
    OzmConstraintScale(OzmManager* manager, const char* name) : OzmConstraintAxisBase(manager, name) {}
};
