#pragma once
// OzmConstraintCustom: a constraint of a kind this SDK does not model; it
// keeps only the properties of the constraint base so that files carrying
// one read and write it back.

#include "animation/character/constraint.h"

class OzmConstraintCustom : public OzmConstraint
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    EType GetConstraintType() const override { return eCustom; }

protected:
    OzmConstraintCustom(OzmManager* manager, const char* name) : OzmConstraint(manager, name) {}
};
