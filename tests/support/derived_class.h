#pragma once
// A class an application derives from one of the SDK's (Base) and registers
// at run time under an id of its own; Tag tells apart classes of one base.
// Whoever registers it sets ClassId, and resets it when done.

#include "objects/class_id.h"
#include "objects/object.h"

template <class Base, int Tag = 0>
class OzmTestDerivedClass : public Base
{
public:
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return OzmObject::FinishAllocate(new OzmTestDerivedClass(manager, name), source);
    }

protected:
    OzmTestDerivedClass(OzmManager* manager, const char* name) : Base(manager, name) {}
};
