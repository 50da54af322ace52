#pragma once
// What a channel cache needs of its data files, whatever holds them: a
// header with version and time range, one group per stored time, and per
// channel a name, an element count and a typed array. The cache only
// speaks to this interface; vuCacheFileIffIO is the IFF form of it.

#include <cstdint>

#include "base/hook_new.h"
#include "components/vu/vu_string.h"

enum
{
    kVuCacheIoRead = 0,
    kVuCacheIoWrite = 1,
    kVuCacheIoAppend = 2
};

class vuCacheFileIO : public OzmHookAllocated
{
public:
    explicit vuCacheFileIO(int mode) : mMode(mode) {}
    virtual ~vuCacheFileIO() = default;
    vuCacheFileIO(const vuCacheFileIO&) = delete;
    vuCacheFileIO& operator=(const vuCacheFileIO&) = delete;

    virtual bool Open(const vuString& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool ReadHeader() = 0;
    virtual bool WriteHeader(const char* version, int32_t start, int32_t end) = 0;

    virtual bool BeginTimeGroup() = 0;
    virtual void EndTimeGroup() = 0;
    virtual bool FindTimeGroup() = 0;
    virtual void LeaveTimeGroup() = 0;
    virtual bool WriteTime(int32_t time) = 0;
    virtual bool ReadTime(int32_t& time) = 0;
    virtual bool SeekToTime(int32_t time, int32_t& found) = 0;

    virtual uint32_t ReadSize() = 0;
    virtual bool ReadArray(int dataType, void* buffer, uint32_t n) = 0;
    virtual bool SkipArray(int dataType, uint32_t n) = 0;
    virtual bool BeginArray(int dataType, uint32_t n) = 0;
    virtual bool FinishArray(int dataType, void* buffer, uint32_t n) = 0;
    virtual bool SkipChunk() = 0;
    virtual bool WriteArray(int dataType, const void* values, uint32_t n) = 0;

    virtual bool WriteChannelName(const vuString& name) = 0;
    virtual bool FindChannel(const vuString& name) = 0;
    virtual bool ReadChannelName(vuString& name) = 0;
    virtual bool NextChannelName(vuString& name) = 0;
    virtual bool Rewind() = 0;
    virtual const char* Extension() const = 0;

    int32_t GetStartTime() const { return mStartTime; }
    int32_t GetEndTime() const { return mEndTime; }
    const vuString& GetVersion() const { return mVersion; }
    int GetMode() const { return mMode; }

protected:
    // Filled by ReadHeader.
    int32_t mStartTime = 0;
    int32_t mEndTime = 0;
    vuString mVersion;
    int mMode;
};
