#include "fileio/native/codec/ozm_io_compressor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <zlib.h>

#include "base/alloc.h"
#include "base/ozm_task_pool.h"
#include "fileio/native/codec/ozm_io_impl.h"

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

std::atomic<int> gArrayThreads{0};

int ArrayThreads()
{
    int threads = gArrayThreads.load(std::memory_order_relaxed);
    return threads > 0 ? threads : OzmTaskPool::MachineThreads();
}

// In-flight blocks per thread: enough that a thread finds work while the
// caller writes out the block before.
constexpr int kBlocksPerThread = 2;

// An empty stored block on a byte boundary. One opens a stream made in
// blocks, which tells the reader to look for the boundaries; one follows
// the full flush (itself an empty stored block) that ends every block but
// the last, so a boundary reads 00 00 FF FF 00 00 00 FF FF.
constexpr unsigned char kEmptyStored[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
constexpr unsigned char kBoundary[9] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF};

// The two header bytes zlib writes for a level (32 KiB window, no
// dictionary).
void ZlibHeader(int level, unsigned char out[2])
{
    unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelFlags << 6);
    header += 31 - header % 31;
    out[0] = (unsigned char)(header >> 8);
    out[1] = (unsigned char)header;
}

bool IsZlibHeader(const unsigned char* in)
{
    return (in[0] & 0x0F) == 8 && (in[0] >> 4) <= 7 && (in[1] & 0x20) == 0 &&
           ((unsigned(in[0]) << 8) | in[1]) % 31 == 0;
}

// The zlib state of a stream run on worker threads lives in a block its
// owner took from the allocation hooks beforehand: a worker never calls
// them. An inflater needs its state and a 32 KiB window.
constexpr size_t kInflateArena = 65536;

struct Arena
{
    unsigned char* mBase;
    size_t mUsed;
};

voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size)
{
    Arena* arena = static_cast<Arena*>(opaque);
    size_t bytes = (size_t(items) * size_t(size) + 15) & ~size_t(15);
    if (size != 0 && bytes / size < items) return Z_NULL;
    if (bytes > kInflateArena - arena->mUsed) return Z_NULL;
    voidpf block = arena->mBase + arena->mUsed;
    arena->mUsed += bytes;
    return block;
}

void ArenaFree(voidpf, voidpf) {}
}  // namespace

void OzmIOSetArrayThreads(int threads)
{
    gArrayThreads.store(threads > 0 ? threads : 0, std::memory_order_relaxed);
}

int OzmIOGetArrayThreads()
{
    return gArrayThreads.load(std::memory_order_relaxed);
}

namespace {
template <size_t N>
void GatherFixedRows(unsigned char* out, const unsigned char* in, OzmInt64 rows, int stride)
{
    for (OzmInt64 row = 0; row < rows; ++row, out += N, in += stride) std::memcpy(out, in, N);
}
}  // namespace

// The usual row sizes copy with a fixed size, which the compiler turns into
// plain moves.
void OzmIOGatherRows(unsigned char* out, const unsigned char* in, OzmInt64 rows, int rowBytes, int stride)
{
    switch (rowBytes)
    {
    case 4:
        return GatherFixedRows<4>(out, in, rows, stride);
    case 8:
        return GatherFixedRows<8>(out, in, rows, stride);
    case 12:
        return GatherFixedRows<12>(out, in, rows, stride);
    case 16:
        return GatherFixedRows<16>(out, in, rows, stride);
    case 24:
        return GatherFixedRows<24>(out, in, rows, stride);
    case 32:
        return GatherFixedRows<32>(out, in, rows, stride);
    default:
        for (OzmInt64 row = 0; row < rows; ++row)
            std::memcpy(out + row * rowBytes, in + row * stride, size_t(rowBytes));
    }
}

const unsigned char* OzmIOArrayBytes::Direct(OzmUInt64 offset) const
{
    if (mStride != mRowBytes || (mSwap && mElementSize > 1)) return nullptr;
    return mData + offset;
}

void OzmIOArrayBytes::Gather(unsigned char* out, OzmUInt64 offset, size_t size) const
{
    if (mStride == mRowBytes)
        std::memcpy(out, mData + offset, size);
    else
    {
        const OzmUInt64 rowBytes = OzmUInt64(mRowBytes);
        OzmInt64 row = OzmInt64(offset / rowBytes);
        size_t column = size_t(offset % rowBytes);
        unsigned char* at = out;
        size_t left = size;
        if (column > 0)
        {
            size_t take = std::min(size_t(rowBytes) - column, left);
            std::memcpy(at, mData + row * mStride + OzmInt64(column), take);
            at += take;
            left -= take;
            ++row;
        }
        OzmInt64 whole = OzmInt64(left / rowBytes);
        if (whole > 0)
        {
            OzmIOGatherRows(at, mData + row * mStride, whole, mRowBytes, mStride);
            at += size_t(whole) * size_t(rowBytes);
            left -= size_t(whole) * size_t(rowBytes);
            row += whole;
        }
        if (left > 0) std::memcpy(at, mData + row * mStride, left);
    }
    if (mSwap && mElementSize > 1) OzmSwapElements(out, size / size_t(mElementSize), mElementSize);
}

OzmIOArrayCompressor::OzmIOArrayCompressor()
    : mStream(nullptr), mOutput(nullptr), mLevel(-1), mActive(false), mWritten(0)
{}

OzmIOArrayCompressor::~OzmIOArrayCompressor()
{
    if (mLevel >= 0) deflateEnd(static_cast<z_stream*>(mStream));
    OzmHookDelete(static_cast<z_stream*>(mStream));
    OzmMemFreeIfSet(mOutput);
}

// A reset stream gives the same bytes as a new one and saves taking and
// clearing its quarter megabyte of state for every array.
bool OzmIOArrayCompressor::BeginDeflate(int level)
{
    if (level < 0 || level > 9) level = 3;
    if (!mStream) mStream = OzmHookNew<z_stream>();
    z_stream* stream = static_cast<z_stream*>(mStream);
    mActive = false;
    if (mLevel == level)
    {
        if (deflateReset(stream) != Z_OK) return false;
    }
    else
    {
        if (mLevel >= 0) deflateEnd(stream);
        mLevel = -1;
        std::memset(stream, 0, sizeof(*stream));
        stream->zalloc = HookAlloc;
        stream->zfree = HookFree;
        if (deflateInit(stream, level) != Z_OK) return false;
        mLevel = level;
    }
    mActive = true;
    if (!mOutput) mOutput = static_cast<unsigned char*>(OzmMemAlloc(kOutputSize));
    mWritten = 0;
    return true;
}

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
    mActive = false;
    return ok;
}

namespace {
// Inflates exactly input into exactly output through stream, set up for
// the zlib format; ends the stream.
bool InflateWhole(z_stream& stream, const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize)
{
    if (inflateInit(&stream) != Z_OK) return false;
    const unsigned char* in = static_cast<const unsigned char*>(input);
    unsigned char* out = static_cast<unsigned char*>(output);
    OzmUInt64 inLeft = inputSize, outLeft = outputSize;
    int result = Z_OK;
    while (result == Z_OK)
    {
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
    bool ok = result == Z_STREAM_END && stream.avail_in == 0 && inLeft == 0 && stream.avail_out == 0 && outLeft == 0;
    inflateEnd(&stream);
    return ok;
}
}  // namespace

bool OzmIOArrayCompressor::Inflate(const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.zalloc = HookAlloc;
    stream.zfree = HookFree;
    return InflateWhole(stream, input, inputSize, output, outputSize);
}

// --- Arrays in blocks ------------------------------------------------------------

// Deflates one block of an array into its own buffer. Its zlib state and
// buffers are made on the owner's thread; Run only resets and uses them.
struct OzmIOArrayCodec::DeflateSlot : public OzmTask, public OzmHookAllocated
{
    z_stream mStream;
    int mLevel = -1;  // of mStream; -1 while there is none
    unsigned char* mOutput = nullptr;
    size_t mOutputCapacity = 0;
    unsigned char* mStaging = nullptr;  // gathered rows, kBlockSize bytes

    // The block.
    const OzmIOArrayBytes* mBytes = nullptr;
    OzmUInt64 mOffset = 0;
    size_t mSize = 0;
    bool mLast = false;
    // What came of it.
    size_t mProduced = 0;
    uLong mAdler = 0;
    bool mOk = false;

    ~DeflateSlot() override
    {
        if (mLevel >= 0) deflateEnd(&mStream);
        OzmMemFreeIfSet(mOutput);
        OzmMemFreeIfSet(mStaging);
    }

    bool Prepare(int level, bool gather)
    {
        if (mLevel != level)
        {
            if (mLevel >= 0) deflateEnd(&mStream);
            mLevel = -1;
            std::memset(&mStream, 0, sizeof(mStream));
            mStream.zalloc = HookAlloc;
            mStream.zfree = HookFree;
            // A raw stream: the blocks share one header and checksum.
            if (deflateInit2(&mStream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
            mLevel = level;
        }
        if (!mOutput)
        {
            // Room for the worst case, the full flush and the boundary.
            mOutputCapacity = size_t(deflateBound(&mStream, uLong(kBlockSize))) + 64;
            mOutput = static_cast<unsigned char*>(OzmMemAlloc(mOutputCapacity));
        }
        if (gather && !mStaging) mStaging = static_cast<unsigned char*>(OzmMemAlloc(kBlockSize));
        return true;
    }

    void Run() override
    {
        mOk = false;
        mProduced = 0;
        const unsigned char* input = mBytes->Direct(mOffset);
        if (!input)
        {
            mBytes->Gather(mStaging, mOffset, mSize);
            input = mStaging;
        }
        mAdler = adler32(adler32(0, Z_NULL, 0), input, uInt(mSize));
        if (deflateReset(&mStream) != Z_OK) return;
        mStream.next_in = const_cast<Bytef*>(input);
        mStream.avail_in = uInt(mSize);
        mStream.next_out = mOutput;
        mStream.avail_out = uInt(mOutputCapacity - sizeof(kEmptyStored));
        int result = deflate(&mStream, mLast ? Z_FINISH : Z_FULL_FLUSH);
        if (mStream.avail_in != 0) return;
        mProduced = mOutputCapacity - sizeof(kEmptyStored) - mStream.avail_out;
        if (mLast)
        {
            mOk = result == Z_STREAM_END;
            return;
        }
        // The flush must have ended with its empty stored block, which the
        // reader finds the boundary by.
        if (result != Z_OK || mStream.avail_out == 0 || mProduced < 4 ||
            std::memcmp(mOutput + mProduced - 4, kBoundary, 4) != 0)
            return;
        std::memcpy(mOutput + mProduced, kEmptyStored, sizeof(kEmptyStored));
        mProduced += sizeof(kEmptyStored);
        mOk = true;
    }
};

// Inflates one block of a stream made in blocks straight into its place in
// the array, checking that it decodes on its own and ends where the next
// block begins.
struct OzmIOArrayCodec::InflateSlot : public OzmTask, public OzmHookAllocated
{
    z_stream mStream;
    bool mReady = false;
    Arena mArena = {nullptr, 0};

    const unsigned char* mInput = nullptr;
    OzmUInt64 mInputSize = 0;
    unsigned char* mOutput = nullptr;
    size_t mOutputSize = 0;
    bool mLast = false;
    uLong mAdler = 0;
    bool mOk = false;

    ~InflateSlot() override
    {
        if (mReady) inflateEnd(&mStream);
        OzmMemFreeIfSet(mArena.mBase);
    }

    bool Prepare()
    {
        if (mReady) return true;
        if (!mArena.mBase) mArena.mBase = static_cast<unsigned char*>(OzmMemAlloc(kInflateArena));
        mArena.mUsed = 0;
        std::memset(&mStream, 0, sizeof(mStream));
        mStream.zalloc = ArenaAlloc;
        mStream.zfree = ArenaFree;
        mStream.opaque = &mArena;
        mReady = inflateInit2(&mStream, -15) == Z_OK;
        return mReady;
    }

    void Run() override
    {
        mOk = false;
        if (mInputSize > UINT_MAX || inflateReset(&mStream) != Z_OK) return;
        mStream.next_in = const_cast<Bytef*>(mInput);
        mStream.avail_in = uInt(mInputSize);
        mStream.next_out = mOutput;
        mStream.avail_out = uInt(mOutputSize);
        // Z_BLOCK stops at each block boundary, so that the state after the
        // last input byte tells whether a block ends there. zlib answers
        // Z_OK only when a call got somewhere; the last piece goes on to
        // the end of the stream.
        int result;
        do result = inflate(&mStream, Z_BLOCK);
        while (result == Z_OK && (mStream.avail_in > 0 || mLast));
        if (mStream.avail_in != 0 || mStream.avail_out != 0) return;
        if (mLast ? result != Z_STREAM_END : (result != Z_OK || mStream.data_type != 128)) return;
        mAdler = adler32(adler32(0, Z_NULL, 0), mOutput, uInt(mOutputSize));
        mOk = true;
    }
};

OzmIOArrayCodec::OzmIOArrayCodec()
    : mDeflateSlots(nullptr), mDeflateSlotCount(0), mDeflateLevel(-1), mInflateSlots(nullptr), mInflateSlotCount(0)
{}

OzmIOArrayCodec::~OzmIOArrayCodec()
{
    for (int i = 0; i < mDeflateSlotCount; ++i) delete mDeflateSlots[i];
    for (int i = 0; i < mInflateSlotCount; ++i) delete mInflateSlots[i];
    OzmMemFreeIfSet(mDeflateSlots);
    OzmMemFreeIfSet(mInflateSlots);
}

bool OzmIOArrayCodec::PrepareDeflateSlots(int count, int level, bool gather)
{
    if (count > mDeflateSlotCount)
    {
        mDeflateSlots = static_cast<DeflateSlot**>(
            OzmMemRealloc(mDeflateSlots, OzmMemCheckedSize(size_t(count), sizeof(DeflateSlot*))));
        for (; mDeflateSlotCount < count; ++mDeflateSlotCount) mDeflateSlots[mDeflateSlotCount] = new DeflateSlot;
    }
    for (int i = 0; i < count; ++i)
        if (!mDeflateSlots[i]->Prepare(level, gather)) return false;
    return true;
}

bool OzmIOArrayCodec::PrepareInflateSlots(int count)
{
    if (count > mInflateSlotCount)
    {
        mInflateSlots = static_cast<InflateSlot**>(
            OzmMemRealloc(mInflateSlots, OzmMemCheckedSize(size_t(count), sizeof(InflateSlot*))));
        for (; mInflateSlotCount < count; ++mInflateSlotCount) mInflateSlots[mInflateSlotCount] = new InflateSlot;
    }
    for (int i = 0; i < count; ++i)
        if (!mInflateSlots[i]->Prepare()) return false;
    return true;
}

OzmIOArrayCodec::DeflateResult OzmIOArrayCodec::DeflateBlocks(const OzmIOArrayBytes& bytes, int level,
                                                              OzmIOByteSink& sink, OzmUInt64& written)
{
    written = 0;
    if (level < 0 || level > 9) level = 3;
    const OzmUInt64 size = bytes.Size();
    const OzmUInt64 blocks = (size + kBlockSize - 1) / kBlockSize;
    const int threads = ArrayThreads();
    const int window = threads <= 1 ? 1 : int(std::min<OzmUInt64>(blocks, OzmUInt64(threads) * kBlocksPerThread));
    if (!PrepareDeflateSlots(window, level, bytes.Direct(0) == nullptr)) return eNoCompressor;

    auto put = [&](const void* data, size_t count) {
        size_t taken = sink.Write(data, count);
        written += taken;
        return taken == count;
    };
    auto start = [&](OzmUInt64 block) {
        DeflateSlot& slot = *mDeflateSlots[block % OzmUInt64(window)];
        slot.mBytes = &bytes;
        slot.mOffset = block * kBlockSize;
        slot.mSize = size_t(std::min<OzmUInt64>(kBlockSize, size - slot.mOffset));
        slot.mLast = block + 1 == blocks;
        if (threads <= 1)
            slot.Run();
        else
            OzmTaskPool::Submit(slot);
    };

    unsigned char head[2 + sizeof(kEmptyStored)];
    ZlibHeader(level, head);
    std::memcpy(head + 2, kEmptyStored, sizeof(kEmptyStored));
    bool ok = put(head, sizeof(head));
    uLong adler = adler32(0, Z_NULL, 0);
    OzmUInt64 started = 0;
    for (; started < blocks && started < OzmUInt64(window) && ok; ++started) start(started);
    // Blocks go out in order; after a failure the ones in flight are still
    // waited for, since they read the caller's rows.
    for (OzmUInt64 block = 0; block < started; ++block)
    {
        DeflateSlot& slot = *mDeflateSlots[block % OzmUInt64(window)];
        OzmTaskPool::Wait(slot);
        if (!ok) continue;
        ok = slot.mOk && put(slot.mOutput, slot.mProduced);
        adler = adler32_combine(adler, slot.mAdler, z_off_t(slot.mSize));
        if (ok && started < blocks) start(started++);
    }
    if (ok)
    {
        unsigned char check[4] = {(unsigned char)(adler >> 24), (unsigned char)(adler >> 16),
                                  (unsigned char)(adler >> 8), (unsigned char)adler};
        ok = put(check, sizeof(check));
    }
    return ok ? eDeflated : eFailed;
}

bool OzmIOArrayCodec::IsBlockStream(const void* input, OzmUInt64 inputSize, OzmUInt64 outputSize)
{
    const unsigned char* in = static_cast<const unsigned char*>(input);
    return outputSize > kBlockSize && inputSize >= 2 + sizeof(kEmptyStored) + 4 && IsZlibHeader(in) &&
           std::memcmp(in + 2, kEmptyStored, sizeof(kEmptyStored)) == 0;
}

bool OzmIOArrayCodec::Inflate(const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize)
{
    if (ArrayThreads() > 1 && IsBlockStream(input, inputSize, outputSize) &&
        InflateBlocks(static_cast<const unsigned char*>(input), inputSize, static_cast<unsigned char*>(output),
                      outputSize))
        return true;
    return OzmIOArrayCompressor::Inflate(input, inputSize, output, outputSize);
}

// One zlib stream cannot in general be inflated in pieces: a block may refer
// back into the one before. A stream made by DeflateBlocks says so by its
// opening empty stored block, and each of its blocks starts afresh after a
// boundary. Each piece is decoded on its own with no history; zlib refuses a
// reference behind the start of the piece. The first piece starts where the
// stream does and each one must end exactly on a block boundary at the start
// of the next, so every piece decodes as the whole stream would. Anything
// else gives false, and the caller inflates the stream in one piece.
bool OzmIOArrayCodec::InflateBlocks(const unsigned char* input, OzmUInt64 inputSize, unsigned char* output,
                                    OzmUInt64 outputSize)
{
    const OzmUInt64 blocks = (outputSize + kBlockSize - 1) / kBlockSize;
    if ((blocks - 1) > inputSize / sizeof(kBoundary)) return false;
    const int threads = ArrayThreads();
    const int window = int(std::min<OzmUInt64>(blocks, OzmUInt64(threads) * kBlocksPerThread));
    if (!PrepareInflateSlots(window)) return false;

    const OzmUInt64 end = inputSize - 4;
    std::boyer_moore_horspool_searcher<const unsigned char*> boundary(kBoundary, kBoundary + sizeof(kBoundary));
    bool ok = true;
    uLong adler = adler32(0, Z_NULL, 0);
    OzmUInt64 started = 0, finished = 0;
    auto finish = [&] {
        InflateSlot& slot = *mInflateSlots[finished % OzmUInt64(window)];
        OzmTaskPool::Wait(slot);
        ok = ok && slot.mOk;
        if (ok) adler = adler32_combine(adler, slot.mAdler, z_off_t(slot.mOutputSize));
        ++finished;
    };
    OzmUInt64 position = 2;
    for (; started < blocks && ok; ++started)
    {
        OzmUInt64 pieceEnd = end;
        if (started + 1 < blocks)
        {
            const unsigned char* found = std::search(input + position, input + end, boundary);
            if (found == input + end)
            {
                ok = false;
                break;
            }
            pieceEnd = OzmUInt64(found - input) + sizeof(kBoundary);
        }
        if (started >= OzmUInt64(window)) finish();
        if (!ok) break;
        InflateSlot& slot = *mInflateSlots[started % OzmUInt64(window)];
        slot.mInput = input + position;
        slot.mInputSize = pieceEnd - position;
        slot.mOutput = output + started * kBlockSize;
        slot.mOutputSize = size_t(std::min<OzmUInt64>(kBlockSize, outputSize - started * kBlockSize));
        slot.mLast = started + 1 == blocks;
        OzmTaskPool::Submit(slot);
        position = pieceEnd;
    }
    while (finished < started) finish();
    if (!ok) return false;
    const unsigned char* check = input + end;
    return adler == ((uLong(check[0]) << 24) | (uLong(check[1]) << 16) | (uLong(check[2]) << 8) | uLong(check[3]));
}

// --- Arrays inflated ahead ------------------------------------------------------

struct OzmIOArrayPrefetch::Job : public OzmTask, public OzmHookAllocated
{
    const unsigned char* mKey = nullptr;
    const unsigned char* mInput = nullptr;
    OzmUInt64 mInputSize = 0;
    void* mOutput = nullptr;
    OzmUInt64 mOutputSize = 0;
    Arena mArena = {nullptr, 0};
    bool mOk = false;

    ~Job() override
    {
        OzmMemFreeIfSet(mOutput);
        OzmMemFreeIfSet(mArena.mBase);
    }

    void Run() override
    {
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        stream.zalloc = ArenaAlloc;
        stream.zfree = ArenaFree;
        stream.opaque = &mArena;
        mArena.mUsed = 0;
        mOk = InflateWhole(stream, mInput, mInputSize, mOutput, mOutputSize);
    }
};

OzmIOArrayPrefetch::OzmIOArrayPrefetch() : mJobs(nullptr), mCount(0), mTotal(0) {}

OzmIOArrayPrefetch::~OzmIOArrayPrefetch()
{
    for (int i = 0; i < mCount; ++i)
    {
        OzmTaskPool::Wait(*mJobs[i]);
        delete mJobs[i];
    }
    OzmMemFreeIfSet(mJobs);
}

int OzmIOArrayPrefetch::Capacity()
{
    return ArrayThreads() > 1 ? ArrayThreads() * 4 : 0;
}

bool OzmIOArrayPrefetch::Add(const unsigned char* key, const void* input, OzmUInt64 inputSize, OzmUInt64 outputSize)
{
    const int capacity = Capacity();
    if (mCount >= capacity || outputSize > kMaxTotal - mTotal) return false;
    if (!mJobs) mJobs = static_cast<Job**>(OzmMemAlloc(OzmMemCheckedSize(size_t(capacity), sizeof(Job*))));
    Job* job = new Job;
    mJobs[mCount++] = job;
    job->mKey = key;
    job->mInput = static_cast<const unsigned char*>(input);
    job->mInputSize = inputSize;
    job->mOutputSize = outputSize;
    job->mOutput = OzmMemAlloc(size_t(outputSize));
    job->mArena.mBase = static_cast<unsigned char*>(OzmMemAlloc(kInflateArena));
    mTotal += outputSize;
    OzmTaskPool::Submit(*job);
    return true;
}

void* OzmIOArrayPrefetch::Take(const unsigned char* key)
{
    for (int i = 0; i < mCount; ++i)
    {
        Job& job = *mJobs[i];
        if (job.mKey != key) continue;
        OzmTaskPool::Wait(job);
        if (!job.mOk) return nullptr;
        void* output = job.mOutput;
        job.mOutput = nullptr;
        job.mKey = nullptr;
        return output;
    }
    return nullptr;
}
