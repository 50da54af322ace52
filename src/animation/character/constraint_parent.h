#pragma once
// OzmConstraintParent: the constrained object (the child) follows its
// sources (the parents) as if parented to them, each source with its own
// translation and rotation offsets.

#include "animation/character/constraint.h"
#include "base/vector4.h"

class OzmConstraintParent : public OzmConstraint
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraintParent* Create(OzmManager* manager, const char* name);
    static OzmConstraintParent* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    EType GetConstraintType() const override { return eParent; }
    OzmObject* GetConstrainedObject() const override { return GetReferenceObject(ConstrainedObject); }
    int GetConstraintSourceCount() const override { return ConstraintSources.GetSrcObjectCount(); }
    OzmObject* GetConstraintSource(int index) const override { return ConstraintSources.GetSrcObject(index); }

    // Offsets are kept per source in the properties named after it plus
    // ".Offset T" and ".Offset R". Setting one does nothing for a null
    // source or one without that property; reading one gives x, y and z
    // with w = 1, and (0, 0, 0, 1) when there is nothing to read.
    virtual void SetRotationOffset(const OzmObject* source, const OzmVector4& offset);
    void SetTranslationOffset(const OzmObject* source, const OzmVector4& offset);
    OzmVector4 GetTranslationOffset(const OzmObject* source) const;
    OzmVector4 GetRotationOffset(const OzmObject* source) const;

    // Adds object as a source with its weight and (re)sets both of its
    // offsets to zero; nothing for null.
    void AddConstraintSource(OzmObject* object, double weight = 100.0);
    void SetConstrainedObject(OzmObject* object) { SetReferenceObject(ConstrainedObject, object); }

    OzmPropertyBool1 AffectTranslationX;
    OzmPropertyBool1 AffectTranslationY;
    OzmPropertyBool1 AffectTranslationZ;
    OzmPropertyBool1 AffectRotationX;
    OzmPropertyBool1 AffectRotationY;
    OzmPropertyBool1 AffectRotationZ;
    OzmPropertyBool1 AffectScalingX;
    OzmPropertyBool1 AffectScalingY;
    OzmPropertyBool1 AffectScalingZ;
    OzmPropertyOzmReference ConstraintSources;
    OzmPropertyOzmReference ConstrainedObject;

protected:
    OzmConstraintParent(OzmManager* manager, const char* name) : OzmConstraint(manager, name) {}

private:
    void SetOffset(const OzmObject* source, const char* suffix, const OzmVector4& offset);
    OzmVector4 GetOffset(const OzmObject* source, const char* suffix) const;
};
