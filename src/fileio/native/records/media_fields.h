#pragma once
// The media of a clip record every native version shares: the embedded file
// of its "Content" field on either side, and where the clip's file is found
// on reading.

#include "base/ozm_string.h"

class OzmIO;
class OzmMediaClip;

// The clip's "Content" field when its file (or an embedded-file callback)
// can give the bytes; otherwise no field, and the manager's notification
// names the missing file. A sequence of images is embedded only through a
// callback.
void OzmWriteClipContent(OzmIO& io, OzmMediaClip& clip, const OzmString& fileName, const OzmString& relative,
                         bool imageSequence);

// With extract, the "Content" field of the current block goes into folder
// (or to the embedded-file callback), which updates the names; the clip
// then takes the names, and a file that moved with the scene is found
// beside it through its relative name.
void OzmReadClipMedia(OzmIO& io, OzmMediaClip& clip, OzmString fileName, OzmString relative, bool extract,
                      const OzmString& folder);
