#pragma once
// The XML description of a channel cache: how it is split into data files,
// their format word, the time per frame, a version, free "extra" texts and
// per channel its name, data type, interpretation and sampling. Read
// through the SDK's safe XML reader; written with libxml2.

#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "components/vu/vu_string.h"

enum
{
    kVuCacheOneFile = 1,
    kVuCacheOneFilePerFrame = 2
};

// Ticks per frame of a description that does not say (30 frames a second).
constexpr int32_t kVuDefaultTimePerFrame = 250;

struct vuCacheChannelEntry
{
    vuString name;
    int32_t dataType = 0;
    vuString interpretation;
    int32_t samplingType = 0;
    int32_t samplingRate = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
};

class vuCacheDescription
{
public:
    explicit vuCacheDescription(const vuString& path);
    virtual ~vuCacheDescription();

    // False when the file does not parse, its root is not a cache's, or a
    // required attribute is missing or malformed; what was read before the
    // fault stays.
    bool Read();
    // False for a cache or sampling type outside the table, or when the file
    // cannot be saved.
    bool Write();

    const vuString& GetPath() const { return mPath; }
    int32_t GetCacheType() const { return mCacheType; }
    void SetCacheType(int32_t type) { mCacheType = type; }
    const vuString& GetFormat() const { return mFormat; }
    void SetFormat(const vuString& format) { mFormat = format; }
    int32_t GetTimePerFrame() const { return mTimePerFrame; }
    void SetTimePerFrame(int32_t ticks) { mTimePerFrame = ticks; }
    const vuString& GetVersion() const { return mVersion; }
    void SetVersion(const vuString& version) { mVersion = version; }
    void SetTimeRange(int32_t start, int32_t end);
    bool HasTimeRange() const { return mHasTimeRange; }
    int32_t GetStartTime() const { return mStartTime; }
    int32_t GetEndTime() const { return mEndTime; }
    const std::vector<vuString, OzmHookAllocator<vuString>>& GetExtras() const { return mExtras; }
    void AddExtra(const vuString& text);
    size_t GetChannelCount() const { return mChannels.size(); }
    // Null past the last channel.
    const vuCacheChannelEntry* GetChannel(size_t index) const;
    void AddChannel(const vuString& name, int32_t dataType, const vuString& interpretation, int32_t samplingType,
                    int32_t samplingRate, int32_t startTime, int32_t endTime);

    // "UnknownData" for a type outside 1..6; 0 for an unknown name.
    static const char* DataTypeName(int32_t type);
    static int32_t DataTypeFromName(const char* name);

private:
    vuString mPath;
    std::vector<vuCacheChannelEntry, OzmHookAllocator<vuCacheChannelEntry>> mChannels;
    vuString mVersion;
    std::vector<vuString, OzmHookAllocator<vuString>> mExtras;
    int32_t mCacheType = kVuCacheOneFilePerFrame;
    int32_t mStartTime = 0;
    int32_t mEndTime = 0;
    int32_t mTimePerFrame = kVuDefaultTimePerFrame;
    bool mHasTimeRange = false;
    vuString mFormat;
};
