#pragma once
// The create and information callbacks of the version-6 writer entries
// (binary, ASCII, encrypted), a row of the built-in formats.

#include "fileio/io_plugin_registry.h"

OzmWriter* OzmCreateOzm6Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmOzm6WriterInfo(OzmReader::EInfoRequest request, int index);
// A version-6 reader when the file (by name, or the stream) is of major
// version 6; null otherwise. The reader is not left open.
OzmReader* OzmProbeOzm6Reader(OzmManager& manager, OzmImporter& importer, int formatId);
