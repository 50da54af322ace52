/*
 * Lets a test steer and inspect cache code through one FakeCacheWorld: the test fills it in
 * beforehand, and the back ends answer from it and write down there what they were asked.
 * FakeCacheBackends points the factories at its world, and each back end they make keeps a
 * reference to that world, so the back ends must be gone before the FakeCacheBackends is. A
 * channel file works on its own copy of the channel list, taken when it opens for reading and
 * copied back when a channel is added.
 */
#pragma once
// In-memory cache back ends for the tests of OzmCache and of what uses it:
// installed for the life of a FakeCacheBackends, they stand in for the
// file formats and record what the cache asked of them.

#include <string>
#include <vector>

#include "geometry/cache_backends.h"

struct FakeChannel
{
    std::string name;
    std::string interpretation;
    OzmCache::EVCDataType type = OzmCache::eDoubleVectorArray;
    bool regular = true;
    // The defaults agree with each other: samples at 0, 250, 500, 750 and 1000 are the five
    // counted below. A test that changes one of start, end, rateTicks or samples has to keep the
    // others in step, as none is derived from another.
    int rateTicks = 250;
    int start = 0;
    int end = 1000;
    unsigned points = 4;
    unsigned samples = 5;
};

inline FakeChannel MakeChannel(const std::string& name, OzmCache::EVCDataType type = OzmCache::eDoubleVectorArray,
                               const std::string& interpretation = "Points", unsigned points = 4)
{
    FakeChannel channel;
    channel.name = name;
    channel.type = type;
    channel.interpretation = interpretation;
    channel.points = points;
    return channel;
}

// What the fakes share with the test.
struct FakeCacheWorld
{
    // Channels a channel cache opened for reading holds.
    std::vector<FakeChannel> channels;
    // Decides the result of opening for both kinds of back end. The names and paths are recorded
    // before it is returned, so a failed open can be inspected too.
    bool openSucceeds = true;
    int pc2Version = 1;
    float pc2SampleRate = 24.0f;
    int timePerFrame = 250;
    // Points a read gives at most (0: as many as asked and held).
    unsigned readLimit = 0;
    int dataFiles = 3;  // the description counts as one
    // Recorded calls.
    std::string openedFolder, openedName, dataExtension, pc2Path;
    bool oneFilePerFrame = false;
    int ticksPerFrame = 0;
    // closes, backends and deleted add up over both kinds of back end; when backends equals
    // deleted, none is left alive.
    int closes = 0, begins = 0, ends = 0, backends = 0, deleted = 0;
    // The count as the caller passed it in, before it is cut to what the channel holds.
    unsigned lastReadCapacity = 0;
    int lastWriteTicks = 0;
    unsigned lastWriteCount = 0;
    std::vector<double> written;
    std::vector<int> writtenInts;
    std::vector<float> writtenFloats;
};

class FakeChannelFile : public OzmCacheChannelBackend
{
public:
    explicit FakeChannelFile(FakeCacheWorld& world) : mWorld(world) { ++mWorld.backends; }
    ~FakeChannelFile() override { ++mWorld.deleted; }

    bool OpenFileForRead(const char* fileName, const char* folder) override
    {
        mWorld.openedName = fileName;
        mWorld.openedFolder = folder;
        mChannels = mWorld.channels;
        return mWorld.openSucceeds;
    }
    bool OpenFileForWrite(const char* folder, const char* fileName, bool oneFilePerFrame, const char* extension,
                          int ticksPerFrame) override
    {
        mWorld.openedFolder = folder;
        mWorld.openedName = fileName;
        mWorld.oneFilePerFrame = oneFilePerFrame;
        mWorld.dataExtension = extension;
        mWorld.ticksPerFrame = ticksPerFrame;
        mWorld.timePerFrame = ticksPerFrame;
        return mWorld.openSucceeds;
    }
    bool CloseFile() override { return ++mWorld.closes, true; }
    bool AddChannel(const char* name, const char* interpretation, OzmCache::EVCDataType type, int& index) override
    {
        // A new channel takes the default timing and point count of FakeChannel, and later writes
        // do not change them.
        FakeChannel channel;
        channel.name = name;
        channel.interpretation = interpretation;
        channel.type = type;
        mChannels.push_back(channel);
        // Hands the whole list back, so a file opened for reading afterwards finds the channel.
        mWorld.channels = mChannels;
        index = int(mChannels.size()) - 1;
        return true;
    }
    int GetChannelCount() const override { return int(mChannels.size()); }
    bool GetChannelName(int channel, OzmString& name) const override
    {
        // Has comes first, so an index out of range is not used and leaves name untouched. The
        // comma makes the assignment and then yields true; several getters below follow the same
        // pattern.
        return Has(channel) && (name = mChannels[size_t(channel)].name.c_str(), true);
    }
    bool GetChannelInterpretation(int channel, OzmString& text) const override
    {
        return Has(channel) && (text = mChannels[size_t(channel)].interpretation.c_str(), true);
    }
    bool GetChannelDataType(int channel, OzmCache::EVCDataType& type) const override
    {
        return Has(channel) && (type = mChannels[size_t(channel)].type, true);
    }
    int GetChannelIndex(const char* name) const override
    {
        for (size_t i = 0; i < mChannels.size(); ++i)
            if (mChannels[i].name == name) return int(i);
        return -1;
    }
    bool GetChannelSamplingType(int channel) const override
    {
        return Has(channel) && mChannels[size_t(channel)].regular;
    }
    bool GetChannelSamplingRate(int channel, int& ticks) const override
    {
        return Has(channel) && (ticks = mChannels[size_t(channel)].rateTicks, true);
    }
    unsigned GetChannelSampleCount(int channel) const override
    {
        return Has(channel) ? mChannels[size_t(channel)].samples : 0;
    }
    bool GetChannelPointCount(int channel, int, unsigned& count) const override
    {
        return Has(channel) && (count = mChannels[size_t(channel)].points, true);
    }
    bool GetChannelStartTime(int channel, int& ticks) const override
    {
        return Has(channel) && (ticks = mChannels[size_t(channel)].start, true);
    }
    bool GetChannelEndTime(int channel, int& ticks) const override
    {
        return Has(channel) && (ticks = mChannels[size_t(channel)].end, true);
    }
    bool GetDataTime(int channel, unsigned sample, int& ticks) const override
    {
        if (!Has(channel) || sample >= mChannels[size_t(channel)].samples) return false;
        // With the default channel, sample 2 lies at 0 + 2 * 250 = 500; sample 5 has been refused
        // above.
        ticks = mChannels[size_t(channel)].start + int(sample) * mChannels[size_t(channel)].rateTicks;
        return true;
    }
    bool GetNextTimeWithData(int ticks, int& next, int channel) const override
    {
        const int c = channel < 0 ? 0 : channel;
        if (!Has(c)) return false;
        const FakeChannel& found = mChannels[size_t(c)];
        const int step = found.rateTicks;
        // Before the start the answer is the start; otherwise it is the next step strictly after
        // ticks. With start 0 and step 250, both 250 and 300 give 500, while 1000 gives 1250,
        // which is past the end and so returns false. step must not be 0.
        const int candidate =
            ticks < found.start ? found.start : found.start + ((ticks - found.start) / step + 1) * step;
        if (candidate > found.end) return false;
        next = candidate;
        return true;
    }
    int GetTimePerFrame() const override { return mWorld.timePerFrame; }
    bool IsOneFile() const override { return !mWorld.oneFilePerFrame; }
    int GetCacheDataFileCount() const override { return mWorld.dataFiles; }
    bool GetCacheDataFileName(int fileNumber, OzmString& name) const override
    {
        // Number 0 is not a data file, since dataFiles counts the description as well: with 3,
        // numbers 1 and 2 have names.
        if (fileNumber <= 0 || fileNumber >= mWorld.dataFiles) return false;
        name = (std::string("C:\\data\\part") + std::to_string(fileNumber) + ".vcx").c_str();
        return true;
    }
    void EnableMultiChannelFetching(bool enable) override { mMultiChannel = enable; }

    // Point p of a read holds p + 0.5 in each of its values.
    template <class T>
    bool Fill(int channel, unsigned& count, T* values, unsigned perPoint)
    {
        // On entry count is the room in values, measured in points; on return it is the points
        // given. Asked for 10 of a channel with 4 points under a readLimit of 3, it gives 3.
        if (!Has(channel)) return false;
        mWorld.lastReadCapacity = count;
        unsigned n = count < mChannels[size_t(channel)].points ? count : mChannels[size_t(channel)].points;
        if (mWorld.readLimit && n > mWorld.readLimit) n = mWorld.readLimit;
        // With perPoint 3, point 1 fills values[3] to values[5] with 1.5. Integers are cut to 1.
        for (unsigned p = 0; p < n; ++p)
            for (unsigned k = 0; k < perPoint; ++k) values[p * perPoint + k] = T(p + 0.5);
        count = n;
        return true;
    }
    // Vectors take three values per point, other types one. It indexes without a check, so the
    // channel must exist.
    unsigned PerPoint(int channel) const
    {
        const OzmCache::EVCDataType type = mChannels[size_t(channel)].type;
        return type == OzmCache::eDoubleVectorArray || type == OzmCache::eFloatVectorArray ? 3 : 1;
    }
    bool ReadChannelData(int channel, int, unsigned& count, int* values) override
    {
        return Fill(channel, count, values, 1);
    }
    bool ReadChannelData(int channel, int, unsigned& count, float* values) override
    {
        // PerPoint is evaluated before Fill can make its own check, so Has has to come first here.
        return Has(channel) && Fill(channel, count, values, PerPoint(channel));
    }
    bool ReadChannelData(int channel, int, unsigned& count, double* values) override
    {
        return Has(channel) && Fill(channel, count, values, PerPoint(channel));
    }
    bool BeginWriteAt(int) override { return ++mWorld.begins, true; }
    bool WriteChannelData(int channel, int ticks, const int* values, unsigned count) override
    {
        Record(ticks, count);
        mWorld.writtenInts.assign(values, values + count);
        return Has(channel);
    }
    bool WriteChannelData(int channel, int ticks, const float* values, unsigned count) override
    {
        Record(ticks, count);
        mWorld.writtenFloats.assign(values, values + count * PerPoint(channel));
        return Has(channel);
    }
    bool WriteChannelData(int channel, int ticks, const double* values, unsigned count) override
    {
        Record(ticks, count);
        mWorld.written.assign(values, values + count * PerPoint(channel));
        return Has(channel);
    }
    bool EndWriteAt() override { return ++mWorld.ends, true; }

    bool mMultiChannel = false;

private:
    bool Has(int channel) const { return channel >= 0 && size_t(channel) < mChannels.size(); }
    // count is in points, so for vectors the recorded lists hold three times as many values.
    void Record(int ticks, unsigned count)
    {
        mWorld.lastWriteTicks = ticks;
        mWorld.lastWriteCount = count;
    }

    FakeCacheWorld& mWorld;
    std::vector<FakeChannel> mChannels;
};

class FakePc2 : public OzmCachePc2Backend
{
public:
    explicit FakePc2(FakeCacheWorld& world) : mWorld(world) { ++mWorld.backends; }
    ~FakePc2() override { ++mWorld.deleted; }
    bool Open(const char* path, bool) override
    {
        mWorld.pc2Path = path;
        return mWorld.openSucceeds;
    }
    bool WriteHeader(int, int, float, float sampleRate) override
    {
        // Just the sample rate is kept, so GetSampleRate answers with it afterwards; the other
        // header values are dropped.
        mWorld.pc2SampleRate = sampleRate;
        return true;
    }
    void Close() override { ++mWorld.closes; }
    int GetVersion() const override { return mWorld.pc2Version; }
    float GetSampleRate() const override { return mWorld.pc2SampleRate; }

private:
    FakeCacheWorld& mWorld;
};

// Installs the fakes over one shared world, and the previous factories
// back when it ends.
class FakeCacheBackends
{
public:
    FakeCacheBackends() : mPrevious(OzmGetCacheBackendFactories())
    {
        // The lambdas below capture nothing and find the world through this static, so two
        // FakeCacheBackends must not be alive together: the second would draw new back ends to its
        // own world, and clear the pointer when it ends.
        sWorld = &world;
        OzmCacheBackendFactories factories;
        factories.mChannelFile = []() -> OzmCacheChannelBackend* { return new FakeChannelFile(*sWorld); };
        factories.mPc2 = []() -> OzmCachePc2Backend* { return new FakePc2(*sWorld); };
        OzmSetCacheBackendFactories(factories);
    }
    ~FakeCacheBackends()
    {
        // The previous factories go back first, so that these lambdas are no longer installed when
        // the pointer they use becomes null.
        OzmSetCacheBackendFactories(mPrevious);
        sWorld = nullptr;
    }
    const OzmCacheBackendFactories& Previous() const { return mPrevious; }
    FakeCacheBackends(const FakeCacheBackends&) = delete;
    FakeCacheBackends& operator=(const FakeCacheBackends&) = delete;

    FakeCacheWorld world;

private:
    static inline FakeCacheWorld* sWorld = nullptr;
    OzmCacheBackendFactories mPrevious;
};
