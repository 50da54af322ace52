/*
 * Makes objects of a single attribute kind and names their type flag. Both Create forms pass
 * ClassId to the manager's factory and cast its result, while Allocate constructs the object and
 * hands it to FinishAllocate with the source.
 */
#include "scenegraph/optical_reference.h"

#include "objects/object_manager_link.h"

OzmClassId OzmOpticalReference::ClassId;

OzmOpticalReference* OzmOpticalReference::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmOpticalReference*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmOpticalReference* OzmOpticalReference::Create(OzmObject* container, const char* name)
{
    // The manager comes from the container, so a container without one gives null.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmOpticalReference*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmOpticalReference::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmOpticalReference(manager, name), source);
}

OzmStringList OzmOpticalReference::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Marker");
    return flags;
}
