#pragma once
// What the object graph cloner asks of the geometry classes: which objects
// travel with a geometry (deformers attached to one and the parts that lead
// to one), and how a clone's material and texture elements are repointed to
// the clones of the originals' materials and textures. Installed once at
// start-up.

void OzmInstallGeometryCloneHooks();
void OzmRemoveGeometryCloneHooks();
