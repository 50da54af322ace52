/*
 * Gives three plain object classes their class ids and their ways of being made. Create asks the
 * manager for an object by class id, while Allocate constructs the bare object and passes it, with
 * the source, to FinishAllocate.
 */
#include "objects/simple_objects.h"

#include "objects/object_manager_link.h"

OzmClassId OzmEnvironment::ClassId;
OzmClassId OzmObjectMetaData::ClassId;
OzmClassId OzmGenericNode::ClassId;

OzmObject* OzmEnvironment::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmEnvironment(manager, name), source);
}

OzmObjectMetaData* OzmObjectMetaData::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    // The cast is unchecked: whatever the manager makes for this ClassId must be an
    // OzmObjectMetaData or derive from it.
    return static_cast<OzmObjectMetaData*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmObject* OzmObjectMetaData::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmObjectMetaData(manager, name), source);
}

OzmGenericNode* OzmGenericNode::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    // As in OzmObjectMetaData::Create, the cast holds only while ClassId stands for this class.
    return static_cast<OzmGenericNode*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmObject* OzmGenericNode::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmGenericNode(manager, name), source);
}

const char* OzmGenericNode::GetTypeName() const
{
    return "GenericNode";
}

OzmStringList OzmGenericNode::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("GenericNode");
    return flags;
}
