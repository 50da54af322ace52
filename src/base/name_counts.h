#pragma once
// OzmNameCounts: a count for each name, looked up by view. Names are kept
// in an arena and found through a flat index of their hashes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/name_arena.h"
#include "base/name_slots.h"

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

    std::vector<Entry, OzmHookAllocator<Entry>> mEntries;
    OzmNameSlots mSlots;
    OzmNameArena mNames;
};
