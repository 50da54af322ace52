/*
 * Runs a processor over one object, an array or a collection's members. Each run goes through
 * StartRun, the visits and FinishRun in that order, and a StartRun that answers false ends it
 * before anything is visited.
 */
#include "scenegraph/processor.h"

#include "objects/collection.h"
#include "objects/object_manager_link.h"

OzmClassId OzmProcessor::ClassId;

OzmProcessor* OzmProcessor::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmProcessor*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmProcessor* OzmProcessor::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmProcessor*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmProcessor::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProcessor(manager, name), source);
}

bool OzmProcessor::ProcessCollection(OzmCollection* collection)
{
    if (!StartRun()) return false;
    const bool visited = VisitMembers(collection);
    // FinishRun stands first so that it runs even after a failed visit; swapping the operands
    // would skip it.
    return FinishRun() && visited;
}

bool OzmProcessor::ProcessObject(OzmObject* object)
{
    return ProcessObjects(&object, 1);
}

bool OzmProcessor::ProcessObjects(OzmObject* const* objects, int count)
{
    if (!StartRun()) return false;
    bool visited = true;
    // A refused object does not stop the loop: if the second of three fails, the third is still
    // visited and the answer is false. A null array visits nothing.
    for (int i = 0; objects && i < count; ++i)
        if (!VisitObject(objects[i])) visited = false;
    return FinishRun() && visited;
}

bool OzmProcessor::StartRun()
{
    return true;
}

bool OzmProcessor::FinishRun()
{
    return true;
}

bool OzmProcessor::VisitObject(OzmObject*)
{
    return false;
}

bool OzmProcessor::VisitMembers(OzmCollection* collection)
{
    if (!collection) return true;
    const int count = collection->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = collection->GetSrcObject(i);
        // The first null member ends the walk.
        if (!member) break;
        VisitObject(member);
    }
    return true;
}
