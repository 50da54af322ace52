#pragma once
// What follows the properties in the version-6 plain records ("Version"
// and the properties) of skins, caches, binding tables and containers,
// for the rows of ozm6_families.cpp. The reader and writer are the
// version-6 ones.

#include "fileio/native/records/record_families.h"

namespace OzmVersion6Records {
// The record's object becomes a member of the document the record is read
// into (the head's container), once.
void JoinDocument(const OzmRecordHead& head, OzmObject* object);
bool ReadSkinContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void WriteSkinContent(OzmRecordWriter& writer, OzmObject& object);
// A cache whose file moved with the scene file is found again through its
// relative name.
bool ReadCacheContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
// The entries, then the files the table embeds in binary files.
bool ReadBindingTableContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void WriteBindingTableContent(OzmRecordWriter& writer, OzmObject& object);
// A container's template files, embedded in binary files.
bool ReadContainerContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void WriteContainerContent(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion6Records
