/*
 * Keeps one process-wide pointer to the caller's hooks, null until set; the struct isn't copied,
 * so it must outlive its use.
 */
#include "geometry/converter_animation_hooks.h"

namespace {
const OzmConverterAnimationHooks* sHooks = nullptr;
}  // namespace

void OzmSetConverterAnimationHooks(const OzmConverterAnimationHooks* hooks)
{
    sHooks = hooks;
}

const OzmConverterAnimationHooks* OzmGetConverterAnimationHooks()
{
    return sHooks;
}
