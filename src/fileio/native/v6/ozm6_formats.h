#pragma once
// The create and information callbacks of the version-6 writer entries
// (binary, ASCII, encrypted), a row of the built-in formats.

#include "fileio/io_plugin_registry.h"

OzmWriter* OzmCreateOzm6Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmOzm6WriterInfo(OzmReader::EInfoRequest request, int index);
