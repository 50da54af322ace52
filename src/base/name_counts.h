#pragma once
// OzmNameCounts: a count for each name, looked up by view. Names are kept
// in an arena and found through a flat table of hashes probed in line: no
// block per name, no division, no walk of scattered nodes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/name_arena.h"

class OzmNameCounts
{
public:
    // The count of name, or null when it has none. Valid until the next Set.
    int* Find(std::string_view name);
    // Gives name the count, as a new name or over the one it had.
    void Set(std::string_view name, int count);
    void Clear();

private:
    struct Entry
    {
        const char* mName;
        uint32_t mLength;
        int mCount;
        uint64_t mHash;
    };
    // The slot holding name, or the empty slot where it would go.
    size_t SlotOf(std::string_view name, uint64_t hash) const;
    void Grow();

    std::vector<Entry, OzmHookAllocator<Entry>> mEntries;
    // Entry index + 1, 0 when empty; a power of two in size, at most half full.
    std::vector<uint32_t, OzmHookAllocator<uint32_t>> mSlots;
    OzmNameArena mNames;
};
