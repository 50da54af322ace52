#pragma once
// The animation side of OzmProperty's curve-node and curve operations,
// installed into the object model once the animation classes are
// registered, removed with them.

void OzmInstallPropertyAnimationHooks();
void OzmRemovePropertyAnimationHooks();
