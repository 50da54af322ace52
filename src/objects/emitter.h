#pragma once
// OzmEmitter: tells registered handlers about events. The handler list is
// circular and doubly linked with a head link of its own; it is made when
// the first handler is attached, so an emitter without handlers costs one
// null pointer and emitting on it allocates nothing.

#include "objects/event_base.h"
#include "objects/property.h"

class OzmEmitter;
struct OzmEventHandlerLink;

// Supplied by whoever listens. Destroying a handler unlinks it from the
// emitter it is attached to.
class OzmEventHandler
{
public:
    OzmEventHandler() : mLink(nullptr) {}
    virtual int GetHandlerEventType() const = 0;
    virtual void FunctionCall(const OzmEventBase& event) = 0;
    virtual ~OzmEventHandler();
    OzmEventHandler(const OzmEventHandler&) = delete;
    OzmEventHandler& operator=(const OzmEventHandler&) = delete;

    bool IsAttached() const { return mLink != nullptr; }

private:
    friend class OzmEmitter;
    OzmEventHandlerLink* mLink;
};

struct OzmEventHandlerLink
{
    OzmEventHandlerLink* mNext;
    OzmEventHandlerLink* mPrevious;
    OzmEventHandler* mHandler;
};

class OzmEmitter
{
public:
    OzmEmitter() : mHead(nullptr) {}
    // Destroys the handlers still attached.
    virtual ~OzmEmitter();
    OzmEmitter(const OzmEmitter&) = delete;
    OzmEmitter& operator=(const OzmEmitter&) = delete;

    // Appends the handler; one already attached (here or elsewhere) is
    // moved. Null is refused.
    bool AttachHandler(OzmEventHandler* handler);
    // False when the handler is not attached to this emitter.
    bool DetachHandler(OzmEventHandler* handler);
    int GetHandlerCount() const;
    // Destroys every handler still attached, as the destructor does; the
    // emitter takes new handlers afterwards.
    void DestroyHandlers();

    // Calls, in list order, every handler whose event type is the event's.
    void Emit(const OzmEventBase& event) const;

private:
    OzmEventHandlerLink* mHead;
};

// Sent by an object after one of its property values was set.
class OzmObjectPropertyChanged : public OzmEventBase
{
public:
    explicit OzmObjectPropertyChanged(const OzmProperty& property) : mProperty(property) {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmObjectPropertyChanged"; }
    static int StaticTypeId();

    OzmProperty mProperty;
};
