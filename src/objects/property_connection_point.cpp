#include "objects/property_connection_point.h"

#include "base/hook_new.h"

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::Create(OzmPropertyTable* table, int id)
{
    void* block = OzmMemAlloc(sizeof(OzmPropertyConnectionPoint));
    return new (block) OzmPropertyConnectionPoint(table, id);
}

void OzmPropertyConnectionPoint::DecRef()
{
    if (--mRefCount > 0) return;
    this->~OzmPropertyConnectionPoint();
    OzmMemFree(this);
}
