#pragma once
// Version-5 light records for the model records and the reader and writer
// drivers: a light's fields inline in its node's record, and the top-level
// "GoboManager" block.

#include "fileio/native/records/record_families.h"

class OzmLight;
class OzmScene;

namespace OzmVersion5Records {
// The light's fields after its node's "Type" word.
void WriteLight(OzmRecordWriter& writer, OzmLight& light);
// One "Gobo" per distinct image and switch set and one "LightGobo" pair per
// light that projects one; nothing when no light has a gobo.
void WriteGoboManager(OzmRecordWriter& writer, OzmScene& scene);
// Each "LightGobo" pair gives its light the gobo's image and switches.
void ReadGoboManager(OzmRecordReader& reader, OzmScene& scene);
}  // namespace OzmVersion5Records
