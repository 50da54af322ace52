#pragma once
// OzmMessageEmitter hands messages to its listeners in the order they were
// added. It does not own the listeners: their owners remove them before
// destroying them. Not locked; messages are posted on the thread that uses
// the manager.

#include "base/hook_new.h"
#include "base/ozm_array.h"

class OzmMessage;

class OzmMessageListener
{
public:
    virtual ~OzmMessageListener() = default;
    // Told of every message the emitter broadcasts; message may be null.
    virtual void Receive(const OzmMessage* message) = 0;
};

class OzmMessageEmitter : public OzmHookAllocated
{
public:
    OzmMessageEmitter() = default;
    virtual ~OzmMessageEmitter() = default;

    // Appends listener; a listener added twice hears every message twice.
    virtual void AddListener(OzmMessageListener* listener);
    // Removes the first occurrence of listener, keeping the others' order.
    virtual void RemoveListener(OzmMessageListener* listener);
    virtual int GetListenerCount() const { return mListeners.GetCount(); }
    // The caller keeps index within [0, count).
    virtual OzmMessageListener* GetListener(int index) const { return mListeners.GetAt(index); }
    // Broadcasts message and then destroys it: the emitter owns every message
    // handed to it.
    virtual void Emit(OzmMessage* message);
    // Tells every listener of message; the count is read again before each
    // call, so a listener may remove itself.
    virtual void Broadcast(const OzmMessage* message);

private:
    OzmMessageEmitter(const OzmMessageEmitter&) = delete;
    OzmMessageEmitter& operator=(const OzmMessageEmitter&) = delete;

    OzmArray<OzmMessageListener*> mListeners;
};
