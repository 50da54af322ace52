#pragma once
// The takes of version-5 files, both ways: one "Take" per animation stack
// with its file name, spans and comment, then, per animated object (nodes,
// textures, materials; generic nodes and constraints when reading), its
// curves as stored legacy channel trees of the stack's first layer, one
// channel per animated property under the property's name ("T", "R", "S"
// for the transform; a geometry's blend-shape weights in its node's entry,
// one channel named after each channel's first target, taken back onto the
// channels' "DeformPercent" in files of the legacy layout). Files hold one
// layer per take: further layers, layer weights and blend modes are not
// written.

#include "base/ozm_array.h"

class OzmIO;
class OzmIOSettings;
class OzmNameSet;
class OzmScene;
class OzmStatus;
class OzmTakeInfo;

// The "Takes" section of the scene's stacks (a stack named "Default", an
// unselected take and a stack without layer are left out). The scene is
// left as it was: the take infos written (a default one for a stack
// without, spans computed when a take's are zero) are handed back in
// written, owned by the caller, for the summary.
void OzmWriteTakes5(OzmIO& io, OzmStatus& status, OzmScene& scene, OzmArray<OzmTakeInfo*>& written);

// Every selected take of the list that the "Takes" section of the current
// block holds becomes a stack of one layer, "Layer0", with its curves read
// from the take (or its take file beside the scene); the take infos read
// are stored in the scene and the current take becomes its active stack.
// Channels name their models by name (models: the read's, first record's
// among models of one name). False when a take could not be read (the
// others are still read).
bool OzmReadTakes5(OzmIO& io, OzmStatus& status, OzmIOSettings* settings, OzmScene& scene,
                   const OzmArray<OzmTakeInfo*>& takes, const OzmNameSet& models);
