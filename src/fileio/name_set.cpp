/*
 * Keeps name and pointer pairs in one sorted array that grows by blocks. Add, Find and the removal
 * of entries all rest on that order: LowerBound finds the place by halving, and Compare decides
 * what counts as less or equal. Adding or removing shifts the entries behind it, so indices and
 * references got earlier may no longer fit.
 */
#include "fileio/name_set.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/alloc.h"

namespace {
int FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
}  // namespace

// A block size below 1 becomes 1, since Add divides by it and has to gain room with each block.
OzmNameSet::OzmNameSet(int blockSize, bool caseSensitive)
    : mEntries(nullptr), mCount(0), mBlockCount(0), mBlockSize(blockSize > 0 ? blockSize : 1), mCaseSensitive(caseSensitive)
{
}

OzmNameSet::~OzmNameSet()
{
    Clear();
}

// Bytes are compared unsigned, so 0xE9 sorts after "z". A shorter name stops at its terminator and
// sorts before a longer one that begins with it.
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

// Gives the first entry not less than name, or mCount when there is none. This holds only while
// the entries are in order under the comparison now in force.
int OzmNameSet::LowerBound(const char* name) const
{
    int low = 0;
    int high = mCount;
    while (low < high)
    {
        int middle = low + (high - low) / 2;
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
    // Capacity is the product of the two block fields; both sides are 0 in an empty set, so the
    // first Add allocates.
    if (mCount == mBlockSize * mBlockCount)
    {
        // Keeps the enlarged capacity within int.
        if (mBlockCount >= INT_MAX / mBlockSize - 1) throw std::bad_alloc();
        size_t bytes = OzmMemCheckedSize(size_t(mBlockSize) * size_t(mBlockCount + 1), sizeof(Entry));
        mEntries = static_cast<Entry*>(OzmMemRealloc(mEntries, bytes));
        ++mBlockCount;
    }
    char* copy = OzmMemStrDup(name);
    int position = LowerBound(name);
    std::memmove(mEntries + position + 1, mEntries + position, size_t(mCount - position) * sizeof(Entry));
    mEntries[position].mName = copy;
    mEntries[position].mData = data;
    ++mCount;
}

void* OzmNameSet::Find(const char* name, int* index) const
{
    if (!name) name = "";
    int position = LowerBound(name);
    if (position < mCount && Compare(mEntries[position].mName, name) == 0)
    {
        if (index) *index = position;
        return mEntries[position].mData;
    }
    // Stored data may itself be null, so only the index tells such an entry from an absent name.
    if (index) *index = -1;
    return nullptr;
}

// The reference lasts until the next Add, removal or Clear, as the storage can move or shift.
void*& OzmNameSet::DataAt(int index)
{
    return mEntries[index].mData;
}

void* OzmNameSet::GetFromIndex(int index, const char** name) const
{
    if (index < 0 || index >= mCount) return nullptr;
    if (name) *name = mEntries[index].mName;
    return mEntries[index].mData;
}

// Later entries move down by one index; the storage keeps its size for the next Add.
void OzmNameSet::RemoveFromIndex(int index)
{
    OzmMemFree(mEntries[index].mName);
    std::memmove(mEntries + index, mEntries + index + 1, size_t(mCount - index - 1) * sizeof(Entry));
    --mCount;
}

void OzmNameSet::Clear()
{
    for (int i = 0; i < mCount; ++i) OzmMemFree(mEntries[i].mName);
    OzmMemFreeIfSet(mEntries);
    mEntries = nullptr;
    mCount = 0;
    mBlockCount = 0;
}
