/*
 * Wraps dlopen, dlsym and dlclose, turning null arguments away; a null path would otherwise make
 * dlopen answer the main program.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

void* OzmPlatformLoadLibrary(const char* path)
{
    return path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* OzmPlatformGetLibrarySymbol(void* library, const char* name)
{
    return (library && name) ? dlsym(library, name) : nullptr;
}

bool OzmPlatformFreeLibrary(void* library)
{
    return library && dlclose(library) == 0;
}
