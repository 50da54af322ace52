#pragma once
// OzmCollection: an object whose members are the objects connected to it as
// sources of its root property. OzmCollectionExclusive admits an object only
// while it belongs to no other collection of the same class.

#include "objects/object.h"

class OzmCollection : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCollection* Create(OzmManager* manager, const char* name);
    static OzmCollection* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Virtual operations (in this order) ------------------------------

    // Disconnects every member.
    virtual void Clear();
    virtual bool AddMember(OzmObject* member);
    virtual bool RemoveMember(OzmObject* member);
    virtual bool IsMember(const OzmObject* member) const;
    // SetSelected on every member, in member order.
    virtual void SetSelectedAll(bool selected);

    // ---- Members ---------------------------------------------------------

    int GetMemberCount() const;
    int GetMemberCount(const OzmClassId& classId) const;
    int GetMemberCount(const OzmCriteria& criteria) const;
    // Null out of range.
    OzmObject* GetMember(int index = 0) const;
    OzmObject* GetMember(const OzmClassId& classId, int index = 0) const;
    OzmObject* GetMember(const OzmCriteria& criteria, int index = 0) const;
    // The first member of the class with that name.
    OzmObject* FindMember(const OzmClassId& classId, const char* name) const;

protected:
    OzmCollection(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

class OzmCollectionExclusive : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCollectionExclusive* Create(OzmManager* manager, const char* name);
    static OzmCollectionExclusive* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Refused while the object is a member of another collection of this
    // collection's own class.
    bool AddMember(OzmObject* member) override;

protected:
    OzmCollectionExclusive(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}
};
