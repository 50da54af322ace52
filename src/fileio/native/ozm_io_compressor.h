#pragma once
// OzmIOArrayCompressor: the zlib streams (RFC 1950) of one compressed array
// value, with their memory taken from the allocation hooks.

#include <cstddef>

#include "base/hook_new.h"
#include "base/ozm_types.h"

// Where compressed output goes.
class OzmIOByteSink
{
public:
    virtual ~OzmIOByteSink() = default;
    // Returns the number of bytes taken.
    virtual size_t Write(const void* data, size_t size) = 0;
};

class OzmIOArrayCompressor : public OzmHookAllocated
{
public:
    static constexpr size_t kOutputSize = 65536;

    OzmIOArrayCompressor();
    ~OzmIOArrayCompressor();

    // Levels 0 to 9; any other level compresses with 3.
    bool BeginDeflate(int level);
    // Compresses size bytes; output goes to sink as it is produced.
    bool Deflate(const void* data, size_t size, OzmIOByteSink& sink);
    // Ends the stream and writes what remains.
    bool FinishDeflate(OzmIOByteSink& sink);
    // Bytes handed to the sink so far.
    OzmUInt64 GetWritten() const { return mWritten; }

    // Inflates exactly input into exactly output: true only when the stream
    // ends properly (checksum included) with all of input consumed and
    // output filled.
    static bool Inflate(const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize);

private:
    OzmIOArrayCompressor(const OzmIOArrayCompressor&) = delete;
    OzmIOArrayCompressor& operator=(const OzmIOArrayCompressor&) = delete;

    bool Run(int flush, OzmIOByteSink& sink);

    void* mStream;  // z_stream
    unsigned char* mOutput;
    bool mActive;
    OzmUInt64 mWritten;
};
