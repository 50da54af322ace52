#pragma once
// OzmPropertyReference: a property table and the id of one of its
// properties, as the tables and their connection records pass them around
// while the table is known to be alive; a null table with id -1 is the
// invalid reference. Handles kept by callers (OzmProperty, OzmDataType)
// hold the table's slot in the handle table instead of its address.

class OzmPropertyTable;

struct OzmPropertyReference
{
    OzmPropertyReference() : mTable(nullptr), mId(-1) {}
    OzmPropertyReference(OzmPropertyTable* table, int id) : mTable(table), mId(id) {}

    bool IsValid() const { return mTable != nullptr && mId != -1; }
    void Invalidate()
    {
        mTable = nullptr;
        mId = -1;
    }

    bool operator==(const OzmPropertyReference& other) const { return mTable == other.mTable && mId == other.mId; }
    bool operator!=(const OzmPropertyReference& other) const { return !(*this == other); }

    OzmPropertyTable* mTable;
    int mId;
};
