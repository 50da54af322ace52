#pragma once
// The attributes of version-5 model records that hold no geometry: nulls,
// markers (their colour also as a "Color" channel) and skeletons, each
// inline in its node's record after the attribute's "Type" (bodies in
// model_records.cpp, the writing ones in model_writer.cpp).

#include "fileio/native/records/record_families.h"

class OzmNode;

namespace OzmVersion5Records {
void WriteNull(OzmRecordWriter& writer, double size);
void WriteMarker(OzmRecordWriter& writer, OzmNode& node);
// False (nothing written) for a skeleton type without record.
bool WriteSkeleton(OzmRecordWriter& writer, OzmNode& node);
// The marker node already holds the marker of its type; the block is read
// again from its start afterwards.
void ReadMarker(OzmRecordReader& reader, OzmNode& node);
// Gives node a skeleton of type (OzmSkeleton::EType); typeName: the
// record's type word, as old bone records keep their size elsewhere.
void ReadSkeleton(OzmRecordReader& reader, OzmNode& node, int type, const char* typeName);
}  // namespace OzmVersion5Records
