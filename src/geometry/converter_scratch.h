#pragma once
// OzmIntScratch: an int list for work reused per polygon or per region.
// Emptying or shrinking keeps the storage, so reuse allocates only to grow.

#include "geometry/pod_buffer.h"

class OzmIntScratch
{
public:
    int GetCount() const { return mCount; }
    // Null before the first growth.
    int* Data() { return mBuffer.GetArray(); }
    const int* Data() const { return mBuffer.GetArray(); }
    int GetAt(int index) const { return mBuffer.GetAt(index); }
    void SetAt(int index, int value) { mBuffer.SetAt(index, value); }
    void Add(int value)
    {
        Reserve(mCount + 1);
        mBuffer.SetAt(mCount++, value);
    }
    int Pop() { return mBuffer.GetAt(--mCount); }
    // Items past the old count hold whatever the storage held.
    void SetCount(int count)
    {
        Reserve(count);
        mCount = count;
    }
    void Clear() { mCount = 0; }

private:
    void Reserve(int count)
    {
        if (count <= mBuffer.GetCount()) return;
        const long long grown = 2LL * mBuffer.GetCount();
        mBuffer.Resize(int(grown > count ? (grown < 0x7fffffff ? grown : 0x7fffffff) : (count > 16 ? count : 16)));
    }

    OzmIntBuffer mBuffer;
    int mCount = 0;
};
