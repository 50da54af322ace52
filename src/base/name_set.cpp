/*
 * Keeps entries in one growing array made of an ordered front part and a tail of recent additions.
 * Adding only appends to the tail; lookups, index access and removal first fold the tail into the
 * front, then search or index the whole array. Even a const lookup may therefore move entries, so
 * threads sharing a set need a lock, and an index holds only until the next addition or removal.
 */
#include "base/name_set.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/alloc.h"

namespace {
int FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Up to this many new entries are inserted one by one, which needs no
// scratch memory; more are sorted and merged.
constexpr int kInsertOneByOne = 8;
}  // namespace

// A block size below 1 becomes 1, since Add divides by it. Storage is first allocated by Add.
OzmNameSet::OzmNameSet(int blockSize, bool caseSensitive)
    : mEntries(nullptr), mCount(0), mSorted(0), mBlockCount(0), mBlockSize(blockSize > 0 ? blockSize : 1),
      mCaseSensitive(caseSensitive)
{}

OzmNameSet::~OzmNameSet()
{
    Clear();
}

// Testing only p for the NUL is enough: a non-zero byte that matches means q has not ended either.
int OzmNameSet::Compare(const char* a, const char* b) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    if (mCaseSensitive)
    {
        while (*p && *p == *q) ++p, ++q;
        return int(*p) - int(*q);
    }
    while (*p && FoldAscii(*p) == FoldAscii(*q)) ++p, ++q;
    return FoldAscii(*p) - FoldAscii(*q);
}

int OzmNameSet::LowerBound(const char* name, int end) const
{
    int low = 0;
    int high = end;
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        // Only strictly smaller entries are skipped, so the result is the first of equal names, or
        // end when all are smaller.
        if (Compare(mEntries[middle].mName, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void OzmNameSet::Add(const char* name, void* data)
{
    if (!name) name = "";
    if (mCount == mBlockSize * mBlockCount)
    {
        // Half as many blocks again (at least one), so that filling the set
        // copies each entry a bounded number of times however realloc works.
        int maxBlocks = INT_MAX / mBlockSize;
        if (mBlockCount >= maxBlocks) throw std::bad_alloc();
        // From an empty set the block count goes 1, 2, 3, 4, 6, 9; the cap at maxBlocks keeps the
        // entry count within an int.
        int blocks = mBlockCount + std::max(1, std::min(mBlockCount / 2, maxBlocks - mBlockCount));
        size_t bytes = OzmMemCheckedSize(size_t(mBlockSize) * size_t(blocks), sizeof(Entry));
        mEntries = static_cast<Entry*>(OzmMemRealloc(mEntries, bytes));
        mBlockCount = blocks;
    }
    mEntries[mCount].mName = OzmMemStrDup(name);
    mEntries[mCount].mData = data;
    // Counted last, so an exception while copying the name leaves no half-made entry in the set.
    ++mCount;
}

void OzmNameSet::Sort() const
{
    int added = mCount - mSorted;
    if (added <= 0) return;
    if (added <= kInsertOneByOne)
    {
        for (int i = mSorted; i < mCount; ++i)
        {
            Entry entry = mEntries[i];
            // Searches only the i entries already in order; landing before an equal name puts the
            // newer entry first.
            int position = LowerBound(entry.mName, i);
            std::memmove(mEntries + position + 1, mEntries + position, size_t(i - position) * sizeof(Entry));
            mEntries[position] = entry;
        }
        mSorted = mCount;
        return;
    }
    // Sort the new entries, the later added first among equal names, then
    // merge them in from the back: an older entry equal to a new one stays
    // behind it.
    struct Added
    {
        Entry mEntry;
        int mOrder;
    };
    Added* sorted = static_cast<Added*>(OzmMemAlloc(OzmMemCheckedSize(size_t(added), sizeof(Added))));
    for (int i = 0; i < added; ++i) sorted[i] = Added{mEntries[mSorted + i], i};
    std::sort(sorted, sorted + added, [this](const Added& a, const Added& b) {
        int order = Compare(a.mEntry.mName, b.mEntry.mName);
        // std::sort is not stable, so the order of addition has to decide between equal names.
        return order != 0 ? order < 0 : a.mOrder > b.mOrder;
    });
    int old = mSorted - 1;
    int next = added - 1;
    // The tail was copied to sorted, and out stays at old + next + 1, so no unread older entry is
    // overwritten. Once the new entries run out, the remaining older ones are already in place.
    for (int out = mCount - 1; next >= 0; --out)
    {
        if (old >= 0 && Compare(mEntries[old].mName, sorted[next].mEntry.mName) >= 0)
            mEntries[out] = mEntries[old--];
        else
            mEntries[out] = sorted[next--].mEntry;
    }
    OzmMemFree(sorted);
    mSorted = mCount;
}

void* OzmNameSet::Find(const char* name, int* index) const
{
    if (!name) name = "";
    Sort();
    int position = LowerBound(name, mCount);
    if (position < mCount && Compare(mEntries[position].mName, name) == 0)
    {
        if (index) *index = position;
        return mEntries[position].mData;
    }
    if (index) *index = -1;
    return nullptr;
}

// The reference points into the array: a later addition, sort or removal can move the entry or
// free the storage under it.
void*& OzmNameSet::DataAt(int index)
{
    Sort();
    return mEntries[index].mData;
}

void* OzmNameSet::GetFromIndex(int index, const char** name) const
{
    // mCount includes entries not yet sorted, so the range can be checked before Sort.
    if (index < 0 || index >= mCount) return nullptr;
    Sort();
    if (name) *name = mEntries[index].mName;
    return mEntries[index].mData;
}

void OzmNameSet::RemoveFromIndex(int index)
{
    Sort();
    OzmMemFree(mEntries[index].mName);
    std::memmove(mEntries + index, mEntries + index + 1, size_t(mCount - index - 1) * sizeof(Entry));
    --mCount;
    // Closing the gap keeps the order, so the whole array still counts as sorted.
    mSorted = mCount;
}

// Leaves the set as newly built, apart from its block size and comparison, so it can be filled
// again.
void OzmNameSet::Clear()
{
    for (int i = 0; i < mCount; ++i) OzmMemFree(mEntries[i].mName);
    OzmMemFreeIfSet(mEntries);
    mEntries = nullptr;
    mCount = 0;
    mSorted = 0;
    mBlockCount = 0;
}
