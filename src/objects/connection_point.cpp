#include "objects/connection_point.h"

#include "base/alloc.h"
#include "base/hook_new.h"
#include "objects/class_id.h"
#include "objects/object.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace {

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

// The views of one end that take part in a connect or a disconnect, in
// their order, each with its position in the view (for a removal); small
// counts stay on the stack.
class OzmConnectionPoint::Picks
{
public:
    struct Pick
    {
        int mView;
        int mAt;
    };

    Picks() : mData(mInline) {}
    ~Picks()
    {
        if (mData != mInline) OzmMemFree(mData);
    }
    Picks(const Picks&) = delete;
    Picks& operator=(const Picks&) = delete;

    int Count() const { return mCount; }
    Pick& operator[](int index) { return mData[index]; }
    void Add(int view)
    {
        if (mCount == mCapacity)
        {
            const int capacity = 2 * mCapacity;
            Pick* data = static_cast<Pick*>(OzmMemAlloc(OzmMemCheckedSize(size_t(capacity), sizeof(Pick))));
            std::memcpy(static_cast<void*>(data), mData, size_t(mCount) * sizeof(Pick));
            if (mData != mInline) OzmMemFree(mData);
            mData = data;
            mCapacity = capacity;
        }
        mData[mCount++] = Pick{view, -1};
    }
    // Keeps the picks keep(pick) is true for, in order.
    template <class F>
    void Keep(F&& keep)
    {
        int kept = 0;
        for (int i = 0; i < mCount; ++i)
            if (keep(mData[i])) mData[kept++] = mData[i];
        mCount = kept;
    }

private:
    static constexpr int kInline = 16;
    Pick mInline[kInline];
    Pick* mData;
    int mCount = 0;
    int mCapacity = kInline;
};

// Which views of a point take a peer of each class key, so a connect or a
// disconnect visits only the views concerned: the views whose filters
// select by class (and hold nothing their filters would now refuse) are
// asked once per class key; the others are asked each time. Made again once
// the views change or a class is destroyed.
class OzmConnectionPoint::ViewTable
{
public:
    bool IsFor(unsigned stamp) const { return mValid && mStamp == stamp; }
    void Invalidate() { mValid = false; }
    void Reset(unsigned stamp)
    {
        mValid = true;
        mStamp = stamp;
        mOthers.Resize(0, true);
        mViews.Resize(0, true);
        mGroups.Resize(0, true);
        mUsed = 0;
    }

    // Views asked each time, in order.
    OzmArray<int> mOthers;

    // The views of key, in order; false when not known yet.
    bool Find(unsigned key, const int*& views, int& count) const
    {
        const int slots = mGroups.GetCount();
        if (slots == 0) return false;
        const Group* groups = mGroups.GetArray();
        for (int i = Home(key, slots);; i = (i + 1) & (slots - 1))
        {
            if (groups[i].mCount < 0) return false;
            if (groups[i].mKey != key) continue;
            views = mViews.GetArray() + groups[i].mStart;
            count = groups[i].mCount;
            return true;
        }
    }
    // The views of key are the last count of mViews.
    void Add(unsigned key, int count)
    {
        if (2 * (mUsed + 1) > mGroups.GetCount()) Grow();
        Place(Group{key, mViews.GetCount() - count, count});
        ++mUsed;
    }
    OzmArray<int> mViews;

private:
    struct Group
    {
        unsigned mKey;
        int mStart;
        int mCount;  // -1: a free slot
    };
    static int Home(unsigned key, int slots) { return int((key ^ (key >> 6)) & unsigned(slots - 1)); }
    void Place(const Group& group)
    {
        const int slots = mGroups.GetCount();
        Group* groups = mGroups.GetArray();
        int i = Home(group.mKey, slots);
        while (groups[i].mCount >= 0) i = (i + 1) & (slots - 1);
        groups[i] = group;
    }
    void Grow()
    {
        OzmArray<Group> old(mGroups);
        const int slots = old.GetCount() > 0 ? 2 * old.GetCount() : 16;
        mGroups.Resize(slots, true);
        for (int i = 0; i < slots; ++i) mGroups.SetAt(i, Group{0, 0, -1});
        for (int i = 0; i < old.GetCount(); ++i)
            if (old.GetAt(i).mCount >= 0) Place(old.GetAt(i));
    }

    OzmArray<Group> mGroups;
    int mUsed = 0;
    unsigned mStamp = 0;
    bool mValid = false;
};

// Views whose filters select by class keep their filter's answers once
// their parent's lists are long; a point with several views remembers the
// last two it gave to GetSubConnection.
struct OzmConnectionPoint::Extra
{
    static constexpr int kAnswersFrom = 16;  // entries in the parent's lists
    static constexpr int kLookupsFrom = 8;   // views of the point
    static constexpr int kTableFrom = 4;     // views of the point

    ~Extra()
    {
        OzmHookDelete(mAnswers);
        OzmHookDelete(mTable);
    }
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
    ViewTable* mTable = nullptr;
    // Views whose filters do not select by class; while there is none, a
    // lookup may be remembered.
    int mOtherViews = 0;
    int mNextLookup = 0;
    OzmConnectionPointFilter* mLookupFilter[2] = {nullptr, nullptr};
    OzmConnectionPoint* mLookupView[2] = {nullptr, nullptr};
    // Destinations this point was connected to one way, once for each
    // entry of it they hold beyond its own entries of them: they do not
    // appear among its destinations, yet must lose it when it goes.
    OzmArray<OzmConnectionPoint*> mOneWayDsts;
};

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

namespace {
// A point of this class without a parent answers every ConnectNotify yes
// and tells no one: a connect between such points (nearly all of them)
// skips asking and telling them. A class derived from it is asked as ever.
[[gnu::always_inline]] inline bool Quiet(const OzmConnectionPoint* point)
{
    return !point->GetParent() && typeid(*point) == typeid(OzmConnectionPoint);
}
}  // namespace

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
    if (mExtra) return mExtra;
    mExtra = OzmHookNew<Extra>();
    if (mSubConnections.GetCount() > 0) CountOtherViews();
    return mExtra;
}

void OzmConnectionPoint::RefreshKeys()
{
    const unsigned now = DestroyCount();
    if ((mKeysAt & ~kMixedBit) == now) return;
    for (List* list : {&mSources, &mDestinations})
        list->ForEach([](List::Entry& entry) { entry.mClass = ClassKeyOf(entry.mPoint); });
    // A view's entries were taken by what its filter answered then.
    unsigned mixed = mKeysAt & kMixedBit;
    if (HasFlag(eSubConnection) && (GetSrcCount() > 0 || GetDstCount() > 0)) mixed = kMixedBit;
    mKeysAt = now | mixed;
    if (mExtra) mExtra->ClearAnswers();
}

void OzmConnectionPoint::ClassChanged()
{
    const unsigned key = ClassKeyOf(this);
    mDestinations.ForEach([&](List::Entry& entry) { entry.mPoint->Rekey(this, key, true); });
    mSources.ForEach([&](List::Entry& entry) { entry.mPoint->Rekey(this, key, false); });
}

void OzmConnectionPoint::Rekey(const OzmConnectionPoint* peer, unsigned key, bool sources)
{
    List& list = sources ? mSources : mDestinations;
    list.ForEachOf(peer, [key](List::Entry& entry) { entry.mClass = key; });
    // The views keep what they hold: they took it by the class the object
    // had then.
    if (mExtra && mExtra->mTable) mExtra->mTable->Invalidate();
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
}

void OzmConnectionPoint::AddDstEntry(OzmConnectionPoint* destination, OzmConnection::EType type, unsigned classKey)
{
    mDestinations.Add(destination, type, classKey);
}

OzmConnectionPoint::ViewTable& OzmConnectionPoint::Table()
{
    Extra* extra = GetExtra();
    if (!extra->mTable) extra->mTable = OzmHookNew<ViewTable>();
    ViewTable& table = *extra->mTable;
    const unsigned now = DestroyCount();
    if (table.IsFor(now)) return table;
    table.Reset(now);
    for (int i = 0; i < mSubConnections.GetCount(); ++i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        view->RefreshKeys();
        if (!view->mFilter || !view->mFilter->SelectsByClass() || (view->mKeysAt & kMixedBit)) table.mOthers.Add(i);
    }
    return table;
}

void OzmConnectionPoint::Candidates(OzmConnectionPoint* other, OzmConnection::EType type, unsigned classKey,
                                    Picks& picks)
{
    ViewTable& table = Table();
    const int* group = nullptr;
    int count = 0;
    if (!table.Find(classKey, group, count))
    {
        // The views that select by class, asked once for this key.
        const int views = mSubConnections.GetCount();
        const int* others = table.mOthers.GetArray();
        const int otherCount = table.mOthers.GetCount();
        const int start = table.mViews.GetCount();
        for (int i = 0, o = 0; i < views; ++i)
        {
            if (o < otherCount && others[o] == i)
            {
                ++o;
                continue;
            }
            if (mSubConnections.GetAt(i)->FilterAcceptsConnection(other, type, classKey)) table.mViews.Add(i);
        }
        table.Add(classKey, table.mViews.GetCount() - start);
        table.Find(classKey, group, count);
    }
    // The two lists merged in order; they are copied out before anyone is
    // asked anything, which could change the views.
    const int* others = table.mOthers.GetArray();
    const int otherCount = table.mOthers.GetCount();
    for (int g = 0, o = 0; g < count || o < otherCount;)
        picks.Add(o == otherCount || (g < count && group[g] < others[o]) ? group[g++] : others[o++]);
}

void OzmConnectionPoint::PickTakers(OzmConnectionPoint* other, OzmConnection::EType type, bool asDestination,
                                    unsigned classKey, Picks& picks)
{
    const int views = mSubConnections.GetCount();
    if (views == 0) return;
    if (views < Extra::kTableFrom)
        for (int i = 0; i < views; ++i) picks.Add(i);
    else
        Candidates(other, type, classKey, picks);
    // Asked in order, as each may answer for itself.
    const int captured = views;
    picks.Keep([&](Picks::Pick& pick) {
        return pick.mView < captured && pick.mView < mSubConnections.GetCount() &&
               mSubConnections.GetAt(pick.mView)->Accepts(other, type, asDestination, classKey);
    });
}

void OzmConnectionPoint::PickHolders(OzmConnectionPoint* peer, bool sources, bool keyKnown, unsigned classKey,
                                     Picks& picks)
{
    // A view takes part when it holds the peer. Asking the filter again
    // could answer otherwise than when the entry was added (the peer's class
    // may have changed since), which would leave a view pointing at a peer
    // that is about to go. A view whose filter refused the peer's class, and
    // that took nothing otherwise, is passed over without looking.
    const int views = mSubConnections.GetCount();
    if (views == 0) return;
    if (views < Extra::kTableFrom || !keyKnown)
    {
        for (int i = 0; i < views; ++i)
            if (!keyKnown || mSubConnections.GetAt(i)->MayHold(classKey)) picks.Add(i);
    }
    else
        Candidates(peer, OzmConnection::eNone, classKey, picks);
    const unsigned flag = sources ? eAcceptsSrc : eAcceptsDst;
    picks.Keep([&](Picks::Pick& pick) {
        const OzmConnectionPoint* view = mSubConnections.GetAt(pick.mView);
        return view->HasFlag(flag) && (sources ? view->mSources : view->mDestinations).Contains(peer);
    });
}

bool OzmConnectionPoint::Connect(OzmConnectionPoint* source, OzmConnectionPoint* destination, OzmConnection::EType type)
{
    const bool unidirectional = (type & OzmConnection::eUnidirectional) != 0;
    OzmConnectionPoint* s = source;
    OzmConnectionPoint* d = destination;
    // A connection to a view is made on the point it views, once every
    // point on the way accepted it.
    // The keys asked for last are those of the points connected.
    unsigned sKey = 0;
    unsigned dKey = 0;
    for (;;)
    {
        if (!s || !d || s == d) return false;
        sKey = ClassKeyOf(s);
        if (!(Quiet(d) && !d->mFilter ? d->HasFlag(eAcceptsSrc) : d->Accepts(s, type, true, sKey))) return false;
        dKey = ClassKeyOf(d);
        if (!unidirectional && !(Quiet(s) && !s->mFilter ? s->HasFlag(eAcceptsDst) : s->Accepts(d, type, false, dKey)))
            return false;
        const bool sSub = s->HasFlag(eSubConnection);
        const bool dSub = d->HasFlag(eSubConnection);
        if (!sSub && !dSub) break;
        if (sSub) s = s->mParent;
        if (dSub) d = d->mParent;
    }

    if (!Quiet(d)) d->ConnectNotify(eSrcAdding, d, -1, s, type);
    if (!unidirectional && !Quiet(s)) s->ConnectNotify(eDstAdding, s, -1, d, type);

    // Which views take the new entry. A view whose filter selects by class
    // answers from what it answered for the class before. A point without
    // views (most) has none to ask.
    Picks dTake, sTake;
    if (d->mSubConnections.GetCount() > 0) d->PickTakers(s, type, true, sKey, dTake);
    if (!unidirectional && s->mSubConnections.GetCount() > 0) s->PickTakers(d, type, false, dKey, sTake);
    for (int k = 0; k < dTake.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dTake[k].mView)) view->ConnectNotify(eSrcAdding, view, -1, s, type);
    for (int k = 0; k < sTake.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sTake[k].mView)) view->ConnectNotify(eDstAdding, view, -1, d, type);

    d->AddSrcEntry(s, type, sKey);
    if (!unidirectional)
        s->AddDstEntry(d, type, dKey);
    else
    {
        d->mFlags |= eTookOneWaySrc;
        s->GetExtra()->mOneWayDsts.Add(d);
    }
    // The new entry is last in the viewed list, so it is last in each view.
    for (int k = 0; k < dTake.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dTake[k].mView)) view->AddSrcEntry(s, type, sKey);
    for (int k = 0; k < sTake.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sTake[k].mView)) view->AddDstEntry(d, type, dKey);

    if (!Quiet(d)) d->ConnectNotify(eSrcAdded, d, d->GetSrcCount() - 1, s, type);
    if (!unidirectional && !Quiet(s)) s->ConnectNotify(eDstAdded, s, s->GetDstCount() - 1, d, type);
    for (int k = 0; k < dTake.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dTake[k].mView))
            view->ConnectNotify(eSrcAdded, view, view->GetSrcCount() - 1, s, type);
    for (int k = 0; k < sTake.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sTake[k].mView))
            view->ConnectNotify(eDstAdded, view, view->GetDstCount() - 1, d, type);
    return true;
}

bool OzmConnectionPoint::IsConnectedSrc(const OzmConnectionPoint* point) const
{
    // Every source entry came with a destination entry on the peer's side
    // unless one was connected one way, and a disconnect drops one of each:
    // the peer's list, mostly the shorter one (a document's thousands of
    // members, each with a few destinations), answers alone.
    constexpr int kShort = 8;
    if (point && !((mFlags | point->mFlags) & (eTookOneWaySrc | eSubConnection)) &&
        point->mDestinations.Count() <= kShort && mSources.Count() > kShort)
        return point->mDestinations.Contains(this);
    return mSources.Contains(point);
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

    const int a = d->mSources.Find(s);
    const int b = s->mDestinations.Find(d);
    if (a == -1 && b == -1) return false;

    Picks dAt, sAt;
    // Points without views (most, and every member of a document that is
    // torn down) have only their own lists to change.
    if (d->mSubConnections.GetCount() > 0 || s->mSubConnections.GetCount() > 0)
    {
        // The key an entry keeps counts while its list's keys are current.
        const unsigned now = DestroyCount();
        const bool sKnown = a != -1 && (d->mKeysAt & ~kMixedBit) == now;
        const bool dKnown = b != -1 && (s->mKeysAt & ~kMixedBit) == now;
        const unsigned sKey = sKnown ? d->mSources.At(a).mClass : 0;
        const unsigned dKey = dKnown ? s->mDestinations.At(b).mClass : 0;
        if (a != -1) d->PickHolders(s, true, sKnown, sKey, dAt);
        if (b != -1) s->PickHolders(d, false, dKnown, dKey, sAt);
    }
    if (a != -1) d->ConnectNotify(eSrcRemoving, d, a, s, OzmConnection::eNone);
    if (b != -1) s->ConnectNotify(eDstRemoving, s, b, d, OzmConnection::eNone);
    for (int k = 0; k < dAt.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dAt[k].mView))
        {
            view->ConnectNotify(eSrcRemoving, view, -1, s, OzmConnection::eNone);
            dAt[k].mAt = view->mSources.Find(s);
        }
    for (int k = 0; k < sAt.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sAt[k].mView))
        {
            view->ConnectNotify(eDstRemoving, view, -1, d, OzmConnection::eNone);
            sAt[k].mAt = view->mDestinations.Find(d);
        }

    if (a != -1) d->mSources.RemoveAt(a);
    if (b != -1) s->mDestinations.RemoveAt(b);
    // An entry beyond those the source lists went: one made one way.
    if (a != -1 && b == -1 && s->mExtra) s->mExtra->mOneWayDsts.RemoveIt(d);
    for (int k = 0; k < dAt.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dAt[k].mView); view && dAt[k].mAt >= 0)
            view->mSources.RemoveAt(dAt[k].mAt);
    for (int k = 0; k < sAt.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sAt[k].mView); view && sAt[k].mAt >= 0)
            view->mDestinations.RemoveAt(sAt[k].mAt);

    if (a != -1) d->ConnectNotify(eSrcRemoved, d, a, s, OzmConnection::eNone);
    if (b != -1) s->ConnectNotify(eDstRemoved, s, b, d, OzmConnection::eNone);
    for (int k = 0; k < dAt.Count(); ++k)
        if (OzmConnectionPoint* view = d->ViewAt(dAt[k].mView); view && dAt[k].mAt >= 0)
            view->ConnectNotify(eSrcRemoved, view, dAt[k].mAt, s, OzmConnection::eNone);
    for (int k = 0; k < sAt.Count(); ++k)
        if (OzmConnectionPoint* view = s->ViewAt(sAt[k].mView); view && sAt[k].mAt >= 0)
            view->ConnectNotify(eDstRemoved, view, sAt[k].mAt, d, OzmConnection::eNone);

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
    // Destinations reached one way hold this point without its knowing:
    // they let it go too, or they would keep an entry of a point gone.
    while (mExtra && mExtra->mOneWayDsts.GetCount() > 0)
    {
        const int count = mExtra->mOneWayDsts.GetCount();
        Disconnect(this, mExtra->mOneWayDsts.GetAt(count - 1));
        if (mExtra->mOneWayDsts.GetCount() == count) mExtra->mOneWayDsts.RemoveAt(count - 1);
    }
}

OzmConnection::EType OzmConnectionPoint::GetSrcType(int index) const
{
    return index >= 0 && index < GetSrcCount() ? mSources.At(index).mType : OzmConnection::eNone;
}

int OzmConnectionPoint::FindSrc(const OzmConnectionPoint* point) const
{
    return mSources.Find(point);
}

OzmConnection::EType OzmConnectionPoint::GetDstType(int index) const
{
    return index >= 0 && index < GetDstCount() ? mDestinations.At(index).mType : OzmConnection::eNone;
}

int OzmConnectionPoint::FindDst(const OzmConnectionPoint* point) const
{
    return mDestinations.Find(point);
}

void OzmConnectionPoint::ViewsChanged()
{
    if (!mExtra && mSubConnections.GetCount() < Extra::kLookupsFrom) return;
    Extra* extra = GetExtra();
    if (extra->mTable) extra->mTable->Invalidate();
    CountOtherViews();
}

void OzmConnectionPoint::CountOtherViews()
{
    Extra* extra = mExtra;
    extra->mLookupFilter[0] = extra->mLookupFilter[1] = nullptr;
    extra->mLookupView[0] = extra->mLookupView[1] = nullptr;
    int others = 0;
    for (int i = 0, views = mSubConnections.GetCount(); i < views; ++i)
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
    // The filter itself first: equal criteria are one filter, and a
    // comparison costs more than a look.
    const int views = mSubConnections.GetCount();
    for (int i = views - 1; i >= 0; --i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        if (view->mFilter != filter) continue;
        if (remember)
        {
            extra->mLookupFilter[extra->mNextLookup] = filter;
            extra->mLookupView[extra->mNextLookup] = view;
            extra->mNextLookup ^= 1;
        }
        return view;
    }
    for (int i = views - 1; i >= 0; --i)
    {
        OzmConnectionPoint* view = mSubConnections.GetAt(i);
        if (view->mFilter && view->mFilter->IsEqual(filter)) return view;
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

OzmConnectionPoint* OzmConnectionPoint::FirstSource(OzmConnectionPointFilter* filter)
{
    OzmConnectionPoint* view = filter ? FindSubConnection(filter) : this;
    if (view) return view->GetSrc(0);
    // A new view accepts sources; it would take each that its filter does.
    for (int i = 0, count = GetSrcCount(); i < count; ++i)
    {
        const List::Entry entry = mSources.At(i);
        if (filter->AcceptsConnection(entry.mPoint, entry.mType)) return entry.mPoint;
    }
    return nullptr;
}

int OzmConnectionPoint::CountSources(OzmConnectionPointFilter* filter, int most)
{
    OzmConnectionPoint* view = filter ? FindSubConnection(filter) : this;
    if (view) return view->GetSrcCount();
    const int count = GetSrcCount();
    if (count > most) return -1;
    int taken = 0;
    for (int i = 0; i < count; ++i)
    {
        const List::Entry entry = mSources.At(i);
        if (filter->AcceptsConnection(entry.mPoint, entry.mType)) ++taken;
    }
    return taken;
}

void OzmConnectionPoint::CollectSources(OzmConnectionPointFilter* filter, OzmArray<OzmConnectionPoint*>& points)
{
    OzmConnectionPoint* view = filter ? FindSubConnection(filter) : this;
    if (view)
    {
        view->mSources.ForEach([&](List::Entry& entry) { points.Add(entry.mPoint); });
        return;
    }
    // What joining would take (a new view accepts sources). Answers by
    // class are kept here for the pass only.
    const bool byClass = filter->SelectsByClass();
    if (byClass) RefreshKeys();
    Answers answers;
    unsigned lastKey = 0;
    int last = -1;
    mSources.ForEach([&](const List::Entry& entry) {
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
    });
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
    // selects by class is asked once per run of entries of one class (and
    // answers from what it answered for the class before).
    const bool byClass = mFilter && mFilter->SelectsByClass();
    if (byClass) parent->RefreshKeys();
    // A run of one class answers as its first entry. A long list
    // interleaves a few classes (an object, its curve node, its curves):
    // there the answers of the last keys seen stay at hand for the pass, so
    // the filter is asked once per key rather than once per run.
    const bool longList = parent->GetSrcCount() + parent->GetDstCount() >= List::kIndexFrom;
    constexpr int kRecent = 8;
    unsigned recentKey[kRecent];
    bool recentAnswer[kRecent];
    int recent = 0;
    unsigned lastKey = 0;
    int last = -1;
    auto takes = [&](const List::Entry& entry) {
        if (!byClass) return FilterAcceptsConnection(entry.mPoint, entry.mType, entry.mClass);
        if (last >= 0 && entry.mClass == lastKey) return last == 1;
        if (longList)
            for (int k = 0; k < recent && k < kRecent; ++k)
                if (recentKey[k] == entry.mClass) return recentAnswer[k];
        const bool accepted = FilterAcceptsConnection(entry.mPoint, entry.mType, entry.mClass);
        lastKey = entry.mClass;
        last = accepted ? 1 : 0;
        if (longList)
        {
            recentKey[recent % kRecent] = entry.mClass;
            recentAnswer[recent % kRecent] = accepted;
            ++recent;
        }
        return accepted;
    };
    // Counted first (a plain pass by class), so a long view takes its
    // storage at once instead of growing step by step.
    if (byClass && GetSrcCount() == 0 && HasFlag(eAcceptsSrc) && parent->GetSrcCount() >= List::kIndexFrom)
    {
        int taken = 0;
        parent->mSources.ForEach([&](const List::Entry& entry) { taken += takes(entry) ? 1 : 0; });
        mSources.Reserve(taken);
    }
    if (HasFlag(eAcceptsSrc))
        parent->mSources.ForEach([&](const List::Entry& entry) {
            if (takes(entry)) mSources.Add(entry.mPoint, entry.mType, entry.mClass, true);
        });
    if (HasFlag(eAcceptsDst))
        parent->mDestinations.ForEach([&](const List::Entry& entry) {
            if (takes(entry)) mDestinations.Add(entry.mPoint, entry.mType, entry.mClass, true);
        });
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
