#pragma once
// OzmUserNotification: collects the messages an import or export has for
// the user. A manager given one owns it (see OzmManager::
// SetUserNotification): it clears the accumulator, then destroys it.

class OzmUserNotification
{
public:
    virtual ~OzmUserNotification() = default;
    // Drops every collected message; this base collects none.
    virtual void ClearAccumulator() {}
};
