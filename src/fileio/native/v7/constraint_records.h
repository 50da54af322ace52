#pragma once
// Fix-ups of constraint records read from older version-7 files (files of
// version 7400 or lower link constrained objects the other way round).

#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/record_families.h"

namespace OzmVersion7Records {
// A "Constraint" record other than a character: false when its sub-type
// names no constraint class (the record is then a generic object); true
// otherwise, keeping nothing when the "Constraint" option is off.
bool ReadConstraint(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// A constraint's record, when the option of its kind is on: a character
// needs the character option, any other kind the constraint option.
void WriteConstraint(OzmRecordWriter& writer, OzmObject& constraint);
}  // namespace OzmVersion7Records
