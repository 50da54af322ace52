#pragma once
// OzmCloneRecord and OzmCloneMap: how each original of a group clone is
// cloned, and its clone once made. The map is ordered by the originals'
// addresses, the order every pass over it uses; a null key may be held.

#include "base/ozm_array.h"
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
    OzmCloneMap() = default;
    OzmCloneMap(const OzmCloneMap& other);
    OzmCloneMap& operator=(const OzmCloneMap& other);
    ~OzmCloneMap() override;

    int GetCount() const { return mEntries.GetCount(); }
    const OzmObject* GetKey(int index) const;
    // Null outside [0, count).
    OzmCloneRecord* GetRecord(int index) const;
    OzmCloneRecord* Find(const OzmObject* key) const;
    // False (and nothing changes) when the key is there already.
    bool Add(const OzmObject* key, const OzmCloneRecord& record);
    bool Remove(const OzmObject* key);
    void Clear();

private:
    struct Entry
    {
        const OzmObject* mKey;
        OzmCloneRecord* mRecord;
    };
    // The position of key, or where it would go (found tells which).
    int Locate(const OzmObject* key, bool* found) const;

    OzmArray<Entry> mEntries;
};
