// C3D files through the marker reader (block layer, parameters, points),
// and what reads whole back out through the writer and in again.

#include "marker_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return OzmFuzzMarkerFile<OzmReaderC3d, OzmWriterC3d>(data, size, "c3d");
}
