#pragma once
// OzmPropertyConnectionPoint: a property's end of the connection graph, as a
// property table entry holds it. The record is counted: each table entry that
// holds it adds one reference, and the last release frees it.
//
// The connection graph itself (sources, destinations, notifications) is not
// part of this record yet: GetConnectionPoint answers null, meaning the
// property has no connections to offer.

#include "objects/property_reference.h"

class OzmConnectionPoint;

class OzmPropertyConnectionPoint
{
public:
    // A new, empty record for the property (table, id) with count 0.
    static OzmPropertyConnectionPoint* Create(OzmPropertyTable* table, int id);

    void IncRef() { ++mRefCount; }
    // Frees the record when the count reaches 0.
    void DecRef();
    int GetRef() const { return mRefCount; }

    const OzmPropertyReference& GetProperty() const { return mProperty; }
    // The graph end of the property; null: not available.
    OzmConnectionPoint* GetConnectionPoint() const { return nullptr; }

private:
    OzmPropertyConnectionPoint(OzmPropertyTable* table, int id) : mRefCount(0), mProperty(table, id) {}
    ~OzmPropertyConnectionPoint() = default;

    int mRefCount;
    OzmPropertyReference mProperty;
};
