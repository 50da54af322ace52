#include "objects/property_connection_point.h"

#include "base/hook_new.h"

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::Create(OzmPropertyTable* table, int id)
{
    return new OzmPropertyConnectionPoint(table, id);
}

void OzmPropertyConnectionPoint::DecRef()
{
    if (--mRefCount > 0) return;
    delete this;
}
