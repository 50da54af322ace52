#include "fileio/cache/cache_pc2.h"

#include <cstring>

namespace {
constexpr char kSignature[12] = {'P', 'O', 'I', 'N', 'T', 'C', 'A', 'C', 'H', 'E', '2', '\0'};

// One little-endian 4-byte field.
bool ReadWord(std::FILE* file, unsigned char bytes[4])
{
    return std::fread(bytes, 4, 1, file) == 1;
}

uint32_t Word(const unsigned char b[4])
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void PutWord(unsigned char* b, uint32_t v)
{
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

float AsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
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
    unsigned char b[12];
    if (std::fread(b, 4, 3, mFile) != 3 || std::memcmp(b, kSignature, 11) != 0) return false;
    if (!ReadWord(mFile, b)) return false;
    mVersion = int32_t(Word(b));
    if (mVersion != 1) return false;
    if (!ReadWord(mFile, b)) return false;
    mPointCount = int32_t(Word(b));
    if (mPointCount <= 0) return false;
    if (!ReadWord(mFile, b)) return false;
    mStartFrame = AsFloat(Word(b));
    if (!ReadWord(mFile, b)) return false;
    mSampleRate = AsFloat(Word(b));
    // Written so that a NaN rate is refused too.
    if (!(mSampleRate > 0.0f)) return false;
    if (!ReadWord(mFile, b)) return false;
    mSampleCount = int32_t(Word(b));
    return mSampleCount > 0;
}

bool OzmCachePc2::WriteHeader(int pointCount, int sampleCount, float startFrame, float sampleRate)
{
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
