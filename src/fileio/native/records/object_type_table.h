#pragma once
// OzmObjectTypeTable: the object types a version-7 file declares in its
// "Definitions" section, built afresh for each write. Entries keep the order
// of their creation; an index sorted by type name finds them.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/class_id.h"

class OzmObject;

class OzmObjectTypeTable : public OzmHookAllocated
{
public:
    struct Entry : public OzmHookAllocated
    {
        OzmClassId mClass;  // instance class of the first object added under the name
        OzmString mTypeName;
        bool mInstance = false;
        int mCount = 0;
        bool mGeneric = true;   // written by the generic object writer
        bool mTemplate = true;  // a property template is written for it
    };

    OzmObjectTypeTable() = default;
    ~OzmObjectTypeTable() { Clear(); }
    OzmObjectTypeTable(const OzmObjectTypeTable&) = delete;
    OzmObjectTypeTable& operator=(const OzmObjectTypeTable&) = delete;

    // Counts one object under typeName; false (nothing added) for an empty name.
    bool Add(const char* typeName, const OzmClassId& classId, bool instance);
    // Add with the file type name of the object's instance class.
    bool AddObject(const OzmObject* object);
    Entry* Find(const char* typeName) const;

    int GetCount() const { return mEntries.GetCount(); }
    // The caller keeps index within [0, count).
    Entry* GetAt(int index) const { return mEntries.GetAt(index); }
    int GetTotal() const { return mTotal; }
    void Clear();

private:
    // Position in mIndex of typeName, or where it would go.
    int LowerBound(const char* typeName) const;

    OzmArray<Entry*> mEntries;
    OzmArray<Entry*> mIndex;  // ordered by type name, byte-wise
    int mTotal = 0;
};
