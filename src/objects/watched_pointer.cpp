#include "objects/watched_pointer.h"

class OzmWatchedPointerBase::Watch : public OzmEventHandler, public OzmHookAllocated
{
public:
    explicit Watch(OzmWatchedPointerBase* pointer) : mPointer(pointer) {}
    // Deleted by the watched object's emitter as the object is freed, or by
    // the pointer (which lets go first) when it stops watching.
    ~Watch() override
    {
        if (!mPointer) return;
        mPointer->mObject = nullptr;
        mPointer->mWatch = nullptr;
    }
    // No event has id 0: the watch is never called.
    int GetHandlerEventType() const override { return 0; }
    void FunctionCall(const OzmEventBase&) override {}

    OzmWatchedPointerBase* mPointer;
};

void OzmWatchedPointerBase::Reset(OzmObject* object)
{
    if (object == mObject) return;
    // Made first, so that a failed allocation leaves the old watch.
    Watch* watch = object ? new Watch(this) : nullptr;
    if (Watch* previous = mWatch)
    {
        previous->mPointer = nullptr;
        delete previous;  // leaves the watched object's handlers
    }
    mObject = object;
    mWatch = watch;
    if (watch) object->AttachHandler(watch);
}
