#pragma once
// OzmUserNotification: collects the messages an import or export has for
// the user. A manager given one owns it (see OzmManager::
// SetUserNotification): it clears the accumulator, then destroys it.

#include <cstddef>

#include "base/alloc.h"

class OzmUserNotification
{
public:
    // Notifications come from the allocation hooks, also those of derived
    // classes, so the manager can free any of them.
    static void* operator new(size_t size) { return OzmMemAlloc(size); }
    static void operator delete(void* block) noexcept { OzmMemFree(block); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    virtual ~OzmUserNotification() = default;
    // Drops every collected message. Nothing is collected yet.
    virtual void ClearAccumulator() {}
};
