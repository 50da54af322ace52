#pragma once
// The animation side of the geometry converter: the layers of a scene's
// stacks, curve copies and the release of a property's curve nodes,
// installed into the converter at start-up.

void OzmInstallConverterAnimationHooks();
void OzmRemoveConverterAnimationHooks();
