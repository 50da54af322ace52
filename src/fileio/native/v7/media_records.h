#pragma once
// Version-7 embedded media: the chunked binary value, in which a block of
// bytes of any size is stored as a size and a "BinaryData" field of raw
// values.

#include "base/ozm_types.h"

class OzmIO;
class OzmStatus;

// Where the bytes of a chunked binary value go.
class OzmChunkSink
{
public:
    virtual ~OzmChunkSink() = default;
    virtual bool Begin(OzmInt64 size) = 0;
    virtual bool Write(const void* data, OzmInt64 size) = 0;
};

// Reads the chunked binary value of the current field into sink: at most
// the declared size is written. False, with the status set, when the sink
// refuses or a chunk is missing or empty.
bool OzmReadChunkedBinary(OzmIO& io, OzmStatus& status, OzmChunkSink& sink);
