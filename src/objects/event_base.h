#pragma once
// OzmEventBase: what an emitter hands to its handlers. Event classes are
// told apart by process-wide integer ids given to their class names.

class OzmEventBase
{
public:
    virtual ~OzmEventBase() {}
    virtual int GetTypeId() const = 0;
    virtual const char* GetEventName() const = 0;

    // The id of an event class name: the same name always gives the same
    // id; new names get the next id, from 2 (0 is never an id). Only the
    // making of the table is guarded; asking is not locked.
    static int TypeIdForName(const char* name);
};
