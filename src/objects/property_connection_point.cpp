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
    OzmPropertyTable* holder = nullptr;
    OzmPropertyConnectionPoint* record = property.mTable->GetConnectionRecord(property.mId, &holder);
    return record && holder == property.mTable ? record->GetConnectionPoint() : nullptr;
}
