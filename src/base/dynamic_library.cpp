#include "base/dynamic_library.h"

#include <dlfcn.h>

#include "base/ozm_string.h"
#include "platform/native_path.h"

OzmModule OzmLoadModule(const char* path)
{
    if (!path || !path[0]) return nullptr;
    OzmString native;
    if (!OzmToNativePath(path, native)) return nullptr;
    return dlopen(native, RTLD_NOW | RTLD_LOCAL);
}

void* OzmGetModuleSymbol(OzmModule module, const char* name)
{
    if (!module || !name || !name[0]) return nullptr;
    return dlsym(module, name);
}

bool OzmFreeModule(OzmModule module)
{
    return module && dlclose(module) == 0;
}
