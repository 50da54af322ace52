#pragma once
// The .pc2 back end of OzmCache: opens a point-cache-2 file and checks or
// writes its 32-byte little-endian header ("POINTCACHE2\0", version, point
// count, start frame, sample rate, sample count). Samples after the header
// are neither read nor written. A file written goes beside its path and
// takes that path's place at Close once its header is whole.

#include <cstdint>
#include <cstdio>

#include "base/disk_file.h"
#include "geometry/cache_backends.h"

class OzmCachePc2 : public OzmCachePc2Backend
{
public:
    OzmCachePc2() = default;
    ~OzmCachePc2() override;
    OzmCachePc2(const OzmCachePc2&) = delete;
    OzmCachePc2& operator=(const OzmCachePc2&) = delete;

    // A failed open keeps the stream until Close or destruction.
    bool Open(const char* path, bool forWriting) override;
    // Refuses negative counts and a rate of 0 or less.
    bool WriteHeader(int pointCount, int sampleCount, float startFrame, float sampleRate) override;
    void Close() override;
    int GetVersion() const override { return mVersion; }
    float GetSampleRate() const override { return mSampleRate; }
    int GetPointCount() const { return mPointCount; }
    float GetStartFrame() const { return mStartFrame; }
    int GetSampleCount() const { return mSampleCount; }

    static OzmCachePc2Backend* Create();

private:
    std::FILE* mFile = nullptr;  // read
    OzmDiskFile mOut;            // written
    bool mWritten = false;       // a whole header is in mOut
    int32_t mVersion = 0;
    int32_t mPointCount = 0;
    float mStartFrame = 0.0f;
    float mSampleRate = 0.0f;
    int32_t mSampleCount = 0;
};
