// The connection operations of OzmProperty.
#include <cstring>

#include "objects/criteria.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

namespace {

// Links properties as source and destination, unlinks them, and answers queries about what is
// linked, with an object represented by its root property. The connect and disconnect members
// choose the two ends and the side, then hand over to Connect or Disconnect, which ask the owners,
// announce the change, act on the connection points and announce the end. Most queries go through
// MakeView, which picks a filtered sub-connection, and read that by index. A property without a
// point of its own reads as having no connections; the path that makes a point is MakePoint,
// called by Connect.
OzmConnection::EType Normalise(OzmConnection::EType type)
{
    int bits = type;
    // The two groups are filled in separately: a type with neither comes out as eUser with
    // eReference, while one that already has a bit of a group keeps it and gains only the other
    // group's default.
    if (!(bits & OzmConnection::eSystemOrUser)) bits |= OzmConnection::eUser;
    if (!(bits & OzmConnection::eLinkType)) bits |= OzmConnection::eReference;
    return OzmConnection::EType(bits);
}

OzmConnectionPoint* MakePoint(const OzmPropertyReference& property)
{
    // A handler told before the connect may have destroyed the property.
    if (!property.IsValid()) return nullptr;
    // A property connected before (a document's root, a channel) has its
    // own entry and record already: found without the walk along the chain.
    if (OzmConnectionPoint* own = OzmOwnConnectionPoint(property)) return own;
    // The entry must be this table's own, even for a property inherited from a parent table,
    // because the record hung on it is created for exactly this table and id.
    OzmPropertyTableEntry* entry = property.mTable->GetOrCreateLocalEntry(property.mId);
    if (!entry) return nullptr;
    // An entry can exist without a record. One that is there is kept, since it carries the
    // connections made so far.
    if (!entry->GetConnectionRecord())
        entry->SetConnectionRecord(OzmPropertyConnectionPoint::Create(property.mTable, property.mId));
    return entry->GetConnectionRecord()->GetConnectionPoint();
}

OzmProperty RootOf(const OzmObject* object)
{
    // A null object yields a default property, so the object overloads need no null test and leave
    // the refusal to the IsValid checks in Connect and Disconnect.
    return object ? object->RootProperty : OzmProperty();
}

// GetOzmObject in place: every connect and disconnect asks it six times.
OzmObject* OwnerOf(const OzmProperty& property)
{
    const OzmPropertyTable* table = property.GetTable();
    return table ? table->GetOwner() : nullptr;
}

// Tells both owners, source first; for a question, a refusal stops it.
// The destination's owner is looked up only once the source's has been
// told: its handler may have destroyed it.
[[gnu::always_inline]] inline bool Tell(OzmConnectionEvent::EType type, int side, const OzmProperty& source,
                                        const OzmProperty& destination)
{
    // The event is given the addresses of both ends, so they must outlive the handlers; Connect
    // and Disconnect pass their own copies.
    OzmConnectionEvent event(type, side, &source, &destination);
    bool agreed = true;
    // An end without an owner is passed over and counts as agreeing. An object that owns both ends
    // is told twice.
    for (const OzmProperty* end : {&source, &destination})
        if (OzmObject* owner = OwnerOf(*end); owner && !owner->OnConnectionEvent(event))
        {
            // For an announcement a refusal only shows in the result: the other end is still told,
            // and Connect and Disconnect do not look at that result.
            agreed = false;
            if (type == OzmConnectionEvent::eAskConnect || type == OzmConnectionEvent::eAskDisconnect) return false;
        }
    return agreed;
}

// The ends are taken as copies: a caller's own property (an object's root)
// stays readable when a handler destroys its object during the call.
bool Connect(const OzmProperty source, const OzmProperty destination, OzmConnection::EType type, int side)
{
    if (!source.IsValid() || !destination.IsValid()) return false;
    // A refusal ends the call before a point is made or a further event is sent.
    if (!Tell(OzmConnectionEvent::eAskConnect, side, source, destination)) return false;
    Tell(OzmConnectionEvent::eBeforeConnect, side, source, destination);
    // The points are fetched after both rounds of events, not before, so that no handler can run
    // between fetching and using them. An end that is gone by now gives null and makes the connect
    // fail.
    OzmConnectionPoint* s = MakePoint(source.GetReference());
    OzmConnectionPoint* d = MakePoint(destination.GetReference());
    bool connected = s && d && OzmConnectionPoint::Connect(s, d, Normalise(type));
    // This is sent even when the connect failed, so a handler cannot take it as proof of a link;
    // only the return value tells.
    Tell(OzmConnectionEvent::eAfterConnect, side, source, destination);
    return connected;
}

// The ends are copies, as for Connect.
bool Disconnect(const OzmProperty source, const OzmProperty destination, int side)
{
    if (!source.IsValid() || !destination.IsValid()) return false;
    if (!Tell(OzmConnectionEvent::eAskDisconnect, side, source, destination)) return false;
    Tell(OzmConnectionEvent::eBeforeDisconnect, side, source, destination);
    // Only existing points are looked up: if either end has none, there is no link to remove, and
    // no entry is created just to find that out.
    OzmConnectionPoint* s = OzmOwnConnectionPoint(source.GetReference());
    OzmConnectionPoint* d = OzmOwnConnectionPoint(destination.GetReference());
    bool disconnected = s && d && OzmConnectionPoint::Disconnect(s, d);
    // As in Connect, the closing event goes out whether or not a link was removed.
    Tell(OzmConnectionEvent::eAfterDisconnect, side, source, destination);
    return disconnected;
}

// The list a query reads: the cached view for the criteria.
struct View
{
    // Null for a property without a point. Count then gives 0, which keeps the bounds checks in
    // ObjectAt and PropertyAt from ever reaching At.
    OzmConnectionPoint* mPoint = nullptr;
    bool mSources = true;

    int Count() const
    {
        if (!mPoint) return 0;
        return mSources ? mPoint->GetSrcCount() : mPoint->GetDstCount();
    }
    // The index must lie below Count, as mPoint is used here without a test. A point without an
    // owner record gives a default reference, so even an index in range may yield nothing usable.
    OzmPropertyReference At(int index) const
    {
        OzmConnectionPoint* point = mSources ? mPoint->GetSrc(index) : mPoint->GetDst(index);
        return point && point->GetOwner() ? point->GetOwner()->GetProperty() : OzmPropertyReference();
    }
};

View MakeView(const OzmPropertyReference& property, const OzmCriteria& criteria, bool sources)
{
    View view;
    view.mSources = sources;
    OzmConnectionPoint* point = OzmOwnConnectionPoint(property);
    // Indices run over the filtered sub-connection, so index 1 means the second match for the
    // criteria, not the second connection of the property.
    if (point) view.mPoint = point->GetSubConnection(criteria.GetFilter());
    return view;
}

// Joined to the caller's criteria in the typed object queries, so that matches which are not
// objects stay out of their counts and indices.
OzmCriteria Objects()
{
    return OzmCriteria::ObjectType(OzmObject::ClassId);
}

// Every typed query of objects reads the view of And(criteria, Objects()):
// counts, indices, searches and collections share one view per criteria,
// and the conjunction is remembered on the criteria's own node.

OzmObject* ObjectAt(const View& view, int index)
{
    if (index < 0 || index >= view.Count()) return nullptr;
    OzmPropertyReference item = view.At(index);
    // Null is possible in range too, when the item has no table or its table has no owner; loops
    // over objects have to allow for it.
    return item.mTable ? item.mTable->GetOwner() : nullptr;
}

// Returns the first object of that name at or after start, in view order. With the names A, B, B,
// a start of 1 gives the second object and a start of 2 the third. A negative start counts as 0.
OzmObject* FindObject(const View& view, const char* name, int start)
{
    if (!name) return nullptr;
    for (int i = start < 0 ? 0 : start; i < view.Count(); ++i)
    {
        OzmObject* object = ObjectAt(view, i);
        if (object && std::strcmp(object->GetName(), name) == 0) return object;
    }
    return nullptr;
}

OzmProperty PropertyAt(const View& view, int index)
{
    if (index < 0 || index >= view.Count()) return OzmProperty();
    return OzmProperty(view.At(index));
}

OzmProperty FindPropertyIn(const View& view, const char* name, int start)
{
    if (!name) return OzmProperty();
    for (int i = start < 0 ? 0 : start; i < view.Count(); ++i)
    {
        OzmProperty property = PropertyAt(view, i);
        // The comparison is exact and case-sensitive. The validity test comes first, so no name is
        // asked of an invalid property.
        if (property.IsValid() && std::strcmp(property.GetName().Buffer(), name) == 0) return property;
    }
    return OzmProperty();
}

}  // namespace

bool OzmProperty::ConnectSrcObject(OzmObject* object, OzmConnection::EType type)
{
    // The object is the source and this property the destination. Side 0 marks a call that names
    // the source, side 1 in the Dst variants one that names the destination.
    return Connect(RootOf(object), *this, type, 0);
}

bool OzmProperty::ConnectDstObject(OzmObject* object, OzmConnection::EType type)
{
    return Connect(*this, RootOf(object), type, 1);
}

bool OzmProperty::ConnectSrcProperty(const OzmProperty& property)
{
    // No link type can be given between properties; eNone leaves the choice to the defaults in
    // Normalise.
    return Connect(property, *this, OzmConnection::eNone, 0);
}

bool OzmProperty::ConnectDstProperty(const OzmProperty& property)
{
    return Connect(*this, property, OzmConnection::eNone, 1);
}

bool OzmProperty::DisconnectSrcObject(OzmObject* object)
{
    return Disconnect(RootOf(object), *this, 0);
}

bool OzmProperty::DisconnectDstObject(OzmObject* object)
{
    return Disconnect(*this, RootOf(object), 1);
}

bool OzmProperty::DisconnectSrcProperty(const OzmProperty& property)
{
    return Disconnect(property, *this, 0);
}

bool OzmProperty::DisconnectDstProperty(const OzmProperty& property)
{
    return Disconnect(*this, property, 1);
}

bool OzmProperty::IsConnectedSrcObject(const OzmObject* object) const
{
    return IsConnectedSrcProperty(RootOf(object));
}

bool OzmProperty::IsConnectedDstObject(const OzmObject* object) const
{
    return IsConnectedDstProperty(RootOf(object));
}

bool OzmProperty::IsConnectedSrcProperty(const OzmProperty& property) const
{
    OzmConnectionPoint* d = OzmOwnConnectionPoint(GetReference());
    OzmConnectionPoint* s = OzmOwnConnectionPoint(property.GetReference());
    return d && s && d->IsConnectedSrc(s);
}

bool OzmProperty::IsConnectedDstProperty(const OzmProperty& property) const
{
    // A property never connected (a new object's root) has no point.
    OzmConnectionPoint* s = OzmOwnConnectionPoint(GetReference());
    if (!s) return false;
    OzmConnectionPoint* d = OzmOwnConnectionPoint(property.GetReference());
    // The link is looked up in the destination's source list, the same test as in
    // IsConnectedSrcProperty with the roles exchanged.
    return d && d->IsConnectedSrc(s);
}

int OzmProperty::GetSrcObjectCount() const
{
    return MakeView(GetReference(), Objects(), true).Count();
}

int OzmProperty::GetSrcObjectCount(const OzmCriteria& criteria) const
{
    return MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), true).Count();
}

OzmObject* OzmProperty::GetSrcObject(int index) const
{
    return ObjectAt(MakeView(GetReference(), Objects(), true), index);
}

OzmObject* OzmProperty::GetSrcObject(const OzmCriteria& criteria, int index) const
{
    // The index counts matches for these criteria, so only a count taken with the same criteria
    // bounds it.
    return ObjectAt(MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), true), index);
}

OzmObject* OzmProperty::FindSrcObject(const char* name, int start) const
{
    return FindObject(MakeView(GetReference(), Objects(), true), name, start);
}

OzmObject* OzmProperty::FindSrcObject(const OzmCriteria& criteria, const char* name, int start) const
{
    return FindObject(MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), true), name, start);
}

bool OzmProperty::DisconnectAllSrcObject()
{
    return DisconnectAllSrcObject(OzmCriteria());
}

bool OzmProperty::DisconnectAllSrcObject(const OzmCriteria& criteria)
{
    bool all = true;
    // Runs downwards because each removal shortens the list: going up, removing index 0 would move
    // the next source into its place and index 1 would skip it. Count and object are asked with
    // the same criteria, so the indices agree.
    for (int i = GetSrcObjectCount(criteria) - 1; i >= 0; --i)
        if (!DisconnectSrcObject(GetSrcObject(criteria, i))) all = false;
    // True also when nothing matched. One refused disconnect makes it false, but the remaining
    // sources are still tried.
    return all;
}

int OzmProperty::GetDstObjectCount() const
{
    return MakeView(GetReference(), Objects(), false).Count();
}

int OzmProperty::GetDstObjectCount(const OzmCriteria& criteria) const
{
    return MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), false).Count();
}

OzmObject* OzmProperty::GetDstObject(int index) const
{
    return ObjectAt(MakeView(GetReference(), Objects(), false), index);
}

OzmObject* OzmProperty::GetDstObject(const OzmCriteria& criteria, int index) const
{
    return ObjectAt(MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), false), index);
}

OzmObject* OzmProperty::GetFirstDstObjectOfClass(const OzmClassId& classId) const
{
    const OzmConnectionPoint* point = OzmOwnConnectionPoint(GetReference());
    if (!point) return nullptr;
    OzmObject* found = nullptr;
    // Destinations are tested one by one instead of through a filtered sub-connection. The object
    // is handed out through found, set just before the callback accepts.
    point->FirstDstWhere([&](const OzmConnectionPoint* destination) {
        const OzmPropertyConnectionPoint* owner = destination->GetOwner();
        if (!owner) return false;
        // Only root properties stand for objects.
        const OzmPropertyReference& reference = owner->GetProperty();
        // The root has id 0, so a link to another property of an object, say id 5, is not taken
        // for a link to the object itself.
        if (!reference.mTable || reference.mId != 0) return false;
        OzmObject* object = reference.mTable->GetOwner();
        if (!object || !object->InstanceIs(classId)) return false;
        found = object;
        return true;
    });
    return found;
}

OzmObject* OzmProperty::FindDstObject(const char* name, int start) const
{
    return FindObject(MakeView(GetReference(), Objects(), false), name, start);
}

OzmObject* OzmProperty::FindDstObject(const OzmCriteria& criteria, const char* name, int start) const
{
    return FindObject(MakeView(GetReference(), OzmCriteria::And(criteria, Objects()), false), name, start);
}

bool OzmProperty::DisconnectAllDstObject()
{
    return DisconnectAllDstObject(OzmCriteria());
}

bool OzmProperty::DisconnectAllDstObject(const OzmCriteria& criteria)
{
    bool all = true;
    // Downwards for the same reason as in DisconnectAllSrcObject.
    for (int i = GetDstObjectCount(criteria) - 1; i >= 0; --i)
        if (!DisconnectDstObject(GetDstObject(criteria, i))) all = false;
    return all;
}

int OzmProperty::GetSrcPropertyCount() const
{
    // Count, index and search over properties all use this one criterion, so an index found by one
    // holds for the others while the connections stay unchanged.
    return MakeView(GetReference(), OzmCriteria::IsProperty(), true).Count();
}

OzmProperty OzmProperty::GetSrcProperty(int index) const
{
    return PropertyAt(MakeView(GetReference(), OzmCriteria::IsProperty(), true), index);
}

OzmProperty OzmProperty::FindSrcProperty(const char* name, int start) const
{
    return FindPropertyIn(MakeView(GetReference(), OzmCriteria::IsProperty(), true), name, start);
}

int OzmProperty::GetDstPropertyCount() const
{
    return MakeView(GetReference(), OzmCriteria::IsProperty(), false).Count();
}

OzmProperty OzmProperty::GetDstProperty(int index) const
{
    return PropertyAt(MakeView(GetReference(), OzmCriteria::IsProperty(), false), index);
}

OzmProperty OzmProperty::FindDstProperty(const char* name, int start) const
{
    return FindPropertyIn(MakeView(GetReference(), OzmCriteria::IsProperty(), false), name, start);
}

void OzmCollectSrcObjects(const OzmProperty& property, const OzmCriteria& criteria, OzmArray<OzmObject*>& objects)
{
    OzmConnectionPoint* point = OzmOwnConnectionPoint(property.GetReference());
    if (!point) return;
    OzmArray<OzmConnectionPoint*> points;
    // The matches go into an array local to this call instead of being read through a View.
    point->CollectSources(OzmCriteria::And(criteria, Objects()).GetFilter(), points);
    for (int i = 0, count = points.GetCount(); i < count; ++i)
    {
        const OzmPropertyConnectionPoint* owner = points.GetAt(i)->GetOwner();
        OzmPropertyTable* table = owner ? owner->GetProperty().mTable : nullptr;
        // Objects are appended and what the array already held stays. Points that lead to no owner
        // are left out, so fewer objects than points may be added.
        if (OzmObject* object = table ? table->GetOwner() : nullptr) objects.Add(object);
    }
}

bool OzmHasSrcObjects(const OzmProperty& property, const OzmCriteria& criteria)
{
    return OzmFirstSrcObject(property, criteria) != nullptr;
}

OzmObject* OzmFirstSrcObject(const OzmProperty& property, const OzmCriteria& criteria)
{
    OzmConnectionPoint* point = OzmOwnConnectionPoint(property.GetReference());
    // With no sources at all the answer is known before the criteria are combined.
    if (!point || point->GetSrcCount() == 0) return nullptr;
    const OzmConnectionPoint* first = point->FirstSource(OzmCriteria::And(criteria, Objects()).GetFilter());
    const OzmPropertyConnectionPoint* owner = first ? first->GetOwner() : nullptr;
    OzmPropertyTable* table = owner ? owner->GetProperty().mTable : nullptr;
    return table ? table->GetOwner() : nullptr;
}

int OzmCountSrcObjects(const OzmProperty& property, const OzmCriteria& criteria)
{
    OzmConnectionPoint* point = OzmOwnConnectionPoint(property.GetReference());
    if (!point || point->GetSrcCount() == 0) return 0;
    constexpr int kCountedInPlace = 8;
    const int count = point->CountSources(OzmCriteria::And(criteria, Objects()).GetFilter(), kCountedInPlace);
    // Zero is a valid count, so only a negative result means that none was obtained within the
    // limit. The view for the same criteria then gives the number.
    return count >= 0 ? count : property.GetSrcObjectCount(criteria);
}

bool OzmProperty::ClearConnectCache()
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return false;
    OzmPropertyConnectionPoint* record = table->GetConnectionRecord(mId);
    // False says that there was no record and so nothing to clear.
    if (!record) return false;
    record->GetConnectionPoint()->ClearSubConnections();
    return true;
}

// Removes the links in both directions, sources first, through the ordinary disconnect calls, so
// owners are told and may refuse; a refused link stays. It reads the point's unfiltered lists, so
// objects and plain properties are both covered.
void OzmProperty::DisconnectAllOwn()
{
    OzmConnectionPoint* point = OzmOwnConnectionPoint(GetReference());
    if (!point) return;
    for (int i = point->GetSrcCount() - 1; i >= 0;)
    {
        OzmConnectionPoint* source = point->GetSrc(i);
        if (source && source->GetOwner()) DisconnectSrcProperty(OzmProperty(source->GetOwner()->GetProperty()));
        // The index moves down even after a refusal, otherwise a link that stays would hold the
        // loop forever.
        --i;
        // Handlers may remove further links during the call. If index 4 of 5 was handled and 2
        // links remain, i is 3 here and is pulled back to 1; with none left it becomes -1 and the
        // loop ends.
        if (i >= point->GetSrcCount()) i = point->GetSrcCount() - 1;
    }
    for (int i = point->GetDstCount() - 1; i >= 0;)
    {
        OzmConnectionPoint* destination = point->GetDst(i);
        if (destination && destination->GetOwner())
            DisconnectDstProperty(OzmProperty(destination->GetOwner()->GetProperty()));
        --i;
        // The same pull-back as for the sources, against the destination count.
        if (i >= point->GetDstCount()) i = point->GetDstCount() - 1;
    }
}
