#pragma once
// OzmBuiltInFormat: one row of the table of formats the SDK itself brings
// (the start-up wiring above the format folders holds it). The registry
// registers the rows in order; a settings tree made without a registry
// builds their options in the same order (readers first, then writers).

#include "fileio/io_plugin_registry.h"

struct OzmBuiltInFormat
{
    // The file extension (no dot) and the description of the reader and
    // the writer alike; null in the native rows, whose info callbacks give
    // them with the version names and the native mark.
    const char* mExtension;
    const char* mDescription;
    // A side without a maker is not registered; an option builder may be
    // null (no options).
    OzmReaderCreateFunc mCreateReader;
    OzmIOSettingsFillFunc mReaderFill;
    OzmWriterCreateFunc mCreateWriter;
    OzmIOSettingsFillFunc mWriterFill;
    OzmIOInfoFunc mReaderInfo;
    OzmIOInfoFunc mWriterInfo;
};

// The rows in registration order; the first reader and writer are the
// native formats.
const OzmBuiltInFormat* OzmGetBuiltInFormats(int* count);
