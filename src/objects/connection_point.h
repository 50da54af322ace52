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
        eDestroying = 0x40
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
    // True while any entry of point remains among the sources.
    bool IsConnectedSrc(const OzmConnectionPoint* point) const { return mSourceSet.Count(point, mSources) > 0; }

    // The cached view of this point for filter (this point for null),
    // made on first request.
    OzmConnectionPoint* GetSubConnection(OzmConnectionPointFilter* filter);
    // The sources filter accepts, in connection order, appended to points:
    // the view GetSubConnection would give, read from it when it exists,
    // else filtered in one pass; no view is made.
    void CollectSources(OzmConnectionPointFilter* filter, OzmArray<OzmConnectionPoint*>& points);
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
    // Peers in connection order with their types. A lone entry is kept in
    // place, so a point with one peer (most objects) needs no block of its
    // own. Removing the first entry moves a start offset instead of every
    // later entry, so emptying a long list from either end costs a constant
    // time per entry.
    class List
    {
    public:
        struct Entry
        {
            OzmConnectionPoint* mPoint;
            OzmConnection::EType mType;
            unsigned mClass;  // the peer's class key
        };

        int Count() const { return mInline ? 1 : mItems.GetCount() - mBegin; }
        // The caller keeps index within [0, Count()).
        Entry At(int index) const { return mInline ? mOne : mItems.GetAt(mBegin + index); }
        Entry* Data() { return mInline ? &mOne : mItems.GetArray() + mBegin; }
        void Add(OzmConnectionPoint* point, OzmConnection::EType type, unsigned classKey);
        void RemoveAt(int index);
        // First index of point, -1 when absent. With single (the point has
        // one entry) the list is searched from both ends at once.
        int Find(const OzmConnectionPoint* point, bool single) const;

    private:
        OzmArray<Entry> mItems;
        int mBegin = 0;
        bool mInline = false;  // the list is mOne alone
        Entry mOne{nullptr, OzmConnection::eNone, 0};
    };

    // Each peer with the number of its entries in a list. Short lists are
    // simply scanned; from kIndexFrom entries on, an open-addressed hash
    // table answers, so a membership test stays constant time without one
    // heap block per connection.
    class CountedSet
    {
    public:
        static constexpr int kIndexFrom = 16;

        CountedSet() = default;
        ~CountedSet();
        CountedSet(const CountedSet&) = delete;
        CountedSet& operator=(const CountedSet&) = delete;

        // The number of entries of point in list (the list this set counts).
        int Count(const OzmConnectionPoint* point, const List& list) const;
        // Called after list took an entry of point, or before it lost one.
        void Added(const OzmConnectionPoint* point, const List& list);
        void Removed(const OzmConnectionPoint* point, const List& list);
        // Room for entries more peers without growing, when the set is
        // empty and they make a long list.
        void Reserve(int entries);

    private:
        struct Slot
        {
            const OzmConnectionPoint* mKey;
            int mCount;
        };

        Slot* FindSlot(const OzmConnectionPoint* point) const;
        void Insert(const OzmConnectionPoint* point, int count);
        void Rehash(int capacity);
        void Clear();

        Slot* mSlots = nullptr;
        int mCapacity = 0;  // a power of two, or 0 while the list is short
        int mUsed = 0;
    };

    // What a view whose filter selects by class, or a point with views,
    // keeps besides; made when first needed.
    struct Extra;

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
    OzmConnectionPoint* FindSubConnection(OzmConnectionPointFilter* filter);
    Extra* GetExtra();
    void RemoveSrcEntry(int index);
    void RemoveDstEntry(int index);
    // First index of the peer, -1 when absent: a set lookup, then a scan.
    int FindSrcForRemoval(const OzmConnectionPoint* source) const;
    int FindDstForRemoval(const OzmConnectionPoint* destination) const;
    void JoinParent();
    static void DestroySub(OzmConnectionPoint* point);

    OzmPropertyConnectionPoint* mOwner;
    OzmConnectionPoint* mParent;
    OzmConnectionPointFilter* mFilter;
    CountedSet mSourceSet;
    CountedSet mDestinationSet;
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
