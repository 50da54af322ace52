#pragma once
// OzmIOPluginRegistry: the readers and writers a manager offers. Each
// manager owns one, made by the SDK's start-up wiring; this registry holds
// no reader or writer.

#include "objects/manager.h"

class OzmIOPluginRegistry : public OzmManagerService
{
public:
    OzmIOPluginRegistry() = default;
    ~OzmIOPluginRegistry() override = default;

    // The registry of manager; null without a manager.
    static OzmIOPluginRegistry* Of(const OzmManager* manager)
    {
        return manager ? static_cast<OzmIOPluginRegistry*>(manager->GetIOPluginRegistry()) : nullptr;
    }

private:
    OzmIOPluginRegistry(const OzmIOPluginRegistry&) = delete;
    OzmIOPluginRegistry& operator=(const OzmIOPluginRegistry&) = delete;
};
