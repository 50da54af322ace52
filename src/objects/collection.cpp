/*
 * Keeps groups of objects purely as connections: a member is a source object of the collection,
 * and no separate member list exists here. Adding, removing, counting and finding therefore all go
 * to the source-connection calls inherited from OzmObject. Create asks the manager for an object
 * by class id, while Allocate is where the instance is constructed. The exclusive variant changes
 * only admission, by looking at the candidate's destinations before connecting it.
 */
#include "objects/collection.h"

#include "objects/object_manager_link.h"

OzmClassId OzmCollection::ClassId;
OzmClassId OzmCollectionExclusive::ClassId;

namespace {
// The cast is unchecked, so classId must name T or a class derived from it; each Create passes its
// own ClassId.
template <class T>
T* CreateIn(OzmManager* manager, const OzmClassId& classId, const char* name)
{
    return manager ? static_cast<T*>(OzmManagerCreateObject(manager, classId, name, nullptr, nullptr)) : nullptr;
}

template <class T>
T* CreateIn(OzmObject* container, const OzmClassId& classId, const char* name)
{
    // The new object's manager is taken from the container, so a container without one yields
    // null.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<T*>(OzmManagerCreateObject(container->GetManager(), classId, name, container, nullptr));
}
}  // namespace

// ---- OzmCollection ----------------------------------------------------------------------

OzmCollection* OzmCollection::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmCollection>(manager, ClassId, name);
}

OzmCollection* OzmCollection::Create(OzmObject* container, const char* name)
{
    return CreateIn<OzmCollection>(container, ClassId, name);
}

OzmObject* OzmCollection::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCollection(manager, name), source);
}

void OzmCollection::Clear()
{
    DisconnectAllSrcObject();
}

bool OzmCollection::AddMember(OzmObject* member)
{
    return ConnectSrcObject(member, OzmConnection::eNone);
}

bool OzmCollection::RemoveMember(OzmObject* member)
{
    return DisconnectSrcObject(member);
}

bool OzmCollection::IsMember(const OzmObject* member) const
{
    return IsConnectedSrcObject(member);
}

void OzmCollection::SetSelectedAll(bool selected)
{
    // The same criterion as GetMemberCount() and GetMember(int), so all three walk the same
    // sequence.
    const OzmCriteria objects = OzmCriteria::ObjectType(OzmObject::ClassId);
    // Counted each round: a handler may change the members.
    for (int i = 0; i < GetSrcObjectCount(objects); ++i)
        if (OzmObject* member = GetSrcObject(objects, i)) member->SetSelected(selected);
}

int OzmCollection::GetMemberCount() const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(OzmObject::ClassId));
}

int OzmCollection::GetMemberCount(const OzmClassId& classId) const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(classId));
}

int OzmCollection::GetMemberCount(const OzmCriteria& criteria) const
{
    return GetSrcObjectCount(criteria);
}

OzmObject* OzmCollection::GetMember(int index) const
{
    return GetSrcObject(OzmCriteria::ObjectType(OzmObject::ClassId), index);
}

// The index counts matching members only: with members of classes X, Y, X, index 1 for X is the
// third member, while GetMember(1) is the second.
OzmObject* OzmCollection::GetMember(const OzmClassId& classId, int index) const
{
    return GetSrcObject(OzmCriteria::ObjectType(classId), index);
}

OzmObject* OzmCollection::GetMember(const OzmCriteria& criteria, int index) const
{
    return GetSrcObject(criteria, index);
}

OzmObject* OzmCollection::FindMember(const OzmClassId& classId, const char* name) const
{
    return FindSrcObject(OzmCriteria::ObjectType(classId), name, 0);
}

// ---- OzmCollectionExclusive -------------------------------------------------------------

OzmCollectionExclusive* OzmCollectionExclusive::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmCollectionExclusive>(manager, ClassId, name);
}

OzmCollectionExclusive* OzmCollectionExclusive::Create(OzmObject* container, const char* name)
{
    return CreateIn<OzmCollectionExclusive>(container, ClassId, name);
}

OzmObject* OzmCollectionExclusive::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCollectionExclusive(manager, name), source);
}

bool OzmCollectionExclusive::AddMember(OzmObject* member)
{
    // Tested first because the next check calls through member.
    if (!member) return false;
    // The collection's own class: a display layer looks for display layers.
    if (member->GetDstObjectCount(OzmCriteria::ObjectType(GetClassId())) != 0) return false;
    // Reached only with no such destination. This collection counts as one too, so adding a
    // present member again returns false.
    return ConnectSrcObject(member, OzmConnection::eNone);
}
