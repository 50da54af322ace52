#pragma once
// The process-wide stores behind keyed curves: the shared key attribute
// record and its pool, the cache of 1024-byte key blocks and the fixed-size
// item pool under the attribute pool. The first manager calls
// VFCurvePoolsInit and the last one VFCurvePoolsRelease; curves of managers
// on different threads draw on the same pools, so every pool operation is
// safe from any thread.

#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/alloc.h"
#include "base/ozm_types.h"
#include "base/spin_lock_stack.h"

// A key's interpolation and tangent data, shared by reference count between
// keys of any curve. Words 0 and 1 are floats; words 2 and 3 hold two int16
// each (right then next-left weight, right then next-left velocity, times
// 9999), or word 2 a float bias for TCB keys.
struct VFCurveKeyAttr
{
    OzmUInt32 mFlags;
    OzmUInt32 mData[4];
    OzmInt mRefCount;
};

// LIFO pool of equally sized items. Released items are kept for reuse and
// given back to the system only by FreeAll or destruction.
class VFCurveItemPool
{
public:
    explicit VFCurveItemPool(size_t itemSize);
    ~VFCurveItemPool();

    void* Allocate();
    void Release(void* item);
    // count items at one lock of the free list (curves take and give back
    // their key records by the thousand).
    void AllocateMany(void** items, int count);
    void ReleaseMany(void* const* items, int count);
    void FreeAll();
    int GetFreeCount() const { return mFreeCount.load(std::memory_order_relaxed); }

private:
    VFCurveItemPool(const VFCurveItemPool&) = delete;
    VFCurveItemPool& operator=(const VFCurveItemPool&) = delete;

    size_t mItemSize;
    OzmSpinLockStack mFree;
    std::atomic<int> mFreeCount;
};

// The key attribute records. Allocate and Release go through a small cache
// of the calling thread, which trades records with the shared pool in
// batches; AllocateMany takes the thread's cached records first, ReleaseMany
// gives to the pool directly, and VFCurvePoolsRelease frees the calling
// thread's cached records with the pool's. The default record (cubic, auto,
// time-independent, slopes 0, weights one third) lives as long as the
// process, so a key that still points at it after the last manager is gone
// stays sound; its reference count is kept atomically.
class VFCurveKeyAttrPool
{
public:
    // A zero-filled record.
    static VFCurveKeyAttr* Allocate();
    static void Release(VFCurveKeyAttr* attr);
    // count zero-filled records; count records back (never the default one).
    static void AllocateMany(VFCurveKeyAttr** attrs, int count);
    static void ReleaseMany(VFCurveKeyAttr* const* attrs, int count);
    static VFCurveKeyAttr* GetDefault();
    // Free records kept for reuse: the pool's and the calling thread's.
    static int GetFreeCount();

    // Reference counting that handles the default record: AddRef ignores
    // null; Unref releases a record whose count reaches 0 (never the
    // default one).
    static void AddRef(VFCurveKeyAttr* attr) { AddRef(attr, 1); }
    static void AddRef(VFCurveKeyAttr* attr, int count)
    {
        if (!attr) return;
        if (attr == &sDefault)
            std::atomic_ref<OzmInt>(attr->mRefCount).fetch_add(count, std::memory_order_relaxed);
        else
            attr->mRefCount += count;
    }
    static void Unref(VFCurveKeyAttr* attr);
    // count references dropped at once.
    static void Unref(VFCurveKeyAttr* attr, int count);
    // True when another key may point at the record: the default record
    // always counts as shared.
    static bool IsShared(const VFCurveKeyAttr* attr);
    static OzmInt GetRefCount(const VFCurveKeyAttr* attr);

    // Flags and the four data words equal, the words compared as floats (a
    // word holding a NaN never matches).
    // Inline: reading keys asks it for every key.
    static bool SameContent(const VFCurveKeyAttr* a, OzmUInt32 flags, const OzmUInt32* data)
    {
        if (!a || a->mFlags != flags) return false;
        for (int w = 0; w < 4; ++w)
            if (!SameWord(a->mData[w], data[w])) return false;
        return true;
    }

private:
    static bool SameWord(OzmUInt32 a, OzmUInt32 b)
    {
        float fa, fb;
        std::memcpy(&fa, &a, sizeof fa);
        std::memcpy(&fb, &b, sizeof fb);
        return fa == fb;
    }

    static VFCurveKeyAttr sDefault;
};

// Keeps at most one free zero-filled block of kBlockSize bytes.
class VFCurveBlockCache
{
public:
    static constexpr size_t kBlockSize = 1024;

    static void* Allocate();
    static void Release(void* block);
    // The block kept for reuse, or null.
    static const void* Peek();
    static void Preallocate();
    static void FreeCached();
};

// Blocks of kBlockSize bytes go through the cache; other sizes come zero
// filled from the allocation hooks.
void* VFCurveBlockAllocate(size_t size);
void VFCurveBlockRelease(void* block, size_t size);

void VFCurvePoolsInit();
void VFCurvePoolsRelease();

// A scratch array from the allocation hooks, freed on every path.
template <class T>
class VFCurveScratch
{
public:
    VFCurveScratch() = default;
    ~VFCurveScratch() { OzmMemFreeIfSet(mData); }
    // False when memory runs out. Zero-filled unless the caller writes every
    // element itself.
    bool Resize(int n, bool zeroed = true)
    {
        OzmMemFreeIfSet(mData);
        mData = nullptr;
        if (n > 0)
            mData = static_cast<T*>(zeroed ? OzmMemCalloc(size_t(n), sizeof(T)) : OzmMemAlloc(size_t(n) * sizeof(T)));
        return n <= 0 || mData;
    }
    T* Data() const { return mData; }

private:
    VFCurveScratch(const VFCurveScratch&) = delete;
    VFCurveScratch& operator=(const VFCurveScratch&) = delete;
    T* mData = nullptr;
};
