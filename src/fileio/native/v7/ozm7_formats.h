#pragma once
// The create and information callbacks of the built-in native formats: the
// native reader (which probes the file's major version) and the three
// version-7 writer entries (binary, ASCII, encrypted).

#include "fileio/io_plugin_registry.h"

OzmReader* OzmCreateNativeReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId);
void* OzmNativeReaderInfo(OzmReader::EInfoRequest request, int index);
OzmWriter* OzmCreateOzm7Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmOzm7WriterInfo(OzmReader::EInfoRequest request, int index);
