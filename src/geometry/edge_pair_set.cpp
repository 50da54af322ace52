/*
 * Hash set with linear probing whose slot count is a power of two, so that a mask wraps the probe,
 * and at least twice the key count. The empty slots this leaves end every probe loop. Keys are
 * removed only all together, so a search may stop at the first empty slot.
 */
#include "geometry/edge_pair_set.h"

#include <new>

namespace {
// Slots for count keys at a load of at most one half; a power of two.
int SlotsFor(int count)
{
    long long slots = 16;
    while (slots < 2LL * count) slots *= 2;
    if (slots > (1LL << 30)) throw std::bad_alloc();
    return int(slots);
}
}  // namespace

void OzmEdgePairSet::Reserve(int count)
{
    if (count <= 0) return;
    const int slots = SlotsFor(count);
    if (slots > mSlots.GetCount()) Rehash(slots);
}

void OzmEdgePairSet::Rehash(int slots)
{
    OzmArray<uint64_t> old = mSlots;
    mSlots.Resize(slots);
    for (int i = 0; i < slots; ++i) mSlots.SetAt(i, kEmpty);
    const uint32_t mask = uint32_t(slots - 1);
    for (int i = 0; i < old.GetCount(); ++i)
    {
        const uint64_t key = old.GetAt(i);
        if (key == kEmpty) continue;
        uint32_t s = Slot(key, mask);
        while (mSlots.GetAt(int(s)) != kEmpty) s = (s + 1) & mask;
        mSlots.SetAt(int(s), key);
    }
}

bool OzmEdgePairSet::Insert(uint64_t key)
{
    // Eight keys fill 16 slots to one half; the ninth asks for SlotsFor(18), which doubles 16 to
    // 32 and then to 64 to reach 36.
    if (2LL * (mCount + 1) > mSlots.GetCount()) Rehash(SlotsFor(2 * (mCount + 1)));
    const uint32_t mask = uint32_t(mSlots.GetCount() - 1);
    uint32_t s = Slot(key, mask);
    for (;;)
    {
        const uint64_t held = mSlots.GetAt(int(s));
        if (held == key) return false;
        if (held == kEmpty) break;
        s = (s + 1) & mask;
    }
    mSlots.SetAt(int(s), key);
    ++mCount;
    return true;
}

bool OzmEdgePairSet::Contains(uint64_t key) const
{
    // Without slots the mask would be all ones and the probe would read outside the array.
    if (mCount == 0) return false;
    const uint32_t mask = uint32_t(mSlots.GetCount() - 1);
    uint32_t s = Slot(key, mask);
    for (;;)
    {
        const uint64_t held = mSlots.GetAt(int(s));
        if (held == key) return true;
        if (held == kEmpty) return false;
        s = (s + 1) & mask;
    }
}

void OzmEdgePairSet::Clear()
{
    mSlots.Clear();
    mCount = 0;
}
