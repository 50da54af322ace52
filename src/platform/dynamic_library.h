#pragma once
// Shared objects loaded at run time, by native path.

// Null when the library cannot be loaded; a bare name is searched for as
// the system's loader does. Symbols stay local to the library.
void* OzmPlatformLoadLibrary(const char* path);
// Null for a missing symbol.
void* OzmPlatformGetLibrarySymbol(void* library, const char* name);
bool OzmPlatformFreeLibrary(void* library);
