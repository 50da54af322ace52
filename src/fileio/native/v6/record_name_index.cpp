/*
 * Add only appends an entry; Find first places the pending ones in the hash slots, then tries the
 * entry at mNext before hashing the name. mPlaced divides handled entries from pending ones. Both
 * cursors move inside const look-ups.
 */
#include "fileio/native/v6/record_name_index.h"

#include <cstring>

void OzmRecordNameIndex::Clear()
{
    mNames.Clear();
    mEntries.clear();
    mSlots.Clear();
    mPlaced = 0;
    mNext = 0;
}

void OzmRecordNameIndex::PlaceAgain() const
{
    for (size_t i = 0; i < mPlaced; ++i)
        if (!mEntries[i].mShadowed) mSlots.Place(i, mEntries[i].mHash);
}

void OzmRecordNameIndex::PlacePending() const
{
    if (mPlaced == mEntries.size()) return;
    if (!mSlots.Room(mEntries.size())) PlaceAgain();
    for (size_t i = mPlaced; i < mEntries.size(); ++i)
    {
        Entry& entry = mEntries[i];
        // Checked one by one, so a duplicate within the same batch is shadowed too.
        if (mSlots.FindName(mEntries, std::string_view(entry.mName, entry.mLength), entry.mHash) >= 0)
            entry.mShadowed = true;
        else
            mSlots.Place(i, entry.mHash);
    }
    mPlaced = mEntries.size();
}

void OzmRecordNameIndex::Reserve(size_t count)
{
    mEntries.reserve(count);
    // Entries from mPlaced on stay pending for the next Find.
    if (!mSlots.Room(count)) PlaceAgain();
}

void OzmRecordNameIndex::Add(std::string_view name, OzmObject* object)
{
    mEntries.push_back({mNames.Keep(name), uint32_t(name.size()), false, object, OzmNameSlots::Hash(name)});
}

OzmObject* OzmRecordNameIndex::Find(std::string_view name) const
{
    PlacePending();
    if (mNext < mEntries.size())
    {
        const Entry& guess = mEntries[mNext];
        // A shadowed entry must not match here, or the later object would win.
        if (!guess.mShadowed && guess.mLength == name.size() && std::memcmp(guess.mName, name.data(), name.size()) == 0)
        {
            ++mNext;
            return guess.mObject;
        }
    }
    const ptrdiff_t found = mSlots.FindName(mEntries, name, OzmNameSlots::Hash(name));
    if (found < 0) return nullptr;
    // Finding entry 4 makes 5 the next guess; a miss leaves mNext alone.
    mNext = size_t(found) + 1;
    return mEntries[size_t(found)].mObject;
}
