#pragma once
// Loading shared objects (plug-ins) and finding their entry points.

typedef void* OzmModule;

// Null for a null or empty path, a foreign path, or a library that cannot
// be loaded. A bare name is searched for as the system's loader does.
OzmModule OzmLoadModule(const char* path);
// Null for a null module, a null or empty name, or a missing symbol.
void* OzmGetModuleSymbol(OzmModule module, const char* name);
// False for a null module or when unloading fails.
bool OzmFreeModule(OzmModule module);
