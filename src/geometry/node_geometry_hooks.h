#pragma once
// What the scene graph asks of the geometry layer about a node's geometry:
// the reset of its pivot matrix when a node's pivot set is reset, the skin
// clusters a bind pose must hold, the control points the limits
// editor measures a bone by, and the curves on surface a scene counts.
// Installed once at start-up.

void OzmInstallNodeGeometryHooks();
void OzmRemoveNodeGeometryHooks();
