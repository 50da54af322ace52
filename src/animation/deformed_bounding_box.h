#pragma once
// The boxes of meshes at a finite time with their blend shapes and skins
// applied: wraps the stored-box hook the geometry layer installs
// (scenegraph/bounding_box_hooks.h); installed at start-up after it.

void OzmInstallDeformedBoxHooks();
void OzmRemoveDeformedBoxHooks();
