#pragma once
// OzmUserNotification: collects the messages an import or export has for
// the user. A manager given one owns it (see OzmManager::
// SetUserNotification): it clears the accumulator, then destroys it.

#include "base/hook_new.h"

class OzmUserNotification : public OzmHookAllocated
{
public:
    virtual ~OzmUserNotification() = default;
    // Drops every collected message; this base collects none.
    virtual void ClearAccumulator() {}
};
