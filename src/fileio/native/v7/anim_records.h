#pragma once
// Animation curve content of version-7 records: the key arrays, default and
// extrapolation written after a curve's properties and read back.

#include "fileio/native/records/record_families.h"

class OzmAnimCurve;
class OzmIO;
class OzmStatus;

// Writes curve's content. For files of version 7100 the curve is written at
// store version 4007, and keys with progressive clamping (which that
// version does not know) go out as user tangents with the evaluated slopes
// through a temporary copy kept out of every scene.
bool OzmWriteAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve);
// Reads curve's content; data problems are reported into status.
void OzmReadAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve);

namespace OzmVersion7Records {
// An audio clip's record: its file's name relative to the file written
// (kept on the clip), its properties and, when media are embedded, the
// sound file's bytes; a missing file is noted in the user notification.
void WriteAudio(OzmRecordWriter& writer, OzmObject& object);
// After an audio clip's properties: its embedded sound file, extracted
// into the media folder of the file read.
bool ReadAudioContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
}  // namespace OzmVersion7Records
