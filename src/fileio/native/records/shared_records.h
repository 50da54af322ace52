#pragma once
// The bodies and contents of the record families that cover several file
// versions. They reach the file only through what every version's reader
// and writer share (OzmRecordReader, OzmRecordWriter), so one row serves
// each version that reads and writes the record alike.

#include "fileio/native/records/record_families.h"

namespace OzmSharedRecords {
// "PluginParameters": the name is the plug-in's, the sub-type its version.
bool ReadPluginParameters(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WritePluginParameters(OzmRecordWriter& writer, OzmObject& document);
// The writer's own simple record (OzmRecordWriter::WriteSimpleRecord).
void WriteSimple(OzmRecordWriter& writer, OzmObject& object);
// A cluster's indexes, weights and matrices.
bool ReadClusterContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void WriteClusterContent(OzmRecordWriter& writer, OzmObject& object);
// The "Entry" fields of binding tables and operators.
bool ReadBindingEntries(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void WriteBindingEntries(OzmRecordWriter& writer, OzmObject& object);

// Whether a row's body or content is one of these (a row shared with an
// older version must call no other).
bool IsShared(OzmRecordReadBody body);
bool IsShared(OzmRecordReadContent content);
bool IsShared(OzmRecordWriteBody body);
}  // namespace OzmSharedRecords
