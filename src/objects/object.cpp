#include "objects/object.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "base/alloc.h"
#include "objects/class_registry.h"
#include "objects/class_roles.h"
#include "objects/define_record.h"
#include "objects/document.h"
#include "objects/object_filter.h"
#include "objects/object_manager_link.h"
#include "objects/peripheral.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"
#include "objects/startup.h"

OzmClassId OzmObject::ClassId;
thread_local const OzmObject::Allocation* OzmObject::sAllocation = nullptr;

namespace {
// Process-wide and never reset, so ids stay unique for the process's life.
int64_t sNextUniqueId = 0;
bool sSkipSources = false;

OzmString After(const char* text, const char* found, size_t skip)
{
    return OzmString(found ? found + skip : text);
}

// Copies the value of every non-reference property under from into the
// property of the same definition under to (made when missing), depth first.
// Finding that a property has no child scans the rest of its table, so the
// properties that have children are marked first, in one pass.
void CopyChildren(const OzmProperty& from, const OzmProperty& to, const OzmArray<bool>& hasChildren)
{
    for (OzmProperty child = from.GetChild(); child.IsValid(); child = child.GetSibling())
    {
        if (child.GetPropertyDataType().GetType() == eOzmReference) continue;
        OzmProperty target = OzmProperty::CreateFrom(to, child);
        if (!target.IsValid()) continue;
        target.CopyValue(child);
        const int id = child.GetId();
        if (id >= 0 && id < hasChildren.GetCount() && hasChildren.GetAt(id)) CopyChildren(child, target, hasChildren);
    }
}

void CopyTree(const OzmProperty& from, const OzmProperty& to)
{
    OzmArray<bool> hasChildren;
    for (OzmProperty p = from.GetFirstDescendent(); p.IsValid(); p = from.GetNextDescendent(p))
    {
        const int parent = p.GetParent().GetId();
        if (parent < 0) continue;
        while (hasChildren.GetCount() <= parent) hasChildren.Add(false);
        hasChildren.SetAt(parent, true);
    }
    // Each target is found by name: the table's name index keeps that
    // logarithmic (unless a bracket is open already).
    OzmPropertyTable* table = to.GetTable();
    const bool bracket = table && !table->IsCreateOrFindOpen();
    if (bracket) table->BeginCreateOrFind();
    CopyChildren(from, to, hasChildren);
    if (bracket) table->EndCreateOrFind();
}

// Whether the first destination of point is document's root point (null
// document: not known to stand for a document), which GetDocument of
// point's object would find first.
bool JoinedFirst(const OzmConnectionPoint* point, const OzmDocument* document)
{
    return document && point && point->GetDstCount() > 0 &&
           point->GetDst(0) == OzmOwnConnectionPoint(document->RootProperty.GetReference());
}

// Whether object (point its root's point) has a document. An object joins
// its document first, so its first destination mostly answers without the
// classes of its destinations being asked.
bool HasDocument(const OzmObject& object, const OzmConnectionPoint* point, const OzmDocument* document)
{
    return JoinedFirst(point, document) || object.GetDocument() != nullptr;
}

// Every object among the sources of point (their root properties' points),
// in connection order, joins document unless it has one; each joins before
// its own sources are visited, so cycles end.
void JoinSources(const OzmConnectionPoint& point, OzmDocument* document, const OzmDocument* known)
{
    for (int i = 0; i < point.GetSrcCount(); ++i)
    {
        OzmConnectionPoint* from = point.GetSrc(i);
        OzmObject* source = OzmRootObjectOf(from);
        if (source && !HasDocument(*source, from, known)) source->SetDocument(document);
    }
}

int CountProperties(const OzmProperty& root)
{
    int count = 0;
    for (OzmProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) ++count;
    return count;
}
}  // namespace

OzmObject::OzmObject(OzmManager* manager, const char* name)
    : mName(name ? name : ""), mUserData(nullptr), mManager(manager), mPrimaryDestination(nullptr),
      mUniqueId(sNextUniqueId++), mFlags(eSavable | eContentLoaded), mContentLockCount(1), mUserDataCount(0),
      mManagerSlot(-1), mCountedInClass(false)
{}

namespace {
OzmObjectDestroyedHook sObjectDestroyedHook = nullptr;
}  // namespace

void OzmSetObjectDestroyedHook(OzmObjectDestroyedHook hook)
{
    sObjectDestroyedHook = hook;
}

OzmObject::~OzmObject()
{
    // An unlisted object that its maker deletes leaves its manager here.
    if (mManagerSlot == kUnlistedSlot) OzmManagerForgetObject(mManager, this);
    if (sObjectDestroyedHook) sObjectDestroyedHook(this);
    OzmMemFree(mUserData);
}

// ---- Creation and destruction -------------------------------------------------

OzmObject* OzmObject::Create(OzmManager* manager, const char* name)
{
    return manager ? OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr) : nullptr;
}

OzmObject* OzmObject::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr);
}

OzmObject* OzmObject::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmObject(manager, name), source);
}

void OzmObject::Destroy(bool recursive)
{
    // An import or export still running on another thread uses the object.
    OzmStartupFinishWorkOf(this);
    OzmManagerForgetObject(mManager, this);
    // No property of this object asks it anything from here on, and a
    // recursive teardown that meets it again (a cycle) leaves it alone.
    SetObjectFlags(eInitialized, false);
    TearDown(recursive);
    delete this;
}

void OzmObject::InitializeFrom(const OzmObject* source)
{
    const OzmClassId classId = GetClassId();
    OzmProperty* classRoot = classId.GetRootClassDefaultProperty();
    if (!mCountedInClass) classId.ClassInstanceIncRef();
    mCountedInClass = true;
    bool force = false;
    // The new table is kept at hand: the handle of the root need not be
    // looked up to reach it.
    OzmPropertyReference made;
    // A source without properties (one its maker constructed without its
    // class's set-up) has nothing to share: the object starts fresh.
    if (source && classId.Is(source->GetClassId()) && source->RootProperty.IsValid())
    {
        made = OzmPropertyTable::CreateInstance(source->RootProperty.GetReference());
        mFlags = source->mFlags;
    }
    else if (classRoot)
    {
        OzmPropertyReference root = classRoot->GetReference();
        if (!root.IsValid())
        {
            *classRoot = OzmProperty(OzmPropertyTable::CreateTypeTable(classId.GetName(), eOzmUndefined));
            force = true;
            root = classRoot->GetReference();
        }
        made = OzmPropertyTable::CreateInstance(root);
    }
    else
        // A class that is not registered has no class root to share.
        made = OzmPropertyTable::CreateTypeTable("", eOzmUndefined);
    RootProperty = OzmProperty(made);
    if (!made.IsValid()) return;
    OzmPropertyTable* table = made.mTable;
    table->SetOwner(this);
    // A later object of its class, made by its allocate function, takes
    // what DefineProperties binds from the class's record.
    if (!force && sAllocation && sAllocation->mObject == this && classRoot && table->GetParent() &&
        table->GetParent() == classRoot->GetTable())
    {
        DefineFromRecord(*sAllocation, *table->GetParent());
        return;
    }
    RootProperty.BeginCreateOrFindProperty();
    DefineProperties(force);
    RootProperty.EndCreateOrFindProperty();
    if (force) RootProperty.GetTable()->TransferToParent();
}

void OzmObject::DefineFromRecord(const Allocation& allocation, OzmPropertyTable& classRoot)
{
    OzmDefineRecord* record = GetClassId().GetDefineRecord();
    OzmPropertyTable* table = RootProperty.GetTable();
    const bool covered = record->Covers(classRoot, allocation.mMark);
    if (covered && record->IsUsable())
    {
        // The pass would find the class's properties and bind them, and
        // find nothing else to do.
        record->Bind(*this, *table);
        return;
    }
    RootProperty.BeginCreateOrFindProperty();
    if (covered || !OzmIsDefineRecordAllowed(allocation.mMark))
        DefineProperties(false);
    else
    {
        const OzmDefineRecorder recorder(*this, allocation.mBlock, allocation.mSize, *table, classRoot,
                                         allocation.mMark);
        const int64_t nextUniqueId = sNextUniqueId;
        DefineProperties(false);
        recorder.Finish(*record, sNextUniqueId != nextUniqueId);
    }
    RootProperty.EndCreateOrFindProperty();
}

OzmObject::AllocationScope::AllocationScope(const Allocation& allocation) : mOuter(sAllocation)
{
    sAllocation = &allocation;
}

OzmObject::AllocationScope::~AllocationScope()
{
    sAllocation = mOuter;
}

namespace {
// Which sources an object destroys with itself: the first rule whose owner
// class the object is of, and whose source class the source is of, answers;
// without one, only a recursive teardown destroys the source.
using Role = EOzmClassRole;
struct OwnerRule
{
    Role mOwner;
    Role mSource;  // eCount: any source
    int mAnswer;   // 1 yes, 0 when recursive, 2 when used by fewer than 2 nodes
};
// clang-format off
constexpr OwnerRule kOwnerRules[] = {
    {Role::eScene, Role::eCount, 1},
    {Role::eNode, Role::eNodeAttribute, 2},
    {Role::eNode, Role::eConstraint, 1},
    {Role::eNode, Role::eDeformer, 1},
    {Role::eNode, Role::eCount, 0},
    {Role::eGeometry, Role::eDeformer, 1},
    {Role::eGeometry, Role::eGeometryWeightedMap, 1},
    {Role::eGeometry, Role::eCount, 0},
    {Role::eSkin, Role::eCluster, 1},
};
// clang-format on

// The rules whose owner class owner is of, as bits: asked once for all of
// an object's sources, once per owner class (the rules of one class follow
// each other). Classes that are not registered match nothing.
unsigned OwnerRulesOf(const OzmObject& owner)
{
    unsigned rules = 0;
    Role asked = Role::eCount;
    bool fits = false;
    for (size_t i = 0; i < std::size(kOwnerRules); ++i)
    {
        if (kOwnerRules[i].mOwner != asked)
        {
            asked = kOwnerRules[i].mOwner;
            const OzmClassId& kind = OzmClassOfRole(asked);
            fits = kind.IsValid() && owner.Is(kind);
        }
        if (fits) rules |= 1u << i;
    }
    return rules;
}

bool DestroysWith(unsigned rules, OzmObject* source, bool recursive)
{
    if (!source) return false;
    for (size_t i = 0; i < std::size(kOwnerRules); ++i)
    {
        if (!(rules & (1u << i))) continue;
        const OwnerRule& rule = kOwnerRules[i];
        if (rule.mSource != Role::eCount)
        {
            const OzmClassId& kind = OzmClassOfRole(rule.mSource);
            if (!kind.IsValid() || !source->Is(kind)) continue;
        }
        if (rule.mAnswer == 2)
            return source->RootProperty.GetDstObjectCount(OzmCriteria::ObjectType(OzmClassOfRole(rule.mOwner))) < 2;
        return rule.mAnswer == 1 || recursive;
    }
    return recursive;
}
}  // namespace

void OzmObject::TearDown(bool recursive)
{
    // Every source and destination leaves from here on, and each view kept
    // for a query by kind would follow each departure: the views go first.
    // A query made meanwhile (the walk below makes one) builds its view again
    // from what is left.
    OzmConnectionPoint* own = OzmOwnConnectionPoint(RootProperty.GetReference());
    if (own) own->ClearSubConnections();
    // Sources that go with this object; a source that is already being
    // destroyed (no longer initialised) is left to the call that started it.
    // index counts the objects passed over. While every source before it is
    // an object, it is also the position in the point's own list, read
    // without building a view; past a property source the view counts.
    // Most objects have no sources: they are asked once.
    bool onlyObjects = true;
    const bool hasSources = !sSkipSources && own && own->GetSrcCount() > 0;
    const unsigned ownerRules = hasSources ? OwnerRulesOf(*this) : 0;
    for (int index = 0; hasSources && !sSkipSources;)
    {
        // Looked up again each time: a source's teardown runs handlers.
        const OzmConnectionPoint* point = OzmOwnConnectionPoint(RootProperty.GetReference());
        const int count = point ? point->GetSrcCount() : 0;
        if (count == 0) break;
        OzmObject* source = nullptr;
        if (onlyObjects)
        {
            if (index >= count) break;
            source = OzmRootObjectOf(point->GetSrc(index));
            if (!source)
            {
                onlyObjects = false;
                continue;
            }
        }
        else
            source = RootProperty.GetSrcObject(index);
        if (!source) break;
        if (!source->GetObjectFlags(eInitialized) || !DestroysWith(ownerRules, source, recursive))
        {
            ++index;
            continue;
        }
        source->Destroy(recursive);
    }
    RootProperty.DisconnectAllOwn();

    OzmMemFree(mUserData);
    mUserData = nullptr;
    mUserDataCount = 0;

    const OzmClassId classId = GetClassId();
    OzmPropertyReference root = RootProperty.GetReference();
    if (root.mTable) OzmPropertyTable::RemoveProperty(root);
    RootProperty = OzmProperty();

    // Only an object that its class counted is taken off the count.
    if (!mCountedInClass) return;
    mCountedInClass = false;
    if (classId.ClassInstanceDecRef() > 0) return;
    OzmProperty* classRoot = classId.GetRootClassDefaultProperty();
    if (classRoot && classRoot->IsValid())
    {
        OzmPropertyReference reference = classRoot->GetReference();
        OzmPropertyTable::RemoveProperty(reference);
        *classRoot = OzmProperty();
    }
}

void OzmSetTearDownSkipsSources(bool skip)
{
    sSkipSources = skip;
}

bool OzmGetTearDownSkipsSources()
{
    return sSkipSources;
}

// ---- Copying ----------------------------------------------------------------------

OzmObject& OzmObject::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    mName = source.mName;
    CopyTree(source.RootProperty, RootProperty);
    return *this;
}

OzmObject* OzmObject::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet*) const
{
    if (cloneType != eDeepClone && cloneType != eReferenceClone) return nullptr;
    OzmObject* clone = OzmManagerCreateObject(mManager, GetClassId(), GetName(), container,
                                              cloneType == eReferenceClone ? this : nullptr);
    if (clone) clone->CopyFrom(*this);
    return clone;
}

void OzmObject::ResetPropertiesToClassDefaults()
{
    CopyTree(GetClassRootProperty(), RootProperty);
}

OzmProperty OzmObject::GetClassRootProperty() const
{
    OzmProperty* classRoot = GetClassId().GetRootClassDefaultProperty();
    return classRoot ? *classRoot : OzmProperty();
}

bool OzmObject::operator==(const OzmObject& other) const
{
    if (GetClassId() != other.GetClassId()) return false;
    if (CountProperties(RootProperty) != CountProperties(other.RootProperty)) return false;
    OzmProperty theirs = other.GetFirstProperty();
    for (OzmProperty mine = GetFirstProperty(); mine.IsValid();
         mine = GetNextProperty(mine), theirs = theirs.IsValid() ? other.GetNextProperty(theirs) : theirs)
    {
        const EOzmType type = mine.GetPropertyDataType().GetType();
        if (type == eOzmReference) continue;
        OzmString name = mine.GetName();
        OzmProperty counterpart = theirs.IsValid() && theirs.GetName() == name
                                      ? theirs
                                      : other.FindProperty(name.Buffer(), mine.GetPropertyDataType(), true);
        if (!counterpart.IsValid()) return false;
        // A compound (or event) property has no value of its own: the walk
        // compares its children.
        if (type != eOzmUndefined && !mine.CompareValue(counterpart)) return false;
    }
    return true;
}

// ---- Virtual defaults --------------------------------------------------------------

const char* OzmObject::Localize(const char* id, const char* defaultText) const
{
    if (mManager)
        if (const char* text = OzmManagerLocalize(mManager, id)) return text;
    return defaultText ? defaultText : id;
}

OzmString OzmObject::GetUrl() const
{
    OzmProperty url = RootProperty.Find("Url", true);
    return url.IsValid() ? OzmPropertyString(url).Get() : OzmString();
}

bool OzmObject::SetUrl(const char* url)
{
    OzmProperty property = RootProperty.Find("Url", true);
    if (!property.IsValid()) return false;
    OzmString value(url ? url : "");
    property.Set(&value, eOzmString);
    return true;
}

OzmPeripheral* OzmObject::GetPeripheral()
{
    OzmDocument* document = GetDocument();
    return document ? document->GetPeripheral() : nullptr;
}

OzmDocument* OzmObject::GetDocument() const
{
    if (!OzmDocument::ClassId.IsValid()) return nullptr;
    return static_cast<OzmDocument*>(RootProperty.GetFirstDstObjectOfClass(OzmDocument::ClassId));
}

OzmDocument* OzmObject::GetRootDocument() const
{
    OzmDocument* root = GetDocument();
    if (!root)
        return OzmDocument::ClassId.IsValid() && Is(OzmDocument::ClassId)
                   ? static_cast<OzmDocument*>(const_cast<OzmObject*>(this))
                   : nullptr;
    // Documents that contain each other would loop: the walk ends where it
    // meets a document a second time.
    OzmArray<OzmDocument*> seen;
    for (OzmDocument* up = root->GetDocument(); up && seen.Find(up) < 0; up = up->GetDocument())
    {
        seen.Add(root);
        root = up;
    }
    return root;
}

void OzmObject::SetDocument(OzmDocument* document)
{
    OzmDocument* current = GetDocument();
    if (!document)
    {
        if (current) DisconnectDstObject(current);
        return;
    }
    // An object that belongs to another document is left alone.
    if (current && current != document) return;
    // The document found is connected already: the usual case, asked as the
    // connection to it is made.
    if (!current && !IsConnectedDstObject(document)) ConnectDstObject(document, OzmConnection::eNone);
    // Known to stand for a document (found as one just now), its root point
    // answers for it as the sources are asked below.
    const OzmDocument* known =
        current || (OzmDocument::ClassId.IsValid() && document->InstanceIs(OzmDocument::ClassId)) ? document : nullptr;
    // Everything connected below this object follows it into the document;
    // each source joins before its own sources are visited, so cycles end.
    // The sources are read off the root's own point, in connection order,
    // without building a filtered view of them (a node and its attribute
    // would each get one per load).
    if (OzmConnectionPoint* point = OzmOwnConnectionPoint(RootProperty.GetReference()))
        JoinSources(*point, document, known);
    // Only a property with an entry of this object's own can have sources,
    // and only through a connection record of that entry. The entries are
    // read in place: an object joins its document after a file filled its
    // values (a version-6 model), so most entries hold a value and no record.
    // Their sources are read off their points like the root's.
    OzmPropertyTable* table = RootProperty.GetTable();
    for (int at = 0; table && at < table->GetEntryCount(); ++at)
    {
        // Read again each time: a source joining the document could add an
        // entry to this table and move the array.
        const OzmPropertyTableEntry& entry = table->GetOwnEntries()[at];
        if (entry.GetParentId() == -1) continue;  // another root
        OzmPropertyConnectionPoint* record = entry.GetConnectionRecord();
        if (!record || record->GetConnectionPoint()->GetSrcCount() == 0) continue;
        const int id = entry.GetId();
        JoinSources(*record->GetConnectionPoint(), document, known);
        // The sources may have added or dropped entries: carry on after id.
        for (at = 0; at < table->GetEntryCount() && table->GetOwnEntries()[at].GetId() <= id;) ++at;
        --at;
    }
}

const char* OzmObject::GetTypeName() const
{
    return GetInstanceClassId().GetOzmFileSubTypeName();
}

void OzmObject::SetInstanceClassId(const OzmClassId& classId)
{
    const OzmClassId before = GetInstanceClassId();
    mInstanceClassId = classId;
    if (GetInstanceClassId() == before || !RootProperty.IsValid()) return;
    // The points this object is connected to keep its class beside it.
    if (OzmConnectionPoint* point = OzmOwnConnectionPoint(RootProperty.GetReference())) point->ClassChanged();
}

bool OzmObject::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // An object connected below another follows it into its document.
    if (event.GetType() != OzmConnectionEvent::eAfterConnect || event.GetSide() != 0) return true;
    const OzmProperty* source = event.GetSrc();
    const OzmProperty* destination = event.GetDst();
    if (!source || !destination || source->GetReference() != RootProperty.GetReference()) return true;
    const OzmPropertyReference target = destination->GetReference();
    if (!target.mTable || target.mId != 0) return true;
    OzmObject* owner = target.mTable->GetOwner();
    if (!owner || owner == this) return true;
    if (OzmDocument::ClassId.IsValid() && owner->Is(OzmDocument::ClassId))
        SetDocument(static_cast<OzmDocument*>(owner));
    else if (OzmDocument* document = owner->GetDocument())
        SetDocument(document);
    return true;
}

bool OzmObject::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    if (kind == eAfterSetValue)
    {
        OzmObjectPropertyChanged event(property);
        Emit(event);
    }
    return true;
}

// ---- Names ----------------------------------------------------------------------------

void OzmObject::SetName(const char* name)
{
    mName.SetCurrentName(name ? name : "");
}

void OzmObject::SetInitialName(const char* name)
{
    mName.SetInitialName(name ? name : "");
}

OzmString OzmObject::GetNameOnly() const
{
    const char* nameSpace = mName.GetNameSpace();
    if (!*nameSpace) return OzmString(GetName());
    OzmString name(GetName());
    int at = name.Find(nameSpace);
    // A name that does not carry its namespace is the name only already.
    if (at < 0) return name;
    name = name.Left(size_t(at)) + name.Mid(size_t(at) + std::strlen(nameSpace));
    return name.Size() > 0 ? name.Mid(1) : name;
}

const char* OzmObject::GetNameSpacePrefix() const
{
    return GetInstanceClassId().GetObjectTypePrefix();
}

OzmString OzmObject::GetNameWithNameSpacePrefix() const
{
    OzmString name(GetNameSpacePrefix());
    name += GetName();
    return name;
}

OzmString OzmObject::RemovePrefix(const char* text)
{
    if (!text) return OzmString();
    return After(text, std::strrchr(text, ':'), 1);
}

OzmString OzmObject::StripPrefix(const OzmString& text)
{
    return OzmString(StripPrefix(text.Buffer()));
}

const char* OzmObject::StripPrefix(const char* text)
{
    if (!text) return "";
    const char* found = std::strstr(text, "::");
    return found ? found + 2 : text;
}

OzmString OzmReplaceNamePrefix(const char* prefix, const char* name)
{
    OzmString result(OzmObject::StripPrefix(name));
    if (result.Size() == 0 || !prefix || !*prefix) return result;
    OzmString prefixed(prefix);
    prefixed += result;
    return prefixed;
}

// ---- Flags -----------------------------------------------------------------------------

void OzmObject::SetObjectFlags(EObjectFlag flag, bool value)
{
    if (value)
        mFlags |= unsigned(flag);
    else
        mFlags &= ~unsigned(flag);
}

bool OzmObject::SetPrimaryDestination(OzmObject* object)
{
    if (!object || !IsConnectedDstObject(object)) return false;
    mPrimaryDestination = object;
    return true;
}

OzmObject* OzmObject::GetPrimaryDestination() const
{
    // The stored object may have been disconnected and destroyed since; it
    // is answered only while it is still among the destinations, compared
    // by address without touching it.
    if (!mPrimaryDestination) return nullptr;
    for (int i = 0, count = GetDstObjectCount(); i < count; ++i)
        if (GetDstObject(i) == mPrimaryDestination) return mPrimaryDestination;
    return nullptr;
}

// ---- References ------------------------------------------------------------------------

OzmObject* OzmObject::GetReferenceTo() const
{
    OzmPropertyTable* table = RootProperty.GetTable();
    OzmPropertyTable* parent = table ? table->GetParent() : nullptr;
    return parent ? parent->GetOwner() : nullptr;
}

int OzmObject::GetReferencedByCount() const
{
    OzmPropertyTable* table = RootProperty.GetTable();
    if (!table) return 0;
    OzmArray<OzmObject*> objects;
    table->GetReferencingObjects(objects);
    int count = 0;
    for (int i = 0; i < objects.GetCount(); ++i)
        if (objects.GetAt(i)) ++count;
    return count;
}

OzmObject* OzmObject::GetReferencedBy(int index) const
{
    OzmPropertyTable* table = RootProperty.GetTable();
    if (!table || index < 0) return nullptr;
    OzmArray<OzmObject*> objects;
    table->GetReferencingObjects(objects);
    for (int i = 0; i < objects.GetCount(); ++i)
        if (objects.GetAt(i) && index-- == 0) return objects.GetAt(i);
    return nullptr;
}

// ---- Implementations -------------------------------------------------------------

// The implementation class lives in a higher layer and is given by its
// role; without a manager it is not registered and no object has one.
int OzmObject::GetImplementationCount(const OzmObjectFilter* filter) const
{
    const OzmClassId& implementation = OzmClassOfRole(EOzmClassRole::eImplementation);
    if (!implementation.IsValid()) return 0;
    OzmCriteria criteria = OzmCriteria::ObjectType(implementation);
    const int count = GetDstObjectCount(criteria);
    if (!filter) return count;
    int matched = 0;
    for (int i = 0; i < count; ++i)
        if (filter->Match(GetDstObject(criteria, i))) ++matched;
    return matched;
}

bool OzmObject::AttachImplementation(OzmObject* implementation)
{
    const OzmClassId& kind = OzmClassOfRole(EOzmClassRole::eImplementation);
    if (!implementation || !kind.IsValid() || !implementation->Is(kind)) return false;
    return ConnectDstObject(implementation);
}

bool OzmObject::SetCurrentImplementation(OzmObject* implementation)
{
    if (!implementation) return false;
    for (int i = 0, count = GetImplementationCount(); i < count; ++i)
        if (GetImplementation(i) == implementation)
        {
            mCurrentImplementation = implementation;
            return true;
        }
    return false;
}

OzmObject* OzmObject::GetCurrentImplementation() const
{
    if (!mCurrentImplementation) return nullptr;
    for (int i = 0, count = GetImplementationCount(); i < count; ++i)
        if (GetImplementation(i) == mCurrentImplementation) return GetImplementation(i);
    return nullptr;
}

OzmObject* OzmObject::GetImplementation(int index, const OzmObjectFilter* filter) const
{
    const OzmClassId& implementation = OzmClassOfRole(EOzmClassRole::eImplementation);
    if (!implementation.IsValid() || index < 0) return nullptr;
    OzmCriteria criteria = OzmCriteria::ObjectType(implementation);
    if (!filter) return GetDstObject(criteria, index);
    for (int i = 0, count = GetDstObjectCount(criteria); i < count; ++i)
    {
        OzmObject* object = GetDstObject(criteria, i);
        if (filter->Match(object) && index-- == 0) return object;
    }
    return nullptr;
}

// ---- Content ----------------------------------------------------------------------------

void OzmObject::ContentDecrementLockCount()
{
    if (mContentLockCount > 0) --mContentLockCount;
}

int OzmObject::ContentLoad()
{
    // Loading and unloading go through the document's peripheral.
    OzmPeripheral* peripheral = GetPeripheral();
    if (!peripheral) return 0;
    if (ContentIsLoaded())
    {
        ContentIncrementLockCount();
        return 2;
    }
    if (!peripheral->LoadContentOf(this)) return 0;
    SetObjectFlags(eContentLoaded, true);
    ContentIncrementLockCount();
    return 1;
}

int OzmObject::ContentUnload()
{
    OzmPeripheral* peripheral = GetPeripheral();
    if (!peripheral) return 0;
    if (!ContentIsLoaded()) return 2;
    ContentDecrementLockCount();
    if (ContentIsLocked()) return 0;
    if (!peripheral->UnloadContentOf(this)) return 0;
    ClearContent();
    SetObjectFlags(eContentLoaded, false);
    return 1;
}

// ---- User data -------------------------------------------------------------------------

void OzmObject::EmitMessage(OzmMessage* message) const
{
    OzmManagerEmitMessage(mManager, message);
}

void OzmObject::SetUserData(uint64_t key, void* data)
{
    for (int i = 0; i < mUserDataCount; ++i)
        if (mUserData[i].mKey == key)
        {
            mUserData[i].mData = data;
            return;
        }
    if (mUserDataCount == INT_MAX) return;
    size_t bytes = OzmMemCheckedSize(size_t(mUserDataCount) + 1, sizeof(UserData));
    mUserData = static_cast<UserData*>(OzmMemRealloc(mUserData, bytes));
    mUserData[mUserDataCount++] = UserData{key, data};
}

void* OzmObject::GetUserData(uint64_t key) const
{
    for (int i = 0; i < mUserDataCount; ++i)
        if (mUserData[i].mKey == key) return mUserData[i].mData;
    return nullptr;
}
