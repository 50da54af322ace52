#include "objects/object.h"

OzmClassId OzmObject::ClassId;

OzmObject::OzmObject(OzmManager* manager, const char* name)
    : mName(name ? name : ""), mManager(manager), mFlags(eSavable | eContentLoaded)
{
}

OzmObject::~OzmObject() = default;

bool OzmObject::OnPropertyEvent(EPropertyEvent, OzmProperty&)
{
    return true;
}

void OzmObject::SetObjectFlags(EObjectFlag flag, bool value)
{
    if (value)
        mFlags |= unsigned(flag);
    else
        mFlags &= ~unsigned(flag);
}
