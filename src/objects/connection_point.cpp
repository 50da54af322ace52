#include "objects/connection_point.h"

#include "base/alloc.h"
#include "base/hook_new.h"
#include "objects/class_id.h"
#include "objects/object.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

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

// A filter's answers by class key, open addressed. A full table answers
// nothing more; its caller then asks the filter.
class Answers
{
public:
    static constexpr int kSlots = 64;
    static constexpr int kMost = 48;

    // 1 accepted, 0 refused, -1 not known.
    int Find(unsigned key) const
    {
        for (unsigned i = Home(key);; i = (i + 1) & (kSlots - 1))
        {
            if (!mSlots[i].mKnown) return -1;
            if (mSlots[i].mKey == key) return mSlots[i].mAccepted ? 1 : 0;
        }
    }
    void Add(unsigned key, bool accepted)
    {
        if (mCount >= kMost) return;
        unsigned i = Home(key);
        while (mSlots[i].mKnown) i = (i + 1) & (kSlots - 1);
        mSlots[i] = Slot{key, true, accepted};
        ++mCount;
    }
    void Clear()
    {
        for (Slot& slot : mSlots) slot.mKnown = false;
        mCount = 0;
    }
    int GetCount() const { return mCount; }

private:
    struct Slot
    {
        unsigned mKey;
        bool mKnown;
        bool mAccepted;
    };
    // Keys are class slots, mostly small and dense, or the few kinds of
    // points near the top of the range.
    static unsigned Home(unsigned key) { return (key ^ (key >> 6)) & (kSlots - 1); }

    Slot mSlots[kSlots] = {};
    int mCount = 0;
};

// The destroy count as points keep it: the top bit of their word is a mark
// of their own.
constexpr unsigned kMixedBit = 0x80000000u;
unsigned DestroyCount()
{
    return OzmClassId::GetDestroyCount() & ~kMixedBit;
}
}  // namespace

// Views whose filters select by class keep their filter's answers once
// their parent's lists are long; a point with several views remembers the
// last two it gave to GetSubConnection.
struct OzmConnectionPoint::Extra
{
    static constexpr int kAnswersFrom = 16;  // entries in the parent's lists
    static constexpr int kLookupsFrom = 8;   // views of the point

    ~Extra() { OzmHookDelete(mAnswers); }
    Answers& GetAnswers()
    {
        if (!mAnswers) mAnswers = OzmHookNew<Answers>();
        return *mAnswers;
    }
    void ClearAnswers()
    {
        if (mAnswers) mAnswers->Clear();
    }
    bool HasAnswers() const { return mAnswers && mAnswers->GetCount() > 0; }

    Answers* mAnswers = nullptr;
    // Views whose filters do not select by class; while there is none, a
    // lookup may be remembered.
    int mOtherViews = 0;
    int mNextLookup = 0;
    OzmConnectionPointFilter* mLookupFilter[2] = {nullptr, nullptr};
    OzmConnectionPoint* mLookupView[2] = {nullptr, nullptr};
};

// ---- OzmConnectionPoint::List ----------------------------------------------

void OzmConnectionPoint::List::Add(OzmConnectionPoint* point, OzmConnection::EType type, unsigned classKey)
{
    if (!mInline && mItems.GetCapacity() == 0)
    {
        mOne = Entry{point, type, classKey};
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
        mItems.SetAt(1, Entry{point, type, classKey});
        mInline = false;
        return;
    }
    mItems.Add(Entry{point, type, classKey});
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

void OzmConnectionPoint::CountedSet::Reserve(int entries)
{
    if (mCapacity != 0 || mUsed != 0 || entries < kIndexFrom) return;
    int capacity = 2 * kIndexFrom * 2;
    while (capacity < 2 * entries && capacity < (1 << 29)) capacity *= 2;
    Rehash(capacity);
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
    : mOwner(owner), mParent(nullptr), mFilter(nullptr), mExtra(nullptr), mFlags(eAcceptsSrc | eAcceptsDst),
      mKeysAt(DestroyCount())
{}

OzmConnectionPoint::~OzmConnectionPoint()
{
    if (!HasFlag(eSubConnection))
        DisconnectAll();
    else if (mParent && !HasFlag(eDestroying))
    {
        mParent->mSubConnections.RemoveIt(this);  // a view that goes by itself leaves its point
        mParent->ViewsChanged();
    }
    ClearSubConnections();
    if (mFilter) mFilter->Unref();
    mFilter = nullptr;
    OzmHookDelete(mExtra);
    mExtra = nullptr;
}

unsigned OzmConnectionPoint::ClassKeyOf(const OzmConnectionPoint* point)
{
    // The same partition as the criteria's tests of a property reference.
    const OzmPropertyConnectionPoint* owner = point->mOwner;
    if (!owner) return kViewKey;
    const OzmPropertyReference& property = owner->GetProperty();
    if (!property.mTable || property.mId != 0) return kPropertyKey;
    const OzmObject* object = property.mTable->GetOwner();
    if (!object) return kOwnerlessRootKey;
    return object->GetInstanceClassId().GetSlot();
}

OzmConnectionPoint::Extra* OzmConnectionPoint::GetExtra()
{
    if (!mExtra) mExtra = OzmHookNew<Extra>();
    return mExtra;
}

void OzmConnectionPoint::RefreshKeys()
{
    const unsigned now = DestroyCount();
    if ((mKeysAt & ~kMixedBit) == now) return;
    for (List* list : {&mSources, &mDestinations})
    {
        List::Entry* entries = list->Data();
        for (int i = 0, count = list->Count(); i < count; ++i) entries[i].mClass = ClassKeyOf(entries[i].mPoint);
    }
    // A view's entries were taken by what its filter answered then.
    unsigned mixed = mKeysAt & kMixedBit;
    if (HasFlag(eSubConnection) && (GetSrcCount() > 0 || GetDstCount() > 0)) mixed = kMixedBit;
    mKeysAt = now | mixed;
    if (mExtra) mExtra->ClearAnswers();
}

void OzmConnectionPoint::ClassChanged()
{
    const unsigned key = ClassKeyOf(this);
    for (int i = 0; i < GetDstCount(); ++i) mDestinations.At(i).mPoint->Rekey(this, key, true);
    for (int i = 0; i < GetSrcCount(); ++i) mSources.At(i).mPoint->Rekey(this, key, false);
}

void OzmConnectionPoint::Rekey(const OzmConnectionPoint* peer, unsigned key, bool sources)
{
    List& list = sources ? mSources : mDestinations;
    List::Entry* entries = list.Data();
    for (int i = 0, count = list.Count(); i < count; ++i)
        if (entries[i].mPoint == peer) entries[i].mClass = key;
    // The views keep what they hold: they took it by the class the object
    // had then.
    for (int i = 0; i < mSubConnections.GetCount(); ++i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        view->mKeysAt |= kMixedBit;
        view->Rekey(peer, key, sources);
    }
}

bool OzmConnectionPoint::FilterAcceptsConnection(OzmConnectionPoint* other, OzmConnection::EType type,
                                                 unsigned classKey)
{
    if (!mFilter) return true;
    if (!mFilter->SelectsByClass()) return mFilter->AcceptsConnection(other, type);
    RefreshKeys();
    if (!mExtra && mParent && mParent->GetSrcCount() + mParent->GetDstCount() >= Extra::kAnswersFrom) GetExtra();
    if (!mExtra) return mFilter->AcceptsConnection(other, type);
    Answers& answers = mExtra->GetAnswers();
    const int known = answers.Find(classKey);
    if (known >= 0) return known == 1;
    const bool accepted = mFilter->AcceptsConnection(other, type);
    answers.Add(classKey, accepted);
    return accepted;
}

bool OzmConnectionPoint::MayHold(unsigned classKey)
{
    if (!mExtra || !mExtra->HasAnswers() || mKeysAt != DestroyCount()) return true;  // mixed, or keys of before
    return mExtra->mAnswers->Find(classKey) != 0;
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
        if (HasFlag(eSubConnection) && mParent)
        {
            mParent->mSubConnections.RemoveIt(this);
            mParent->ViewsChanged();
        }
        mParent = nullptr;
    }
    return true;
}

bool OzmConnectionPoint::Accepts(OzmConnectionPoint* other, OzmConnection::EType type, bool asDestination,
                                 unsigned classKey)
{
    if (!HasFlag(asDestination ? eAcceptsSrc : eAcceptsDst)) return false;
    if (mFilter && !FilterAcceptsConnection(other, type, classKey)) return false;
    return ConnectNotify(asDestination ? eAcceptSrcQuery : eAcceptDstQuery, this, -1, other, type);
}

void OzmConnectionPoint::AddSrcEntry(OzmConnectionPoint* source, OzmConnection::EType type, unsigned classKey)
{
    mSources.Add(source, type, classKey);
    mSourceSet.Added(source, mSources);
}

void OzmConnectionPoint::AddDstEntry(OzmConnectionPoint* destination, OzmConnection::EType type, unsigned classKey)
{
    mDestinations.Add(destination, type, classKey);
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
        if (!d->Accepts(s, type, true, ClassKeyOf(s))) return false;
        if (!unidirectional && !s->Accepts(d, type, false, ClassKeyOf(d))) return false;
        const bool sSub = s->HasFlag(eSubConnection);
        const bool dSub = d->HasFlag(eSubConnection);
        if (!sSub && !dSub) break;
        if (sSub) s = s->mParent;
        if (dSub) d = d->mParent;
    }
    const unsigned sKey = ClassKeyOf(s);
    const unsigned dKey = ClassKeyOf(d);

    d->ConnectNotify(eSrcAdding, d, -1, s, type);
    if (!unidirectional) s->ConnectNotify(eDstAdding, s, -1, d, type);

    // Which views take the new entry (0 = yes). A view whose filter selects
    // by class answers from what it answered for the class before.
    const int dSubs = d->mSubConnections.GetCount();
    const int sSubs = unidirectional ? 0 : s->mSubConnections.GetCount();
    Scratch dTake(dSubs), sTake(sSubs);
    for (int i = 0; i < dSubs; ++i)
        if (d->mSubConnections.GetAt(i)->Accepts(s, type, true, sKey)) dTake[i] = 0;
    for (int i = 0; i < sSubs; ++i)
        if (s->mSubConnections.GetAt(i)->Accepts(d, type, false, dKey)) sTake[i] = 0;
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

    d->AddSrcEntry(s, type, sKey);
    if (!unidirectional) s->AddDstEntry(d, type, dKey);
    // The new entry is last in the viewed list, so it is last in each view.
    for (int i = 0; i < MinCount(dSubs, d->mSubConnections.GetCount()); ++i)
        if (dTake[i] == 0) d->mSubConnections.GetAt(i)->AddSrcEntry(s, type, sKey);
    for (int i = 0; i < MinCount(sSubs, s->mSubConnections.GetCount()); ++i)
        if (sTake[i] == 0) s->mSubConnections.GetAt(i)->AddDstEntry(d, type, dKey);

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
    // that is about to go. A view whose filter refused the peer's class, and
    // that took nothing otherwise, is passed over without looking.
    const int dSubs = a != -1 ? d->mSubConnections.GetCount() : 0;
    const int sSubs = b != -1 ? s->mSubConnections.GetCount() : 0;
    // The key an entry keeps counts while its list's keys are current.
    const unsigned now = DestroyCount();
    const bool sKnown = a != -1 && (d->mKeysAt & ~kMixedBit) == now;
    const bool dKnown = b != -1 && (s->mKeysAt & ~kMixedBit) == now;
    const unsigned sKey = sKnown ? d->mSources.At(a).mClass : 0;
    const unsigned dKey = dKnown ? s->mDestinations.At(b).mClass : 0;
    Scratch dAt(dSubs), sAt(sSubs);
    for (int i = 0; i < dSubs; ++i)
    {
        OzmConnectionPoint* view = d->mSubConnections.GetAt(i);
        if (view->HasFlag(eAcceptsSrc) && (!sKnown || view->MayHold(sKey)) &&
            view->mSourceSet.Count(s, view->mSources) > 0)
            dAt[i] = 0;
    }
    for (int i = 0; i < sSubs; ++i)
    {
        OzmConnectionPoint* view = s->mSubConnections.GetAt(i);
        if (view->HasFlag(eAcceptsDst) && (!dKnown || view->MayHold(dKey)) &&
            view->mDestinationSet.Count(d, view->mDestinations) > 0)
            sAt[i] = 0;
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
void OzmConnectionPoint::ViewsChanged()
{
    const int views = mSubConnections.GetCount();
    if (!mExtra && views < Extra::kLookupsFrom) return;
    Extra* extra = GetExtra();
    extra->mLookupFilter[0] = extra->mLookupFilter[1] = nullptr;
    extra->mLookupView[0] = extra->mLookupView[1] = nullptr;
    int others = 0;
    for (int i = 0; i < views; ++i)
    {
        const OzmConnectionPointFilter* filter = mSubConnections.GetAt(i)->mFilter;
        if (filter && !filter->SelectsByClass()) ++others;
    }
    extra->mOtherViews = others;
}

OzmConnectionPoint* OzmConnectionPoint::FindSubConnection(OzmConnectionPointFilter* filter)
{
    // While every view's filter selects by class (equal criteria are one
    // filter, and compare alike every time), the view found for a filter it
    // holds itself stays the answer until the views change.
    Extra* extra = mExtra;
    const bool remember = extra && extra->mOtherViews == 0 && filter->SelectsByClass();
    if (remember)
        for (int k = 0; k < 2; ++k)
            if (extra->mLookupFilter[k] == filter) return extra->mLookupView[k];
    for (int i = mSubConnections.GetCount() - 1; i >= 0; --i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        if (!view->mFilter || !view->mFilter->IsEqual(filter)) continue;
        if (remember && view->mFilter == filter)
        {
            extra->mLookupFilter[extra->mNextLookup] = filter;
            extra->mLookupView[extra->mNextLookup] = view;
            extra->mNextLookup ^= 1;
        }
        return view;
    }
    return nullptr;
}

OzmConnectionPoint* OzmConnectionPoint::GetSubConnection(OzmConnectionPointFilter* filter)
{
    if (!filter) return this;
    if (OzmConnectionPoint* view = FindSubConnection(filter)) return view;
    OzmConnectionPoint* view = OzmHookNew<OzmConnectionPoint>(nullptr);
    view->SetParent(this);
    view->SetFilter(filter, eSubConnection);
    view->mFlags |= eOwnedByParent;
    return view;
}

void OzmConnectionPoint::CollectSources(OzmConnectionPointFilter* filter, OzmArray<OzmConnectionPoint*>& points)
{
    const OzmConnectionPoint* view = filter ? FindSubConnection(filter) : this;
    if (view)
    {
        for (int i = 0, count = view->GetSrcCount(); i < count; ++i) points.Add(view->mSources.At(i).mPoint);
        return;
    }
    // What joining would take (a new view accepts sources). Answers by
    // class are kept here for the pass only.
    const bool byClass = filter->SelectsByClass();
    if (byClass) RefreshKeys();
    Answers answers;
    unsigned lastKey = 0;
    int last = -1;
    for (int i = 0, count = GetSrcCount(); i < count; ++i)
    {
        const List::Entry entry = mSources.At(i);
        bool accepted;
        if (!byClass)
            accepted = filter->AcceptsConnection(entry.mPoint, entry.mType);
        else if (last >= 0 && entry.mClass == lastKey)
            accepted = last == 1;
        else
        {
            int known = answers.Find(entry.mClass);
            if (known < 0)
            {
                known = filter->AcceptsConnection(entry.mPoint, entry.mType) ? 1 : 0;
                answers.Add(entry.mClass, known == 1);
            }
            lastKey = entry.mClass;
            last = known;
            accepted = known == 1;
        }
        if (accepted) points.Add(entry.mPoint);
    }
}

void OzmConnectionPoint::SetFilter(OzmConnectionPointFilter* filter, unsigned flags)
{
    OzmConnectionPointFilter* previous = mFilter;
    mFilter = filter ? filter->Ref() : nullptr;
    // The answers were the filter's held before; what the point holds was
    // taken by it.
    if (mExtra) mExtra->ClearAnswers();
    if (previous != mFilter && (GetSrcCount() > 0 || GetDstCount() > 0)) mKeysAt |= kMixedBit;
    if ((flags & eSubConnection) != (mFlags & eSubConnection))
    {
        mFlags = (mFlags & ~unsigned(eSubConnection)) | (flags & eSubConnection);
        if (HasFlag(eSubConnection) && mParent) JoinParent();
    }
    else if (HasFlag(eSubConnection) && mParent)
        mParent->ViewsChanged();
    if (previous) previous->Unref();
}

void OzmConnectionPoint::JoinParent()
{
    OzmConnectionPoint* parent = mParent;
    parent->mSubConnections.Add(this);
    parent->ViewsChanged();
    // The parent's entries carry their peers' class keys, so a filter that
    // selects by class is asked once per class, not once per entry.
    const bool byClass = mFilter && mFilter->SelectsByClass();
    if (byClass)
    {
        parent->RefreshKeys();
        // Counted first (the answers make it a plain pass), so a long view
        // indexes its peers without growing its index step by step.
        if (GetSrcCount() == 0 && HasFlag(eAcceptsSrc) && parent->GetSrcCount() >= CountedSet::kIndexFrom)
        {
            int taken = 0;
            for (int i = 0; i < parent->GetSrcCount(); ++i)
            {
                const List::Entry entry = parent->mSources.At(i);
                if (FilterAcceptsConnection(entry.mPoint, entry.mType, entry.mClass)) ++taken;
            }
            mSourceSet.Reserve(taken);
        }
    }
    if (HasFlag(eAcceptsSrc))
        for (int i = 0; i < parent->GetSrcCount(); ++i)
        {
            List::Entry entry = parent->mSources.At(i);
            if (FilterAcceptsConnection(entry.mPoint, entry.mType, entry.mClass))
                AddSrcEntry(entry.mPoint, entry.mType, entry.mClass);
        }
    if (HasFlag(eAcceptsDst))
        for (int i = 0; i < parent->GetDstCount(); ++i)
        {
            List::Entry entry = parent->mDestinations.At(i);
            if (FilterAcceptsConnection(entry.mPoint, entry.mType, entry.mClass))
                AddDstEntry(entry.mPoint, entry.mType, entry.mClass);
        }
}

void OzmConnectionPoint::DestroySub(OzmConnectionPoint* point)
{
    OzmHookDelete(point);
}

void OzmConnectionPoint::ClearSubConnections()
{
    const bool hadViews = mSubConnections.GetCount() > 0;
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
    if (hadViews) ViewsChanged();
}

void OzmConnectionPoint::ClearConnections()
{
    // Peers hold this point too: it leaves their lists as well, so none of
    // them is left pointing at it once it goes.
    DisconnectAll();
    ClearSubConnections();
}
