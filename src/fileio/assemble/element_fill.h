#pragma once
// Filling large arrays of a mesh being built: passes over slices of the
// items on the task pool, and layer element arrays written in place
// without a zero fill first.
//
// The large passes write fresh memory and are bound by its page faults,
// which separate threads take side by side.

#include <cstdint>
#include <cstring>

#include "base/ozm_task_pool.h"
#include "geometry/layer_element_array.h"

// Most slices a pass is cut into.
constexpr int kOzmMostFillSlices = 32;

// How many slices count items make (at most most): one per thread that
// may run, none smaller than about a hundred thousand items.
inline int OzmFillSliceCount(int count, int most = kOzmMostFillSlices)
{
    constexpr int kSmallest = 1 << 17;
    int slices = count / kSmallest;
    if (slices > OzmTaskPool::WorkerCount() + 1) slices = OzmTaskPool::WorkerCount() + 1;
    if (slices > most) slices = most;
    return slices < 1 ? 1 : slices;
}

// Where slice i of slices over count items begins.
inline int OzmFillSliceBegin(int count, int slices, int i)
{
    return int(int64_t(count) * i / slices);
}

// body(slice, begin, end) for each of slices slices of [0, count), the
// first on this thread; returns when all are done.
template <class Body>
void OzmForSlices(int count, int slices, const Body& body)
{
    struct Slice final : OzmTask
    {
        const Body* mBody = nullptr;
        int mSlice = 0, mBegin = 0, mEnd = 0;
        void Run() override { (*mBody)(mSlice, mBegin, mEnd); }
    };
    if (count <= 0) return;
    if (slices > kOzmMostFillSlices) slices = kOzmMostFillSlices;
    if (slices <= 1)
    {
        body(0, 0, count);
        return;
    }
    Slice tasks[kOzmMostFillSlices];
    for (int i = 0; i < slices; ++i)
    {
        tasks[i].mBody = &body;
        tasks[i].mSlice = i;
        tasks[i].mBegin = OzmFillSliceBegin(count, slices, i);
        tasks[i].mEnd = OzmFillSliceBegin(count, slices, i + 1);
        if (i > 0) OzmTaskPool::Submit(tasks[i]);
    }
    tasks[0].Run();
    for (int i = 1; i < slices; ++i) OzmTaskPool::Wait(tasks[i]);
}

template <class Body>
void OzmForSlices(int count, const Body& body)
{
    OzmForSlices(count, OzmFillSliceCount(count), body);
}

// Slices of a pass left to the task pool while the caller goes on with
// other work: Start submits them, Wait returns once all are done (running
// the ones no worker took yet). The object must outlive the pass: its
// destructor waits.
class OzmBackgroundSlices
{
public:
    using Body = void (*)(const void* context, int begin, int end);
    OzmBackgroundSlices() = default;
    OzmBackgroundSlices(const OzmBackgroundSlices&) = delete;
    OzmBackgroundSlices& operator=(const OzmBackgroundSlices&) = delete;
    ~OzmBackgroundSlices() { Wait(); }

    // Slices small enough that a caller done with its own work soon finds
    // one left to help with.
    void Start(int count, Body body, const void* context)
    {
        Wait();
        if (count <= 0) return;
        int slices = count / (1 << 17);
        slices = slices < 1 ? 1 : slices > kOzmMostFillSlices ? kOzmMostFillSlices : slices;
        for (int i = 0; i < slices; ++i)
        {
            mSlices[i].mBody = body;
            mSlices[i].mContext = context;
            mSlices[i].mBegin = OzmFillSliceBegin(count, slices, i);
            mSlices[i].mEnd = OzmFillSliceBegin(count, slices, i + 1);
        }
        mCount = slices;
        for (int i = 0; i < slices; ++i) OzmTaskPool::Submit(mSlices[i]);
    }
    void Wait()
    {
        for (int i = 0; i < mCount; ++i) OzmTaskPool::Wait(mSlices[i]);
        mCount = 0;
    }

private:
    struct Slice final : OzmTask
    {
        Body mBody = nullptr;
        const void* mContext = nullptr;
        int mBegin = 0, mEnd = 0;
        void Run() override { mBody(mContext, mBegin, mEnd); }
    };
    Slice mSlices[kOzmMostFillSlices];
    int mCount = 0;
};

// The array sized to count items and locked read-write, which hands out
// those items for the caller to write every one of (a write-only lock
// would replace them with a new zeroed block); null when it cannot be
// locked or count is 0. The room past the count is zeroed, as a fresh
// block's is.
template <class T>
T* OzmLockUnset(OzmLayerElementArrayTemplate<T>& array, int count)
{
    array.Resize(count, true);
    if (count <= 0) return nullptr;
    T* items = static_cast<T*>(array.GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!items) return nullptr;
    constexpr size_t kHeader = OzmLayerElementArrayStorage::kHeaderSize;
    const size_t bytes = array.GetAllocatedBytes();
    const size_t used = kHeader + size_t(count) * sizeof(T);
    if (bytes > used) std::memset(static_cast<void*>(items + count), 0, bytes - used);
    return items;
}

// Gives back what OzmLockUnset handed out.
template <class T>
void OzmUnlock(OzmLayerElementArrayTemplate<T>& array, T* locked)
{
    if (!locked) return;
    void* done = locked;
    array.Release(&done);
}

// count items copied into the array in place of what it held.
template <class T>
void OzmFillCopy(OzmLayerElementArrayTemplate<T>& array, const T* items, int count)
{
    T* out = OzmLockUnset(array, count);
    if (!out) return;
    OzmForSlices(count, [&](int, int begin, int end) {
        std::memcpy(static_cast<void*>(out + begin), static_cast<const void*>(items + begin),
                    size_t(end - begin) * sizeof(T));
    });
    OzmUnlock(array, out);
}
