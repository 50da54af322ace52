#pragma once
// OzmConnectionPoint: one property's end of the connection graph. A point
// keeps its sources (in connection order, with their types, and, once there
// are many, a counted index for membership tests) and its destinations. Filtered views of a point
// (sub-connections) follow every connect and disconnect incrementally, so a
// query with criteria reads a cached list instead of filtering each time.
// Every entry keeps its peer's class key beside it: a view whose filter
// selects by class (the criteria do) asks its filter once per class, when
// it is built from its parent's list and on each connect, and a collection
// by class is one pass over the list that visits no peer.
//
// Points of properties live inside their property's connection record
// (objects/property_connection_point.h); sub-connections belong to their
// parent point. Nothing here is locked.

#include <cstdint>

#include "base/ozm_array.h"
#include "base/red_black_tree.h"

class OzmConnectionPoint;
class OzmProperty;
class OzmPropertyConnectionPoint;

class OzmConnection
{
public:
    enum EType : int
    {
        eNone = 0,
        eSystem = 1 << 0,
        eUser = 1 << 1,
        eSystemOrUser = eUser | eSystem,
        eReference = 1 << 2,
        eContains = 1 << 3,
        eData = 1 << 4,
        eLinkType = eReference | eContains | eData,
        eDefault = eUser | eReference,
        eUnidirectional = 1 << 7
    };
};

// What the property operations tell the objects that own the two ends.
class OzmConnectionEvent
{
public:
    enum EType : int
    {
        eAskConnect = 0,
        eBeforeConnect,
        eAfterConnect,
        eAskDisconnect,
        eBeforeDisconnect,
        eAfterDisconnect
    };

    OzmConnectionEvent(EType type, int side, const OzmProperty* source, const OzmProperty* destination)
        : mType(type), mSide(side), mSrc(source), mDst(destination)
    {}

    EType GetType() const { return mType; }
    // 1: asked on the source (the ...Dst... operations); 0: on the destination.
    int GetSide() const { return mSide; }
    const OzmProperty* GetSrc() const { return mSrc; }
    const OzmProperty* GetDst() const { return mDst; }

private:
    EType mType;
    int mSide;
    const OzmProperty* mSrc;
    const OzmProperty* mDst;
};

// The counted test of a sub-connection.
class OzmConnectionPointFilter
{
public:
    virtual ~OzmConnectionPointFilter() {}
    // The filter to store; a counted filter adds a reference.
    virtual OzmConnectionPointFilter* Ref() { return this; }
    virtual void Unref() {}
    virtual unsigned GetUniqueId() const { return 0; }
    virtual bool Accepts(OzmConnectionPoint* point);
    virtual bool AcceptsConnection(OzmConnectionPoint* point, OzmConnection::EType type);
    virtual bool IsEqual(OzmConnectionPointFilter* other);
    // True when Accepts and AcceptsConnection answer alike, whatever the
    // type, for every point of one class key (OzmConnectionPoint::ClassKeyOf)
    // while no class is destroyed, so a point may decide once per class.
    virtual bool SelectsByClass() const { return false; }
};

class OzmConnectionPoint
{
public:
    enum EFlags : unsigned
    {
        eAcceptsSrc = 0x01,
        eAcceptsDst = 0x02,
        eSubConnection = 0x08,
        eOwnedByParent = 0x10,
        eDestroying = 0x40,
        // Set for good once a source was connected without a destination
        // entry on its side: from then on only the sources tell.
        eTookOneWaySrc = 0x80
    };

    // What ConnectNotify is told; index is the position in the receiver's
    // own list, or -1.
    enum ENotify
    {
        eAcceptSrcQuery = 0,
        eAcceptDstQuery,
        eSrcAdding,
        eDstAdding,
        eSrcAdded,
        eDstAdded,
        eSrcRemoving,
        eDstRemoving,
        eSrcRemoved,
        eDstRemoved
    };

    explicit OzmConnectionPoint(OzmPropertyConnectionPoint* owner = nullptr);
    // Drops every connection (peers lose this point; no object is told),
    // then the sub-connections, then the filter.
    virtual ~OzmConnectionPoint();
    OzmConnectionPoint(const OzmConnectionPoint&) = delete;
    OzmConnectionPoint& operator=(const OzmConnectionPoint&) = delete;

    virtual bool AfterDisconnectQuery(OzmConnectionPoint* other, OzmConnectionPoint* self);
    virtual bool ConnectNotify(ENotify kind, OzmConnectionPoint* self, int index, OzmConnectionPoint* other,
                               OzmConnection::EType type);
    virtual void AfterDisconnectCleanup(OzmConnectionPoint* self);
    // False when parent already is the parent.
    virtual bool SetParent(OzmConnectionPoint* parent);

    // Always appends; a pair may be connected more than once.
    static bool Connect(OzmConnectionPoint* source, OzmConnectionPoint* destination, OzmConnection::EType type);
    // Removes the first entry of the pair on each side.
    static bool Disconnect(OzmConnectionPoint* source, OzmConnectionPoint* destination);
    // Every source, then every destination, last first.
    void DisconnectAll();

    int GetSrcCount() const { return mSources.Count(); }
    // Out of range: null (type eNone).
    OzmConnectionPoint* GetSrc(int index) const
    {
        return index >= 0 && index < GetSrcCount() ? mSources.At(index).mPoint : nullptr;
    }
    OzmConnection::EType GetSrcType(int index) const;
    int FindSrc(const OzmConnectionPoint* point) const;
    int GetDstCount() const { return mDestinations.Count(); }
    OzmConnectionPoint* GetDst(int index) const
    {
        return index >= 0 && index < GetDstCount() ? mDestinations.At(index).mPoint : nullptr;
    }
    OzmConnection::EType GetDstType(int index) const;
    int FindDst(const OzmConnectionPoint* point) const;
    // The first destination, in order, that test(point) takes; null when
    // none. Read in place: test must not connect or disconnect.
    template <class F>
    OzmConnectionPoint* FirstDstWhere(F&& test) const
    {
        return mDestinations.FirstWhere(test);
    }
    // True while any entry of point remains among the sources.
    bool IsConnectedSrc(const OzmConnectionPoint* point) const;

    // The cached view of this point for filter (this point for null),
    // made on first request.
    OzmConnectionPoint* GetSubConnection(OzmConnectionPointFilter* filter);
    // The sources filter accepts, in connection order, appended to points:
    // the view GetSubConnection would give, read from it when it exists,
    // else filtered in one pass; no view is made.
    void CollectSources(OzmConnectionPointFilter* filter, OzmArray<OzmConnectionPoint*>& points);
    // The first source filter accepts, null when none: what the view
    // GetSubConnection would give holds first, read from it when it exists,
    // else found by asking the filter along the sources; no view is made.
    OzmConnectionPoint* FirstSource(OzmConnectionPointFilter* filter);
    // How many sources the view GetSubConnection would give holds: read
    // from the view when it exists, else counted by asking the filter along
    // the sources when there are at most most of them; -1 otherwise. No
    // view is made.
    int CountSources(OzmConnectionPointFilter* filter, int most);
    int GetSubConnectionCount() const { return mSubConnections.GetCount(); }
    // Detaches every sub-connection, last first, destroying owned ones.
    void ClearSubConnections();
    void SetFilter(OzmConnectionPointFilter* filter, unsigned flags);
    OzmConnectionPointFilter* GetFilter() const { return mFilter; }
    // Empties everything without telling anyone.
    void ClearConnections();

    // What a class-selecting filter tells points apart by: the class slot
    // (OzmClassId::GetSlot) of the object whose root property the point
    // is, else one of the keys below. Every entry keeps its peer's key, so
    // a view is built from its parent's list without visiting the peers.
    enum : unsigned
    {
        kPropertyKey = 0xFFFFFFFFu,       // not a root property
        kOwnerlessRootKey = 0xFFFFFFFEu,  // a root property without object
        kViewKey = 0xFFFFFFFDu            // no property (a view)
    };
    static unsigned ClassKeyOf(const OzmConnectionPoint* point);
    // The object of this point (a root property) changed its instance
    // class: its entries in its peers' lists take the new key.
    void ClassChanged();

    OzmPropertyConnectionPoint* GetOwner() const { return mOwner; }
    OzmConnectionPoint* GetParent() const { return mParent; }
    unsigned GetFlags() const { return mFlags; }
    void SetFlags(unsigned flags, bool value) { mFlags = value ? (mFlags | flags) : (mFlags & ~flags); }
    bool HasFlag(unsigned flag) const { return (mFlags & flag) != 0; }

private:
    // Peers in connection order with their types and class keys. The first
    // two entries are kept in place, so a point with one or two peers (most
    // objects: their document and a parent or a target) needs no block of
    // its own. A list of kIndexFrom entries or more keeps an
    // index beside it (connection_list.cpp), made as it grows or when first
    // needed: each peer's first and last entry, so a
    // membership test or a removal finds its entry in constant time;
    // removing the first or the last entry moves nothing, and removing
    // one in between leaves a hole that positions skip (counted by blocks of
    // 64 entries) until holes are as many as entries and the list closes up.
    // The order of the entries never changes.
    class List
    {
    public:
        struct Entry
        {
            OzmConnectionPoint* mPoint;  // null: a hole
            OzmConnection::EType mType;
            unsigned mClass;  // the peer's class key
        };
        static constexpr int kIndexFrom = 16;

        List() = default;
        ~List();
        List(const List&) = delete;
        List& operator=(const List&) = delete;

        int Count() const { return InPlace() ? InPlaceCount() : mIndex ? IndexedCount() : mItems.GetCount(); }
        // The caller keeps index within [0, Count()). Constant time without
        // holes, and while walking forwards or backwards one step at a time.
        Entry At(int index) const;
        // First index of point, -1 when absent. Most lists are in place:
        // they are searched here, without a call.
        int Find(const OzmConnectionPoint* point) const
        {
            // An unused entry's null peer matches no point.
            if (InPlace()) return mInPlace[0].mPoint == point ? 0 : point && mInPlace[1].mPoint == point ? 1 : -1;
            return FindInItems(point);
        }
        bool Contains(const OzmConnectionPoint* point) const;
        // bulk: one of many entries added at once (a view filled from its
        // point), which leave the index to the first search.
        void Add(OzmConnectionPoint* point, OzmConnection::EType type, unsigned classKey, bool bulk = false);
        // Removes the entry at index; later entries keep their order.
        void RemoveAt(int index)
        {
            if (!InPlace()) return RemoveFromItems(index);
            // The second moves up.
            if (index == 0) mInPlace[0] = mInPlace[1];
            mInPlace[1].mPoint = nullptr;
        }
        // Room for entries without growing, when the list is empty.
        void Reserve(int entries);
        // Calls visit(Entry&) for every entry, in order.
        template <class F>
        void ForEach(F&& visit);
        // Calls visit(Entry&) for every entry of point, in order.
        template <class F>
        void ForEachOf(const OzmConnectionPoint* point, F&& visit);
        // The first point, in order, that test(point) takes; null when none.
        template <class F>
        OzmConnectionPoint* FirstWhere(F&& test) const;

    private:
        struct Index;

        static constexpr int kInPlace = 2;
        // The entries are in mInPlace: its first entry is set. Peers are
        // never null, so the set entries tell the count.
        bool InPlace() const { return mInPlace[0].mPoint != nullptr; }
        int InPlaceCount() const { return mInPlace[1].mPoint ? 2 : 1; }
        int IndexedCount() const;
        Entry* Slots() const { return mItems.GetArray(); }
        int FirstSlot() const;
        // The slot of point's first entry, of the next entry of the same
        // peer after slot; -1 when there is none.
        int FirstSlotOf(const OzmConnectionPoint* point) const;
        int NextSlotOf(int slot) const;
        int SlotAt(int index) const;
        // Find and RemoveAt for a list that is not in place.
        int FindInItems(const OzmConnectionPoint* point) const;
        void RemoveFromItems(int index);
        // True when the list has its index, made now if the list is long.
        bool Indexed() const;
        void MakeIndex() const;
        void DropIndex();
        void Compact();

        // The entries while there are at most kInPlace and the list never
        // had a block; unused ones have a null peer.
        Entry mInPlace[kInPlace] = {};
        OzmArray<Entry> mItems;
        // Made as a list grows to kIndexFrom entries one at a time, else the
        // first time a long list is searched or loses an entry, so a view
        // filled at once and only read in order has none.
        mutable Index* mIndex = nullptr;
    };

    // What a view whose filter selects by class, or a point with views,
    // keeps besides; made when first needed.
    struct Extra;
    // The views that take part in one connect or disconnect.
    class Picks;
    // Which views take a peer of each class key.
    class ViewTable;

    bool Accepts(OzmConnectionPoint* other, OzmConnection::EType type, bool asDestination, unsigned classKey);
    bool FilterAccepts(OzmConnectionPoint* other) { return !mFilter || mFilter->Accepts(other); }
    // The filter's answer for other, asked once per class key when the
    // filter selects by class.
    bool FilterAcceptsConnection(OzmConnectionPoint* other, OzmConnection::EType type, unsigned classKey);
    // False when the view surely does not hold a peer of that class key,
    // without looking.
    bool MayHold(unsigned classKey);
    void AddSrcEntry(OzmConnectionPoint* source, OzmConnection::EType type, unsigned classKey);
    void AddDstEntry(OzmConnectionPoint* destination, OzmConnection::EType type, unsigned classKey);
    // Takes the entries' keys again once a class was destroyed since.
    void RefreshKeys();
    // The entries of peer in the sources (else destinations) take key, and
    // so do the views' entries, which may now hold what they would refuse.
    void Rekey(const OzmConnectionPoint* peer, unsigned key, bool sources);
    void ViewsChanged();
    void CountOtherViews();
    OzmConnectionPoint* FindSubConnection(OzmConnectionPointFilter* filter);
    Extra* GetExtra();
    OzmConnectionPoint* ViewAt(int index) const
    {
        return index < mSubConnections.GetCount() ? mSubConnections.GetAt(index) : nullptr;
    }
    ViewTable& Table();
    // The views that may take (or hold) a peer of the class key: those the
    // table gives for the key, and those asked each time.
    void Candidates(OzmConnectionPoint* other, OzmConnection::EType type, unsigned classKey, Picks& picks);
    // The views that accept a new entry of other, in order.
    void PickTakers(OzmConnectionPoint* other, OzmConnection::EType type, bool asDestination, unsigned classKey,
                    Picks& picks);
    // The views that hold peer among their sources (else destinations), in
    // order; keyKnown: classKey is the key of peer's entry.
    void PickHolders(OzmConnectionPoint* peer, bool sources, bool keyKnown, unsigned classKey, Picks& picks);
    void JoinParent();
    static void DestroySub(OzmConnectionPoint* point);

    OzmPropertyConnectionPoint* mOwner;
    OzmConnectionPoint* mParent;
    OzmConnectionPointFilter* mFilter;
    List mSources;
    List mDestinations;
    OzmArray<OzmConnectionPoint*> mSubConnections;
    Extra* mExtra;
    unsigned mFlags;
    // OzmClassId::GetDestroyCount() when the entries' keys were taken; the
    // top bit marks a view that may hold entries its filter's answers now
    // refuse (or lack ones they take).
    unsigned mKeysAt;
};

template <class F>
void OzmConnectionPoint::List::ForEach(F&& visit)
{
    if (InPlace())
    {
        for (int at = 0, count = InPlaceCount(); at < count; ++at) visit(mInPlace[at]);
        return;
    }
    Entry* slots = Slots();
    for (int slot = FirstSlot(), end = mItems.GetCount(); slot < end; ++slot)
        if (slots[slot].mPoint) visit(slots[slot]);
}

template <class F>
OzmConnectionPoint* OzmConnectionPoint::List::FirstWhere(F&& test) const
{
    if (InPlace())
    {
        for (int at = 0, count = InPlaceCount(); at < count; ++at)
            if (test(mInPlace[at].mPoint)) return mInPlace[at].mPoint;
        return nullptr;
    }
    const Entry* slots = Slots();
    for (int slot = FirstSlot(), end = mItems.GetCount(); slot < end; ++slot)
        if (slots[slot].mPoint && test(slots[slot].mPoint)) return slots[slot].mPoint;
    return nullptr;
}

template <class F>
void OzmConnectionPoint::List::ForEachOf(const OzmConnectionPoint* point, F&& visit)
{
    if (InPlace())
    {
        for (int at = 0, count = InPlaceCount(); at < count; ++at)
            if (mInPlace[at].mPoint == point) visit(mInPlace[at]);
        return;
    }
    for (int slot = FirstSlotOf(point); slot >= 0; slot = NextSlotOf(slot)) visit(Slots()[slot]);
}
