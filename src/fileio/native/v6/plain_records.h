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
// An object of the class with its "Version" and properties, kept and made
// a member; null when none can be made.
OzmObject* ReadPlainRecord(OzmRecordReader& reader, const OzmRecordHead& head, const OzmClassId& classId);
// The record of a family that makes an object of its class: the plain
// record, then what the family of the object's class reads after the
// properties. False when no object could be made.
bool ReadClassRecord(OzmRecordReader& reader, const OzmRecordFamilies& families, const OzmRecordFamily& family,
                     const OzmRecordHead& head);
// The writer's plain record: the type word of the family that gathered
// the object, its "Version" and the properties, then the content of the
// object's class.
void WritePlainRecord(OzmRecordWriter& writer, const OzmRecordFamilies& families, OzmObject& object);
// A weighted map's element counts and relations, no properties, with
// models only; the reader keeps the map alone.
void WriteWeightedMap(OzmRecordWriter& writer, OzmObject& map);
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
