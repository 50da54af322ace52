#pragma once
// OzmIOArrayCompressor: the zlib streams (RFC 1950) of one compressed array
// value, with their memory taken from the allocation hooks.
//
// OzmIOArrayCodec: the same streams for large arrays, made and read by the
// threads of OzmTaskPool. A large array is deflated as independent blocks of
// kBlockSize input bytes joined into one zlib stream; the block boundaries
// depend only on the array, so the bytes written are the same whatever the
// number of threads.

#include <cstddef>
#include <cstdint>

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
    // Ends the stream and writes what remains. The zlib state is kept for
    // the next BeginDeflate.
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
    int mLevel;    // of the zlib state; -1 while there is none
    bool mActive;  // a stream is begun and not finished
    OzmUInt64 mWritten;
};

// Bytes per element of an array type code ('b', 'c', 'i', 'l', 'f', 'd');
// 0 for any other code.
inline int OzmIOArrayElementSize(char code)
{
    switch (code)
    {
    case 'b':
    case 'c':
        return 1;
    case 'i':
    case 'f':
        return 4;
    case 'l':
    case 'd':
        return 8;
    default:
        return 0;
    }
}

// zlib's deflate never shrinks data by more than about 1032 to 1, so a
// stream of n bytes cannot stand for more than this many bytes.
inline OzmUInt64 OzmIOMaxInflatedSize(OzmUInt64 compressed)
{
    return compressed > (UINT64_MAX - 1024) / 1040 ? UINT64_MAX : compressed * 1040 + 1024;
}

// Copies rows of rowBytes, stride apart, next to each other.
void OzmIOGatherRows(unsigned char* out, const unsigned char* in, OzmInt64 rows, int rowBytes, int stride);

// Threads one array's compression may use: 0 (the default) follows the
// machine (OzmTaskPool::MachineThreads), 1 keeps all work on the calling
// thread. For tests and benchmarks; the written bytes do not depend on it.
void OzmIOSetArrayThreads(int threads);
int OzmIOGetArrayThreads();

// The elements of an array value as the file holds them: rows packed one
// after the other, each element in file byte order.
struct OzmIOArrayBytes
{
    const unsigned char* mData;  // the first row
    OzmInt64 mRows;
    int mRowBytes;
    int mStride;       // bytes from one row to the next
    int mElementSize;  // 1, 4 or 8
    bool mSwap;        // elements are byte-reversed on the way

    OzmUInt64 Size() const { return OzmUInt64(mRows) * OzmUInt64(mRowBytes); }
    // Where bytes from offset on can be taken as they are; null when rows
    // are spaced or swapped and must be gathered.
    const unsigned char* Direct(OzmUInt64 offset) const;
    // Copies size bytes from offset on into out, gathering and swapping.
    // offset and size are multiples of the element size.
    void Gather(unsigned char* out, OzmUInt64 offset, size_t size) const;
};

class OzmIOArrayCodec : public OzmHookAllocated
{
public:
    // Input bytes of one block of a large array.
    static constexpr size_t kBlockSize = 262144;

    OzmIOArrayCodec();
    ~OzmIOArrayCodec();

    // The compressor of arrays of at most kBlockSize bytes, reused from one
    // array to the next.
    OzmIOArrayCompressor& Single() { return mSingle; }

    enum DeflateResult
    {
        eDeflated,
        eNoCompressor,  // zlib could not be set up
        eFailed         // deflate or the sink failed
    };
    // Writes the zlib stream of an array of more than kBlockSize bytes to
    // sink, in order, while the blocks after it are compressed. written:
    // the bytes the sink took.
    DeflateResult DeflateBlocks(const OzmIOArrayBytes& bytes, int level, OzmIOByteSink& sink, OzmUInt64& written);

    // True when input claims to be a stream made by DeflateBlocks.
    static bool IsBlockStream(const void* input, OzmUInt64 inputSize, OzmUInt64 outputSize);
    // As OzmIOArrayCompressor::Inflate. A stream made by DeflateBlocks is
    // inflated block by block in parallel; anything else, and any block that
    // does not decode on its own, goes through the single inflater.
    bool Inflate(const void* input, OzmUInt64 inputSize, void* output, OzmUInt64 outputSize);

    struct DeflateSlot;
    struct InflateSlot;

private:
    OzmIOArrayCodec(const OzmIOArrayCodec&) = delete;
    OzmIOArrayCodec& operator=(const OzmIOArrayCodec&) = delete;

    bool PrepareDeflateSlots(int count, int level, bool gather);
    bool PrepareInflateSlots(int count);
    bool InflateBlocks(const unsigned char* input, OzmUInt64 inputSize, unsigned char* output, OzmUInt64 outputSize);

    OzmIOArrayCompressor mSingle;
    DeflateSlot** mDeflateSlots;
    int mDeflateSlotCount;
    int mDeflateLevel;
    InflateSlot** mInflateSlots;
    int mInflateSlotCount;
};

// The compressed arrays of one loaded block, inflated by the pool's threads
// ahead of their reads: a block with several arrays has them decoded side by
// side. Ending it waits for what is still running.
class OzmIOArrayPrefetch : public OzmHookAllocated
{
public:
    // Arrays with fewer inflated bytes are left to their reads.
    static constexpr OzmUInt64 kMinSize = 16384;
    // Inflated bytes held ahead at most per block.
    static constexpr OzmUInt64 kMaxTotal = OzmUInt64(256) << 20;
    // Arrays taken ahead at most per block; 0 with one thread.
    static int Capacity();

    OzmIOArrayPrefetch();
    ~OzmIOArrayPrefetch();

    // Starts inflating input (which must stay in place until the prefetch
    // ends) into a block of outputSize bytes; key names the array. False
    // when the limits above are reached.
    bool Add(const unsigned char* key, const void* input, OzmUInt64 inputSize, OzmUInt64 outputSize);
    // Waits for the array of key: its inflated bytes, the caller's to free
    // with OzmMemFree; null when it was not taken ahead or did not inflate
    // (the read then inflates it itself and reports why).
    void* Take(const unsigned char* key);

private:
    OzmIOArrayPrefetch(const OzmIOArrayPrefetch&) = delete;
    OzmIOArrayPrefetch& operator=(const OzmIOArrayPrefetch&) = delete;

    struct Job;
    Job** mJobs;
    int mCount;
    OzmUInt64 mTotal;
};
