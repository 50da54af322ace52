#include "base/handle_table.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/alloc.h"

namespace {
constexpr uint32_t kFirstBlockSlots = 1u << OzmHandleTable::kFirstBlockBits;
// Enough for the built-in classes and data types of one manager generation
// and a good number of user ones before the hooks are asked for more.
OzmHandleSlot sStatic[kFirstBlockSlots];

struct Allocation
{
    std::mutex mLock;
    uint32_t mCount = 1;  // slots handed out at least once, slot 0 included
    uint32_t mFreeHead = 0;
    int mLive = 0;
};

Allocation& Slots()
{
    static Allocation allocation;
    return allocation;
}

uint32_t BlockSlots(int block)
{
    return block == 0 ? kFirstBlockSlots : kFirstBlockSlots << (block - 1);
}
}  // namespace

std::atomic<OzmHandleSlot*> OzmHandleTable::sBlocks[kBlockCount] = {sStatic};

OzmHandleRef OzmHandleTable::Acquire(void* target)
{
    Allocation& all = Slots();
    std::lock_guard<std::mutex> hold(all.mLock);
    uint32_t index = all.mFreeHead;
    OzmHandleSlot* slot;
    if (index != 0)
    {
        slot = Find(index);
        all.mFreeHead = slot->mNextFree;
    }
    else
    {
        if (all.mCount == UINT32_MAX) throw std::bad_alloc();
        index = all.mCount;
        slot = Find(index);
        if (!slot)
        {
            // The first slot of a new block: the block is filled in before
            // it is published, so a reader sees it whole or not at all.
            const int block = std::bit_width(index >> kFirstBlockBits);
            const size_t bytes = OzmMemCheckedSize(BlockSlots(block), sizeof(OzmHandleSlot));
            auto* slots = static_cast<OzmHandleSlot*>(OzmMemAlloc(bytes));
            std::memset(slots, 0, bytes);
            sBlocks[block].store(slots, std::memory_order_release);
            slot = Find(index);
        }
        ++all.mCount;
        slot->mSerial = 1;
    }
    slot->mTarget = target;
    slot->mNextFree = 0;
    ++all.mLive;
    return OzmHandleRef{index, slot->mSerial};
}

void OzmHandleTable::Release(const OzmHandleRef& ref)
{
    Allocation& all = Slots();
    std::lock_guard<std::mutex> hold(all.mLock);
    if (!Resolve(ref)) return;
    OzmHandleSlot* slot = Find(ref.mIndex);
    slot->mTarget = nullptr;
    // Serials skip 0, the mark of a never used slot.
    if (++slot->mSerial == 0) slot->mSerial = 1;
    slot->mNextFree = all.mFreeHead;
    all.mFreeHead = ref.mIndex;
    --all.mLive;
}

int OzmHandleTable::GetLiveCount()
{
    Allocation& all = Slots();
    std::lock_guard<std::mutex> hold(all.mLock);
    return all.mLive;
}
