#pragma once
// What the scene graph asks of the geometry layer about a node's geometry:
// the reset of its pivot matrix when a node's pivot set is reset, the skin
// clusters a bind pose must hold, and the control points the limits
// editor measures a bone by. Installed once at start-up.

void OzmInstallNodeGeometryHooks();
void OzmRemoveNodeGeometryHooks();
