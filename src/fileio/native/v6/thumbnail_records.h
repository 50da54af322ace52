#pragma once
// Version-6 "Thumbnail" records and the "Thumbnail" field that scene
// information and takes carry (bodies in thumbnail_records.cpp).

#include "fileio/native/records/record_families.h"

class OzmThumbnail;

namespace OzmVersion6Records {
// A thumbnail object; an instance with its thumbnail's pixels writes its
// properties only, and reads its thumbnail's pixels.
bool ReadThumbnail(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WriteThumbnail(OzmRecordWriter& writer, OzmObject& thumbnail);
// The "Thumbnail" field of the current block of io as a new unnamed
// thumbnail; null when there is none or its pixels are short.
OzmThumbnail* ReadEmbeddedThumbnail(OzmRecordReader& reader, OzmIO& io);
// The "Thumbnail" field of the current block; nothing for null or a
// thumbnail without a size.
void WriteEmbeddedThumbnail(OzmRecordWriter& writer, const OzmThumbnail* thumbnail);
}  // namespace OzmVersion6Records
