#include "fileio/native/v6/record_name_index.h"

#include <cstring>

#include "base/word_hash.h"

OzmRecordNameIndex::~OzmRecordNameIndex()
{
    Clear();
}

void OzmRecordNameIndex::Clear()
{
    mNames.Clear();
    mEntries.clear();
    mSlots.clear();
    mPlaced = 0;
    mNext = 0;
}

uint64_t OzmRecordNameIndex::Hash(std::string_view text)
{
    const uint64_t hash = OzmHashWords(text.data(), text.size(), 14695981039346656037ull ^ text.size());
    return hash ^ (hash >> 29);
}

inline bool OzmRecordNameIndex::Matches(const Entry& entry, uint64_t hash, std::string_view name) const
{
    return entry.mHash == hash && entry.mLength == name.size() &&
           std::memcmp(entry.mName, name.data(), name.size()) == 0;
}

ptrdiff_t OzmRecordNameIndex::Locate(uint64_t hash, std::string_view name) const
{
    if (mSlots.empty()) return -1;
    const size_t mask = mSlots.size() - 1;
    const uint64_t tag = hash & ~uint64_t(0xFFFFFFFF);
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask)
    {
        const uint64_t held = mSlots[slot];
        if (held == 0) return -1;
        const size_t entry = size_t(uint32_t(held)) - 1;
        if ((held & ~uint64_t(0xFFFFFFFF)) == tag && Matches(mEntries[entry], hash, name)) return ptrdiff_t(entry);
    }
}

void OzmRecordNameIndex::Place(size_t entry, uint64_t hash) const
{
    const size_t mask = mSlots.size() - 1;
    size_t slot = size_t(hash) & mask;
    while (mSlots[slot] != 0) slot = (slot + 1) & mask;
    mSlots[slot] = SlotOf(entry, hash);
}

void OzmRecordNameIndex::Rebuild(size_t slots) const
{
    mSlots.assign(slots, 0);
    for (size_t i = 0; i < mPlaced; ++i)
        if (!mEntries[i].mShadowed) Place(i, mEntries[i].mHash);
}

void OzmRecordNameIndex::PlacePending() const
{
    if (mPlaced == mEntries.size()) return;
    size_t slots = mSlots.empty() ? 16 : mSlots.size();
    while (slots < 2 * mEntries.size()) slots *= 2;
    if (slots > mSlots.size()) Rebuild(slots);
    for (size_t i = mPlaced; i < mEntries.size(); ++i)
    {
        Entry& entry = mEntries[i];
        const std::string_view name(entry.mName, entry.mLength);
        if (Locate(entry.mHash, name) >= 0)
            entry.mShadowed = true;
        else
            Place(i, entry.mHash);
    }
    mPlaced = mEntries.size();
}

void OzmRecordNameIndex::Reserve(size_t count)
{
    mEntries.reserve(count);
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    if (slots > mSlots.size()) Rebuild(slots);
}

void OzmRecordNameIndex::Add(std::string_view name, OzmObject* object)
{
    mEntries.push_back({mNames.Keep(name), uint32_t(name.size()), false, object, Hash(name)});
}

OzmObject* OzmRecordNameIndex::Find(std::string_view name) const
{
    PlacePending();
    if (mNext < mEntries.size())
    {
        const Entry& guess = mEntries[mNext];
        if (!guess.mShadowed && guess.mLength == name.size() && std::memcmp(guess.mName, name.data(), name.size()) == 0)
        {
            ++mNext;
            return guess.mObject;
        }
    }
    const ptrdiff_t found = Locate(Hash(name), name);
    if (found < 0) return nullptr;
    mNext = size_t(found) + 1;
    return mEntries[size_t(found)].mObject;
}
