#pragma once
// Why a path cannot be read as a file, in the system's own words, for the
// status of an open that failed: "No such file or directory", "Is a
// directory", "Permission denied".

#include "base/ozm_string.h"

// Empty when the path names a regular file that opens for reading. Nothing
// but a regular file is ever opened: a pipe would wait for a writer.
OzmString OzmWhyUnreadable(const char* path);
