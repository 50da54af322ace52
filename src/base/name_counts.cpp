/*
 * Keeps counts in a vector, with a hash index that maps a name to its position there and an arena
 * that holds the name's text.
 */
#include "base/name_counts.h"

int* OzmNameCounts::Find(std::string_view name)
{
    const ptrdiff_t found = mSlots.FindName(mEntries, name, OzmNameSlots::Hash(name));
    return found >= 0 ? &mEntries[size_t(found)].mCount : nullptr;
}

void OzmNameCounts::Set(std::string_view name, int count)
{
    const uint64_t hash = OzmNameSlots::Hash(name);
    if (const ptrdiff_t found = mSlots.FindName(mEntries, name, hash); found >= 0)
    {
        mEntries[size_t(found)].mCount = count;
        return;
    }
    mEntries.push_back({mNames.Keep(name), uint32_t(name.size()), count, hash});
    // When Room answers false, the earlier entries are placed again from their stored hashes,
    // before the new one.
    if (!mSlots.Room(mEntries.size()))
        for (size_t i = 0; i + 1 < mEntries.size(); ++i) mSlots.Place(i, mEntries[i].mHash);
    mSlots.Place(mEntries.size() - 1, hash);
}

void OzmNameCounts::Clear()
{
    mEntries.clear();
    mSlots.Clear();
    mNames.Clear();
}
