/*
 * Tracks the times at which a channel has samples and, separately, keeps a time-sorted store of
 * copied sample blocks; adding a time stores no data, and storing data adds no time. Times begin
 * as a compact grid that AddSampleTime grows step by step, and the first time that does not fit
 * turns it into a sorted list. The time queries branch on mSamplingType to serve either form. The
 * public store methods take mStoreLock, while the time methods take no lock. Blocks belong to the
 * store and are freed when replaced, dropped or destroyed with the channel.
 */
#include "components/vu/vuCache/vu_cache_channel.h"

#include <algorithm>
#include <cstring>

// A vector element is three components, 3 * 8 = 24 or 3 * 4 = 12 bytes. The scalar kVuDouble gets
// 0 like an unknown type, which makes StoreSample and CopyStoredSample refuse it.
size_t vuCacheElementSize(int dataType)
{
    switch (dataType)
    {
    case kVuDoubleArray:
        return 8;
    case kVuDoubleVectorArray:
        return 24;
    case kVuInt32Array:
        return 4;
    case kVuFloatArray:
        return 4;
    case kVuFloatVectorArray:
        return 12;
    default:
        return 0;
    }
}

vuCacheChannel::vuCacheChannel(const vuString& name, const vuString& interpretation, int dataType)
    : mName(name), mInterpretation(interpretation), mDataType(dataType)
{
    // Relies on the numeric order of the data type enum: the range covers the known types, and the
    // integer array is then excluded. Integers and unknown types hold the previous value.
    bool linear = dataType >= kVuDouble && dataType <= kVuFloatVectorArray && dataType != kVuInt32Array;
    mInterpolation = linear ? kVuInterpolationLinear : kVuInterpolationPrevious;
}

vuCacheChannel::~vuCacheChannel()
{
    for (StoredSample& sample : mStore) OzmMemFreeIfSet(sample.data);
}

// Start, end and rate are left as they are, so after a switch to regular they describe the grid at
// once.
void vuCacheChannel::SetSamplingType(int type)
{
    mSamplingType = type;
    if (type == kVuSamplingRegular) mTimes.clear();
}

void vuCacheChannel::AddListedTime(int32_t time)
{
    if (mTimes.empty())
    {
        // The first listed time replaces whatever range was set before, so start and end become
        // the true extent of the list.
        mStartTime = time;
        mEndTime = time;
    }
    else
    {
        mStartTime = std::min(mStartTime, time);
        mEndTime = std::max(mEndTime, time);
    }
    // Inserting at the lower bound keeps the list ascending and free of duplicates, which the
    // binary searches in the queries depend on.
    auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
    if (at == mTimes.end() || *at != time) mTimes.insert(at, time);
}

void vuCacheChannel::AddSampleTime(int32_t time)
{
    if (mSamplingType != kVuSamplingRegular)
    {
        AddListedTime(time);
        return;
    }
    // Widened to 64 bits because differences between two int32 times may not fit in 32.
    const int64_t s = mStartTime, e = mEndTime, r = mSamplingRate, t = time;
    // End before start means no times yet, which is the state of a new channel (0 and -1).
    if (e < s)
    {
        mStartTime = mEndTime = time;
        mSamplingRate = 0;
        return;
    }
    // With one time known, the second one defines the rate, whichever side it falls on: 5 followed
    // by 15 gives a grid from 5 to 15 with rate 10.
    if (s == e)
    {
        if (t == s) return;
        int64_t step = t > s ? t - s : s - t;
        if (step > INT32_MAX)
        {
            // A step wider than a rate holds: both times as a list.
            mSamplingType = kVuSamplingIrregular;
            mTimes.clear();
            AddListedTime(static_cast<int32_t>(s));
            AddListedTime(time);
            return;
        }
        if (t > s)
            mEndTime = time;
        else
            mStartTime = time;
        mSamplingRate = static_cast<int32_t>(step);
        return;
    }
    if (r > 0)
    {
        // Only the very next step extends the grid, since a longer jump would claim times that
        // were never added. With 0, 10, 20, adding 30 moves the end, but adding 40 makes the list
        // 0, 10, 20, 40.
        if (t > e && t - e == r)
        {
            mEndTime = time;
            return;
        }
        if (t >= s && t <= e && (t - s) % r == 0) return;
        if (t < s && s - t == r)
        {
            mStartTime = time;
            return;
        }
    }
    // Off the grid (or no grid at all): the channel becomes a list for good.
    mSamplingType = kVuSamplingIrregular;
    mTimes.clear();
    if (r > 0)
    {
        // Room for the grid times plus the new one: 0 to 20 at rate 10 reserves 20 / 10 + 2 = 4.
        mTimes.reserve(static_cast<size_t>((e - s) / r + 2));
        for (int64_t grid = s; grid <= e; grid += r) AddListedTime(static_cast<int32_t>(grid));
    }
    else
    {
        AddListedTime(static_cast<int32_t>(s));
        AddListedTime(static_cast<int32_t>(e));
    }
    AddListedTime(time);
}

uint32_t vuCacheChannel::SampleCount() const
{
    if (mSamplingType != kVuSamplingRegular) return static_cast<uint32_t>(mTimes.size());
    if (mEndTime < mStartTime) return 0;
    if (mEndTime == mStartTime) return 1;
    if (!HasGrid()) return 0;
    // Both ends count, so 0 to 30 at rate 10 is 30 / 10 + 1 = 4 samples.
    return static_cast<uint32_t>((int64_t(mEndTime) - mStartTime) / mSamplingRate + 1);
}

bool vuCacheChannel::SampleTime(uint32_t index, int32_t& time) const
{
    uint32_t count = SampleCount();
    if (index >= count) return false;
    if (mSamplingType != kVuSamplingRegular)
        time = mTimes[index];
    else if (count == 1)
        time = mStartTime;
    else
        time = static_cast<int32_t>(mStartTime + int64_t(index) * mSamplingRate);
    return true;
}

bool vuCacheChannel::HasSampleAt(int32_t time) const
{
    if (mSamplingType != kVuSamplingRegular) return std::binary_search(mTimes.begin(), mTimes.end(), time);
    if (mStartTime == mEndTime) return time == mStartTime;
    if (!HasGrid() || time < mStartTime || time > mEndTime) return false;
    return (int64_t(time) - mStartTime) % mSamplingRate == 0;
}

bool vuCacheChannel::IsEmpty() const
{
    if (mSamplingType != kVuSamplingRegular) return mTimes.empty();
    return mEndTime < mStartTime || (mEndTime != mStartTime && !HasGrid());
}

bool vuCacheChannel::NextSampleTime(int32_t time, int32_t& next) const
{
    if (mSamplingType != kVuSamplingRegular)
    {
        auto at = std::upper_bound(mTimes.begin(), mTimes.end(), time);
        if (at == mTimes.end()) return false;
        next = *at;
        return true;
    }
    if (IsEmpty()) return false;
    if (time < mStartTime)
    {
        next = mStartTime;
        return true;
    }
    if (time >= mEndTime) return false;
    const int64_t r = mSamplingRate;
    // Steps to the next grid time strictly after time. With start 0 and rate 10, 25 gives 25 + 10
    // - 5 = 30, and 20 also gives 30. A single-time channel has already returned, so r is not zero
    // here.
    next = static_cast<int32_t>(time + r - (int64_t(time) - mStartTime) % r);
    return true;
}

bool vuCacheChannel::PreviousSampleTime(int32_t time, int32_t& previous) const
{
    if (mSamplingType != kVuSamplingRegular)
    {
        auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
        if (at == mTimes.begin()) return false;
        previous = *(at - 1);
        return true;
    }
    if (IsEmpty() || time <= mStartTime) return false;
    if (time > mEndTime)
    {
        previous = mEndTime;
        return true;
    }
    const int64_t r = mSamplingRate;
    // Subtracting 1 before the division makes the result strictly earlier: with start 0 and rate
    // 10, 20 gives 19 / 10 * 10 = 10, and 25 gives 20.
    previous = static_cast<int32_t>(mStartTime + (int64_t(time) - mStartTime - 1) / r * r);
    return true;
}

size_t vuCacheChannel::LowerBound(int32_t time) const
{
    auto at = std::lower_bound(mStore.begin(), mStore.end(), time,
                               [](const StoredSample& sample, int32_t t) { return sample.time < t; });
    return static_cast<size_t>(at - mStore.begin());
}

bool vuCacheChannel::StoreSample(const void* data, uint32_t elementCount, int32_t time)
{
    size_t elementSize = vuCacheElementSize(mDataType);
    if (elementSize == 0 || (elementCount > 0 && !data)) return false;
    // Rejects counts whose byte size would wrap around in the multiplication below.
    if (elementCount > SIZE_MAX / elementSize) return false;
    size_t bytes = size_t(elementCount) * elementSize;
    void* block = bytes > 0 ? OzmMemAlloc(bytes) : nullptr;
    if (bytes > 0) std::memcpy(block, data, bytes);
    // The copy is made before locking, so other threads do not wait for the allocation.
    std::lock_guard<std::mutex> lock(mStoreLock);
    size_t index = LowerBound(time);
    if (index < mStore.size() && mStore[index].time == time)
    {
        OzmMemFreeIfSet(mStore[index].data);
        mStore[index] = StoredSample{time, elementCount, block};
        return true;
    }
    try
    {
        mStore.insert(mStore.begin() + static_cast<ptrdiff_t>(index), StoredSample{time, elementCount, block});
    }
    catch (...)
    {
        // No entry owns the block yet if the insertion throws, so it has to be freed here.
        OzmMemFreeIfSet(block);
        throw;
    }
    return true;
}

bool vuCacheChannel::FindStoredSample(int32_t time, size_t& index) const
{
    std::lock_guard<std::mutex> lock(mStoreLock);
    size_t at = LowerBound(time);
    if (at >= mStore.size() || mStore[at].time != time) return false;
    index = at;
    return true;
}

bool vuCacheChannel::CopyStoredSample(void* destination, uint32_t elementCount, int32_t time) const
{
    size_t elementSize = vuCacheElementSize(mDataType);
    if (elementSize == 0) return false;
    std::lock_guard<std::mutex> lock(mStoreLock);
    size_t at = LowerBound(time);
    if (at >= mStore.size() || mStore[at].time != time || mStore[at].elementCount != elementCount) return false;
    size_t bytes = size_t(elementCount) * elementSize;
    if (bytes > 0)
    {
        if (!destination) return false;
        std::memcpy(destination, mStore[at].data, bytes);
    }
    return true;
}

size_t vuCacheChannel::StoredSampleCount() const
{
    std::lock_guard<std::mutex> lock(mStoreLock);
    return mStore.size();
}

void vuCacheChannel::DropStoredSampleNotIn(const vuTimeList& times)
{
    std::lock_guard<std::mutex> lock(mStoreLock);
    for (size_t i = 0; i < mStore.size(); ++i)
    {
        // times is short (the times of one fetch): a scan is enough.
        if (std::find(times.begin(), times.end(), mStore[i].time) != times.end()) continue;
        OzmMemFreeIfSet(mStore[i].data);
        mStore.erase(mStore.begin() + static_cast<ptrdiff_t>(i));
        // Returning right after the erase also means the loop never continues with shifted
        // indexes.
        return;
    }
}
