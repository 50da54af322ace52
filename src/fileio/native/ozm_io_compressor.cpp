/*
 * Compresses an array value piece by piece into a sink, and inflates a whole one in a single call.
 * For output the calls run BeginDeflate, Deflate as often as needed, then FinishDeflate; mActive
 * marks the time between, and outside it the last two return false. Both feed the zlib stream and
 * let Run drain it through one buffer. Inflate is static and uses a stream of its own, so it can
 * run without touching an object's compression.
 */
#include "fileio/native/ozm_io_compressor.h"

#include <climits>
#include <cstring>
#include <zlib.h>

#include "base/alloc.h"

namespace {
voidpf HookAlloc(voidpf, uInt items, uInt size)
{
    return OzmMemAlloc(OzmMemCheckedSize(items, size));
}

void HookFree(voidpf, voidpf block)
{
    OzmMemFree(block);
}

// zlib counts in 32-bit units; larger inputs go in pieces of this size.
constexpr OzmUInt64 kMaxPiece = 1u << 30;
}  // namespace

OzmIOArrayCompressor::OzmIOArrayCompressor() : mStream(nullptr), mOutput(nullptr), mActive(false), mWritten(0) {}

OzmIOArrayCompressor::~OzmIOArrayCompressor()
{
    // zlib's own blocks hang off the z_stream, so deflateEnd has to run before the struct itself
    // is freed.
    if (mActive) deflateEnd(static_cast<z_stream*>(mStream));
    OzmHookDelete(static_cast<z_stream*>(mStream));
    OzmMemFreeIfSet(mOutput);
}

bool OzmIOArrayCompressor::BeginDeflate(int level)
{
    if (level < 0 || level > 9) level = 3;
    if (!mStream) mStream = OzmHookNew<z_stream>();
    z_stream* stream = static_cast<z_stream*>(mStream);
    std::memset(stream, 0, sizeof(*stream));
    // deflateInit already allocates, so both hooks must be in place before it.
    stream->zalloc = HookAlloc;
    stream->zfree = HookFree;
    if (deflateInit(stream, level) != Z_OK) return false;
    mActive = true;
    if (!mOutput) mOutput = static_cast<unsigned char*>(OzmMemAlloc(kOutputSize));
    mWritten = 0;
    return true;
}

// Calls deflate with an empty output buffer each time round and passes on what it produced.
// Without Z_FINISH it is done when the input is used up and the buffer was not filled; a full
// buffer may mean more is waiting. With Z_FINISH only Z_STREAM_END counts as done. A sink that
// takes fewer bytes than offered fails the run.
bool OzmIOArrayCompressor::Run(int flush, OzmIOByteSink& sink)
{
    z_stream* stream = static_cast<z_stream*>(mStream);
    for (;;)
    {
        stream->next_out = mOutput;
        stream->avail_out = uInt(kOutputSize);
        int result = deflate(stream, flush);
        if (result == Z_STREAM_ERROR) return false;
        size_t produced = kOutputSize - stream->avail_out;
        if (produced > 0)
        {
            size_t taken = sink.Write(mOutput, produced);
            mWritten += taken;
            if (taken != produced) return false;
        }
        if (flush == Z_FINISH)
        {
            if (result == Z_STREAM_END) return true;
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
        }
        else if (stream->avail_in == 0 && stream->avail_out != 0)
        {
            return true;
        }
    }
}

bool OzmIOArrayCompressor::Deflate(const void* data, size_t size, OzmIOByteSink& sink)
{
    if (!mActive) return false;
    z_stream* stream = static_cast<z_stream*>(mStream);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // An input of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. Size 0 writes nothing and
    // succeeds.
    while (size > 0)
    {
        size_t piece = size < kMaxPiece ? size : size_t(kMaxPiece);
        stream->next_in = const_cast<Bytef*>(bytes);
        stream->avail_in = uInt(piece);
        if (!Run(Z_NO_FLUSH, sink)) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool OzmIOArrayCompressor::FinishDeflate(OzmIOByteSink& sink)
{
    if (!mActive) return false;
    z_stream* stream = static_cast<z_stream*>(mStream);
    stream->next_in = nullptr;
    stream->avail_in = 0;
    bool ok = Run(Z_FINISH, sink);
    // The stream ends even when the sink failed; the struct and the output buffer stay for the
    // next BeginDeflate.
    deflateEnd(stream);
    mActive = false;
    return ok;
}

bool OzmIOArrayCompressor::Inflate(const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.zalloc = HookAlloc;
    stream.zfree = HookFree;
    if (inflateInit(&stream) != Z_OK) return false;
    const unsigned char* in = static_cast<const unsigned char*>(input);
    unsigned char* out = static_cast<unsigned char*>(output);
    OzmUInt64 inLeft = inputSize, outLeft = outputSize;
    int result = Z_OK;
    while (result == Z_OK)
    {
        // Refilled only once zlib has used up the piece before, since next_in is overwritten here.
        if (stream.avail_in == 0 && inLeft > 0)
        {
            OzmUInt64 piece = inLeft < kMaxPiece ? inLeft : kMaxPiece;
            stream.next_in = const_cast<Bytef*>(in);
            stream.avail_in = uInt(piece);
            in += piece;
            inLeft -= piece;
        }
        if (stream.avail_out == 0 && outLeft > 0)
        {
            OzmUInt64 piece = outLeft < kMaxPiece ? outLeft : kMaxPiece;
            stream.next_out = out;
            stream.avail_out = uInt(piece);
            out += piece;
            outLeft -= piece;
        }
        uInt availIn = stream.avail_in, availOut = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        // No progress with nothing left to give: the stream is cut short.
        if (result == Z_BUF_ERROR || (result == Z_OK && availIn == stream.avail_in && availOut == stream.avail_out))
            break;
    }
    // Leftover input or unfilled output fails even if the stream itself ended properly.
    bool ok = result == Z_STREAM_END && stream.avail_in == 0 && inLeft == 0 && stream.avail_out == 0 && outLeft == 0;
    inflateEnd(&stream);
    return ok;
}
