/*
 * Implements a document: a collection that can nest in other documents, marks some members as root
 * members, and owns one info object and a list of takes. Membership runs over object connections,
 * root membership over a second connection to the SourceObject property. The questions about
 * references between documents share one depth-first walk and a collector that drops repeats. The
 * info object and its document point at each other, and TakeDocumentInfo is the one place here
 * that changes both links. Animation stacks are matched to takes by name.
 */
#include "objects/document.h"

#include <cstring>

#include "base/hook_new.h"
#include "base/red_black_tree.h"
#include "objects/class_roles.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"
#include "objects/take_info.h"

OzmClassId OzmDocument::ClassId;

namespace {
// Null until a hook is set; SetTakeInfo then stores the take and leaves the stack alone. There is
// one slot, so a later hook replaces the earlier one.
OzmTakeStackResetFunc sTakeStackReset = nullptr;
}

void OzmSetTakeStackResetHook(OzmTakeStackResetFunc hook)
{
    sTakeStackReset = hook;
}

namespace {
OzmCriteria Objects()
{
    return OzmCriteria::ObjectType(OzmObject::ClassId);
}

// Animation stacks and layers are found by their roles, so the document
// needs no animation header; while no such class is registered the ids are
// invalid and a document holds no stack.
OzmClassId AnimStackClass()
{
    return OzmClassOfRole(EOzmClassRole::eAnimStack);
}

OzmClassId AnimLayerClass()
{
    return OzmClassOfRole(EOzmClassRole::eAnimLayer);
}

OzmDocument* AsDocument(OzmObject* object)
{
    // The id is tested first, so while the document class is not registered no object counts as a
    // document.
    return object && OzmDocument::ClassId.IsValid() && object->Is(OzmDocument::ClassId)
               ? static_cast<OzmDocument*>(object)
               : nullptr;
}

// The documents from this one up to its root, this one first. A chain that
// runs into itself stops at the repeat.
void CollectChain(const OzmDocument* document, OzmArray<OzmDocument*>& chain)
{
    // The array must come in empty, because the repeat test searches all of it. If A lies in B and
    // B in A, starting at A gives A, B and stops.
    for (OzmDocument* d = const_cast<OzmDocument*>(document); d && chain.Find(d) < 0; d = d->GetDocument())
        chain.Add(d);
}

// What the walks below gather: each element once, in the order first met,
// and each document walked once (a document may contain itself through
// other documents).
struct Collector
{
    // Emptying the caller's array here means every query drops old results, even one that then
    // finds nothing.
    explicit Collector(OzmArray<OzmObject*>& out) : mOut(out) { mOut.Clear(); }
    void Add(OzmObject* object)
    {
        // Insert reports whether the element was new. The set answers that question, while the
        // array keeps the order of first meeting.
        if (mSeen.Insert(object).mSecond) mOut.Add(object);
    }
    // False when the document was walked already.
    bool Visit(const OzmDocument* document) { return mVisited.Insert(document).mSecond; }

    OzmArray<OzmObject*>& mOut;
    OzmSet<const OzmObject*> mSeen;
    OzmSet<const OzmDocument*> mVisited;
};

// Walks document's members and, depth first, those of the documents among
// them, each document once: onMember for every member, then onDocument for
// the document itself once its members are done.
template <class OnMember, class OnDocument>
void WalkMembers(const OzmDocument* document, Collector& out, OnMember& onMember, OnDocument& onDocument)
{
    // Marked before its members are walked, which is what ends a cycle. With A holding B and B
    // holding A, the inner visit to A returns at once, then B and A are finished in that order.
    if (!out.Visit(document)) return;
    const OzmCriteria objects = Objects();
    // Read once for the whole loop, so the callbacks must not connect or disconnect members; the
    // ones below only collect.
    const int count = document->GetSrcObjectCount(objects);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = document->GetSrcObject(objects, i);
        if (!member) continue;
        // A nested document is passed here as a member and again to onDocument when its own walk
        // ends.
        onMember(member);
        if (OzmDocument* inner = AsDocument(member)) WalkMembers(inner, out, onMember, onDocument);
    }
    onDocument(document);
}

void ReferencedDocuments(const OzmDocument* document, Collector& out)
{
    auto addOwnerOfTarget = [&](const OzmObject* object) {
        if (OzmObject* target = object->GetReferenceTo())
            if (OzmDocument* owner = target->GetDocument()) out.Add(owner);
    };
    // The same test serves as onDocument because the starting document need not be a member of
    // anything walked. Nested documents are tested twice, which the collector absorbs.
    WalkMembers(document, out, addOwnerOfTarget, addOwnerOfTarget);
}

void ReferencedObjects(const OzmDocument* document, const OzmDocument* of, Collector& out)
{
    auto addTargetIn = [&](const OzmObject* object) {
        OzmObject* target = object->GetReferenceTo();
        // Only the target's direct document is compared: an object in a document nested inside of
        // does not match.
        if (target && target->GetDocument() == of) out.Add(target);
    };
    WalkMembers(document, out, addTargetIn, addTargetIn);
}

void ReferencingDocuments(const OzmDocument* document, Collector& out)
{
    auto addReferrerOwners = [&](OzmObject* member) {
        const int referencing = member->GetReferencedByCount();
        for (int r = 0; r < referencing; ++r)
            if (OzmObject* by = member->GetReferencedBy(r))
                if (OzmDocument* owner = by->GetDocument()) out.Add(owner);
    };
    // For a document's own referrers, those that belong to that same document are left out: a
    // member of X referring to X does not by this test make X a referencing document.
    auto addOtherReferrerOwners = [&](const OzmDocument* walked) {
        const int referencing = walked->GetReferencedByCount();
        for (int r = 0; r < referencing; ++r)
            if (OzmObject* by = walked->GetReferencedBy(r))
                if (OzmDocument* owner = by->GetDocument(); owner && owner != walked) out.Add(owner);
    };
    WalkMembers(document, out, addReferrerOwners, addOtherReferrerOwners);
}

// Members of within (and of the documents among them) that refer into of.
void ReferencingObjects(const OzmDocument* of, const OzmDocument* within, Collector& out)
{
    auto addIfReferringInto = [&](OzmObject* member) {
        OzmObject* target = member->GetReferenceTo();
        if (target && target->GetDocument() == of) out.Add(member);
    };
    // Nested documents are already tested as members, and within itself is not a candidate, so
    // nothing is left to do for a finished document.
    auto nothing = [](const OzmDocument*) {};
    WalkMembers(within, out, addIfReferringInto, nothing);
}
}  // namespace

OzmDocument* OzmDocument::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmDocument*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmDocument* OzmDocument::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmDocument*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmDocument::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmDocument(manager, name), source);
}

// ---- Overridden operations --------------------------------------------------------------

OzmObject& OzmDocument::CopyFrom(const OzmObject& source)
{
    // Copying from itself or from an object of another class changes nothing; the class test also
    // makes the cast below valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmCollection::CopyFrom(source);
    const OzmDocument& document = static_cast<const OzmDocument&>(source);
    // The pointer is shared, unlike the takes and the info, which are copied.
    mPeripheral = document.mPeripheral;
    OzmString stackName = document.ActiveAnimStackName.Get();
    ActiveAnimStackName.Set(&stackName, eOzmString);
    // Copies join the takes already held.
    for (int i = 0; i < document.mTakeInfos.GetCount(); ++i)
    {
        // Each document deletes its own takes in TearDown, so sharing the pointers would delete
        // them twice. Until Add succeeds nothing owns the copy, hence the catch.
        OzmTakeInfo* copy = new OzmTakeInfo(*document.mTakeInfos.GetAt(i));
        try
        {
            mTakeInfos.Add(copy);
        }
        catch (...)
        {
            delete copy;
            throw;
        }
    }
    // A document left without info by Clear() stays without one.
    if (mDocumentInfo)
    {
        // Cleared first, so a source without info leaves this document with an emptied info and
        // not its old content.
        mDocumentInfo->Clear();
        if (document.mDocumentInfo) mDocumentInfo->CopyFrom(*document.mDocumentInfo);
    }
    return *this;
}

void OzmDocument::CompactMemory()
{
    const OzmCriteria objects = Objects();
    const int count = GetSrcObjectCount(objects);
    for (int i = 0; i < count; ++i)
        if (OzmObject* member = GetSrcObject(objects, i)) member->CompactMemory();
    // An empty take list gives its storage back.
    if (mTakeInfos.GetCount() == 0) mTakeInfos.Clear();
}

void OzmDocument::InitializeFrom(const OzmObject* source)
{
    OzmCollection::InitializeFrom(source);
    mPeripheral = nullptr;
    OzmManager* manager = GetManager();
    // An info already held is kept, so a repeated call does not replace it.
    if (!manager || mDocumentInfo) return;
    OzmObject* info = OzmManagerCreateObject(manager, OzmDocumentInfo::ClassId, "", nullptr, nullptr);
    if (!info) return;
    // The document alone owns its info.
    manager->RemoveObject(info);
    // The guard above ensures that no info was held, so the returned pointer is null and can be
    // dropped.
    TakeDocumentInfo(static_cast<OzmDocumentInfo*>(info));
    const OzmDocument* document = OzmCast<OzmDocument>(source);
    // Takes the content and not the object, so each document still has an info of its own to
    // destroy.
    if (document && document->mDocumentInfo) mDocumentInfo->CopyFrom(*document->mDocumentInfo);
}

void OzmDocument::DefineProperties(bool force)
{
    OzmCollection::DefineProperties(force);
    bool found = false;
    SourceObject = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, "SourceObject", "", true, &found);
    SourceObject.ModifyFlag(OzmPropertyFlags::eStatic, true);
    ActiveAnimStackName = OzmProperty::Create(RootProperty, OzmStringDT, "ActiveAnimStackName", "", true, &found);
    ActiveAnimStackName.ModifyFlag(OzmPropertyFlags::eStatic, true);
    // By now found speaks of ActiveAnimStackName, as the second Create overwrote the answer for
    // SourceObject. SourceObject gets no default value; its connections are what matter.
    if (force || !found)
    {
        OzmString empty;
        ActiveAnimStackName.Set(&empty, eOzmString);
    }
}

void OzmDocument::TearDown(bool recursive)
{
    // The list holds plain pointers, so the takes are deleted one by one before it is cleared; a
    // second call then finds nothing to delete.
    for (int i = 0; i < mTakeInfos.GetCount(); ++i) delete mTakeInfos.GetAt(i);
    mTakeInfos.Clear();
    // Unlinked on both sides first, so the info no longer points at this document while it is
    // being destroyed.
    if (OzmDocumentInfo* info = TakeDocumentInfo(nullptr)) info->Destroy();
    OzmCollection::TearDown(recursive);
}

void OzmDocument::SetDocument(OzmDocument* document)
{
    OzmDocument* current = GetDocument();
    // Joining the document it already belongs to changes nothing.
    if (current && current == document) return;
    // The old document is left before the new one is joined. Null, or this document itself,
    // therefore means leaving only.
    if (current) DisconnectDstObject(current);
    if (!document || document == this) return;
    if (!IsConnectedDstObject(document)) ConnectDstObject(document, OzmConnection::eNone);
}

bool OzmDocument::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // Answers no when an object asks to connect to this document's root property while already
    // connected to the document, so membership is not doubled. SourceObject is a different
    // property, so the second connection of a root member is not caught by this test.
    if (event.GetType() == OzmConnectionEvent::eAskConnect && event.GetSide() == 0 && event.GetDst() &&
        event.GetSrc() && *event.GetDst() == RootProperty && event.GetSrc()->IsConnectedDstObject(this))
        return false;
    return OzmCollection::OnConnectionEvent(event);
}

void OzmDocument::Clear()
{
    // No new info is made here, so GetDocumentInfo-style callers must expect none until
    // SetDocumentInfo supplies one.
    if (OzmDocumentInfo* info = TakeDocumentInfo(nullptr)) info->Destroy();
    OzmCollection::Clear();
}

bool OzmDocument::AddMember(OzmObject* member)
{
    return ConnectSrcObject(member, OzmConnection::eNone);
}

bool OzmDocument::IsRootMember(const OzmObject* member) const
{
    return SourceObject.IsConnectedSrcObject(member);
}

// ---- Root members -----------------------------------------------------------------------

bool OzmDocument::AddRootMember(OzmObject* member)
{
    // The result is ignored on purpose of order: an object that is already a member can still
    // become a root member, and the return value tells only about that second connection.
    AddMember(member);
    return SourceObject.ConnectSrcObject(member, OzmConnection::eNone);
}

bool OzmDocument::RootRootRemoveMember(OzmObject* member)
{
    // Both connections must go; dropping only the membership would leave the object counted among
    // the root members.
    RemoveMember(member);
    return SourceObject.DisconnectSrcObject(member);
}

int OzmDocument::GetRootMemberCount() const
{
    // Root queries ask SourceObject and not the document, so members added by AddMember alone are
    // not counted.
    return SourceObject.GetSrcObjectCount();
}

int OzmDocument::GetRootMemberCount(const OzmClassId& classId) const
{
    return SourceObject.GetSrcObjectCount(OzmCriteria::ObjectType(classId));
}

int OzmDocument::GetRootMemberCount(const OzmCriteria& criteria) const
{
    return SourceObject.GetSrcObjectCount(criteria);
}

OzmObject* OzmDocument::GetRootMember(int index) const
{
    return SourceObject.GetSrcObject(index);
}

OzmObject* OzmDocument::GetRootMember(const OzmClassId& classId, int index) const
{
    return SourceObject.GetSrcObject(OzmCriteria::ObjectType(classId), index);
}

OzmObject* OzmDocument::GetRootMember(const OzmCriteria& criteria, int index) const
{
    return SourceObject.GetSrcObject(criteria, index);
}

OzmObject* OzmDocument::FindRootMember(const OzmClassId& classId, const char* name) const
{
    return SourceObject.FindSrcObject(OzmCriteria::ObjectType(classId), name, 0);
}

// ---- Nesting ----------------------------------------------------------------------------

OzmString OzmDocument::GetPathToRootDocument() const
{
    OzmArray<OzmDocument*> chain;
    CollectChain(this, chain);
    OzmString path;
    // The chain starts at this document, so it is read backwards to put the root first: C in B in
    // root A gives "A::B::C".
    for (int i = chain.GetCount() - 1; i >= 0; --i)
    {
        // Tests the text and not the index, so a root with an empty name leaves no leading
        // separator: "", "B", "C" give "B::C".
        if (path.Size() > 0) path += "::";
        path += chain.GetAt(i)->GetNameOnly();
    }
    return path;
}

void OzmDocument::GetDocumentPathToRootDocument(OzmArray<OzmDocument*>& documents, bool first) const
{
    if (first) documents.Clear();
    // A separate array is needed when appending: entries already in documents would look like
    // repeats to CollectChain and cut the chain short.
    OzmArray<OzmDocument*> chain;
    CollectChain(this, chain);
    for (int i = chain.GetCount() - 1; i >= 0; --i) documents.Add(chain.GetAt(i));
}

// ---- Document info ----------------------------------------------------------------------

void OzmDocument::SetDocumentInfo(OzmDocumentInfo* info)
{
    // Without this test the info would come back as the previous one below and be destroyed while
    // still in use.
    if (info == mDocumentInfo) return;
    // Two documents holding one info would both destroy it.
    if (info && info->mDocument) info->mDocument->TakeDocumentInfo(nullptr);
    // The new info is in place before the old one is destroyed. Null destroys the current info and
    // leaves none.
    if (OzmDocumentInfo* previous = TakeDocumentInfo(info)) previous->Destroy();
}

OzmDocumentInfo* OzmDocument::TakeDocumentInfo(OzmDocumentInfo* info)
{
    // The caller becomes the owner of the returned info and must destroy or keep it. An info held
    // by another document has to be released there first, as SetDocumentInfo does, since only this
    // document's old link is undone here.
    OzmDocumentInfo* previous = mDocumentInfo;
    if (previous) previous->mDocument = nullptr;
    mDocumentInfo = info;
    if (info) info->mDocument = this;
    return previous;
}

// ---- Content ----------------------------------------------------------------------------

namespace {
int HandleContent(OzmDocument& document, OzmStatus* status, bool load)
{
    const OzmCriteria objects = Objects();
    const int count = document.GetSrcObjectCount(objects);
    // An empty document returns before status is touched, so status keeps whatever it held.
    if (count == 0) return 0;
    if (status) status->Clear();
    if (!document.GetPeripheral())
    {
        if (status) status->SetCode(OzmStatus::eFailure, "There is no Off-load peripheral associated to the Document");
        return 0;
    }
    int handled = 0;
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = document.GetSrcObject(objects, i);
        if (!member) continue;
        int result = load ? member->ContentLoad() : member->ContentUnload();
        // One failure does not stop the loop: results 1, 0, 1 return 2 with a failure in status.
        // Any result other than 0 or 1 is neither counted nor reported.
        if (result == 1)
            ++handled;
        else if (result == 0 && status)
            status->SetCode(OzmStatus::eFailure, "Failed to off-load one or more objects");
    }
    return handled;
}
}  // namespace

int OzmDocument::LoadContent(OzmStatus* status)
{
    return HandleContent(*this, status, true);
}

int OzmDocument::UnloadContent(OzmStatus* status)
{
    return HandleContent(*this, status, false);
}

// ---- References between documents ------------------------------------------------------

int OzmDocument::GetReferencedDocuments(OzmArray<OzmObject*>& documents) const
{
    Collector out(documents);
    ReferencedDocuments(this, out);
    return documents.GetCount();
}

int OzmDocument::GetReferencedObjects(const OzmDocument* document, OzmArray<OzmObject*>& objects) const
{
    Collector out(objects);
    // A null document finds nothing, but the collector has already emptied the array, so the
    // result is 0.
    if (document) ReferencedObjects(this, document, out);
    return objects.GetCount();
}

int OzmDocument::GetReferencingDocuments(OzmArray<OzmObject*>& documents) const
{
    Collector out(documents);
    ReferencingDocuments(this, out);
    return documents.GetCount();
}

int OzmDocument::GetReferencingObjects(const OzmDocument* document, OzmArray<OzmObject*>& objects) const
{
    Collector out(objects);
    if (!document) return 0;
    ReferencingObjects(this, document, out);
    // The walk matches targets that belong to this document, which misses references to the
    // document itself. Those are added here when the referrer belongs directly to document.
    const int referencing = GetReferencedByCount();
    for (int r = 0; r < referencing; ++r)
        if (OzmObject* by = GetReferencedBy(r); by && by->GetDocument() == document) out.Add(by);
    return objects.GetCount();
}

// ---- Animation stacks -------------------------------------------------------------------

bool OzmDocument::CreateAnimStack(const char* name, OzmStatus* status)
{
    if (status) status->Clear();
    const char* stackName = name ? name : "";
    const OzmClassId stackClass = AnimStackClass();
    // Names identify stacks in the lookups below, so a second stack of the same name is refused. A
    // null name counts as the empty one.
    if (stackClass.IsValid() && FindSrcObject(OzmCriteria::ObjectType(stackClass), stackName, 0))
    {
        if (status) status->SetCode(OzmStatus::eFailure, "An AnimStack with this name already exists: %s", stackName);
        return false;
    }
    OzmObject* stack =
        stackClass.IsValid() ? OzmManagerCreateObject(GetManager(), stackClass, stackName, this, nullptr) : nullptr;
    const OzmClassId layerClass = AnimLayerClass();
    // An invalid class id or a failed creation leaves a null pointer, so the single test below
    // covers every case.
    OzmObject* layer = stack && layerClass.IsValid()
                           ? OzmManagerCreateObject(GetManager(), layerClass, "Layer0", this, nullptr)
                           : nullptr;
    if (!stack || !layer || !stack->Is(OzmCollection::ClassId))
    {
        if (status) status->SetCode(OzmStatus::eFailure, "Unable to create the the animation stack: %s", stackName);
        return false;
    }
    // The layer was created with this document as its container; this also puts it into the stack.
    // The test above on the stack's class is what allows the cast.
    static_cast<OzmCollection*>(stack)->AddMember(layer);
    return true;
}

bool OzmDocument::RemoveAnimStack(const char* name)
{
    const OzmClassId stackClass = AnimStackClass();
    if (!stackClass.IsValid()) return false;
    OzmObject* stack = FindSrcObject(OzmCriteria::ObjectType(stackClass), name ? name : "", 0);
    if (!stack) return false;
    stack->Destroy(false);
    return true;
}

void OzmDocument::FillAnimStackNameArray(OzmArray<OzmString*>& names) const
{
    // The array owns its strings, so those from an earlier call are deleted first. Entries must
    // come from OzmHookNew, and the caller releases the final ones with OzmHookDelete.
    for (int i = 0; i < names.GetCount(); ++i) OzmHookDelete(names.GetAt(i));
    names.Clear();
    const OzmClassId stackClass = AnimStackClass();
    if (!stackClass.IsValid()) return;
    const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
    const int count = GetSrcObjectCount(stacks);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* stack = GetSrcObject(stacks, i);
        if (!stack) continue;
        // A copy, so the names outlive the stacks; it is freed again if Add throws, as the array
        // does not hold it yet.
        OzmString* copy = OzmHookNew<OzmString>(stack->GetName());
        try
        {
            names.Add(copy);
        }
        catch (...)
        {
            OzmHookDelete(copy);
            throw;
        }
    }
}

bool OzmDocument::HasAnimStack(const char* name) const
{
    const OzmClassId stackClass = AnimStackClass();
    if (!stackClass.IsValid()) return false;
    const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
    const int count = GetSrcObjectCount(stacks);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* stack = GetSrcObject(stacks, i);
        // The whole name is compared exactly, with case; null matches a stack with an empty name.
        if (stack && std::strcmp(stack->GetName(), name ? name : "") == 0) return true;
    }
    return false;
}

// ---- Take information -------------------------------------------------------------------

OzmTakeInfo* OzmDocument::GetTakeInfo(const char* name) const
{
    const char* wanted = name ? name : "";
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
    {
        OzmTakeInfo* take = mTakeInfos.GetAt(i);
        // The first match wins. The pointer returned stays the document's property and is deleted
        // in TearDown.
        if (std::strcmp(take->mName.Buffer(), wanted) == 0) return take;
    }
    return nullptr;
}

bool OzmDocument::SetTakeInfo(const OzmTakeInfo& take)
{
    const char* name = take.mName.Buffer();
    // A take is accepted only for a stack that exists, so CreateAnimStack has to come first.
    if (!HasAnimStack(name)) return false;
    OzmTakeInfo* stored = GetTakeInfo(name);
    // An existing take is overwritten in place, so pointers handed out by GetTakeInfo remain valid
    // and see the new content.
    if (stored)
        *stored = take;
    else
    {
        stored = new OzmTakeInfo(take);
        try
        {
            mTakeInfos.Add(stored);
        }
        catch (...)
        {
            delete stored;
            throw;
        }
    }
    OzmObject* stack = FindSrcObject(OzmCriteria::ObjectType(AnimStackClass()), name, 0);
    // The hook gets the stored take and not the caller's, so what it is given belongs to the
    // document.
    if (stack && sTakeStackReset) sTakeStackReset(*stack, *stored);
    return true;
}
