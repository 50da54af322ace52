/*
 * Keeps the caller's pointer without copying, so the hooks must outlive every later use.
 */
#include "objects/property_animation_hooks.h"

namespace {
const OzmPropertyAnimationHooks* sHooks = nullptr;
}  // namespace

void OzmSetPropertyAnimationHooks(const OzmPropertyAnimationHooks* hooks)
{
    sHooks = hooks;
}

const OzmPropertyAnimationHooks* OzmGetPropertyAnimationHooks()
{
    return sHooks;
}
