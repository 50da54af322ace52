#pragma once
// OzmPropertyConnectionPoint: a property's end of the connection graph, as a
// property table entry holds it: the connection point of the property and
// the property it belongs to. The record is counted: each table entry that
// holds it adds one reference, and the last release frees it, which drops
// every connection of its point. The record of a table's root property is
// made in room the table keeps for it (most objects' roots are connected),
// and the records of its other properties share blocks of a few (an
// animated object connects a few of its properties): a block goes with the
// last of its records, and the table's entries release them all before the
// table goes.

#include <cstdint>

#include "base/hook_new.h"
#include "objects/connection_point.h"
#include "objects/property_reference.h"

class OzmObject;

class OzmPropertyConnectionPoint : public OzmHookAllocated
{
public:
    // A new, empty record for the property (table, id) with count 0, to be
    // held by that table's own entry for id.
    static OzmPropertyConnectionPoint* Create(OzmPropertyTable* table, int id);

    void IncRef() { ++mRefCount; }
    // Frees the record when the count reaches 0.
    void DecRef();
    int GetRef() const { return mRefCount; }

    const OzmPropertyReference& GetProperty() const { return mProperty; }
    OzmConnectionPoint* GetConnectionPoint() { return &mPoint; }

private:
    // Where a record lives: a block of its own, its table's room for the
    // root record, or slot (mPlace - kInShared) of a shared block.
    enum : uint8_t
    {
        kOwnBlock = 0,
        kInTable = 1,
        kInShared = 2
    };
    struct SharedBlock;

    OzmPropertyConnectionPoint(OzmPropertyTable* table, int id, uint8_t place)
        : mRefCount(0), mPlace(place), mPoint(this), mProperty(table, id)
    {}
    ~OzmPropertyConnectionPoint() = default;
    // The record of (table, id) in a slot of the table's shared block.
    static OzmPropertyConnectionPoint* CreateShared(OzmPropertyTable* table, int id);
    void ReleaseShared();

    int mRefCount;
    uint8_t mPlace;
    OzmConnectionPoint mPoint;
    OzmPropertyReference mProperty;
};

// The point of the property's own table entry, which its connection
// queries read; null when it has none (a record seen through the class
// root does not count).
OzmConnectionPoint* OzmOwnConnectionPoint(const OzmPropertyReference& property);
// The object whose root property point is, else null: the sources an
// object query counts.
OzmObject* OzmRootObjectOf(const OzmConnectionPoint* point);
