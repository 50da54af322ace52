#include "base/handle_table.h"

#include <cstring>
#include <new>

#include "base/alloc.h"

namespace {
// Enough for the built-in classes and data types of one manager generation
// and a good number of user ones before the hooks are asked for more.
constexpr uint32_t kStaticSlots = 1024;
OzmHandleSlot sStatic[kStaticSlots];
}  // namespace

OzmHandleSlot* OzmHandleTable::sSlots = sStatic;
uint32_t OzmHandleTable::sCount = 1;
uint32_t OzmHandleTable::sCapacity = kStaticSlots;
uint32_t OzmHandleTable::sFreeHead = 0;
int OzmHandleTable::sLive = 0;

OzmHandleRef OzmHandleTable::Acquire(void* target)
{
    uint32_t index = sFreeHead;
    if (index != 0)
        sFreeHead = sSlots[index].mNextFree;
    else
    {
        if (sCount == sCapacity)
        {
            if (sCapacity > UINT32_MAX / 2) throw std::bad_alloc();
            uint32_t capacity = sCapacity * 2;
            size_t bytes = OzmMemCheckedSize(capacity, sizeof(OzmHandleSlot));
            OzmHandleSlot* grown;
            if (sSlots == sStatic)
            {
                grown = static_cast<OzmHandleSlot*>(OzmMemAlloc(bytes));
                std::memcpy(grown, sStatic, sizeof sStatic);
            }
            else
                grown = static_cast<OzmHandleSlot*>(OzmMemRealloc(sSlots, bytes));
            sSlots = grown;  // kept for the life of the process
            sCapacity = capacity;
        }
        index = sCount++;
        sSlots[index] = OzmHandleSlot{nullptr, 1, 0};
    }
    OzmHandleSlot& slot = sSlots[index];
    slot.mTarget = target;
    slot.mNextFree = 0;
    ++sLive;
    return OzmHandleRef{index, slot.mSerial};
}

void OzmHandleTable::Release(const OzmHandleRef& ref)
{
    if (!Resolve(ref)) return;
    OzmHandleSlot& slot = sSlots[ref.mIndex];
    slot.mTarget = nullptr;
    ++slot.mSerial;
    slot.mNextFree = sFreeHead;
    sFreeHead = ref.mIndex;
    --sLive;
}
