#include "objects/property_connection_point.h"

#include "base/hook_new.h"
#include "objects/property_table.h"

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::Create(OzmPropertyTable* table, int id)
{
    return new OzmPropertyConnectionPoint(table, id);
}

void OzmPropertyConnectionPoint::DecRef()
{
    if (--mRefCount > 0) return;
    delete this;
}

OzmConnectionPoint* OzmOwnConnectionPoint(const OzmPropertyReference& property)
{
    if (!property.IsValid()) return nullptr;
    // A record further up the chain belongs to another table: only the
    // property's own entry is asked.
    OzmPropertyConnectionPoint* record = property.mTable->GetOwnConnectionRecord(property.mId);
    return record ? record->GetConnectionPoint() : nullptr;
}
