#pragma once
// The file back ends an OzmCache drives, and the registry of the functions
// that make them. The format libraries register their factories at
// start-up; with none registered a cache cannot be opened (its open
// operations take their own failure paths). Back ends come from the
// allocation hooks and are ended with delete. Times are cache ticks, 1/6000
// second in 32 bits.

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "geometry/cache.h"

// A point-cache-2 file: a fixed header, then float samples.
class OzmCachePc2Backend : public OzmHookAllocated
{
public:
    virtual ~OzmCachePc2Backend() = default;

    // Writing creates or truncates the file; reading answers true only for
    // a file whose header is valid.
    virtual bool Open(const char* path, bool forWriting) = 0;
    virtual bool WriteHeader(int pointCount, int sampleCount, float startFrame, float sampleRate) = 0;
    virtual void Close() = 0;
    virtual int GetVersion() const = 0;
    virtual float GetSampleRate() const = 0;
};

// A channel cache: an XML description and one or more data files holding
// named channels.
class OzmCacheChannelBackend : public OzmHookAllocated
{
public:
    virtual ~OzmCacheChannelBackend() = default;

    virtual bool OpenFileForRead(const char* fileName, const char* folder) = 0;
    virtual bool OpenFileForWrite(const char* folder, const char* fileName, bool oneFilePerFrame,
                                  const char* dataExtension, int ticksPerFrame) = 0;
    // Finishes a written cache: writes its description.
    virtual bool CloseFile() = 0;

    virtual bool AddChannel(const char* name, const char* interpretation, OzmCache::EVCDataType type, int& index) = 0;
    virtual int GetChannelCount() const = 0;
    virtual bool GetChannelName(int channel, OzmString& name) const = 0;
    virtual bool GetChannelInterpretation(int channel, OzmString& text) const = 0;
    // False for a channel it does not have.
    virtual bool GetChannelDataType(int channel, OzmCache::EVCDataType& type) const = 0;
    // -1 when no channel has that name.
    virtual int GetChannelIndex(const char* name) const = 0;
    // True for regular sampling.
    virtual bool GetChannelSamplingType(int channel) const = 0;
    // Ticks between samples; false when not available.
    virtual bool GetChannelSamplingRate(int channel, int& ticks) const = 0;
    // 0 for a channel it does not have.
    virtual unsigned GetChannelSampleCount(int channel) const = 0;
    virtual bool GetChannelPointCount(int channel, int ticks, unsigned& count) const = 0;
    // False, ticks unchanged, for a channel it does not have.
    virtual bool GetChannelStartTime(int channel, int& ticks) const = 0;
    virtual bool GetChannelEndTime(int channel, int& ticks) const = 0;

    virtual bool GetDataTime(int channel, unsigned sample, int& ticks) const = 0;
    // The first sample time after ticks, in any channel for -1.
    virtual bool GetNextTimeWithData(int ticks, int& next, int channel) const = 0;
    virtual int GetTimePerFrame() const = 0;
    // True when one file holds every frame.
    virtual bool IsOneFile() const = 0;
    // Counts the description as file 0.
    virtual int GetCacheDataFileCount() const = 0;
    virtual bool GetCacheDataFileName(int fileNumber, OzmString& name) const = 0;
    virtual void EnableMultiChannelFetching(bool enable) = 0;

    // count: the capacity in points on entry, the points read on return.
    virtual bool ReadChannelData(int channel, int ticks, unsigned& count, int* values) = 0;
    virtual bool ReadChannelData(int channel, int ticks, unsigned& count, float* values) = 0;
    virtual bool ReadChannelData(int channel, int ticks, unsigned& count, double* values) = 0;
    virtual bool BeginWriteAt(int ticks) = 0;
    virtual bool WriteChannelData(int channel, int ticks, const int* values, unsigned count) = 0;
    virtual bool WriteChannelData(int channel, int ticks, const float* values, unsigned count) = 0;
    virtual bool WriteChannelData(int channel, int ticks, const double* values, unsigned count) = 0;
    virtual bool EndWriteAt() = 0;
};

// An Alembic archive read as a cache. Its range is in OzmTime already.
class OzmAlembicCacheBackend : public OzmHookAllocated
{
public:
    virtual ~OzmAlembicCacheBackend() = default;

    // False for an invalid or unsupported archive.
    virtual bool Open(const char* path) = 0;
    virtual void Close() = 0;
    virtual int GetChannelCount() const = 0;
    virtual bool GetChannelIndex(const char* name, int& index) const = 0;
    virtual bool GetChannelName(int channel, OzmString& name) const = 0;
    virtual bool GetChannelSampleCount(int channel, unsigned& count) const = 0;
    // The range of the channel's object; true even when it has none.
    virtual bool GetAnimationRange(int channel, OzmTime& start, OzmTime& stop) const = 0;
};

struct OzmCacheBackendFactories
{
    // The .pc2 file back end (fileio/cache).
    OzmCachePc2Backend* (*mPc2)() = nullptr;
    // The channel-cache back end (components/cache).
    OzmCacheChannelBackend* (*mChannelFile)() = nullptr;
    // The archive in its cache mode (fileio/alembic).
    OzmAlembicCacheBackend* (*mAlembic)() = nullptr;
};

// Replaces the registered factories (empty ones: none registered).
void OzmSetCacheBackendFactories(const OzmCacheBackendFactories& factories);
const OzmCacheBackendFactories& OzmGetCacheBackendFactories();
