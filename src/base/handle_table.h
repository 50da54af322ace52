#pragma once
// OzmHandleTable: how value handles reach what they refer to without holding
// a pointer that can be freed under them.
//
// The rule for every value handle of the SDK (OzmDataType, OzmClassId, and
// any later handle value): a handle holds a slot index and the serial the
// slot had when the handle was made, never the record's address. The table
// maps the slot to the record. When the record goes, its slot is released
// and its serial moves on, so every handle made before reads as invalid:
// its queries answer "" / null / 0 / false and its operations do nothing, as
// for a default-constructed handle. A slot is reused only under a new
// serial. Resolving is one array read and one compare: no allocation, no
// hashing. Slot 0 is never handed out: {0, 0} is the invalid handle.
//
// Slots live in blocks that never move: the first is static, block k of
// the others holds 1024 * 2^(k-1) slots and comes from the allocation hooks
// when the slots before it are taken; blocks are kept for the life of the
// process (released slots are reused). So resolving never reads memory that
// another thread may move or free: a worker thread (a non-blocking import)
// may make and release handles while this thread resolves its own.
// Acquire and Release are serialised by a lock; Resolve takes none. A serial
// wraps after 2^32 reuses of one slot.

#include <atomic>
#include <bit>
#include <cstdint>

struct OzmHandleSlot
{
    void* mTarget;       // null while the slot is free
    uint32_t mSerial;    // moves on at every release; 0 for a never used slot
    uint32_t mNextFree;  // free-list link (0: none)
};

struct OzmHandleRef
{
    uint32_t mIndex;
    uint32_t mSerial;
};

class OzmHandleTable
{
public:
    // A new slot for target (not null).
    static OzmHandleRef Acquire(void* target);
    // The slot stops answering: every handle made from ref becomes invalid.
    // Nothing for a ref that is already stale.
    static void Release(const OzmHandleRef& ref);
    // The target of a live ref; null for a stale or invalid one.
    static void* Resolve(const OzmHandleRef& ref)
    {
        const OzmHandleSlot* slot = Find(ref.mIndex);
        return slot && slot->mSerial == ref.mSerial ? slot->mTarget : nullptr;
    }
    // Slots in use (for tests).
    static int GetLiveCount();

    static constexpr int kFirstBlockBits = 10;
    static constexpr int kBlockCount = 33 - kFirstBlockBits;

private:
    // The slot at index in its block; null for an index no block holds yet.
    static OzmHandleSlot* Find(uint32_t index)
    {
        const uint32_t high = index >> kFirstBlockBits;
        const int block = std::bit_width(high);
        OzmHandleSlot* slots = sBlocks[block].load(std::memory_order_acquire);
        if (!slots) return nullptr;
        const uint32_t first = block == 0 ? 0u : (1u << (kFirstBlockBits + block - 1));
        return slots + (index - first);
    }

    static std::atomic<OzmHandleSlot*> sBlocks[kBlockCount];
};
