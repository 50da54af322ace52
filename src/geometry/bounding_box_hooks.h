#pragma once
// The boxes of a node's meshes for the node and scene bounding boxes.
// Installed once at start-up.

void OzmInstallBoundingBoxHooks();
void OzmRemoveBoundingBoxHooks();
