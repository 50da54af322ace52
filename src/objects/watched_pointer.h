#pragma once
// OzmWatchedPointer: a pointer to an object that turns null when the object
// is freed, whatever frees it (its own Destroy, its owner's, the manager's).
// A small handler attached to the object clears the pointer as the object's
// emitter deletes it; resetting or destroying the pointer lets go of the
// handler first. Not copyable: each pointer has its own handler.

#include "base/hook_new.h"
#include "objects/emitter.h"
#include "objects/object.h"

class OzmWatchedPointerBase
{
public:
    OzmWatchedPointerBase() = default;
    ~OzmWatchedPointerBase() { Reset(nullptr); }
    OzmWatchedPointerBase(const OzmWatchedPointerBase&) = delete;
    OzmWatchedPointerBase& operator=(const OzmWatchedPointerBase&) = delete;

    OzmObject* GetObject() const { return mObject; }
    // Watches object (null: nothing) in place of what was watched before.
    void Reset(OzmObject* object);

private:
    class Watch;
    OzmObject* mObject = nullptr;
    Watch* mWatch = nullptr;
};

template <class T>
class OzmWatchedPointer : public OzmWatchedPointerBase
{
public:
    T* Get() const { return static_cast<T*>(GetObject()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    OzmWatchedPointer& operator=(T* object)
    {
        Reset(object);
        return *this;
    }
};
