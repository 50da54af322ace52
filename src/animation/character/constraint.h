#pragma once
// OzmConstraint: the base of the objects that state how the transform of
// one object (the constrained object) follows others (the sources). They
// are data only: nothing solves them. The base holds "Active", "Lock" and
// "Weight", the per-source ".Weight" properties, and the helpers by which
// every constraint class defines its properties and reads and sets the
// objects its reference properties hold.

#include "objects/object.h"
#include "objects/property.h"

class OzmManager;

class OzmConstraint : public OzmObject
{
public:
    enum EType
    {
        eUnknown = 0,
        ePosition = 1,
        eRotation = 2,
        eScale = 3,
        eParent = 4,
        eSingleChainIK = 5,
        eAim = 6,
        eCharacter = 7,
        eCustom = 8
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmConstraint* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmConstraint* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    virtual EType GetConstraintType() const { return eUnknown; }
    virtual OzmObject* GetConstrainedObject() const { return nullptr; }
    virtual int GetConstraintSourceCount() const { return 0; }
    // Null outside [0, count).
    virtual OzmObject* GetConstraintSource(int) const { return nullptr; }

    // The source's weight lives in the property named after it plus
    // ".Weight", created on first use; sources named alike share it.
    void SetSourceWeight(const OzmObject* source, double weight);
    // 100 for a null source or one without a weight property.
    double GetSourceWeight(const OzmObject* source) const;

    // The first object of a reference property; its owner is told of the
    // read first.
    static OzmObject* GetReferenceObject(const OzmProperty& property);
    // Replaces the objects of a reference property with object (none for
    // null), unless the owner refuses the change.
    static void SetReferenceObject(OzmProperty& property, OzmObject* object);

    OzmPropertyDouble1 Weight;
    OzmPropertyBool1 Active;
    OzmPropertyBool1 Lock;

protected:
    OzmConstraint(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

    // Creates the objects of a derived class: null without a manager, or
    // for a null container or one without manager.
    template <class T>
    static T* CreateOf(OzmManager* manager, const char* name)
    {
        return static_cast<T*>(CreateObjectOf(manager, T::ClassId, name, nullptr));
    }
    template <class T>
    static T* CreateOf(OzmObject* container, const char* name)
    {
        if (!container) return nullptr;
        return static_cast<T*>(CreateObjectOf(container->GetManager(), T::ClassId, name, container));
    }

    // The definition step for one property: find or create it under the
    // root; when forced or new, set flag and write the default (a reference
    // property is emptied); in every case flag it eStatic.
    template <class T>
    void DefineValue(OzmProperty& property, const OzmDataType& dataType, const char* name, const T& value,
                     EOzmType type, bool force, int flag = OzmPropertyFlags::eNone);
    void DefineReference(OzmProperty& property, const char* name, bool force);

    // Connects object to property as a source, once: adding it again only
    // sets its weight anew. Nothing for a null object.
    void AddSource(OzmProperty& property, OzmObject* object, double weight);

    // The name of a source's own property: its name followed by suffix.
    static OzmString SourcePropertyName(const OzmObject* source, const char* suffix);

private:
    static OzmObject* CreateObjectOf(OzmManager* manager, const OzmClassId& classId, const char* name,
                                     OzmObject* container);
};

template <class T>
void OzmConstraint::DefineValue(OzmProperty& property, const OzmDataType& dataType, const char* name, const T& value,
                                EOzmType type, bool force, int flag)
{
    bool found = false;
    property = OzmProperty::Create(RootProperty, dataType, name, "", true, &found);
    if (force || !found)
    {
        if (flag != OzmPropertyFlags::eNone) property.ModifyFlag(OzmPropertyFlags::EFlags(flag), true);
        property.Set(&value, type, false);
    }
    property.ModifyFlag(OzmPropertyFlags::eStatic, true);
}
