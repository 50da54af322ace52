#pragma once
// The version-5 reader as the native format's reader entry finds it.

#include "fileio/io_plugin_registry.h"

// A version-5 reader when the file (by name, or the stream) is older than
// version 6; null otherwise. The reader is not left open.
OzmReader* OzmProbeOzm5Reader(OzmManager& manager, OzmImporter& importer, int formatId);
