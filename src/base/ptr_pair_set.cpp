/*
 * Keeps pointer pairs in one growing array that is binary-searched by key address. Add inserts at
 * the key's lower bound or, when that is the end, appends and sets mNeedsSort. Find and
 * GetFromIndex call SortIfNeeded before reading, so an index follows key order and holds only
 * until the next Add or Clear.
 */
#include "base/ptr_pair_set.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/alloc.h"

namespace {
// Integers have a total order, while < on pointers into unrelated objects has no guaranteed
// result.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
}  // namespace

OzmPtrPairSet::OzmPtrPairSet(int blockSize)
    : mPairs(nullptr), mCount(0), mBlockCount(0), mBlockSize(blockSize < 2 ? 1 : blockSize), mNeedsSort(false)
{}

OzmPtrPairSet::~OzmPtrPairSet()
{
    Clear();
}

bool OzmPtrPairSet::Add(void* key, void* value)
{
    // With a block size of 4, the fifth pair finds 4 == 1 * 4 and asks for room for 8. The block
    // count rises only once the new storage is in place, and the INT_MAX limit keeps this int
    // product from overflowing.
    if (mCount == mBlockCount * mBlockSize)
    {
        long long capacity = static_cast<long long>(mBlockCount + 1) * mBlockSize;
        if (capacity > INT_MAX) throw std::bad_alloc();
        mPairs = static_cast<Pair*>(OzmMemRealloc(mPairs, OzmMemCheckedSize(size_t(capacity), sizeof(Pair))));
        ++mBlockCount;
    }

    int position = mCount > 0 ? LowerBound(key) : 0;
    if (position == mCount)
    {
        // Appended pairs are left for the next lookup to sort.
        if (mCount > 0) mNeedsSort = true;
    }
    else
    {
        std::memmove(mPairs + position + 1, mPairs + position, size_t(mCount - position) * sizeof(Pair));
    }
    mPairs[position] = Pair{key, value};
    ++mCount;
    return true;
}

void* OzmPtrPairSet::Find(const void* key, int* index)
{
    SortIfNeeded();
    int position = mCount > 0 ? LowerBound(key) : 0;
    if (position < mCount && Address(mPairs[position].mKey) == Address(key))
    {
        if (index) *index = position;
        return mPairs[position].mValue;
    }
    if (index) *index = -1;
    return nullptr;
}

void* OzmPtrPairSet::GetFromIndex(int index, void** key)
{
    if (index < 0 || index >= mCount) return nullptr;
    SortIfNeeded();
    if (key) *key = mPairs[index].mKey;
    return mPairs[index].mValue;
}

void OzmPtrPairSet::Clear()
{
    if (mPairs) OzmMemFree(mPairs);
    mPairs = nullptr;
    mCount = 0;
    mBlockCount = 0;
    mNeedsSort = false;
}

void OzmPtrPairSet::SortIfNeeded()
{
    if (!mNeedsSort) return;
    std::sort(mPairs, mPairs + mCount, [](const Pair& a, const Pair& b) { return Address(a.mKey) < Address(b.mKey); });
    mNeedsSort = false;
}

int OzmPtrPairSet::LowerBound(const void* key) const
{
    const Pair* found = std::lower_bound(mPairs, mPairs + mCount, Address(key),
                                         [](const Pair& pair, uintptr_t k) { return Address(pair.mKey) < k; });
    return int(found - mPairs);
}
