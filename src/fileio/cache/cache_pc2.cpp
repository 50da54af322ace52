/*
 * Checks or writes the 32-byte header that starts a point cache, through one of two streams: a
 * read stream or a replacing output. Open closes what was open, then either reads and checks a
 * header or prepares the output, which WriteHeader must fill once before Close commits it. The
 * fields a read accepts or a write records are what the getters answer, and they outlast Close.
 */
#include "fileio/cache/cache_pc2.h"

#include <cstring>

#include "fileio/read/byte_cursor.h"

namespace {
constexpr char kSignature[12] = {'P', 'O', 'I', 'N', 'T', 'C', 'A', 'C', 'H', 'E', '2', '\0'};

// Stores the low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void PutWord(unsigned char* b, uint32_t v)
{
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t FloatBits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
}  // namespace

OzmCachePc2::~OzmCachePc2()
{
    Close();
}

OzmCachePc2Backend* OzmCachePc2::Create()
{
    return new OzmCachePc2;
}

bool OzmCachePc2::Open(const char* path, bool forWriting)
{
    Close();
    if (!path || !*path) return false;
    if (forWriting) return mOut.OpenReplacing(path, 3, true);
    mFile = std::fopen(path, "rb");
    if (!mFile) return false;
    unsigned char header[32];
    // A short file gives the cursor fewer bytes, so Take or Has refuses it before unset header
    // bytes are used.
    OzmByteCursor cursor(header, std::fread(header, 1, sizeof header, mFile));
    const unsigned char* signature = cursor.Take(12);
    // Only the 11 visible characters are compared; the twelfth byte may hold anything.
    if (!signature || std::memcmp(signature, kSignature, 11) != 0) return false;
    // A field is kept only when the header holds it and the fields before
    // it passed.
    if (!cursor.Has(4)) return false;
    mVersion = cursor.I32();
    if (mVersion != 1 || !cursor.Has(4)) return false;
    mPointCount = cursor.I32();
    if (mPointCount <= 0 || !cursor.Has(4)) return false;
    mStartFrame = cursor.F32();
    if (!cursor.Has(4)) return false;
    mSampleRate = cursor.F32();
    // Written so that a NaN rate is refused too.
    if (!(mSampleRate > 0.0f) || !cursor.Has(4)) return false;
    mSampleCount = cursor.I32();
    return mSampleCount > 0;
}

bool OzmCachePc2::WriteHeader(int pointCount, int sampleCount, float startFrame, float sampleRate)
{
    // The negated comparison also refuses a NaN rate, and mWritten refuses a second header on the
    // same output.
    if (pointCount < 0 || sampleCount < 0 || !(sampleRate > 0.0f) || !mOut.IsOpen() || mWritten) return false;
    mVersion = 1;
    mPointCount = pointCount;
    mSampleCount = sampleCount;
    mStartFrame = startFrame;
    mSampleRate = sampleRate;
    unsigned char header[32];
    std::memcpy(header, kSignature, sizeof kSignature);
    PutWord(header + 12, 1);
    PutWord(header + 16, uint32_t(pointCount));
    PutWord(header + 20, FloatBits(startFrame));
    PutWord(header + 24, FloatBits(sampleRate));
    PutWord(header + 28, uint32_t(sampleCount));
    mWritten = mOut.Write(header, sizeof header) == sizeof header;
    return mWritten;
}

void OzmCachePc2::Close()
{
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
    // A file without its whole header is dropped: the path keeps what it held.
    if (mWritten) mOut.Commit();
    mOut.Close();
    mWritten = false;
}
