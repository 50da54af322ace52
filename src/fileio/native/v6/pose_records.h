#pragma once
// Version-6 pose and selection records, for the rows of ozm6_families.cpp.

#include "fileio/native/records/record_families.h"

namespace OzmVersion6Records {
// Bind and rest poses naming their nodes by record name; false for
// another sub-type. An entry whose node is not in the file keeps its name.
bool ReadPose(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WritePose(OzmRecordWriter& writer, OzmObject& object);
// The writer's record is the version-7 one: the head names no sub-type
// in this version.
bool ReadSelectionNode(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
}  // namespace OzmVersion6Records
