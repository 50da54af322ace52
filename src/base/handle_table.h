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
// The first slots are static; more come from the allocation hooks and are
// kept for the life of the process (released slots are reused). A serial
// wraps after 2^32 reuses of one slot. Nothing here is locked: handles are
// made and released on the thread that owns the managers.

#include <cstdint>

struct OzmHandleSlot
{
    void* mTarget;       // null while the slot is free
    uint32_t mSerial;    // moves on at every release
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
        if (ref.mIndex == 0 || ref.mIndex >= sCount) return nullptr;
        const OzmHandleSlot& slot = sSlots[ref.mIndex];
        return slot.mSerial == ref.mSerial ? slot.mTarget : nullptr;
    }
    // Slots in use (for tests).
    static int GetLiveCount() { return sLive; }

private:
    static OzmHandleSlot* sSlots;
    static uint32_t sCount;  // slots that exist, slot 0 included
    static uint32_t sCapacity;
    static uint32_t sFreeHead;
    static int sLive;
};
