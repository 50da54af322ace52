#include "fileio/native/v7/externals_collapse.h"

#include <algorithm>

#include "objects/class_registry.h"
#include "objects/data_type.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"

namespace {

void AddUrl(OzmDocumentInfo& info, const char* name, const OzmString& value)
{
    OzmProperty property = OzmProperty::Create(&info, OzmUrlDT, name);
    if (property.IsValid()) property.Set(&value, eOzmString);
}
}  // namespace

bool OzmExternalsCollapse::Collapse(OzmDocument* document)
{
    if (mWritten || !document) return false;
    mWritten = document;
    OzmArray<OzmDocument*> walked;
    bool result = CollapseDocument(document, walked);
    if (mMoved.GetCount() == 0) Restore();
    return result;
}

OzmDocument* OzmExternalsCollapse::Externals()
{
    // Made when the first object moves: a document that refers to nothing
    // outside is not touched.
    if (!mExternals) mExternals = OzmDocument::Create(mWritten, "Externals");
    return mExternals;
}

bool OzmExternalsCollapse::CollapseDocument(OzmDocument* document, OzmArray<OzmDocument*>& walked)
{
    // Documents that hold one another in a ring are walked once.
    if (walked.Find(document) >= 0) return true;
    walked.Add(document);
    // Nothing of the written document moves, so its members keep their
    // places; "Externals" may join after them.
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = document->GetSrcObject(i);
        if (!member || member == mExternals) continue;
        OzmObject* referenced = member->GetReferenceTo();
        if (referenced && !InWritten(referenced))
        {
            OzmDocument* copy = LocalCopy(referenced->GetDocument());
            if (!copy) return false;
            Move(referenced, copy);
        }
        if (OzmDocument* inner = OzmCast<OzmDocument>(member))
            if (!CollapseDocument(inner, walked)) return false;
    }
    return CollapseForeign();
}

bool OzmExternalsCollapse::CollapseForeign()
{
    OzmClassId implementationClass = OzmFindClass("OzmImplementation");
    // Implementations grouped by their own document, in the order first
    // met; objects of no document go to "Externals".
    OzmArray<OzmDocument*> groups;
    Map<OzmObject*, int> implementations;
    Map<OzmObject*, int> unownedSeen;
    OzmArray<OzmObject*> unowned;
    auto consider = [&](OzmObject* object) {
        if (!object || InWritten(object)) return;
        OzmDocument* home = object->GetDocument();
        if (!home)
        {
            if (unownedSeen.emplace(object, 0).second) unowned.Add(object);
            return;
        }
        if (!implementationClass.IsValid() || !object->Is(implementationClass)) return;
        if (groups.Find(home) < 0) groups.Add(home);
        implementations.emplace(object, 0);
    };
    const int end = mMoved.GetCount();
    for (; mForeignDone < end; ++mForeignDone)
    {
        OzmObject* moved = mMoved.GetAt(mForeignDone).mObject;
        consider(moved->GetPrimaryDestination());
        const int count = moved->GetImplementationCount();
        for (int i = 0; i < count; ++i) consider(moved->GetImplementation(i));
    }
    for (int g = 0; g < groups.GetCount(); ++g)
    {
        OzmDocument* home = groups.GetAt(g);
        OzmDocument* copy = LocalCopy(home);
        if (!copy) return false;
        // In the order of their document.
        OzmArray<OzmObject*> members;
        for (int i = 0, count = home->GetSrcObjectCount(); i < count; ++i) members.Add(home->GetSrcObject(i));
        for (int i = 0; i < members.GetCount(); ++i)
            if (implementations.count(members.GetAt(i))) Move(members.GetAt(i), copy);
    }
    if (unowned.GetCount() > 0 && !Externals()) return false;
    for (int i = 0; i < unowned.GetCount(); ++i) Move(unowned.GetAt(i), mExternals);
    return true;
}

bool OzmExternalsCollapse::InWritten(const OzmObject* object) const
{
    // A ring of documents ends the walk where it repeats.
    OzmArray<const OzmDocument*> seen;
    for (const OzmDocument* up = object->GetDocument(); up && seen.Find(up) < 0; up = up->GetDocument())
    {
        if (up == mWritten) return true;
        seen.Add(up);
    }
    return false;
}

OzmDocument* OzmExternalsCollapse::LocalCopy(OzmDocument* external)
{
    if (!external) return Externals();
    auto found = mCopyOf.find(external);
    if (found != mCopyOf.end())
        // Null while the copy is being made: a ring of documents above it.
        return found->second ? found->second : Externals();
    mCopyOf.emplace(external, nullptr);
    OzmDocument* parent = LocalCopy(external->GetDocument());
    OzmDocument* copy = parent ? OzmDocument::Create(parent, external->GetName()) : nullptr;
    if (!copy)
    {
        mCopyOf.erase(external);
        return nullptr;
    }
    mCopyOf[external] = copy;
    mCopies.Add(copy);
    // The copy remembers where its content came from and says it now comes
    // from the written document's file.
    OzmDocumentInfo* info = copy->GetDocumentInfo();
    OzmDocumentInfo* written = mWritten->GetDocumentInfo();
    if (info && written)
    {
        OzmDocumentInfo* origin = external->GetDocumentInfo();
        AddUrl(*info, "Original_SrcDocumentUrl", origin ? origin->SrcDocumentUrl.Get() : OzmString());
        AddUrl(*info, "Original_DocumentUrl", origin ? origin->DocumentUrl.Get() : OzmString());
        OzmString source = written->SrcDocumentUrl.Get();
        OzmString url = written->DocumentUrl.Get();
        info->SrcDocumentUrl.Set(&source, eOzmString);
        info->DocumentUrl.Set(&url, eOzmString);
    }
    return copy;
}

int OzmExternalsCollapse::MemberIndex(OzmDocument* home, OzmObject* object)
{
    auto found = mPositions.find(home);
    if (found == mPositions.end())
    {
        found = mPositions.emplace(home, Map<OzmObject*, int>()).first;
        for (int i = 0, count = home->GetSrcObjectCount(); i < count; ++i)
            found->second.emplace(home->GetSrcObject(i), i);
    }
    auto position = found->second.find(object);
    return position == found->second.end() ? -1 : position->second;
}

bool OzmExternalsCollapse::HoldsWritten(const OzmObject* object) const
{
    OzmArray<const OzmDocument*> seen;
    for (const OzmDocument* up = mWritten; up && seen.Find(up) < 0; up = up->GetDocument())
    {
        if (up == object) return true;
        seen.Add(up);
    }
    return false;
}

bool OzmExternalsCollapse::IsCopy(const OzmObject* object) const
{
    for (int i = 0; i < mCopies.GetCount(); ++i)
        if (mCopies.GetAt(i) == object) return true;
    return object && object == mExternals;
}

void OzmExternalsCollapse::Move(OzmObject* first, OzmDocument* target)
{
    const OzmCriteria documents = OzmCriteria::ObjectType(OzmDocument::ClassId);
    // Depth first, without recursion: what hangs below an object can be
    // as deep as a node tree.
    OzmArray<OzmObject*> pending;
    pending.Add(first);
    while (pending.GetCount() > 0)
    {
        OzmObject* object = pending.RemoveLast();
        if (!object || object == target) continue;
        OzmDocument* home = object->GetDocument();
        if (home == target) continue;
        // What the file holds already stays where it is, and so do the
        // documents around the written one.
        if (InWritten(object) || HoldsWritten(object)) continue;
        // A member of more than one document is left where it is.
        if (object->GetDstObjectCount(documents) > 1) continue;
        const int index = home ? MemberIndex(home, object) : -1;
        object->SetDocument(nullptr);
        object->SetDocument(target);
        if (object->GetDocument() != target)
        {
            if (home) object->SetDocument(home);
            continue;
        }
        if (mMovedIndex.emplace(object, mMoved.GetCount()).second) mMoved.Add(Moved{object, home, index});
        // Then what hangs below it: the object it is a reference of, its
        // sources, and the sources of its properties, in that order.
        const int mark = pending.GetCount();
        pending.Add(object->GetReferenceTo());
        for (int i = 0, count = object->GetSrcObjectCount(); i < count; ++i) pending.Add(object->GetSrcObject(i));
        // Only a property with an entry of the object's own has sources.
        OzmPropertyTable* table = object->RootProperty.GetTable();
        for (int id = table ? table->GetNextOwnId(0) : -1; id != -1; id = table->GetNextOwnId(id))
        {
            OzmPropertyTableEntry* entry = table->FindEntry(id);
            if (!entry || entry->GetParentId() == -1) continue;  // another root
            OzmProperty property(table, id);
            for (int i = 0, count = property.GetSrcObjectCount(); i < count; ++i) pending.Add(property.GetSrcObject(i));
        }
        std::reverse(pending.GetArray() + mark, pending.GetArray() + pending.GetCount());
    }
}

void OzmExternalsCollapse::Restore()
{
    if (!mWritten) return;
    // Back home in the order each home document held them, so that
    // documents that gave all their members back keep their order.
    OzmArray<Moved> moved;
    for (int i = 0; i < mMoved.GetCount(); ++i) moved.Add(mMoved.GetAt(i));
    std::stable_sort(moved.GetArray(), moved.GetArray() + moved.GetCount(),
                     [](const Moved& a, const Moved& b) { return a.mIndex < b.mIndex; });
    for (int i = 0; i < moved.GetCount(); ++i)
    {
        const Moved& entry = moved.GetAt(i);
        entry.mObject->SetDocument(nullptr);
        if (entry.mHome) entry.mObject->SetDocument(entry.mHome);
    }
    // Objects of no document that followed a moved one into a copy leave
    // it again; then the copies go, each alone.
    auto release = [&](OzmDocument* document) {
        for (int i = document->GetSrcObjectCount() - 1; i >= 0; --i)
        {
            OzmObject* member = document->GetSrcObject(i);
            if (member && member->GetDocument() == document && !IsCopy(member)) member->SetDocument(nullptr);
        }
    };
    for (int i = mCopies.GetCount() - 1; i >= 0; --i) release(mCopies.GetAt(i));
    if (mExternals) release(mExternals);
    for (int i = mCopies.GetCount() - 1; i >= 0; --i) mCopies.GetAt(i)->Destroy(false);
    if (mExternals) mExternals->Destroy(false);
    mExternals = nullptr;
    mWritten = nullptr;
    mMoved.Clear();
    mMovedIndex.clear();
    mForeignDone = 0;
    mCopies.Clear();
    mCopyOf.clear();
    mPositions.clear();
}
