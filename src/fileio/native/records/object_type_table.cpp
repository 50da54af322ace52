/*
 * Counts objects by file type name. Each new name gets one heap entry that two arrays point to:
 * mEntries owns it in creation order, and mIndex keeps it sorted for the binary search behind Add
 * and Find.
 */
#include "fileio/native/records/object_type_table.h"

#include <cstring>

#include "objects/object.h"

int OzmObjectTypeTable::LowerBound(const char* typeName) const
{
    int low = 0;
    int high = mIndex.GetCount();
    while (low < high)
    {
        int middle = (low + high) / 2;
        if (std::strcmp(mIndex.GetAt(middle)->mTypeName.Buffer(), typeName) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool OzmObjectTypeTable::Add(const char* typeName, const OzmClassId& classId, bool instance)
{
    if (!typeName || !*typeName) return false;
    int at = LowerBound(typeName);
    // LowerBound may return the end or the place of a greater name, so both are ruled out before
    // the entry counts as a match.
    if (at < mIndex.GetCount() && mIndex.GetAt(at)->mTypeName == typeName)
        ++mIndex.GetAt(at)->mCount;
    else
    {
        Entry* entry = new Entry;
        entry->mClass = classId;
        entry->mTypeName = typeName;
        entry->mInstance = instance;
        entry->mCount = 1;
        mEntries.Add(entry);
        // Inserting at the lower bound keeps the index sorted, which later searches rely on.
        mIndex.InsertAt(at, entry);
    }
    ++mTotal;
    return true;
}

bool OzmObjectTypeTable::AddObject(const OzmObject* object)
{
    if (!object) return false;
    OzmClassId classId = object->GetInstanceClassId();
    return Add(classId.GetOzmFileTypeName(true), classId, object->HasInstanceClass());
}

OzmObjectTypeTable::Entry* OzmObjectTypeTable::Find(const char* typeName) const
{
    if (!typeName) return nullptr;
    int at = LowerBound(typeName);
    if (at < mIndex.GetCount() && mIndex.GetAt(at)->mTypeName == typeName) return mIndex.GetAt(at);
    return nullptr;
}

void OzmObjectTypeTable::Clear()
{
    // Entries are deleted through mEntries alone, as mIndex holds the same pointers.
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
    mEntries.Clear();
    mIndex.Clear();
    mTotal = 0;
}
