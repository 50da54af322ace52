#pragma once
// OzmPropertyConnectionPoint: a property's end of the connection graph, as a
// property table entry holds it: the connection point of the property and
// the property it belongs to. The record is counted: each table entry that
// holds it adds one reference, and the last release frees it, which drops
// every connection of its point. The record of a table's root property is
// made in room the table keeps for it (most objects' roots are connected),
// so it costs no block of its own; the table's entry releases it before the
// table goes.

#include "base/hook_new.h"
#include "objects/connection_point.h"
#include "objects/property_reference.h"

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
    OzmPropertyConnectionPoint(OzmPropertyTable* table, int id, bool inTable)
        : mRefCount(0), mInTable(inTable), mPoint(this), mProperty(table, id)
    {}
    ~OzmPropertyConnectionPoint() = default;

    int mRefCount;
    bool mInTable;  // in its table's room for the root record
    OzmConnectionPoint mPoint;
    OzmPropertyReference mProperty;
};

// The point of the property's own table entry, which its connection
// queries read; null when it has none (a record seen through the class
// root does not count).
OzmConnectionPoint* OzmOwnConnectionPoint(const OzmPropertyReference& property);
