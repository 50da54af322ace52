#pragma once
// OzmIntBuffer: a growable array of ints over the allocation hooks whose
// items can be handed out as one pointer (the mesh's polygon vertices).
// Capacity doubles; Resize fits exactly.

#include <cstring>
#include <new>

#include "base/alloc.h"

class OzmIntBuffer
{
public:
    OzmIntBuffer() = default;
    OzmIntBuffer(const OzmIntBuffer& other) { *this = other; }
    ~OzmIntBuffer() { Clear(); }
    OzmIntBuffer& operator=(const OzmIntBuffer& other)
    {
        if (this == &other) return *this;
        Resize(other.mCount);
        if (mCount) std::memcpy(mData, other.mData, size_t(mCount) * sizeof(int));
        return *this;
    }

    int GetCount() const { return mCount; }
    int GetAt(int index) const { return mData[index]; }
    void SetAt(int index, int value) { mData[index] = value; }
    // Null when empty.
    const int* GetArray() const { return mCount ? mData : nullptr; }

    void Add(int value)
    {
        if (mCount == mCapacity) Reserve(mCapacity ? 2LL * mCapacity : 16);
        mData[mCount++] = value;
    }
    // New items are 0; 0 frees the storage.
    void Resize(int count)
    {
        if (count <= 0)
        {
            Clear();
            return;
        }
        if (count != mCapacity) Reallocate(count);
        if (count > mCount) std::memset(mData + mCount, 0, size_t(count - mCount) * sizeof(int));
        mCount = count;
    }
    void Clear()
    {
        OzmMemFreeIfSet(mData);
        mData = nullptr;
        mCount = mCapacity = 0;
    }

private:
    void Reserve(long long capacity)
    {
        if (capacity > 0x7fffffff) throw std::bad_alloc();
        Reallocate(int(capacity));
    }
    void Reallocate(int capacity)
    {
        void* block = OzmMemRealloc(mData, size_t(capacity) * sizeof(int));
        if (!block) throw std::bad_alloc();
        mData = static_cast<int*>(block);
        mCapacity = capacity;
        if (mCount > capacity) mCount = capacity;
    }

    int* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};
