/*
 * Walks a document and the documents nested in it to gather objects into a depth-ordered list, to
 * list the documents, or to count objects per type. The three object collectors share the Collect
 * template and differ in criteria and accept test. Collect and CountTypes guard against cycles
 * with the path of documents now open, so a document reached by two separate routes is walked on
 * both. OzmCollectDocuments checks its whole output list instead.
 */
#include "fileio/native/records/object_collection.h"

#include "fileio/native/records/object_type_table.h"
#include "fileio/native/records/record_fields.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

void OzmObjectDepthArray::Insert(OzmObject* object, int depth)
{
    // Searches from the end and steps back only over strictly deeper entries: into depths 0 1 1 2,
    // a new 1 goes at index 3, after its equals.
    int at = mEntries.GetCount();
    while (at > 0 && mEntries.GetAt(at - 1).Depth > depth) --at;
    mEntries.InsertAt(at, Entry{object, depth});
}

// For a reference chain from A to B to C, A has depth 2 and C has 0. The chain must end in null
// for the loop to finish.
int OzmGetReferenceDepth(const OzmObject* object)
{
    int count = 0;
    for (OzmObject* next = object ? object->GetReferenceTo() : nullptr; next; next = next->GetReferenceTo()) ++count;
    return count;
}

namespace {
// The documents being walked, outermost first.
using Path = OzmArray<OzmObject*>;

template <class Accept>
void Collect(OzmObject* document, OzmObjectDepthArray& list, const OzmCriteria& criteria, Accept accept, Path& path)
{
    if (!document || path.Find(document) >= 0) return;
    path.Add(document);
    OzmArray<OzmObject*> objects;
    OzmCollectSrcObjects(document->RootProperty, criteria, objects);
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (accept(object)) list.Insert(object, OzmGetReferenceDepth(object));
    }
    objects.Clear();
    // Sub-documents are gathered apart from criteria, so they are entered even when the criteria
    // would not match a document.
    OzmCollectSrcObjects(document->RootProperty, OzmCriteria::ObjectType(OzmDocument::ClassId), objects);
    for (int j = 0; j < objects.GetCount(); ++j) Collect(objects.GetAt(j), list, criteria, accept, path);
    path.RemoveLast();
}

using SkipFunction = bool (*)(const OzmObject*, const void*);

void CountTypes(OzmObject* document, OzmObjectTypeTable& table, Path& path, SkipFunction skip, const void* context)
{
    if (!document || path.Find(document) >= 0) return;
    path.Add(document);
    const OzmScene* scene = OzmCast<OzmScene>(document);
    // A document that is not a scene leaves root null, and then no object is left out as the root.
    const OzmObject* root = scene ? scene->GetRootNode() : nullptr;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = document->GetSrcObject(i);
        // Tested before the descent, so a sub-document that is not savable is left out with all it
        // holds.
        if (!OzmIsSavable(object) || object == root) continue;
        if (object->Is(OzmDocument::ClassId))
            CountTypes(object, table, path, skip, context);
        else if (!skip || !skip(object, context))
            table.AddObject(object);
    }
    path.RemoveLast();
}
}  // namespace

void OzmCollectObjects(OzmObject* document, OzmObjectDepthArray& list, const OzmClassId& classId)
{
    if (!classId.IsValid()) return;
    Path path;
    Collect(
        document, list, OzmCriteria::ObjectType(classId), [](OzmObject*) { return true; }, path);
}

void OzmCollectNodesExceptRoot(OzmObject* document, OzmObjectDepthArray& list, const OzmObject* excluded)
{
    Path path;
    Collect(
        document, list, OzmCriteria::ObjectType(OzmNode::ClassId),
        [excluded](OzmObject* object) { return object != excluded; }, path);
}

void OzmCollectGenericObjects(OzmObject* document, OzmObjectDepthArray& list, const OzmObjectTypeTable* definitions)
{
    if (!definitions) return;
    Path path;
    Collect(
        document, list, OzmCriteria::ObjectType(OzmObject::ClassId),
        [definitions](OzmObject* object) {
            if (!OzmIsSavable(object)) return false;
            // Looks up the same name that OzmObjectTypeTable::AddObject counts under, so the table
            // must be filled first; a type missing from it is not collected.
            const OzmObjectTypeTable::Entry* entry =
                definitions->Find(object->GetInstanceClassId().GetOzmFileTypeName(true));
            return entry && entry->mGeneric;
        },
        path);
}

void OzmCollectDocuments(OzmObject* document, OzmArray<OzmObject*>& documents)
{
    // Documents already in the caller's list count as visited.
    if (!document || documents.Find(document) >= 0) return;
    documents.Add(document);
    OzmArray<OzmObject*> nested;
    OzmCollectSrcObjects(document->RootProperty, OzmCriteria::ObjectType(OzmDocument::ClassId), nested);
    for (int i = 0; i < nested.GetCount(); ++i) OzmCollectDocuments(nested.GetAt(i), documents);
}

void OzmCountObjectTypes(OzmObject* document, OzmObjectTypeTable& table, SkipFunction skip, const void* context)
{
    // Characters are counted under their own type name by the character
    // records' writer, which registers with this layer when it exists.
    Path path;
    CountTypes(document, table, path, skip, context);
}
