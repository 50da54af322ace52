#pragma once
// OzmRecordNameIndex: the objects a version-6 read made, found by the full
// names of their records ("Model::Arm"). Names are kept in an arena and
// found through a flat index of their hashes (base/name_slots.h). Names are
// placed in the index when the next look-up comes, all those added since
// at once (their probes overlap rather than wait on each other between
// records). Objects are often looked up in the order they were read
// (connections of sibling leaves follow their records): the one after the
// last found is tried first.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/name_arena.h"
#include "base/name_slots.h"

class OzmObject;

class OzmRecordNameIndex
{
public:
    void Clear();
    // Room for count names without growing the index.
    void Reserve(size_t count);
    // The first object added under a name is the one found by it.
    void Add(std::string_view name, OzmObject* object);
    // Null when no object has the name.
    OzmObject* Find(std::string_view name) const;

private:
    struct Entry
    {
        const char* mName;
        uint32_t mLength;
        bool mShadowed;  // a later object of a name held before
        OzmObject* mObject;
        uint64_t mHash;
    };
    // Places the names added since the last look-up.
    void PlacePending() const;
    // Places entries [0, mPlaced) again, after the slots were made anew.
    void PlaceAgain() const;

    // The index is filled as names are looked up, so a look-up changes it.
    mutable std::vector<Entry, OzmHookAllocator<Entry>> mEntries;  // in the order added
    mutable OzmNameSlots mSlots;
    mutable size_t mPlaced = 0;  // entries [0, mPlaced) are in the index
    mutable size_t mNext = 0;    // the entry tried first
    OzmNameArena mNames;
};
