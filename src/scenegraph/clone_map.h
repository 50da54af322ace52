#pragma once
// OzmCloneRecord and OzmCloneMap: how each original of a group clone is
// cloned, and its clone once made. The map is ordered by the originals'
// creation (their unique ids), the order every pass over it uses, so a
// group clone makes its clones and connections in the same order on every
// run. A null key may be held; it comes first.

#include <cstdint>

#include "base/red_black_tree.h"
#include "objects/object.h"

class OzmCloneRecord
{
public:
    // Source policy bits: 1 keeps sources outside the map, 2 connects to
    // the clones of sources inside it. Destination policy bit 1 keeps the
    // destinations outside the map.
    OzmCloneRecord(int sourcePolicy = 0, int destinationPolicy = 0,
                   OzmObject::ECloneType cloneType = OzmObject::eDeepClone)
        : mCloneType(cloneType), mSourcePolicy(sourcePolicy), mDestinationPolicy(destinationPolicy)
    {}

    OzmObject::ECloneType mCloneType;
    int mSourcePolicy;
    int mDestinationPolicy;
    OzmObject* mClone = nullptr;
    bool mLayerElementsRemapped = false;
    bool mConnectionsRebuilt = false;
};

class OzmCloneMap : public OzmCloneSet
{
public:
    // The key of an entry: the original and its unique id, read once when
    // the entry is made.
    struct Key
    {
        int64_t mId;
        const OzmObject* mObject;
    };
    struct KeyOrder
    {
        bool operator()(const Key& a, const Key& b) const { return a.mId < b.mId; }
    };
    typedef OzmMap<Key, OzmCloneRecord, KeyOrder> Table;
    // An entry stays where it is while others come and go, so a pass may
    // walk on from it after the map changed.
    typedef Table::RecordType Entry;

    OzmCloneMap() = default;
    OzmCloneMap(const OzmCloneMap& other) : OzmCloneSet(), mTable(other.mTable) {}
    OzmCloneMap& operator=(const OzmCloneMap& other)
    {
        mTable = other.mTable;
        return *this;
    }

    int GetCount() const { return mTable.GetCount(); }
    // In map order; null past the end.
    Entry* GetFirst() const { return mTable.Minimum(); }
    static Entry* GetNext(const Entry* entry) { return entry ? entry->Successor() : nullptr; }
    static const OzmObject* GetKey(const Entry* entry) { return entry->GetKey().mObject; }
    static OzmCloneRecord& GetRecord(Entry* entry) { return entry->GetValue(); }

    OzmCloneRecord* Find(const OzmObject* key) const;
    // False (and nothing changes) when the key is there already.
    bool Add(const OzmObject* key, const OzmCloneRecord& record);
    bool Remove(const OzmObject* key);
    void Clear() { mTable.Clear(); }

private:
    static Key KeyOf(const OzmObject* object) { return {object ? object->GetUniqueID() : INT64_MIN, object}; }

    Table mTable;
};
