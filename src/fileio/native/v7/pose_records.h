#pragma once
// Version-7 records of the global settings, bind and rest poses, selection nodes and selection
// sets, for the record families (ozm7_families.cpp).

#include "fileio/native/records/record_families.h"

namespace OzmVersion7Records {
// "GlobalSettings" inside "Objects": the scene's settings, properties only.
bool ReadGlobalSettings(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// The record of document's settings; nothing for a document that is no scene.
void WriteGlobalSettings(OzmRecordWriter& writer, OzmObject& document);
// A pose's entries name their nodes by record id.
bool ReadPose(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WritePose(OzmRecordWriter& writer, OzmObject& object);
bool ReadSelectionNode(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WriteSelectionNode(OzmRecordWriter& writer, OzmObject& object);
void WriteSelectionSet(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion7Records
