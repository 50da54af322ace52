#pragma once
// A channel cache on disk: the description folder + name + ".xml" and
// either one IFF data file for every time or one per sampled time. It holds
// the channels, writes samples time by time, answers for times and files,
// learns the times of irregular channels from the data files and reads
// samples back exactly, interpolated, or several channels of one time at
// once (multi-channel fetching).
//
// Per-frame files are named name + "Frame" + n (+ "Tick" + k when k > 0)
// with n = floor(t / time per frame) and k = t - n * time per frame, so a
// negative time that is not a multiple keeps its own name.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "components/vu/vuCache/vu_cache_channel.h"
#include "components/vu/vuCache/vu_cache_description.h"
#include "components/vu/vuCache/vu_cache_file_io.h"
#include "components/vu/vu_string.h"

class vuCacheFile : public OzmHookAllocated
{
public:
    vuCacheFile() = default;
    virtual ~vuCacheFile();
    vuCacheFile(const vuCacheFile&) = delete;
    vuCacheFile& operator=(const vuCacheFile&) = delete;

    // Drops one reference and destroys the cache when none is left; the
    // first release of a cache nobody counted destroys it.
    void Release();

    // kind 0: one file, 1: one file per frame.
    bool OpenForWrite(const vuString& folder, const vuString& name, int kind, const vuString& format,
                      int32_t timePerFrame);
    bool OpenForRead(const vuString& folder, const vuString& name);
    bool WriteDescription();
    bool EnableMultiChannelFetching(bool enable);

    bool AddChannel(const vuString& name, const vuString& interpretation, int dataType, int& index);
    uint32_t GetChannelCount() const { return uint32_t(mChannels.size()); }
    bool GetChannelIndex(const vuString& name, int& index) const;
    bool GetChannelName(int index, vuString& name) const;
    bool GetChannelInterpretation(int index, vuString& text) const;
    bool GetChannelDataType(int index, int& type) const;
    bool GetChannelSamplingType(int index) const;
    bool GetChannelSamplingRate(int index, int32_t& rate) const;
    bool GetChannelStartTime(int index, int32_t& time) const;
    bool GetChannelEndTime(int index, int32_t& time) const;
    uint32_t GetChannelSampleCount(int index);
    bool GetDataTime(int index, uint32_t sample, int32_t& time);
    bool GetChannelPointCount(int index, int32_t time, uint32_t& count);

    bool BeginWriteAt(int32_t time);
    bool WriteSample(int index, int32_t time, const void* data, uint32_t count);
    void EndWriteAt();

    bool GetTimeRange(int32_t& start, int32_t& end) const;
    bool GetNextTimeWithData(int32_t time, int32_t& next);
    bool GetNextTimeWithData(int index, int32_t time, int32_t& next);
    bool GetPreviousTimeWithData(int32_t time, int32_t& previous);
    uint32_t GetDataFileCount();
    bool GetDataFileName(uint32_t file, vuString& path);
    int32_t GetTimePerFrame() const { return mTimePerFrame; }
    int GetCacheType() const { return mCacheType; }
    const vuString& GetFormat() const { return mFormat; }

    // count: the elements buffer holds; found: the count the file has.
    bool ReadSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found);
    bool ReadExactSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found);
    bool ReadInterpolatedSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found);

    bool EnsureSampleTimes(int index);
    bool EnsureAllSampleTimes();

    vuString DescriptionPath() const;
    vuString DataFilePath() const;
    vuString FramePath(int32_t time) const;

private:
    vuCacheChannel* Channel(int index) const;
    // Fills the times of the listed (irregular, empty) channels.
    bool LearnTimes(const std::vector<int, OzmHookAllocator<int>>& channels);
    bool ScanOneFileTimes(const std::vector<int, OzmHookAllocator<int>>& channels);
    bool ListFrameTimes(vuTimeList& times);
    // Positions the data file inside the time group of time (a per-frame
    // file is opened); LeaveGroup undoes it.
    bool EnterGroup(int32_t time);
    void LeaveGroup();
    bool ReadDirect(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found);
    bool Fetch(int32_t time);
    bool ReadInterpolated(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found, bool retried);

    vuCacheFileIO* mIO = nullptr;
    int mCacheType = 0;
    vuString mFolder;
    vuString mName;
    vuString mFormat{u"mcc"};
    int32_t mTimePerFrame = 250;
    bool mMultiChannelFetching = false;
    std::vector<vuString, OzmHookAllocator<vuString>> mExtras;
    std::vector<vuCacheChannel*, OzmHookAllocator<vuCacheChannel*>> mChannels;
    // Fetch requests are posted for anyone watching; nothing waits here.
    std::mutex mRequestLock;
    int32_t mRequestedTime = 0;
    bool mRequestPending = false;
    std::mutex mCounterLock;
    std::condition_variable mCounterSignal;
    int32_t mRequestCount = 0;
    uint32_t mFetchWindow = 3;
    std::mutex mReferenceLock;
    int32_t mReferenceCount = 0;
    // Reused blocks of the fetch and the blend, grown as needed.
    std::vector<unsigned char, OzmHookAllocator<unsigned char>> mBlock;
    std::vector<unsigned char, OzmHookAllocator<unsigned char>> mBlock2;
};
