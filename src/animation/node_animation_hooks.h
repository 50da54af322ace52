#pragma once
// What the scene graph asks of the animation layer when a node's properties
// are synchronised: the curve nodes on "Lcl Rotation" take the rotation
// interpolation of "QuaternionInterpolate"; and when the camera manipulator
// places a camera, the curve nodes of the placement follow. Installed once
// at start-up.

void OzmInstallNodeAnimationHooks();
void OzmRemoveNodeAnimationHooks();
