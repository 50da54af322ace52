#pragma once
// OzmIOPluginRegistry: the readers and writers a manager offers. No reader
// or writer is built yet, so a registry starts, and stays, empty.

class OzmIOPluginRegistry
{
public:
    OzmIOPluginRegistry() = default;
    ~OzmIOPluginRegistry() = default;

private:
    OzmIOPluginRegistry(const OzmIOPluginRegistry&) = delete;
    OzmIOPluginRegistry& operator=(const OzmIOPluginRegistry&) = delete;
};
