#include "objects/connection_point.h"

#include "base/alloc.h"
#include "base/hook_new.h"

#include <cstdint>

namespace {
// Per-call marks and positions for the sub-connections of one end; small
// counts stay on the stack.
class Scratch
{
public:
    explicit Scratch(int count) : mData(mInline)
    {
        if (count > kInline) mData = static_cast<int*>(OzmMemAlloc(OzmMemCheckedSize(size_t(count), sizeof(int))));
        for (int i = 0; i < count; ++i) mData[i] = -1;
    }
    ~Scratch()
    {
        if (mData != mInline) OzmMemFree(mData);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    int& operator[](int index) { return mData[index]; }

private:
    static constexpr int kInline = 32;
    int mInline[kInline];
    int* mData;
};

int MinCount(int captured, int current)
{
    return captured < current ? captured : current;
}

size_t HashOf(const OzmConnectionPoint* point)
{
    // Fibonacci hashing of the address; the low bits are alignment.
    return size_t((uint64_t(uintptr_t(point)) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}
}  // namespace

// ---- OzmConnectionPoint::List ----------------------------------------------

void OzmConnectionPoint::List::Add(OzmConnectionPoint* point, OzmConnection::EType type)
{
    if (!mInline && mItems.GetCapacity() == 0)
    {
        mOne = Entry{point, type};
        mInline = true;
        return;
    }
    if (mInline)
    {
        // One block with room for a few peers, instead of a block per
        // growth step while the list is short.
        mItems.Resize(4, true);
        mItems.Resize(2, true);
        mItems.SetAt(0, mOne);
        mItems.SetAt(1, Entry{point, type});
        mInline = false;
        return;
    }
    mItems.Add(Entry{point, type});
}

void OzmConnectionPoint::List::RemoveAt(int index)
{
    if (mInline)
    {
        mInline = false;
        return;
    }
    if (index != 0)
    {
        mItems.RemoveAt(mBegin + index);
        return;
    }
    if (Count() == 1)
    {
        // Empty again; the storage stays for the next connection.
        while (mItems.GetCount() > 0) mItems.RemoveLast();
        mBegin = 0;
        return;
    }
    ++mBegin;
    // Once the skipped slots outnumber the entries, move the entries down.
    if (mBegin >= 16 && mBegin > Count())
    {
        const int count = Count();
        for (int i = 0; i < count; ++i) mItems.SetAt(i, mItems.GetAt(mBegin + i));
        while (mItems.GetCount() > count) mItems.RemoveLast();
        mBegin = 0;
    }
}

int OzmConnectionPoint::List::Find(const OzmConnectionPoint* point, bool single) const
{
    if (mInline) return mOne.mPoint == point ? 0 : -1;
    const int end = mItems.GetCount();
    if (single)
        for (int front = mBegin, back = end - 1; front <= back; ++front, --back)
        {
            if (mItems.GetAt(front).mPoint == point) return front - mBegin;
            if (mItems.GetAt(back).mPoint == point) return back - mBegin;
        }
    else
        for (int i = mBegin; i < end; ++i)
            if (mItems.GetAt(i).mPoint == point) return i - mBegin;
    return -1;
}

// ---- OzmConnectionPoint::CountedSet ----------------------------------------

OzmConnectionPoint::CountedSet::~CountedSet()
{
    Clear();
}

void OzmConnectionPoint::CountedSet::Clear()
{
    OzmMemFree(mSlots);
    mSlots = nullptr;
    mCapacity = 0;
    mUsed = 0;
}

OzmConnectionPoint::CountedSet::Slot* OzmConnectionPoint::CountedSet::FindSlot(const OzmConnectionPoint* point) const
{
    const size_t mask = size_t(mCapacity) - 1;
    for (size_t i = HashOf(point) & mask;; i = (i + 1) & mask)
    {
        if (mSlots[i].mKey == point) return &mSlots[i];
        if (!mSlots[i].mKey) return nullptr;
    }
}

void OzmConnectionPoint::CountedSet::Insert(const OzmConnectionPoint* point, int count)
{
    const size_t mask = size_t(mCapacity) - 1;
    size_t i = HashOf(point) & mask;
    while (mSlots[i].mKey) i = (i + 1) & mask;
    mSlots[i] = Slot{point, count};
    ++mUsed;
}

void OzmConnectionPoint::CountedSet::Rehash(int capacity)
{
    Slot* old = mSlots;
    const int oldCapacity = mCapacity;
    mSlots = static_cast<Slot*>(OzmMemCalloc(size_t(capacity), sizeof(Slot)));
    mCapacity = capacity;
    mUsed = 0;
    for (int i = 0; i < oldCapacity; ++i)
        if (old[i].mKey) Insert(old[i].mKey, old[i].mCount);
    OzmMemFree(old);
}

int OzmConnectionPoint::CountedSet::Count(const OzmConnectionPoint* point, const List& list) const
{
    if (mCapacity > 0)
    {
        const Slot* slot = FindSlot(point);
        return slot ? slot->mCount : 0;
    }
    int count = 0;
    for (int i = 0, end = list.Count(); i < end; ++i)
        if (list.At(i).mPoint == point) ++count;
    return count;
}

void OzmConnectionPoint::CountedSet::Added(const OzmConnectionPoint* point, const List& list)
{
    if (mCapacity == 0)
    {
        if (list.Count() < kIndexFrom) return;
        // The list just became long: index every entry it holds.
        Rehash(2 * kIndexFrom * 2);
        for (int i = 0, end = list.Count(); i < end; ++i)
        {
            const OzmConnectionPoint* peer = list.At(i).mPoint;
            if (Slot* slot = FindSlot(peer))
                ++slot->mCount;
            else
                Insert(peer, 1);
        }
        return;
    }
    if (Slot* slot = FindSlot(point))
    {
        ++slot->mCount;
        return;
    }
    // At most half full, so probe runs stay short.
    if (2 * (mUsed + 1) > mCapacity) Rehash(2 * mCapacity);
    Insert(point, 1);
}

void OzmConnectionPoint::CountedSet::Removed(const OzmConnectionPoint* point, const List& list)
{
    if (mCapacity == 0) return;
    if (list.Count() == 1)
    {
        // The list empties: the index goes, storage and all.
        Clear();
        return;
    }
    Slot* slot = FindSlot(point);
    if (!slot || --slot->mCount > 0) return;
    // Backward-shift deletion: later members of the probe run move up so
    // that no lookup stops early at the freed slot.
    const size_t mask = size_t(mCapacity) - 1;
    size_t hole = size_t(slot - mSlots);
    for (size_t i = (hole + 1) & mask; mSlots[i].mKey; i = (i + 1) & mask)
    {
        const size_t home = HashOf(mSlots[i].mKey) & mask;
        // The entry may fill the hole when its home is not in (hole, i].
        const bool between = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (between) continue;
        mSlots[hole] = mSlots[i];
        hole = i;
    }
    mSlots[hole] = Slot{nullptr, 0};
    --mUsed;
}

// ---- OzmConnectionPointFilter ----------------------------------------------

bool OzmConnectionPointFilter::Accepts(OzmConnectionPoint*)
{
    return false;
}

bool OzmConnectionPointFilter::AcceptsConnection(OzmConnectionPoint* point, OzmConnection::EType)
{
    return Accepts(point);
}

bool OzmConnectionPointFilter::IsEqual(OzmConnectionPointFilter*)
{
    return false;
}

// ---- OzmConnectionPoint ----------------------------------------------------

OzmConnectionPoint::OzmConnectionPoint(OzmPropertyConnectionPoint* owner)
    : mOwner(owner), mParent(nullptr), mFilter(nullptr), mFlags(eAcceptsSrc | eAcceptsDst)
{}

OzmConnectionPoint::~OzmConnectionPoint()
{
    if (!HasFlag(eSubConnection))
        DisconnectAll();
    else if (mParent && !HasFlag(eDestroying))
        mParent->mSubConnections.RemoveIt(this);  // a view that goes by itself leaves its point
    ClearSubConnections();
    if (mFilter) mFilter->Unref();
    mFilter = nullptr;
}

bool OzmConnectionPoint::AfterDisconnectQuery(OzmConnectionPoint* other, OzmConnectionPoint* self)
{
    return mParent ? mParent->AfterDisconnectQuery(other, self) : false;
}

bool OzmConnectionPoint::ConnectNotify(ENotify kind, OzmConnectionPoint* self, int index, OzmConnectionPoint* other,
                                       OzmConnection::EType type)
{
    if (!mParent || HasFlag(eOwnedByParent)) return true;
    return mParent->ConnectNotify(kind, self, index, other, type);
}

void OzmConnectionPoint::AfterDisconnectCleanup(OzmConnectionPoint* self)
{
    if (mParent) mParent->AfterDisconnectCleanup(self);
}

bool OzmConnectionPoint::SetParent(OzmConnectionPoint* parent)
{
    if (parent == mParent) return false;
    if (parent)
    {
        SetParent(nullptr);
        mParent = parent;
        if (HasFlag(eSubConnection)) JoinParent();
    }
    else
    {
        if (HasFlag(eSubConnection) && mParent) mParent->mSubConnections.RemoveIt(this);
        mParent = nullptr;
    }
    return true;
}

bool OzmConnectionPoint::Accepts(OzmConnectionPoint* other, OzmConnection::EType type, bool asDestination)
{
    if (!HasFlag(asDestination ? eAcceptsSrc : eAcceptsDst)) return false;
    if (mFilter && !mFilter->AcceptsConnection(other, type)) return false;
    return ConnectNotify(asDestination ? eAcceptSrcQuery : eAcceptDstQuery, this, -1, other, type);
}

void OzmConnectionPoint::AddSrcEntry(OzmConnectionPoint* source, OzmConnection::EType type)
{
    mSources.Add(source, type);
    mSourceSet.Added(source, mSources);
}

void OzmConnectionPoint::AddDstEntry(OzmConnectionPoint* destination, OzmConnection::EType type)
{
    mDestinations.Add(destination, type);
    mDestinationSet.Added(destination, mDestinations);
}

void OzmConnectionPoint::RemoveSrcEntry(int index)
{
    OzmConnectionPoint* source = mSources.At(index).mPoint;
    mSourceSet.Removed(source, mSources);
    mSources.RemoveAt(index);
}

void OzmConnectionPoint::RemoveDstEntry(int index)
{
    OzmConnectionPoint* destination = mDestinations.At(index).mPoint;
    mDestinationSet.Removed(destination, mDestinations);
    mDestinations.RemoveAt(index);
}

int OzmConnectionPoint::FindSrcForRemoval(const OzmConnectionPoint* source) const
{
    const int count = mSourceSet.Count(source, mSources);
    return count > 0 ? mSources.Find(source, count == 1) : -1;
}

int OzmConnectionPoint::FindDstForRemoval(const OzmConnectionPoint* destination) const
{
    const int count = mDestinationSet.Count(destination, mDestinations);
    return count > 0 ? mDestinations.Find(destination, count == 1) : -1;
}

bool OzmConnectionPoint::Connect(OzmConnectionPoint* source, OzmConnectionPoint* destination, OzmConnection::EType type)
{
    const bool unidirectional = (type & OzmConnection::eUnidirectional) != 0;
    OzmConnectionPoint* s = source;
    OzmConnectionPoint* d = destination;
    // A connection to a view is made on the point it views, once every
    // point on the way accepted it.
    for (;;)
    {
        if (!s || !d || s == d) return false;
        if (!d->Accepts(s, type, true)) return false;
        if (!unidirectional && !s->Accepts(d, type, false)) return false;
        const bool sSub = s->HasFlag(eSubConnection);
        const bool dSub = d->HasFlag(eSubConnection);
        if (!sSub && !dSub) break;
        if (sSub) s = s->mParent;
        if (dSub) d = d->mParent;
    }

    d->ConnectNotify(eSrcAdding, d, -1, s, type);
    if (!unidirectional) s->ConnectNotify(eDstAdding, s, -1, d, type);

    // Which views take the new entry (0 = yes).
    const int dSubs = d->mSubConnections.GetCount();
    const int sSubs = unidirectional ? 0 : s->mSubConnections.GetCount();
    Scratch dTake(dSubs), sTake(sSubs);
    for (int i = 0; i < dSubs; ++i)
        if (d->mSubConnections.GetAt(i)->Accepts(s, type, true)) dTake[i] = 0;
    for (int i = 0; i < sSubs; ++i)
        if (s->mSubConnections.GetAt(i)->Accepts(d, type, false)) sTake[i] = 0;
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dTake[i] == 0)
        {
            OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
            view->ConnectNotify(eSrcAdding, view, -1, s, type);
        }
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sTake[i] == 0)
        {
            OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
            view->ConnectNotify(eDstAdding, view, -1, d, type);
        }

    d->AddSrcEntry(s, type);
    if (!unidirectional) s->AddDstEntry(d, type);
    // The new entry is last in the viewed list, so it is last in each view.
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dTake[i] == 0) d->mSubConnections.GetAt(i)->AddSrcEntry(s, type);
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sTake[i] == 0) s->mSubConnections.GetAt(i)->AddDstEntry(d, type);

    d->ConnectNotify(eSrcAdded, d, d->GetSrcCount() - 1, s, type);
    if (!unidirectional) s->ConnectNotify(eDstAdded, s, s->GetDstCount() - 1, d, type);
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dTake[i] == 0)
        {
            OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
            view->ConnectNotify(eSrcAdded, view, view->GetSrcCount() - 1, s, type);
        }
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sTake[i] == 0)
        {
            OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
            view->ConnectNotify(eDstAdded, view, view->GetDstCount() - 1, d, type);
        }
    return true;
}

bool OzmConnectionPoint::Disconnect(OzmConnectionPoint* source, OzmConnectionPoint* destination)
{
    OzmConnectionPoint* s = source;
    OzmConnectionPoint* d = destination;
    while (s && d && (s->HasFlag(eSubConnection) || d->HasFlag(eSubConnection)))
    {
        if (s->HasFlag(eSubConnection)) s = s->mParent;
        if (d->HasFlag(eSubConnection)) d = d->mParent;
    }
    if (!s || !d) return false;
    if (!d->HasFlag(eAcceptsSrc) || !d->FilterAccepts(s)) return false;
    if (!s->HasFlag(eAcceptsDst) || !s->FilterAccepts(d)) return false;

    const int a = d->FindSrcForRemoval(s);
    const int b = s->FindDstForRemoval(d);
    if (a == -1 && b == -1) return false;

    // A view takes part when it holds the peer. Asking the filter again
    // could answer otherwise than when the entry was added (the peer's class
    // may have changed since), which would leave a view pointing at a peer
    // that is about to go.
    const int dSubs = a != -1 ? d->mSubConnections.GetCount() : 0;
    const int sSubs = b != -1 ? s->mSubConnections.GetCount() : 0;
    Scratch dAt(dSubs), sAt(sSubs);
    for (int i = 0; i < dSubs; ++i)
    {
        OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
        if (view->HasFlag(eAcceptsSrc) && view->mSourceSet.Count(s, view->mSources) > 0) dAt[i] = 0;
    }
    for (int i = 0; i < sSubs; ++i)
    {
        OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
        if (view->HasFlag(eAcceptsDst) && view->mDestinationSet.Count(d, view->mDestinations) > 0) sAt[i] = 0;
    }

    if (a != -1) d->ConnectNotify(eSrcRemoving, d, a, s, OzmConnection::eNone);
    if (b != -1) s->ConnectNotify(eDstRemoving, s, b, d, OzmConnection::eNone);
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dAt[i] == 0)
        {
            OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
            view->ConnectNotify(eSrcRemoving, view, -1, s, OzmConnection::eNone);
            dAt[i] = view->FindSrcForRemoval(s);
        }
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sAt[i] == 0)
        {
            OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
            view->ConnectNotify(eDstRemoving, view, -1, d, OzmConnection::eNone);
            sAt[i] = view->FindDstForRemoval(d);
        }

    if (a != -1) d->RemoveSrcEntry(a);
    if (b != -1) s->RemoveDstEntry(b);
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dAt[i] >= 0) d->mSubConnections.GetAt(i)->RemoveSrcEntry(dAt[i]);
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sAt[i] >= 0) s->mSubConnections.GetAt(i)->RemoveDstEntry(sAt[i]);

    if (a != -1) d->ConnectNotify(eSrcRemoved, d, a, s, OzmConnection::eNone);
    if (b != -1) s->ConnectNotify(eDstRemoved, s, b, d, OzmConnection::eNone);
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dAt[i] >= 0)
        {
            OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
            view->ConnectNotify(eSrcRemoved, view, dAt[i], s, OzmConnection::eNone);
        }
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sAt[i] >= 0)
        {
            OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
            view->ConnectNotify(eDstRemoved, view, sAt[i], d, OzmConnection::eNone);
        }

    if (!s->AfterDisconnectQuery(d, s))
    {
        d->AfterDisconnectCleanup(d);
        s->AfterDisconnectCleanup(s);
    }
    return true;
}

void OzmConnectionPoint::DisconnectAll()
{
    for (int i = GetSrcCount() - 1; i >= 0;)
    {
        Disconnect(mSources.At(i).mPoint, this);
        --i;
        if (i >= GetSrcCount()) i = GetSrcCount() - 1;
    }
    for (int i = GetDstCount() - 1; i >= 0;)
    {
        Disconnect(this, mDestinations.At(i).mPoint);
        --i;
        if (i >= GetDstCount()) i = GetDstCount() - 1;
    }
}

OzmConnection::EType OzmConnectionPoint::GetSrcType(int index) const
{
    return index >= 0 && index < GetSrcCount() ? mSources.At(index).mType : OzmConnection::eNone;
}

int OzmConnectionPoint::FindSrc(const OzmConnectionPoint* point) const
{
    return mSourceSet.Count(point, mSources) > 0 ? mSources.Find(point, false) : -1;
}

OzmConnection::EType OzmConnectionPoint::GetDstType(int index) const
{
    return index >= 0 && index < GetDstCount() ? mDestinations.At(index).mType : OzmConnection::eNone;
}

int OzmConnectionPoint::FindDst(const OzmConnectionPoint* point) const
{
    return mDestinationSet.Count(point, mDestinations) > 0 ? mDestinations.Find(point, false) : -1;
}

OzmConnectionPoint* OzmConnectionPoint::GetSubConnection(OzmConnectionPointFilter* filter)
{
    if (!filter) return this;
    for (int i = mSubConnections.GetCount() - 1; i >= 0; --i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        if (view->mFilter && view->mFilter->IsEqual(filter)) return view;
    }
    OzmConnectionPoint* view = OzmHookNew<OzmConnectionPoint>(nullptr);
    view->SetParent(this);
    view->SetFilter(filter, eSubConnection);
    view->mFlags |= eOwnedByParent;
    return view;
}

void OzmConnectionPoint::SetFilter(OzmConnectionPointFilter* filter, unsigned flags)
{
    OzmConnectionPointFilter* previous = mFilter;
    mFilter = filter ? filter->Ref() : nullptr;
    if ((flags & eSubConnection) != (mFlags & eSubConnection))
    {
        mFlags = (mFlags & ~unsigned(eSubConnection)) | (flags & eSubConnection);
        if (HasFlag(eSubConnection) && mParent) JoinParent();
    }
    if (previous) previous->Unref();
}

void OzmConnectionPoint::JoinParent()
{
    OzmConnectionPoint* parent = mParent;
    parent->mSubConnections.Add(this);
    if (HasFlag(eAcceptsSrc))
        for (int i = 0; i < parent->GetSrcCount(); ++i)
        {
            List::Entry entry = parent->mSources.At(i);
            if (!mFilter || mFilter->AcceptsConnection(entry.mPoint, entry.mType))
                AddSrcEntry(entry.mPoint, entry.mType);
        }
    if (HasFlag(eAcceptsDst))
        for (int i = 0; i < parent->GetDstCount(); ++i)
        {
            List::Entry entry = parent->mDestinations.At(i);
            if (!mFilter || mFilter->AcceptsConnection(entry.mPoint, entry.mType))
                AddDstEntry(entry.mPoint, entry.mType);
        }
}

void OzmConnectionPoint::DestroySub(OzmConnectionPoint* point)
{
    OzmHookDelete(point);
}

void OzmConnectionPoint::ClearSubConnections()
{
    for (int i = mSubConnections.GetCount() - 1; i >= 0; --i)
    {
        if (i >= mSubConnections.GetCount()) continue;
        OzmConnectionPoint* view = mSubConnections.RemoveAt(i);
        if (view->HasFlag(eOwnedByParent))
        {
            view->mFlags |= eDestroying;
            view->ClearSubConnections();
            DestroySub(view);
        }
        else
            view->mParent = nullptr;
    }
}

void OzmConnectionPoint::ClearConnections()
{
    // Peers hold this point too: it leaves their lists as well, so none of
    // them is left pointing at it once it goes.
    DisconnectAll();
    ClearSubConnections();
}
