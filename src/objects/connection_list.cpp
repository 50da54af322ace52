// The list of one side of a connection point: entries in connection order,
// and for long lists the index that finds a peer's entries and the
// positions of the entries once some in between are gone.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "objects/connection_point.h"

namespace {
size_t HashOf(const OzmConnectionPoint* point)
{
    // Fibonacci hashing of the address; the low bits are alignment.
    return size_t((uint64_t(uintptr_t(point)) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

constexpr uint64_t kNoCursor = ~uint64_t(0);
// A walk one step at a time passes over at most this many holes before it
// counts its way instead.
constexpr int kStepMost = 64;

// The position of the set bit of word that has rank set bits below it
// (rank below the word's count). The bits of every byte are counted at
// once, with no call per byte where the target has no popcount
// instruction.
int SelectBit(uint64_t word, int rank)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    uint64_t counts = word - ((word >> 1) & 0x5555555555555555ull);
    counts = (counts & 0x3333333333333333ull) + ((counts >> 2) & 0x3333333333333333ull);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    // Byte i: the set bits of bytes 0 to i (at most 64).
    const uint64_t upTo = counts * kOnes;
    int shift = 0;
    while (int((upTo >> shift) & 0xFF) <= rank) shift += 8;
    if (shift > 0) rank -= int((upTo >> (shift - 8)) & 0xFF);
    uint64_t byte = (word >> shift) & 0xFF;
    for (; rank > 0; --rank) byte &= byte - 1;
    return shift + std::countr_zero(byte);
}
}  // namespace

// The index of a long list. Slots are positions in the list's storage:
// entries before mBegin are gone, and so are the holes after it (their
// peer is null). Each peer has its first and last slot here and, when it
// has several entries, a chain of next slots. While there are holes, a bit
// per slot says which slots hold an entry, and a Fenwick tree sums them by
// blocks of 64, so an index and a slot convert in logarithmic time.
struct OzmConnectionPoint::List::Index
{
    struct Peer
    {
        const OzmConnectionPoint* mKey;
        int mFirst;
        int mLast;
    };

    Index() = default;
    ~Index() { OzmMemFree(mPeers); }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // ---- peers ----

    Peer* Find(const OzmConnectionPoint* point) const
    {
        const size_t mask = size_t(mCapacity) - 1;
        for (size_t i = HashOf(point) & mask;; i = (i + 1) & mask)
        {
            if (mPeers[i].mKey == point) return &mPeers[i];
            if (!mPeers[i].mKey) return nullptr;
        }
    }

    void Place(const OzmConnectionPoint* point, int first, int last)
    {
        const size_t mask = size_t(mCapacity) - 1;
        size_t i = HashOf(point) & mask;
        while (mPeers[i].mKey) i = (i + 1) & mask;
        mPeers[i] = Peer{point, first, last};
        ++mUsed;
    }

    void Rehash(int capacity)
    {
        Peer* old = mPeers;
        const int oldCapacity = mCapacity;
        mPeers = static_cast<Peer*>(OzmMemCalloc(size_t(capacity), sizeof(Peer)));
        mCapacity = capacity;
        mUsed = 0;
        for (int i = 0; i < oldCapacity; ++i)
            if (old[i].mKey) Place(old[i].mKey, old[i].mFirst, old[i].mLast);
        OzmMemFree(old);
    }

    // Peers and chains keep slots plus mOrigin, so moving every entry down
    // by the same distance changes only mOrigin.
    int Real(int kept) const { return kept - mOrigin; }

    // Slot was appended for point.
    void Added(const OzmConnectionPoint* point, int slot)
    {
        const int kept = slot + mOrigin;
        if (Peer* peer = Find(point))
        {
            SetNext(Real(peer->mLast), kept);
            peer->mLast = kept;
            return;
        }
        // At most three quarters full: probe runs stay short, and a long
        // list's index costs at most 43 bytes a peer.
        if (4 * (mUsed + 1) > 3 * mCapacity) Rehash(2 * mCapacity);
        Place(point, kept, kept);
    }

    // The entry at slot, of point, goes.
    void Removed(const OzmConnectionPoint* point, int slot)
    {
        Peer* peer = Find(point);
        const int kept = slot + mOrigin;
        if (peer->mFirst == peer->mLast)
        {
            Erase(peer);
            return;
        }
        if (peer->mFirst == kept)
        {
            peer->mFirst = mNext.GetAt(slot);
            return;
        }
        int previous = peer->mFirst;
        while (mNext.GetAt(Real(previous)) != kept) previous = mNext.GetAt(Real(previous));
        if (peer->mLast == kept)
            peer->mLast = previous;
        else
            mNext.SetAt(Real(previous), mNext.GetAt(slot));
    }

    int FirstOf(const OzmConnectionPoint* point) const
    {
        const Peer* peer = Find(point);
        return peer ? Real(peer->mFirst) : -1;
    }

    int NextOf(const OzmConnectionPoint* point, int slot) const
    {
        const Peer* peer = Find(point);
        return slot + mOrigin == peer->mLast ? -1 : Real(mNext.GetAt(slot));
    }

    // The entries moved down by distance, keeping their order.
    void Shifted(int distance, int end)
    {
        // The chains are read by slot: they move with the entries.
        const int linked = mNext.GetCount() < end ? mNext.GetCount() : end;
        if (linked > distance)
            std::memmove(mNext.GetArray(), mNext.GetArray() + distance, size_t(linked - distance) * sizeof(int));
        mOrigin += distance;
    }

    // Made again for the count entries of slots (at most two thirds full),
    // in their storage where it is not far too large.
    void Rebuild(const Entry* slots, int count)
    {
        mOrigin = 0;
        int capacity = 4 * OzmConnectionPoint::List::kIndexFrom;
        while (2 * capacity < 3 * count) capacity *= 2;
        if (capacity < mCapacity / 4)
        {
            OzmMemFree(mPeers);
            mPeers = static_cast<Peer*>(OzmMemCalloc(size_t(capacity), sizeof(Peer)));
            mCapacity = capacity;
        }
        else
            std::memset(static_cast<void*>(mPeers), 0, size_t(mCapacity) * sizeof(Peer));
        mUsed = 0;
        for (int slot = 0; slot < count; ++slot) Added(slots[slot].mPoint, slot);
    }

    void SetNext(int slot, int next)
    {
        // Sized by the slots in use, with room to grow; slots nobody linked
        // are never read.
        if (slot >= mNext.GetCount())
        {
            const int count = mNext.GetCount();
            mNext.Resize(slot + 1 > 2 * count ? slot + 1 : 2 * count, true);
        }
        mNext.SetAt(slot, next);
    }

    void Erase(Peer* peer)
    {
        // Backward-shift deletion: later members of the probe run move up so
        // that no lookup stops early at the freed slot.
        const size_t mask = size_t(mCapacity) - 1;
        size_t hole = size_t(peer - mPeers);
        for (size_t i = (hole + 1) & mask; mPeers[i].mKey; i = (i + 1) & mask)
        {
            const size_t home = HashOf(mPeers[i].mKey) & mask;
            // The entry may fill the hole when its home is not in (hole, i].
            const bool between = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (between) continue;
            mPeers[hole] = mPeers[i];
            hole = i;
        }
        mPeers[hole] = Peer{nullptr, 0, 0};
        --mUsed;
    }

    // ---- positions while there are holes ----

    bool Counts() const { return mTree.GetCount() > 0; }
    int Blocks() const { return mTree.GetCount() - 1; }  // a power of two

    // The first hole, at slot: every other slot from mBegin to end holds
    // an entry, so the bits are set a word at a time.
    void StartCounting(int hole, int end)
    {
        int blocks = 1;
        while (blocks * 64 < end) blocks *= 2;
        mLive.Resize(blocks, true);
        uint64_t* live = mLive.GetArray();
        std::memset(live, 0, size_t(blocks) * sizeof(uint64_t));
        const int first = mBegin >> 6, last = (end - 1) >> 6;
        for (int b = first; b <= last; ++b) live[b] = ~uint64_t(0);
        live[first] &= ~uint64_t(0) << (mBegin & 63);
        if ((end & 63) != 0) live[last] &= (uint64_t(1) << (end & 63)) - 1;
        live[hole >> 6] &= ~(uint64_t(1) << (hole & 63));
        BuildTree();
    }

    void BuildTree()
    {
        const int blocks = mLive.GetCount();
        mTree.Resize(blocks + 1, true);
        int* tree = mTree.GetArray();
        const uint64_t* live = mLive.GetArray();
        tree[0] = 0;
        for (int b = 0; b < blocks; ++b) tree[b + 1] = std::popcount(live[b]);
        for (int i = 1; i <= blocks; ++i)
        {
            const int up = i + (i & -i);
            if (up <= blocks) tree[up] += tree[i];
        }
    }

    void TreeAdd(int block, int delta)
    {
        int* tree = mTree.GetArray();
        for (int i = block + 1, blocks = Blocks(); i <= blocks; i += i & -i) tree[i] += delta;
    }

    void Lives(int slot)
    {
        const int block = slot >> 6;
        if (block >= Blocks())
        {
            const int blocks = Blocks();
            mLive.Resize(2 * blocks, true);
            std::memset(mLive.GetArray() + blocks, 0, size_t(blocks) * sizeof(uint64_t));
            mLive.GetArray()[block] |= uint64_t(1) << (slot & 63);
            BuildTree();
            return;
        }
        mLive.GetArray()[block] |= uint64_t(1) << (slot & 63);
        TreeAdd(block, 1);
    }

    void Dies(int slot)
    {
        mLive.GetArray()[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
        TreeAdd(slot >> 6, -1);
    }

    void StopCounting()
    {
        mLive.Clear();
        mTree.Clear();
    }

    // The live entries before slot.
    int Rank(int slot) const
    {
        const int* tree = mTree.GetArray();
        int rank = 0;
        for (int i = slot >> 6; i > 0; i -= i & -i) rank += tree[i];
        const uint64_t below = (uint64_t(1) << (slot & 63)) - 1;
        return rank + std::popcount(mLive.GetAt(slot >> 6) & below);
    }

    // The slot of the live entry with rank live entries before it.
    int Select(int rank) const
    {
        const int* tree = mTree.GetArray();
        const int blocks = Blocks();
        int block = 0;
        for (int step = blocks; step > 0; step >>= 1)
        {
            const int next = block + step;
            if (next <= blocks && tree[next] <= rank)
            {
                block = next;
                rank -= tree[next];
            }
        }
        return block * 64 + SelectBit(mLive.GetAt(block), rank);
    }

    int mBegin = 0;
    int mHoles = 0;
    int mOrigin = 0;
    Peer* mPeers = nullptr;
    int mCapacity = 0;  // a power of two
    int mUsed = 0;
    OzmArray<int> mNext;
    OzmArray<uint64_t> mLive;
    OzmArray<int> mTree;
    // The last index read while there are holes and its slot, so a walk one
    // step at a time needs no counting. Readers on several threads each
    // store a whole pair.
    mutable std::atomic<uint64_t> mCursor{kNoCursor};
};

OzmConnectionPoint::List::~List()
{
    // Most lists are short and never had an index.
    if (mIndex) DropIndex();
}

void OzmConnectionPoint::List::DropIndex()
{
    OzmHookDelete(mIndex);
    mIndex = nullptr;
}

bool OzmConnectionPoint::List::Indexed() const
{
    if (mIndex) return true;
    if (InPlace() || mItems.GetCount() < kIndexFrom) return false;
    MakeIndex();
    return true;
}

void OzmConnectionPoint::List::MakeIndex() const
{
    const int count = mItems.GetCount();
    mIndex = OzmHookNew<Index>();
    int capacity = 4 * kIndexFrom;
    while (2 * capacity < 3 * count && capacity < (1 << 29)) capacity *= 2;
    mIndex->Rehash(capacity);
    const Entry* slots = Slots();
    for (int slot = 0; slot < count; ++slot) mIndex->Added(slots[slot].mPoint, slot);
}

int OzmConnectionPoint::List::IndexedCount() const
{
    return mItems.GetCount() - mIndex->mBegin - mIndex->mHoles;
}

int OzmConnectionPoint::List::FirstSlot() const
{
    return mIndex ? mIndex->mBegin : 0;
}

int OzmConnectionPoint::List::SlotAt(int index) const
{
    if (!mIndex) return index;
    const Index& ix = *mIndex;
    if (ix.mHoles == 0) return ix.mBegin + index;
    // The ends hold entries (a removal there moves past the holes next to
    // it): a list emptied from either end is read there without counting.
    if (index == 0) return ix.mBegin;
    if (index == IndexedCount() - 1) return mItems.GetCount() - 1;
    int slot = -1;
    const uint64_t cursor = ix.mCursor.load(std::memory_order_relaxed);
    if (cursor != kNoCursor)
    {
        const int at = int(cursor >> 32);
        const int from = int(uint32_t(cursor));
        if (index == at)
            slot = from;
        else if (index == at + 1 || index == at - 1)
        {
            // The entry sought lies that way, so the walk stops at it.
            const Entry* slots = Slots();
            const int step = index > at ? 1 : -1;
            int next = from + step;
            for (int k = 0; k < kStepMost && !slots[next].mPoint; ++k) next += step;
            if (slots[next].mPoint) slot = next;
        }
    }
    if (slot < 0) slot = ix.Select(index);
    ix.mCursor.store(uint64_t(uint32_t(index)) << 32 | uint32_t(slot), std::memory_order_relaxed);
    return slot;
}

OzmConnectionPoint::List::Entry OzmConnectionPoint::List::At(int index) const
{
    return InPlace() ? mInPlace[index] : Slots()[SlotAt(index)];
}

int OzmConnectionPoint::List::FirstSlotOf(const OzmConnectionPoint* point) const
{
    if (Indexed()) return mIndex->FirstOf(point);
    const Entry* slots = Slots();
    for (int slot = 0, end = mItems.GetCount(); slot < end; ++slot)
        if (slots[slot].mPoint == point) return slot;
    return -1;
}

int OzmConnectionPoint::List::NextSlotOf(int slot) const
{
    const Entry* slots = Slots();
    const OzmConnectionPoint* point = slots[slot].mPoint;
    if (mIndex) return mIndex->NextOf(point, slot);
    for (int next = slot + 1, end = mItems.GetCount(); next < end; ++next)
        if (slots[next].mPoint == point) return next;
    return -1;
}

int OzmConnectionPoint::List::FindInItems(const OzmConnectionPoint* point) const
{
    // Lists are mostly emptied from one end: the ends are looked at before
    // the index (the last entry counts when no peer has two).
    const int end = mItems.GetCount();
    if (end == 0) return -1;
    const Entry* slots = Slots();
    if (slots[FirstSlot()].mPoint == point) return 0;
    if (slots[end - 1].mPoint == point && mIndex && mIndex->mNext.GetCount() == 0) return Count() - 1;
    const int slot = FirstSlotOf(point);
    if (slot < 0 || !mIndex) return slot;
    if (mIndex->mHoles == 0) return slot - mIndex->mBegin;
    // A search is mostly followed by a read or a removal of what it found.
    const int index = mIndex->Rank(slot);
    mIndex->mCursor.store(uint64_t(uint32_t(index)) << 32 | uint32_t(slot), std::memory_order_relaxed);
    return index;
}

bool OzmConnectionPoint::List::Contains(const OzmConnectionPoint* point) const
{
    if (InPlace()) return mInPlace[0].mPoint == point || (point && mInPlace[1].mPoint == point);
    const int end = mItems.GetCount();
    if (end == 0) return false;
    const Entry* slots = Slots();
    if (slots[FirstSlot()].mPoint == point || slots[end - 1].mPoint == point) return true;
    if (Indexed()) return mIndex->Find(point) != nullptr;
    return FirstSlotOf(point) >= 0;
}

void OzmConnectionPoint::List::Add(OzmConnectionPoint* point, OzmConnection::EType type, unsigned classKey, bool bulk)
{
    const Entry entry{point, type, classKey};
    if (InPlace() ? !mInPlace[1].mPoint : mItems.GetCapacity() == 0)
    {
        mInPlace[InPlace() ? 1 : 0] = entry;
        return;
    }
    if (InPlace())
    {
        // Room for a fourth peer, so the common three or four need one block.
        mItems.Resize(4, true);
        mItems.Resize(3, true);
        mItems.SetAt(0, mInPlace[0]);
        mItems.SetAt(1, mInPlace[1]);
        mItems.SetAt(2, entry);
        mInPlace[0].mPoint = mInPlace[1].mPoint = nullptr;
        return;
    }
    const int slot = mItems.Add(entry);
    if (!mIndex)
    {
        // A list that grows one peer at a time is indexed as it becomes long.
        if (!bulk && slot + 1 == kIndexFrom) MakeIndex();
        return;
    }
    mIndex->Added(point, slot);
    if (mIndex->Counts()) mIndex->Lives(slot);
}

void OzmConnectionPoint::List::Reserve(int entries)
{
    if (InPlace() || mItems.GetCount() > 0 || entries < kIndexFrom) return;
    // Exactly the room asked for; the count stays 0.
    mItems.Resize(entries, true);
    mItems.Resize(1, true);
    mItems.RemoveLast();
}

void OzmConnectionPoint::List::RemoveFromItems(int index)
{
    if (!Indexed())
    {
        mItems.RemoveAt(index);
        return;
    }
    if (Count() == 1)
    {
        // Empty again: the index goes; the storage stays for the next
        // connection.
        DropIndex();
        mItems.Resize(1, true);
        mItems.RemoveLast();
        return;
    }
    Index& ix = *mIndex;
    const int slot = SlotAt(index);
    ix.mCursor.store(kNoCursor, std::memory_order_relaxed);
    Entry* slots = Slots();
    ix.Removed(slots[slot].mPoint, slot);
    slots[slot].mPoint = nullptr;
    if (ix.Counts()) ix.Dies(slot);
    const int end = mItems.GetCount();
    if (slot == ix.mBegin)
    {
        // The first entry: the list starts at the next one (an entry remains).
        int begin = slot + 1;
        for (; !slots[begin].mPoint; ++begin) --ix.mHoles;
        ix.mBegin = begin;
    }
    else if (slot == end - 1)
    {
        int last = slot - 1;
        for (; !slots[last].mPoint; --last) --ix.mHoles;
        mItems.Resize(last + 1, true);
    }
    else
    {
        ++ix.mHoles;
        if (!ix.Counts()) ix.StartCounting(slot, end);
    }
    // Once the gone entries outnumber the live ones, the list closes up.
    const int gone = ix.mBegin + ix.mHoles;
    if (gone >= kIndexFrom && gone > Count()) Compact();
}

void OzmConnectionPoint::List::Compact()
{
    Index& ix = *mIndex;
    Entry* slots = Slots();
    const int begin = ix.mBegin;
    const int end = mItems.GetCount();
    int kept = 0;
    for (int slot = begin; slot < end; ++slot)
        if (slots[slot].mPoint) slots[kept++] = slots[slot];
    mItems.Resize(kept, true);
    ix.mCursor.store(kNoCursor, std::memory_order_relaxed);
    ix.StopCounting();
    if (ix.mHoles == 0 && ix.mOrigin <= (1 << 30) - begin)
        // Only the first entries went: the others moved down together.
        ix.Shifted(begin, end);
    else
        ix.Rebuild(slots, kept);
    ix.mBegin = 0;
    ix.mHoles = 0;
}
