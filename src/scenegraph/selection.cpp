/*
 * Ties selected objects to selection sets through object connections. A selection node holds its
 * object as a source object and finds its set among its destination objects. When the object is
 * disconnected, OnConnectionEvent takes the node out of the set, except while SetSelectionObject
 * swaps objects with mReplacing raised. The index queries of the set resolve an object to a
 * selection node and copy one of its lists.
 */
#include "scenegraph/selection.h"

#include <cstring>

#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmSelectionNode::ClassId;
OzmClassId OzmSelectionSet::ClassId;

namespace {
// Tells a selection node by its class name and returns it as it is. For another object it follows
// the object's destination connections rather than a member list, and takes the first selection
// node found. The result is null when there is none, which the callers test.
const OzmSelectionNode* SelectionNodeOf(OzmObject* object)
{
    if (!object) return nullptr;
    if (std::strcmp(object->GetClassId().GetName(), "OzmSelectionNode") == 0)
        return static_cast<const OzmSelectionNode*>(object);
    OzmObject* found = object->GetDstObject(OzmCriteria::ObjectType(OzmSelectionNode::ClassId), 0);
    return static_cast<const OzmSelectionNode*>(found);
}
}  // namespace

// ---- Selection node ----------------------------------------------------------

OzmSelectionNode* OzmSelectionNode::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSelectionNode*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSelectionNode* OzmSelectionNode::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSelectionNode*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSelectionNode::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSelectionNode(manager, name), source);
}

void OzmSelectionNode::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mIsTheNodeInSet = false;
    // The entries are pointers to this node's own arrays, so the list is rebuilt for every new
    // object; entries taken over from a source would point into that other node. The order matches
    // ESelectType: index 0 is eVertexLevel, 1 is eEdgeLevel and 2 is eFaceLevel. eObjectLevel has
    // no list.
    mSubTypeSelectedIndexArrays.Clear();
    mSubTypeSelectedIndexArrays.Add(&mVertexIndexArray);
    mSubTypeSelectedIndexArrays.Add(&mEdgeIndexArray);
    mSubTypeSelectedIndexArrays.Add(&mPolygonIndexArray);
}

bool OzmSelectionNode::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // Reacts to a finished disconnect in which this node's root property was the destination and
    // another object's root the source, that is, a whole object leaving the node. Links between
    // other properties, and links where this node is the source, pass straight to the base class.
    if (!mReplacing && event.GetType() == OzmConnectionEvent::eAfterDisconnect && event.GetDst() &&
        *event.GetDst() == RootProperty && event.GetSrc() && event.GetSrc()->IsRoot())
    {
        if (OzmObject* set = GetDstObject(OzmCriteria::ObjectType(OzmSelectionSet::ClassId), 0))
            DisconnectDstObject(set);
    }
    return OzmObject::OnConnectionEvent(event);
}

bool OzmSelectionNode::SetSelectionObject(OzmObject* object)
{
    // Replacing the object keeps the node in its set.
    mReplacing = true;
    // Dropping every source first makes the new object the one at index 0, which
    // GetSelectionObject reads. The disconnect events arrive while mReplacing is still true, so
    // the flag must not be lowered before this call has returned.
    if (GetSrcObjectCount() > 0) DisconnectAllSrcObject();
    mReplacing = false;
    return object && ConnectSrcObject(object);
}

OzmObject* OzmSelectionNode::GetSelectionObject() const
{
    // The count is checked first so that index 0 is not requested from an empty list.
    return GetSrcObjectCount() > 0 ? GetSrcObject(0) : nullptr;
}

bool OzmSelectionNode::IsValid() const
{
    return GetSrcObjectCount() > 0;
}

// ---- Selection set -----------------------------------------------------------

OzmSelectionSet* OzmSelectionSet::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSelectionSet*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSelectionSet* OzmSelectionSet::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSelectionSet*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSelectionSet::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSelectionSet(manager, name), source);
}

void OzmSelectionSet::DefineProperties(bool force)
{
    OzmCollection::DefineProperties(force);
    const OzmString empty;
    OzmDefineProperty(SelectionSetAnnotation, RootProperty, OzmStringDT, "SelectionSetAnnotation", empty, eOzmString,
                      force);
}

void OzmSelectionSet::GetFaceSelection(OzmObject* object, OzmArray<int>& indexes) const
{
    // The assignment replaces what the caller's array held. A selection node with an empty list
    // therefore empties the array, whereas finding no node leaves it untouched. The edge and
    // vertex queries work the same way.
    if (const OzmSelectionNode* node = SelectionNodeOf(object)) indexes = node->mPolygonIndexArray;
}

void OzmSelectionSet::GetEdgeSelection(OzmObject* object, OzmArray<int>& indexes) const
{
    if (const OzmSelectionNode* node = SelectionNodeOf(object)) indexes = node->mEdgeIndexArray;
}

void OzmSelectionSet::GetVertexSelection(OzmObject* object, OzmArray<int>& indexes) const
{
    if (const OzmSelectionNode* node = SelectionNodeOf(object)) indexes = node->mVertexIndexArray;
}

void OzmSelectionSet::GetSelectionNodesAndDirectObjects(OzmArray<OzmSelectionNode*>& nodes,
                                                        OzmArray<OzmObject*>& objects) const
{
    const int count = GetMemberCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = GetMember(i);
        // The match is on the exact class name, so a member whose class has another name goes to
        // the object array, even if that class derives from OzmSelectionNode.
        if (std::strcmp(member->GetClassId().GetName(), "OzmSelectionNode") == 0)
            nodes.Add(static_cast<OzmSelectionNode*>(member));
        else
            objects.Add(member);
    }
}
