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

bool WriteWord(std::FILE* file, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return std::fwrite(b, 4, 1, file) == 1;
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
    mFile = std::fopen(path, forWriting ? "wb" : "rb");
    if (!mFile) return false;
    if (forWriting) return true;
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
    if (pointCount < 0 || sampleCount < 0 || !(sampleRate > 0.0f) || !mFile) return false;
    mVersion = 1;
    mPointCount = pointCount;
    mSampleCount = sampleCount;
    mStartFrame = startFrame;
    mSampleRate = sampleRate;
    return std::fwrite(kSignature, sizeof kSignature, 1, mFile) == 1 && WriteWord(mFile, 1) &&
           WriteWord(mFile, uint32_t(pointCount)) && WriteWord(mFile, FloatBits(startFrame)) &&
           WriteWord(mFile, FloatBits(sampleRate)) && WriteWord(mFile, uint32_t(sampleCount));
}

void OzmCachePc2::Close()
{
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
}
