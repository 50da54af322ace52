#pragma once
// Version-6 character and constraint records, for the rows of
// ozm6_families.cpp. Written as the character and constraint export
// options say.

#include "fileio/native/records/record_families.h"

namespace OzmVersion6Records {
// character_records.cpp: characters with their links, poses with their
// embedded scenes (dropped when it cannot be read; a pose whose scene
// cannot be written fails the write), control-set plugs.
bool ReadCharacter(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
bool ReadCharacterPose(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteCharacterPose(OzmRecordWriter& writer, OzmObject& object);
bool ReadControlSetPlug(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteControlSetPlug(OzmRecordWriter& writer, OzmObject& object);
// A character's links after its properties.
void WriteCharacterFields(OzmRecordWriter& writer, OzmObject& character);
// constraint_records.cpp: constraints of a known sub-type (false for
// another), dropped without the constraint import option; characters are
// written as constraints too.
bool ReadConstraint(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteConstraint(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion6Records
