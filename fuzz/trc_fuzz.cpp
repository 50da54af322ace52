// TRC files through the marker reader, and what reads whole back out
// through the writer and in again.

#include "marker_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return OzmFuzzMarkerFile<OzmReaderTrc, OzmWriterTrc>(data, size, "trc");
}
