/*
 * Screens the arguments of the module calls and hands them to the platform's loader, with the path
 * first turned into its native form.
 */
#include "base/dynamic_library.h"

#include "base/ozm_string.h"
#include "base/path_utils.h"
#include "platform/dynamic_library.h"

OzmModule OzmLoadModule(const char* path)
{
    if (!path || !path[0]) return nullptr;
    OzmString native;
    // A path without a native form never reaches the loader.
    if (!OzmToNativePath(path, native)) return nullptr;
    return OzmPlatformLoadLibrary(native);
}

void* OzmGetModuleSymbol(OzmModule module, const char* name)
{
    if (!module || !name || !name[0]) return nullptr;
    return OzmPlatformGetLibrarySymbol(module, name);
}

bool OzmFreeModule(OzmModule module)
{
    return OzmPlatformFreeLibrary(module);
}
