#pragma once
// What the motion writers add to their formats' status texts: the way out
// of a missing export root, and the warning of an export that wrote no
// frame, which would otherwise pass for a complete motion file.

class OzmStatus;

// eFailure with text (the writer's own, unchanged at the start) followed by
// what to select.
void OzmFailNoMotionRoot(OzmStatus& status, const char* text);

// A warning naming the frame-count option when count (its value) wrote no
// frame; nothing otherwise. A failure set before stays as it is.
void OzmWarnNoMotionFrames(OzmStatus& status, int count);
