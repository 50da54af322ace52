#pragma once
// The create and information callbacks of the version-7 native formats:
// the reader (which the native probe falls back to) and the three writer
// entries (binary, ASCII, encrypted).

#include "fileio/io_plugin_registry.h"

OzmReader* OzmCreateOzm7Reader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId);
void* OzmNativeReaderInfo(OzmReader::EInfoRequest request, int index);
OzmWriter* OzmCreateOzm7Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmOzm7WriterInfo(OzmReader::EInfoRequest request, int index);
