#pragma once
// OzmNameSlots: the flat hash index of a table of named entries the caller
// holds (OzmNameCounts, the version-6 record names). Each slot holds an
// entry's index and the high half of its name's hash, so a probe asks the
// caller about an entry only when that half matches: no division, no walk
// of scattered nodes, no block per name. A power of two in size, kept at
// most half full by the caller through Room.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/word_hash.h"

class OzmNameSlots
{
public:
    static uint64_t Hash(std::string_view name)
    {
        const uint64_t hash = OzmHashWords(name.data(), name.size());
        return hash ^ (hash >> 29);  // the slot is taken from the low bits
    }

    // The entry placed under hash that same(entry) accepts, -1 when none.
    template <class Same>
    ptrdiff_t Find(uint64_t hash, Same&& same) const
    {
        if (mSlots.empty()) return -1;
        const size_t mask = mSlots.size() - 1;
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask)
        {
            const uint64_t held = mSlots[slot];
            if (held == 0) return -1;
            const size_t entry = size_t(uint32_t(held)) - 1;
            if ((held & kHigh) == (hash & kHigh) && same(entry)) return ptrdiff_t(entry);
        }
    }
    // The entry of entries (each with mName, mLength and mHash) placed under
    // hash that holds name, -1 when none.
    template <class Entries>
    ptrdiff_t FindName(const Entries& entries, std::string_view name, uint64_t hash) const
    {
        return Find(hash, [&](size_t index) {
            const auto& entry = entries[index];
            return entry.mHash == hash && entry.mLength == name.size() &&
                   std::memcmp(entry.mName, name.data(), name.size()) == 0;
        });
    }
    // Places entry under hash; Room must have made room for it.
    void Place(size_t entry, uint64_t hash)
    {
        const size_t mask = mSlots.size() - 1;
        size_t slot = size_t(hash) & mask;
        while (mSlots[slot] != 0) slot = (slot + 1) & mask;
        mSlots[slot] = (hash & kHigh) | uint64_t(entry + 1);
    }
    // Room for count entries. False when the slots had to be made anew, all
    // empty: the caller then places its entries again.
    bool Room(size_t count)
    {
        if (!mSlots.empty() && 2 * count <= mSlots.size()) return true;
        size_t size = mSlots.empty() ? 16 : mSlots.size();
        while (size < 2 * count) size *= 2;
        mSlots.assign(size, 0);
        return false;
    }
    void Clear() { mSlots.clear(); }

private:
    static constexpr uint64_t kHigh = ~uint64_t(0xFFFFFFFF);
    std::vector<uint64_t, OzmHookAllocator<uint64_t>> mSlots;
};
