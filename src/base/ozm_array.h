#pragma once
// OzmArray: the SDK's growable array of plain values (numbers, pointers, small
// records). It is one pointer wide: null until the array first needs storage,
// otherwise a hook-allocated block holding a 16-byte header (count, capacity)
// followed by the elements. Elements are moved and copied as bytes, never
// constructed or destroyed; an array of owned things holds pointers that
// their owner frees. Indices and counts are signed 32-bit.

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/alloc.h"

struct OzmArrayHeader
{
    int mCount;
    int mCapacity;
    // Slots [0, mWritten) have been written or zeroed at least once; later
    // slots of the storage may hold bytes nobody wrote, and are zeroed before
    // an operation brings them into the count.
    int mWritten;
};

// Elements start this far into the block, which keeps 16- and 32-byte
// elements aligned as the allocator aligns the block.
constexpr size_t kOzmArrayHeaderSize = 16;
static_assert(sizeof(OzmArrayHeader) <= kOzmArrayHeaderSize);

// Reallocates block (null for none) to room for capacity elements of the
// given size. A fresh block starts with count, capacity and written slots
// 0; the caller stores the new capacity. Throws std::bad_alloc on failure or overflow.
void* OzmArrayReallocBlock(void* block, int capacity, size_t elementSize);

// Capacity after one growth step: capacity + 1 when compact, otherwise
// double; at least 1. Throws std::bad_alloc when the array cannot grow.
int OzmArrayGrownCapacity(int capacity, bool compact);

template <class T>
class OzmArray
{
    static_assert(std::is_trivially_copyable_v<T>, "OzmArray moves its elements as plain bytes");

public:
    typedef T ElementType;

    OzmArray() : mBlock(nullptr) {}

    OzmArray(const OzmArray& other) : mBlock(nullptr)
    {
        int count = other.GetCount();
        if (count == 0) return;
        Reallocate(count);
        std::memcpy(static_cast<void*>(Data()), other.Data(), size_t(count) * sizeof(T));
        Header()->mCount = count;
        Header()->mWritten = count;
    }

    ~OzmArray() { Clear(); }

    OzmArray& operator=(const OzmArray& other)
    {
        if (this == &other) return *this;
        int count = other.GetCount();
        Resize(count);
        if (count > 0) std::memcpy(static_cast<void*>(Data()), other.Data(), size_t(count) * sizeof(T));
        return *this;
    }

    int GetCount() const { return mBlock ? Header()->mCount : 0; }
    int GetCapacity() const { return mBlock ? Header()->mCapacity : 0; }

    // The caller keeps the index within [0, count).
    T GetAt(int index) const { return Data()[index]; }
    T GetFirst() const { return Data()[0]; }
    T GetLast() const { return Data()[GetCount() - 1]; }
    // The elements in order; null while the array holds no block.
    T* GetArray() const { return Data(); }

    // Stores element when 0 <= index < capacity, raising the count to
    // index + 1 when the index is at or past it; the slots passed over keep
    // what they last held, or are zero if they never held anything.
    // Otherwise does nothing.
    void SetAt(int index, const T& element)
    {
        if (index < 0 || index >= GetCapacity()) return;
        T copy = element;
        if (index >= Header()->mCount)
        {
            Expose(index + 1);
            Header()->mCount = index + 1;
        }
        Data()[index] = copy;
    }

    void SetLast(const T& element) { SetAt(GetCount() - 1, element); }

    // Appends element and returns its index. A full array doubles its
    // capacity (1 from 0); element may be one of this array's own.
    int Add(const T& element)
    {
        int count = GetCount();
        if (count < GetCapacity())
        {
            Data()[count] = element;
        }
        else
        {
            T copy = element;
            Grow(false);
            Data()[count] = copy;
        }
        OzmArrayHeader* header = Header();
        header->mCount = count + 1;
        if (header->mWritten <= count) header->mWritten = count + 1;
        return count;
    }

    // Room for at least capacity elements; the count and the elements stay,
    // and the new slots are zeroed only when they enter the count.
    void Reserve(int capacity)
    {
        if (capacity > GetCapacity()) Reallocate(capacity);
    }

    // Appends count elements read from values, which must not lie in this
    // array; a full array doubles as often as needed. Nothing for a count
    // below 1.
    void AddRun(const T* values, int count)
    {
        if (T* at = Extend(count)) std::memcpy(static_cast<void*>(at), values, size_t(count) * sizeof(T));
    }

    // Appends count elements left unset and answers the first: the caller
    // writes every one before it is read (a later shrink of the count keeps
    // what it wrote). A full array doubles as often as needed; null for a
    // count below 1.
    T* Extend(int count)
    {
        if (count <= 0) return nullptr;
        const int old = GetCount();
        if (static_cast<long long>(old) + count > INT_MAX) throw std::bad_alloc();
        if (old + count > GetCapacity())
        {
            int capacity = GetCapacity();
            while (capacity < old + count) capacity = OzmArrayGrownCapacity(capacity, false);
            Reallocate(capacity);
        }
        OzmArrayHeader* header = Header();
        header->mCount = old + count;
        if (header->mWritten < old + count) header->mWritten = old + count;
        return Data() + old;
    }

    // Inserts before index (an index past the end appends) and returns the
    // position used; -1 for a negative index. A full array grows by one slot
    // when compact is set, otherwise it doubles.
    int InsertAt(int index, const T& element, bool compact = false)
    {
        if (index < 0) return -1;
        T copy = element;
        int count = GetCount();
        if (count >= GetCapacity()) Grow(compact);
        int position = index < count ? index : count;
        T* data = Data();
        std::memmove(static_cast<void*>(data + position + 1), data + position, size_t(count - position) * sizeof(T));
        data[position] = copy;
        OzmArrayHeader* header = Header();
        header->mCount = count + 1;
        if (header->mWritten <= count) header->mWritten = count + 1;
        return position;
    }

    int AddUnique(const T& element)
    {
        int index = Find(element);
        return index >= 0 ? index : Add(element);
    }

    // Appends every element of other; the storage is then exactly as large
    // as the count. Nothing happens when the result would pass INT_MAX
    // elements. other may be this array.
    void AddArray(const OzmArray& other)
    {
        int count = GetCount();
        int otherCount = other.GetCount();
        if (static_cast<long long>(count) + otherCount > INT_MAX) return;
        Resize(count + otherCount);
        // Read other only now: when it is this array its block may have moved.
        if (otherCount > 0)
            std::memcpy(static_cast<void*>(Data() + count), other.Data(), size_t(otherCount) * sizeof(T));
    }

    // Adds each element of other that this array does not hold yet (elements
    // added earlier in the same call count).
    void AddArrayNoDuplicate(const OzmArray& other)
    {
        int otherCount = other.GetCount();
        for (int i = 0; i < otherCount; ++i)
        {
            T element = other.GetAt(i);
            if (Find(element) < 0) Add(element);
        }
    }

    // Index of the first element equal to element at or after start; -1 when
    // there is none or start lies outside [0, count).
    int Find(const T& element, int start = 0) const
    {
        int count = GetCount();
        if (start < 0 || start >= count) return -1;
        const T* data = Data();
        for (int i = start; i < count; ++i)
            if (data[i] == element) return i;
        return -1;
    }

    // Removes and returns the element at index; later elements move down.
    // The caller keeps the index within [0, count). Storage never shrinks.
    T RemoveAt(int index)
    {
        T* data = Data();
        T removed = data[index];
        int count = Header()->mCount;
        std::memmove(static_cast<void*>(data + index), data + index + 1, size_t(count - index - 1) * sizeof(T));
        Header()->mCount = count - 1;
        return removed;
    }

    T RemoveLast() { return RemoveAt(GetCount() - 1); }

    bool RemoveIt(const T& element)
    {
        int index = Find(element);
        if (index < 0) return false;
        RemoveAt(index);
        return true;
    }

    // Removes, for each element of other, the first equal element here.
    // Given this array itself, every element goes.
    void RemoveArray(const OzmArray& other)
    {
        if (&other == this)
        {
            RemoveAll();
            return;
        }
        int otherCount = other.GetCount();
        for (int i = 0; i < otherCount; ++i) RemoveIt(other.GetAt(i));
    }

    // Sets the count to size. The storage becomes exactly size elements, or
    // with reserve only grows when it is too small. Size 0 frees the block.
    // After a growth the slots from the old count on are zero; otherwise
    // slots that enter the count keep what they last held. False for a
    // negative size.
    bool Resize(int size, bool reserve = false)
    {
        int count = GetCount();
        int capacity = GetCapacity();
        if (size == count && count == capacity) return true;
        if (size == 0)
        {
            Clear();
            return true;
        }
        if (size < 0) return false;
        if (reserve ? capacity < size : capacity != size)
        {
            Reallocate(size);
            if (size > capacity)
            {
                ZeroFill(count, size);
                if (Header()->mWritten < size) Header()->mWritten = size;
            }
        }
        Expose(size);
        Header()->mCount = size;
        return true;
    }

    // Empties the array; the storage stays for what comes next.
    void RemoveAll()
    {
        if (mBlock) Header()->mCount = 0;
    }

    // Trades storage and elements with other.
    void Swap(OzmArray& other) { std::swap(mBlock, other.mBlock); }

    // Frees the storage; the array is empty and holds no block.
    void Clear()
    {
        if (!mBlock) return;
        OzmMemFree(mBlock);
        mBlock = nullptr;
    }

private:
    OzmArrayHeader* Header() const { return reinterpret_cast<OzmArrayHeader*>(mBlock); }
    T* Data() const { return mBlock ? reinterpret_cast<T*>(mBlock + kOzmArrayHeaderSize) : nullptr; }

    void Reallocate(int capacity)
    {
        mBlock = static_cast<char*>(OzmArrayReallocBlock(mBlock, capacity, sizeof(T)));
        OzmArrayHeader* header = Header();
        header->mCapacity = capacity;
        if (header->mWritten > capacity) header->mWritten = capacity;
    }

    // Zeroes the never-written slots below end, so that no operation brings
    // unwritten storage into the count.
    void Expose(int end)
    {
        OzmArrayHeader* header = Header();
        if (end <= header->mWritten) return;
        ZeroFill(header->mWritten, end);
        header->mWritten = end;
    }

    void Grow(bool compact) { Reallocate(OzmArrayGrownCapacity(GetCapacity(), compact)); }

    void ZeroFill(int from, int to)
    {
        if (to > from) std::memset(static_cast<void*>(Data() + from), 0, size_t(to - from) * sizeof(T));
    }

    char* mBlock;
};
