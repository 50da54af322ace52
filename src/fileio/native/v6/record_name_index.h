#pragma once
// OzmRecordNameIndex: the objects a version-6 read made, found by the full
// names of their records ("Model::Arm"). Names are copied into blocks that
// never move; the index is a flat table of hashes probed in line, so that a
// look-up costs no division and no walk of scattered nodes, and filling it
// takes no allocation per name. Names are placed in the table when the next
// look-up comes, all those added since at once (their probes overlap rather
// than wait on each other between records). Objects are often looked up in
// the order they were read (connections of sibling leaves follow their
// records): the one after the last found is tried first.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/name_arena.h"

class OzmObject;

class OzmRecordNameIndex
{
public:
    OzmRecordNameIndex() = default;
    ~OzmRecordNameIndex();
    OzmRecordNameIndex(const OzmRecordNameIndex&) = delete;
    OzmRecordNameIndex& operator=(const OzmRecordNameIndex&) = delete;

    void Clear();
    // Room for count names without growing the table.
    void Reserve(size_t count);
    // The first object added under a name is the one found by it.
    void Add(std::string_view name, OzmObject* object);
    // Null when no object has the name.
    OzmObject* Find(std::string_view name) const;

    static uint64_t Hash(std::string_view text);

private:
    struct Entry
    {
        const char* mName;
        uint32_t mLength;
        bool mShadowed;  // a later object of a name held before
        OzmObject* mObject;
        uint64_t mHash;
    };
    bool Matches(const Entry& entry, uint64_t hash, std::string_view name) const;
    // The entry of name, or -1.
    ptrdiff_t Locate(uint64_t hash, std::string_view name) const;
    void Rebuild(size_t slots) const;
    // Places the names added since the last look-up.
    void PlacePending() const;

    // The table is filled as names are looked up, so a look-up changes it.
    mutable std::vector<Entry, OzmHookAllocator<Entry>> mEntries;  // in the order added
    // Entry index + 1 in each slot's low half, 0 when empty, and the high
    // half of the entry's hash in its high half, so that a probe reads an
    // entry only when that half matches. A power of two in size, at most
    // half full.
    mutable std::vector<uint64_t, OzmHookAllocator<uint64_t>> mSlots;
    mutable size_t mPlaced = 0;  // entries [0, mPlaced) are in the table
    static uint64_t SlotOf(size_t entry, uint64_t hash) { return (hash & ~uint64_t(0xFFFFFFFF)) | uint64_t(entry + 1); }
    void Place(size_t entry, uint64_t hash) const;
    mutable size_t mNext = 0;  // the entry tried first
    OzmNameArena mNames;
};
