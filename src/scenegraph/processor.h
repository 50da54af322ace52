#pragma once
// OzmProcessor: the base of scene objects that walk other objects and do
// something to each (copy the files their properties name, prepare shader
// files). A run starts, visits a collection's members or single objects,
// and finishes; each subclass says what happens to one object.

#include "objects/object.h"

class OzmCollection;

class OzmProcessor : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmProcessor* Create(OzmManager* manager, const char* name);
    static OzmProcessor* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Runs ------------------------------------------------------------
    // StartRun, the visits, FinishRun. When StartRun answers false nothing
    // is visited and the run answers false; otherwise FinishRun always
    // runs and the run answers whether the visits and FinishRun succeeded.

    bool ProcessCollection(OzmCollection* collection);
    bool ProcessObject(OzmObject* object);
    bool ProcessObjects(OzmObject* const* objects, int count);

    // ---- Steps of a run (in this order) ----------------------------------

    // Before the first visit; false stops the run. The base answers true.
    virtual bool StartRun();
    // After the last visit. The base answers true.
    virtual bool FinishRun();
    // One object; the base does nothing and answers false.
    virtual bool VisitObject(OzmObject* object);
    // VisitObject for each source object of the collection, counted once
    // at the start; the answers are ignored. True.
    virtual bool VisitMembers(OzmCollection* collection);

protected:
    OzmProcessor(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};
