#include "base/name_counts.h"

#include <cstring>

#include "base/word_hash.h"

size_t OzmNameCounts::SlotOf(std::string_view name, uint64_t hash) const
{
    const size_t mask = mSlots.size() - 1;
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t held = mSlots[slot];
        if (held == 0) return slot;
        const Entry& entry = mEntries[held - 1];
        if (entry.mHash == hash && entry.mLength == name.size() &&
            std::memcmp(entry.mName, name.data(), name.size()) == 0)
            return slot;
    }
}

int* OzmNameCounts::Find(std::string_view name)
{
    if (mSlots.empty()) return nullptr;
    const uint32_t held = mSlots[SlotOf(name, OzmHashWords(name.data(), name.size()))];
    return held ? &mEntries[held - 1].mCount : nullptr;
}

void OzmNameCounts::Grow()
{
    mSlots.assign(mSlots.empty() ? 64 : 2 * mSlots.size(), 0);
    const size_t mask = mSlots.size() - 1;
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        size_t slot = size_t(mEntries[i].mHash) & mask;
        while (mSlots[slot] != 0) slot = (slot + 1) & mask;
        mSlots[slot] = uint32_t(i + 1);
    }
}

void OzmNameCounts::Set(std::string_view name, int count)
{
    if (2 * (mEntries.size() + 1) > mSlots.size()) Grow();
    const uint64_t hash = OzmHashWords(name.data(), name.size());
    const size_t slot = SlotOf(name, hash);
    if (mSlots[slot] != 0)
    {
        mEntries[mSlots[slot] - 1].mCount = count;
        return;
    }
    mEntries.push_back({mNames.Keep(name), uint32_t(name.size()), count, hash});
    mSlots[slot] = uint32_t(mEntries.size());
}

void OzmNameCounts::Clear()
{
    mEntries.clear();
    mSlots.clear();
    mNames.Clear();
}
