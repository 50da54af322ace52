#include "objects/property_connection_point.h"

#include <new>

#include "base/hook_new.h"
#include "objects/property_table.h"

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::Create(OzmPropertyTable* table, int id)
{
    if (id == 0 && table && !table->mRootRecordUsed)
    {
        OzmPropertyConnectionPoint* record =
            ::new (static_cast<void*>(table->mRootRecord)) OzmPropertyConnectionPoint(table, id, true);
        table->mRootRecordUsed = true;
        return record;
    }
    return new OzmPropertyConnectionPoint(table, id, false);
}

void OzmPropertyConnectionPoint::DecRef()
{
    if (--mRefCount > 0) return;
    if (!mInTable)
    {
        delete this;
        return;
    }
    OzmPropertyTable* table = mProperty.mTable;
    this->~OzmPropertyConnectionPoint();
    table->mRootRecordUsed = false;
}

OzmConnectionPoint* OzmOwnConnectionPoint(const OzmPropertyReference& property)
{
    if (!property.IsValid()) return nullptr;
    // A record further up the chain belongs to another table: only the
    // property's own entry is asked.
    OzmPropertyConnectionPoint* record = property.mTable->GetOwnConnectionRecord(property.mId);
    return record ? record->GetConnectionPoint() : nullptr;
}
