#include "objects/object_manager_link.h"

#include "objects/object.h"

// The manager does not list objects yet: objects are made straight through
// their class, and there is nothing to forget and no catalogue to ask.

OzmObject* OzmManagerCreateObject(OzmManager* manager, const OzmClassId& classId, const char* name,
                                  OzmObject* container, const OzmObject* source)
{
    OzmObject* object = classId.Create(manager, name, source);
    if (object && container) container->ConnectSrcObject(object);
    return object;
}

void OzmManagerForgetObject(OzmManager*, OzmObject*)
{
}

const char* OzmManagerLocalize(OzmManager*, const char*)
{
    return nullptr;
}
