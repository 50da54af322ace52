// AOA and MCD files (the first byte picks the identity) through the marker
// reader, and what reads whole back out through the writer and in again.

#include "marker_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool mcd = data[0] & 1;
    return OzmFuzzMarkerFile<OzmReaderMcdAoa, OzmWriterMcdAoa>(data + 1, size - 1, mcd ? "mcd" : "aoa", mcd);
}
