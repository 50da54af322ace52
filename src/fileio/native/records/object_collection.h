#pragma once
// What a native writer writes and in which order: per-class lists of the
// objects of a document and of the documents nested in it, ordered so that
// an object comes after the object it is a reference of; the list of
// nested documents; the count of objects per type name for "Definitions".

#include "base/ozm_array.h"
#include "objects/class_id.h"

class OzmDocument;
class OzmObject;
class OzmObjectTypeTable;

// Collected objects ordered by reference depth, ascending; equal depths keep
// the order in which they were found. Owns only its entries.
class OzmObjectDepthArray
{
public:
    struct Entry
    {
        OzmObject* Object;
        int Depth;
    };

    int GetCount() const { return mEntries.GetCount(); }
    // The caller keeps index within [0, count).
    Entry operator[](int index) const { return mEntries.GetAt(index); }
    OzmObject* GetObject(int index) const { return mEntries.GetAt(index).Object; }
    // Inserts after the last entry that is not deeper.
    void Insert(OzmObject* object, int depth);
    void Clear() { mEntries.Clear(); }

private:
    OzmArray<Entry> mEntries;
};

// Steps along OzmObject::GetReferenceTo until nothing; 0 for null.
int OzmGetReferenceDepth(const OzmObject* object);

// The sources of document's root property of the class (or derived), then
// those of each sub-document, depth first. A document met again on its own
// path (a cycle of documents) is not walked again. Nothing for a null
// document or an invalid class.
void OzmCollectObjects(OzmObject* document, OzmObjectDepthArray& list, const OzmClassId& classId);
template <class T>
void OzmCollectObjects(OzmObject* document, OzmObjectDepthArray& list)
{
    OzmCollectObjects(document, list, T::ClassId);
}
// Nodes, except excluded (the written scene's root node).
void OzmCollectNodesExceptRoot(OzmObject* document, OzmObjectDepthArray& list, const OzmObject* excluded);
// Savable objects of any class whose type name has a generic definition.
void OzmCollectGenericObjects(OzmObject* document, OzmObjectDepthArray& list, const OzmObjectTypeTable* definitions);

// The document, then its sub-documents depth first in source order, each once.
void OzmCollectDocuments(OzmObject* document, OzmArray<OzmObject*>& documents);

// Adds every savable object of the document and of its sub-documents to the
// table (the scene's root node and the sub-documents themselves excepted).
// skip, when given, leaves out the objects for which it answers true.
void OzmCountObjectTypes(OzmObject* document, OzmObjectTypeTable& table,
                         bool (*skip)(const OzmObject* object, const void* context) = nullptr,
                         const void* context = nullptr);
