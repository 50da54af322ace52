/*
 * Keeps event handlers in a circular list and calls the ones whose type matches an emitted event.
 * Handler and link point at each other, so either side can end the attachment: the emitter by
 * detaching or destroying, the handler through its destructor. The head link carries no handler
 * and marks both ends of the ring.
 */
#include "objects/emitter.h"

#include "base/hook_new.h"

namespace {
int sPropertyChangedId = 0;

// Leaves the link pointing at itself and still allocated; the caller frees or reuses it. Removing
// the only link makes the head point at itself, which is the empty state.
void Unlink(OzmEventHandlerLink* link)
{
    link->mPrevious->mNext = link->mNext;
    link->mNext->mPrevious = link->mPrevious;
    link->mNext = link->mPrevious = link;
}
}  // namespace

OzmEventHandler::~OzmEventHandler()
{
    if (!mLink) return;
    Unlink(mLink);
    OzmMemFree(mLink);
    mLink = nullptr;
}

OzmEmitter::~OzmEmitter()
{
    DestroyHandlers();
}

void OzmEmitter::DestroyHandlers()
{
    if (!mHead) return;
    // Ends because each pass removes the first link, either through the handler's destructor or
    // directly.
    while (mHead->mNext != mHead)
    {
        OzmEventHandlerLink* first = mHead->mNext;
        if (first->mHandler)
            delete first->mHandler;  // its destructor unlinks it
        else
        {
            Unlink(first);
            OzmMemFree(first);
        }
    }
    OzmMemFree(mHead);
    mHead = nullptr;
}

bool OzmEmitter::AttachHandler(OzmEventHandler* handler)
{
    if (!handler) return false;
    if (!mHead)
    {
        mHead = static_cast<OzmEventHandlerLink*>(OzmMemAlloc(sizeof(OzmEventHandlerLink)));
        mHead->mNext = mHead->mPrevious = mHead;
        mHead->mHandler = nullptr;
    }
    OzmEventHandlerLink* link = handler->mLink;
    // An attached handler keeps its link and moves to the end of this list, so it is never listed
    // twice.
    if (link)
        Unlink(link);
    else
    {
        link = static_cast<OzmEventHandlerLink*>(OzmMemAlloc(sizeof(OzmEventHandlerLink)));
        link->mHandler = handler;
        handler->mLink = link;
    }
    // The old tail is reached through the head's mPrevious, so that field is overwritten last.
    // With A attached, adding B gives head, A, B.
    link->mPrevious = mHead->mPrevious;
    link->mNext = mHead;
    mHead->mPrevious->mNext = link;
    mHead->mPrevious = link;
    return true;
}

bool OzmEmitter::DetachHandler(OzmEventHandler* handler)
{
    if (!handler || !handler->mLink || !mHead) return false;
    // Having a link does not tell which emitter it belongs to, so this ring is searched before
    // anything is freed.
    for (OzmEventHandlerLink* link = mHead->mNext; link != mHead; link = link->mNext)
        if (link == handler->mLink)
        {
            Unlink(link);
            OzmMemFree(link);
            handler->mLink = nullptr;
            return true;
        }
    return false;
}

int OzmEmitter::GetHandlerCount() const
{
    int count = 0;
    if (mHead)
        for (OzmEventHandlerLink* link = mHead->mNext; link != mHead; link = link->mNext) ++count;
    return count;
}

void OzmEmitter::Emit(const OzmEventBase& event) const
{
    if (!mHead) return;
    const int type = event.GetTypeId();
    for (OzmEventHandlerLink* link = mHead->mNext; link != mHead;)
    {
        // A handler may detach itself while it runs.
        OzmEventHandlerLink* next = link->mNext;
        if (link->mHandler && link->mHandler->GetHandlerEventType() == type) link->mHandler->FunctionCall(event);
        link = next;
    }
}

int OzmObjectPropertyChanged::StaticTypeId()
{
    // Zero means the id has not been looked up yet; later calls reuse the stored one.
    if (sPropertyChangedId == 0) sPropertyChangedId = OzmEventBase::TypeIdForName("OzmObjectPropertyChanged");
    return sPropertyChangedId;
}
