#pragma once
// Version-7 records of characters, character poses and control-set plugs,
// and the character side of reading older files and of writing for older
// export versions.

#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/record_families.h"
#include "fileio/native/records/scene_preparation.h"

namespace OzmVersion7Records {
// "Constraint" records of characters: "Version", properties, links.
bool ReadCharacter(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// After a character's head: "Version", properties and links.
void WriteCharacterBody(OzmRecordWriter& writer, OzmObject& character);
// A character pose made in the scene and read, with its pose scene (nodes
// inline from version 7300, version-5 records before); destroyed again when
// reading fails.
bool ReadCharacterPose(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WriteCharacterPose(OzmRecordWriter& writer, OzmObject& object);
void WriteControlSetPlug(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion7Records
