#include "base/name_counts.h"

#include <cstring>

ptrdiff_t OzmNameCounts::Locate(std::string_view name, uint64_t hash) const
{
    return mSlots.Find(hash, [&](size_t index) {
        const Entry& entry = mEntries[index];
        return entry.mHash == hash && entry.mLength == name.size() &&
               std::memcmp(entry.mName, name.data(), name.size()) == 0;
    });
}

int* OzmNameCounts::Find(std::string_view name)
{
    const ptrdiff_t found = Locate(name, OzmNameSlots::Hash(name));
    return found >= 0 ? &mEntries[size_t(found)].mCount : nullptr;
}

void OzmNameCounts::Set(std::string_view name, int count)
{
    const uint64_t hash = OzmNameSlots::Hash(name);
    if (const ptrdiff_t found = Locate(name, hash); found >= 0)
    {
        mEntries[size_t(found)].mCount = count;
        return;
    }
    mEntries.push_back({mNames.Keep(name), uint32_t(name.size()), count, hash});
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
