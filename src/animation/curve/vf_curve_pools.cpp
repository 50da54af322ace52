#include "animation/curve/vf_curve_pools.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/alloc.h"

VFCurveItemPool::VFCurveItemPool(size_t itemSize)
    : mItemSize(itemSize < sizeof(void*) ? sizeof(void*) : itemSize), mFreeCount(0)
{}

VFCurveItemPool::~VFCurveItemPool()
{
    FreeAll();
}

void* VFCurveItemPool::Allocate()
{
    void* item = mFree.Pop();
    if (item)
    {
        mFreeCount.fetch_sub(1, std::memory_order_relaxed);
        return item;
    }
    return OzmMemAlloc(mItemSize);
}

void VFCurveItemPool::Release(void* item)
{
    if (!item) return;
    mFree.Push(item);
    mFreeCount.fetch_add(1, std::memory_order_relaxed);
}

void VFCurveItemPool::AllocateMany(void** items, int count)
{
    const int popped = mFree.PopMany(items, count);
    if (popped > 0) mFreeCount.fetch_sub(popped, std::memory_order_relaxed);
    for (int i = popped; i < count; ++i) items[i] = OzmMemAlloc(mItemSize);
}

void VFCurveItemPool::ReleaseMany(void* const* items, int count)
{
    if (count <= 0) return;
    mFree.PushMany(items, count);
    mFreeCount.fetch_add(count, std::memory_order_relaxed);
}

void VFCurveItemPool::FreeAll()
{
    while (void* item = mFree.Pop())
    {
        mFreeCount.fetch_sub(1, std::memory_order_relaxed);
        OzmMemFree(item);
    }
}

namespace {

constexpr OzmUInt32 kDefaultFlags = 0x2108;
constexpr OzmUInt32 kDefaultWeights = 3333u | (3333u << 16);

// Never destroyed: a curve may release records after static destruction has
// begun, and the pool's free items are given back by VFCurvePoolsRelease.
VFCurveItemPool& AttrItems()
{
    alignas(VFCurveItemPool) static unsigned char storage[sizeof(VFCurveItemPool)];
    static VFCurveItemPool* pool = ::new (storage) VFCurveItemPool(sizeof(VFCurveKeyAttr));
    return *pool;
}

std::atomic<void*> gCachedBlock{nullptr};

// Each thread keeps a few free attribute records of its own and trades
// them with the shared pool a batch at a time, so that taking or giving
// back one record takes no lock. The cache itself is trivially destroyed,
// so it stays usable to the thread's very end: a thread that ends gives
// its records to the pool (AttrCacheFlush), and records released after
// that, by curves destroyed later, go to the pool directly.
struct AttrThreadCache
{
    static constexpr int kBatch = 32;
    static constexpr int kCapacity = 2 * kBatch;

    void* Take();
    // Up to count records from the top; answers how many.
    int TakeMany(void** items, int count)
    {
        const int n = count < mCount ? count : mCount;
        for (int k = 0; k < n; ++k) items[k] = mItems[--mCount];
        return n;
    }
    void Give(void* item)
    {
        if (mDone)
        {
            AttrItems().Release(item);
            return;
        }
        if (mCount == kCapacity)
        {
            // The older half goes back; the newer half stays warm.
            AttrItems().ReleaseMany(mItems, kBatch);
            std::memmove(mItems, mItems + kBatch, sizeof(void*) * (kCapacity - kBatch));
            mCount -= kBatch;
        }
        mItems[mCount++] = item;
    }
    void Flush()
    {
        AttrItems().ReleaseMany(mItems, mCount);
        mCount = 0;
    }

    void* mItems[kCapacity];
    int mCount;
    bool mDone;
};

thread_local AttrThreadCache tAttrCache;

struct AttrCacheFlush
{
    ~AttrCacheFlush()
    {
        tAttrCache.Flush();
        tAttrCache.mDone = true;
    }
};

thread_local AttrCacheFlush tAttrCacheFlush;

void* AttrThreadCache::Take()
{
    if (mCount == 0)
    {
        if (mDone) return AttrItems().Allocate();
        // Using the flush registers it for the thread's end.
        static_cast<void>(&tAttrCacheFlush);
        // The pool's top ends on the cache's top: records still come back
        // last in, first out.
        AttrItems().AllocateMany(mItems, kBatch);
        std::reverse(mItems, mItems + kBatch);
        mCount = kBatch;
    }
    return mItems[--mCount];
}

}  // namespace

VFCurveKeyAttr VFCurveKeyAttrPool::sDefault = {kDefaultFlags, {0, 0, kDefaultWeights, 0}, 1};

VFCurveKeyAttr* VFCurveKeyAttrPool::Allocate()
{
    void* item = tAttrCache.Take();
    std::memset(item, 0, sizeof(VFCurveKeyAttr));
    return static_cast<VFCurveKeyAttr*>(item);
}

void VFCurveKeyAttrPool::Release(VFCurveKeyAttr* attr)
{
    if (attr && attr != &sDefault) tAttrCache.Give(attr);
}

void VFCurveKeyAttrPool::AllocateMany(VFCurveKeyAttr** attrs, int count)
{
    if (count <= 0) return;
    void** items = reinterpret_cast<void**>(attrs);
    const int cached = tAttrCache.TakeMany(items, count);
    AttrItems().AllocateMany(items + cached, count - cached);
    for (int i = 0; i < count; ++i) std::memset(attrs[i], 0, sizeof(VFCurveKeyAttr));
}

void VFCurveKeyAttrPool::ReleaseMany(VFCurveKeyAttr* const* attrs, int count)
{
    AttrItems().ReleaseMany(reinterpret_cast<void* const*>(attrs), count);
}

VFCurveKeyAttr* VFCurveKeyAttrPool::GetDefault()
{
    return &sDefault;
}

int VFCurveKeyAttrPool::GetFreeCount()
{
    return AttrItems().GetFreeCount() + tAttrCache.mCount;
}

void VFCurveKeyAttrPool::Unref(VFCurveKeyAttr* attr)
{
    if (!attr) return;
    if (attr == &sDefault)
        std::atomic_ref<OzmInt>(attr->mRefCount).fetch_sub(1, std::memory_order_relaxed);
    else if (--attr->mRefCount <= 0)
        Release(attr);
}

void VFCurveKeyAttrPool::Unref(VFCurveKeyAttr* attr, int count)
{
    if (!attr || count <= 0) return;
    if (attr == &sDefault)
        std::atomic_ref<OzmInt>(attr->mRefCount).fetch_sub(count, std::memory_order_relaxed);
    else if ((attr->mRefCount -= count) <= 0)
        Release(attr);
}

bool VFCurveKeyAttrPool::IsShared(const VFCurveKeyAttr* attr)
{
    return attr == &sDefault || (attr && attr->mRefCount >= 2);
}

OzmInt VFCurveKeyAttrPool::GetRefCount(const VFCurveKeyAttr* attr)
{
    if (!attr) return 0;
    if (attr == &sDefault)
        return std::atomic_ref<OzmInt>(const_cast<VFCurveKeyAttr*>(attr)->mRefCount).load(std::memory_order_relaxed);
    return attr->mRefCount;
}

void* VFCurveBlockCache::Allocate()
{
    void* block = gCachedBlock.exchange(nullptr, std::memory_order_acquire);
    return block ? block : OzmMemCalloc(1, kBlockSize);
}

void VFCurveBlockCache::Release(void* block)
{
    if (!block) return;
    // A full cache frees at once, sparing the zero-fill of blocks it would
    // not keep (clearing a long curve releases thousands).
    if (gCachedBlock.load(std::memory_order_relaxed))
    {
        OzmMemFree(block);
        return;
    }
    std::memset(block, 0, kBlockSize);
    void* empty = nullptr;
    if (!gCachedBlock.compare_exchange_strong(empty, block, std::memory_order_release)) OzmMemFree(block);
}

const void* VFCurveBlockCache::Peek()
{
    return gCachedBlock.load(std::memory_order_acquire);
}

void VFCurveBlockCache::Preallocate()
{
    if (gCachedBlock.load(std::memory_order_acquire)) return;
    Release(OzmMemCalloc(1, kBlockSize));
}

void VFCurveBlockCache::FreeCached()
{
    OzmMemFreeIfSet(gCachedBlock.exchange(nullptr, std::memory_order_acq_rel));
}

void* VFCurveBlockAllocate(size_t size)
{
    if (size == VFCurveBlockCache::kBlockSize) return VFCurveBlockCache::Allocate();
    return OzmMemCalloc(1, size);
}

void VFCurveBlockRelease(void* block, size_t size)
{
    if (!block) return;
    if (size == VFCurveBlockCache::kBlockSize)
        VFCurveBlockCache::Release(block);
    else
        OzmMemFree(block);
}

void VFCurvePoolsInit()
{
    AttrItems();
    VFCurveBlockCache::Preallocate();
}

void VFCurvePoolsRelease()
{
    tAttrCache.Flush();
    AttrItems().FreeAll();
    VFCurveBlockCache::FreeCached();
}
