/*
 * Declares the properties of a scene reference and creates instances through the manager. Both
 * Create overloads end in the same request for ClassId, with or without a container, while
 * Allocate constructs the object itself and hands it to FinishAllocate with the optional source.
 */
#include "scenegraph/scene_reference.h"

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmSceneReference::ClassId;

OzmSceneReference* OzmSceneReference::Create(OzmManager* manager, const char* name)
{
    // A null manager gives a null result, so callers have to test the returned pointer.
    if (!manager) return nullptr;
    return static_cast<OzmSceneReference*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSceneReference* OzmSceneReference::Create(OzmObject* container, const char* name)
{
    // The new object goes to its container's manager; a container that has none gives null, just
    // as a null container does.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSceneReference*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSceneReference::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSceneReference(manager, name), source);
}

void OzmSceneReference::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    // Typed locals keep the C++ type of each default in step with the type tag passed beside it:
    // OzmString with eOzmString, int with eOzmInt, bool with eOzmBool.
    const OzmString empty;
    const int zero = 0;
    const bool no = false;
    OzmDefineProperty(ReferenceFilePath, RootProperty, OzmStringDT, "ReferenceFilePath", empty, eOzmString, force);
    OzmDefineProperty(ReferenceNameSpace, RootProperty, OzmStringDT, "ReferenceNameSpace", empty, eOzmString, force);
    OzmDefineProperty(ReferenceNodeName, RootProperty, OzmStringDT, "ReferenceNodeName", empty, eOzmString, force);
    OzmDefineProperty(ReferenceDepth, RootProperty, OzmIntDT, "ReferenceDepth", zero, eOzmInt, force);
    OzmDefineProperty(IsLoaded, RootProperty, OzmBoolDT, "IsLoaded", no, eOzmBool, force);
    OzmDefineProperty(IsLocked, RootProperty, OzmBoolDT, "IsLocked", no, eOzmBool, force);
    OzmDefineProperty(IsOriginalProxy, RootProperty, OzmBoolDT, "IsOriginalProxy", no, eOzmBool, force);
    OzmDefineProperty(IsActiveProxy, RootProperty, OzmBoolDT, "IsActiveProxy", no, eOzmBool, force);
    OzmDefineProperty(ProxyManagerName, RootProperty, OzmStringDT, "ProxyManagerName", empty, eOzmString, force);
    OzmDefineProperty(ProxyTag, RootProperty, OzmStringDT, "ProxyTag", empty, eOzmString, force);
}
