#pragma once
// Version-7 model and node-attribute records: what the reader and the
// writer put beside a node's or an attribute's properties, and the fix-ups
// that older files need after they are read.

#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/record_families.h"

class OzmObject;

namespace OzmVersion7Records {
// A "Model" record's fields, its properties, then the pivot data.
bool ReadModel(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WriteModel(OzmRecordWriter& writer, OzmObject& object);
// A node attribute's type from its sub-type word, the fields of older
// writers, then its properties. Every node attribute, geometry included,
// is written through it; the family of its class writes its content.
bool ReadNodeAttribute(OzmRecordReader& reader, OzmObject* attribute, const OzmRecordHead& head);
void WriteNodeAttribute(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion7Records
