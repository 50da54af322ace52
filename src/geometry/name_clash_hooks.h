#pragma once
// What the name-clash visitor of the scene graph asks of the geometry layer:
// the materials, textures and texture videos a node's geometry uses through
// its layers, and a scene's materials, textures and videos. Installed once
// the shading classes are registered.

void OzmInstallNameClashHooks();
void OzmRemoveNameClashHooks();
