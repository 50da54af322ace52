#pragma once
// One named data stream of a channel cache: its data type, interpretation,
// the times it has samples at (a regular grid start, start + rate, ..., end,
// or an ascending list), and a small store of fetched samples.
//
// A regular channel whose start and end differ while its rate is not
// positive (a description may say so) has no grid: it answers no sample
// times, and turns into a list at the first time added.

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "components/vu/vu_string.h"

enum
{
    kVuUnknownData = 0,
    kVuDouble = 1,
    kVuDoubleArray = 2,
    kVuDoubleVectorArray = 3,
    kVuInt32Array = 4,
    kVuFloatArray = 5,
    kVuFloatVectorArray = 6
};

enum
{
    kVuSamplingRegular = 0,
    kVuSamplingIrregular = 1
};

enum
{
    kVuInterpolationPrevious = 1,
    kVuInterpolationLinear = 3
};

// Bytes of one element of a data type; 0 for types whose samples cannot be
// stored.
size_t vuCacheElementSize(int dataType);

using vuTimeList = std::vector<int32_t, OzmHookAllocator<int32_t>>;

class vuCacheChannel : public OzmHookAllocated
{
public:
    vuCacheChannel(const vuString& name, const vuString& interpretation, int dataType);
    virtual ~vuCacheChannel();
    vuCacheChannel(const vuCacheChannel&) = delete;
    vuCacheChannel& operator=(const vuCacheChannel&) = delete;

    const vuString& GetName() const { return mName; }
    const vuString& GetInterpretation() const { return mInterpretation; }
    int GetDataType() const { return mDataType; }
    int GetInterpolation() const { return mInterpolation; }
    int GetSamplingType() const { return mSamplingType; }
    int32_t GetSamplingRate() const { return mSamplingRate; }
    int32_t GetStartTime() const { return mStartTime; }
    int32_t GetEndTime() const { return mEndTime; }
    // Regular (0) also empties the list of times.
    void SetSamplingType(int type);
    void SetSamplingRate(int32_t rate) { mSamplingRate = rate; }
    void SetStartTime(int32_t time) { mStartTime = time; }
    void SetEndTime(int32_t time) { mEndTime = time; }
    const vuTimeList& GetSampleTimes() const { return mTimes; }

    void AddSampleTime(int32_t time);
    uint32_t SampleCount() const;
    bool SampleTime(uint32_t index, int32_t& time) const;
    bool HasSampleAt(int32_t time) const;
    bool IsEmpty() const;
    bool NextSampleTime(int32_t time, int32_t& next) const;
    bool PreviousSampleTime(int32_t time, int32_t& previous) const;

    // The store of samples, each under the channel's lock. A sample at a
    // time already stored replaces it.
    bool StoreSample(const void* data, uint32_t elementCount, int32_t time);
    bool FindStoredSample(int32_t time, size_t& index) const;
    // Copies only when the stored sample has exactly elementCount elements.
    bool CopyStoredSample(void* destination, uint32_t elementCount, int32_t time) const;
    size_t StoredSampleCount() const;
    // Drops the first stored sample (in time order) whose time is not in
    // times; at most one per call.
    void DropStoredSampleNotIn(const vuTimeList& times);

private:
    struct StoredSample
    {
        int32_t time;
        uint32_t elementCount;
        void* data;
    };
    bool HasGrid() const { return mSamplingRate > 0; }
    void AddListedTime(int32_t time);
    size_t LowerBound(int32_t time) const;  // store index, lock held

    vuString mName;
    vuString mInterpretation;
    int mDataType;
    int mInterpolation;
    int mSamplingType = kVuSamplingRegular;
    int32_t mSamplingRate = 0;
    int32_t mStartTime = 0;
    int32_t mEndTime = -1;
    mutable std::mutex mStoreLock;
    std::vector<StoredSample, OzmHookAllocator<StoredSample>> mStore;
    vuTimeList mTimes;
};
