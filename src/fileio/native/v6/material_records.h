#pragma once
// Version-6 material and media records, for the rows of ozm6_families.cpp.

#include "fileio/native/records/record_families.h"

namespace OzmVersion6Records {
// material_records.cpp: a Lambert, a Phong or a plain material with its
// shading model; older records converted from their legacy values. The
// writer adds the legacy values older readers look for, present only while
// the record is written.
bool ReadMaterial(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteMaterial(OzmRecordWriter& writer, OzmObject& object);
// media_records.cpp: file textures (an application's texture class keeps
// its properties only) and layered textures.
bool ReadTexture(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteTexture(OzmRecordWriter& writer, OzmObject& object);
bool ReadLayeredTexture(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteLayeredTexture(OzmRecordWriter& writer, OzmObject& object);
// A video's media extracted as the import options say when the record
// embeds them; the writer embeds the file in binary files with the
// embedding option (a file that cannot be found is named in the manager's
// notification).
bool ReadVideo(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteVideo(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion6Records
