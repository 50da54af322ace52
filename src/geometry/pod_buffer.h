#pragma once
// OzmPodBuffer: a growable array of plain values over the allocation hooks
// whose items can be handed out as one pointer (the mesh's polygon
// vertices, keys sorted in place). Capacity doubles; Resize fits exactly.

#include <cstring>
#include <new>
#include <utility>

#include "base/alloc.h"

template <class T>
class OzmPodBuffer
{
public:
    OzmPodBuffer() = default;
    OzmPodBuffer(const OzmPodBuffer& other) { *this = other; }
    ~OzmPodBuffer() { Clear(); }
    OzmPodBuffer& operator=(const OzmPodBuffer& other)
    {
        if (this == &other) return *this;
        Resize(other.mCount);
        if (mCount) std::memcpy(mData, other.mData, size_t(mCount) * sizeof(T));
        return *this;
    }

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    T GetAt(int index) const { return mData[index]; }
    void SetAt(int index, T value) { mData[index] = value; }
    // Null when empty.
    const T* GetArray() const { return mCount ? mData : nullptr; }
    T* GetArray() { return mCount ? mData : nullptr; }

    void Add(T value)
    {
        if (mCount == mCapacity) Grow(mCapacity ? 2LL * mCapacity : 16);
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
        if (count > mCount) std::memset(static_cast<void*>(mData + mCount), 0, size_t(count - mCount) * sizeof(T));
        mCount = count;
    }
    // Room for capacity items without a reallocation; the count stays.
    void Reserve(int capacity)
    {
        if (capacity > mCapacity) Reallocate(capacity);
    }
    void Swap(OzmPodBuffer& other)
    {
        std::swap(mData, other.mData);
        std::swap(mCount, other.mCount);
        std::swap(mCapacity, other.mCapacity);
    }
    // Appends count items left unset and answers the first; the caller
    // writes every one before they are read. An empty buffer fits them
    // exactly; a full one at least doubles, so that appending run after run
    // stays linear. Null for a count below 1.
    T* Extend(int count)
    {
        if (count <= 0) return nullptr;
        if (static_cast<long long>(mCount) + count > 0x7fffffff) throw std::bad_alloc();
        const int first = mCount;
        if (first + count > mCapacity)
        {
            const long long doubled = 2LL * mCapacity < 0x7fffffff ? 2LL * mCapacity : 0x7fffffff;
            Grow(doubled > first + count ? doubled : first + count);
        }
        mCount = first + count;
        return mData + first;
    }
    // Hands the storage over (OzmMemRealloc'd, to be freed with OzmMemFree)
    // and leaves the buffer empty; null when it held nothing. The storage
    // is first fitted to the count.
    T* Release()
    {
        if (mCount == 0)
        {
            Clear();
            return nullptr;
        }
        if (mCount != mCapacity) Reallocate(mCount);
        T* data = mData;
        mData = nullptr;
        mCount = mCapacity = 0;
        return data;
    }
    void Clear()
    {
        OzmMemFreeIfSet(mData);
        mData = nullptr;
        mCount = mCapacity = 0;
    }

private:
    void Grow(long long capacity)
    {
        if (capacity > 0x7fffffff) throw std::bad_alloc();
        Reallocate(int(capacity));
    }
    void Reallocate(int capacity)
    {
        void* block = OzmMemRealloc(mData, size_t(capacity) * sizeof(T));
        if (!block) throw std::bad_alloc();
        mData = static_cast<T*>(block);
        mCapacity = capacity;
        if (mCount > capacity) mCount = capacity;
    }

    T* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};

using OzmIntBuffer = OzmPodBuffer<int>;
