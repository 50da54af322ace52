/*
 * Delivers each emitted message to the registered listeners in turn and then destroys it, even if
 * delivery is cut short; Broadcast alone leaves the message alive.
 */
#include "base/message_emitter.h"

#include "base/alloc.h"
#include "base/message.h"

void OzmMessageEmitter::AddListener(OzmMessageListener* listener)
{
    mListeners.Add(listener);
}

void OzmMessageEmitter::RemoveListener(OzmMessageListener* listener)
{
    const int index = mListeners.Find(listener);
    if (index >= 0) mListeners.RemoveAt(index);
}

void OzmMessageEmitter::Emit(OzmMessage* message)
{
    // The message goes even when a listener throws (out of memory).
    struct Owner
    {
        ~Owner()
        {
            // A null message is still broadcast, so there may be nothing to destroy.
            if (mMessage) mMessage->Destroy();
        }
        OzmMessage* mMessage;
    } owner{message};
    Broadcast(message);
}

void OzmMessageEmitter::Broadcast(const OzmMessage* message)
{
    for (int i = 0; i < mListeners.GetCount(); ++i) mListeners.GetAt(i)->Receive(message);
}
