#include "components/vu/vuCache/vu_cache_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "components/vu/vuCache/vu_cache_file_iff_io.h"
#include "components/vu/vu_transport.h"

namespace {
using IndexList = std::vector<int, OzmHookAllocator<int>>;

bool Grow(std::vector<unsigned char, OzmHookAllocator<unsigned char>>& block, size_t bytes)
{
    try
    {
        if (block.size() < bytes) block.resize(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// A decimal at the start of text (optional sign); false when there is no
// digit or the value does not fit in int32.
bool LeadingInt32(const char16_t* text, size_t length, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t v = 0;
    size_t digits = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
    {
        v = v * 10 + (text[i] - u'0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (digits == 0) return false;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

template <typename T>
void Blend(T* out, const T* next, size_t n, double f)
{
    for (size_t i = 0; i < n; ++i) out[i] = T((1.0 - f) * double(out[i]) + f * double(next[i]));
}
}  // namespace

vuCacheFile::~vuCacheFile()
{
    for (vuCacheChannel* channel : mChannels) delete channel;
    if (mIO && mIO->IsOpen()) mIO->Close();
    delete mIO;
}

void vuCacheFile::Release()
{
    bool last;
    {
        std::lock_guard<std::mutex> lock(mReferenceLock);
        last = --mReferenceCount <= 0;
    }
    if (last) delete this;
}

vuString vuCacheFile::DescriptionPath() const
{
    return mFolder + mName + vuString(u".xml");
}

vuString vuCacheFile::DataFilePath() const
{
    vuString ext;
    ext.format(".%s", mIO ? mIO->Extension() : "mc");
    return mFolder + mName + ext;
}

vuString vuCacheFile::FramePath(int32_t time) const
{
    int64_t frame = time, tick = 0;
    if (mTimePerFrame > 0)
    {
        // Floor division: the tick part stays in 0 .. time per frame - 1.
        frame = time / mTimePerFrame;
        tick = time % mTimePerFrame;
        if (tick < 0)
        {
            tick += mTimePerFrame;
            --frame;
        }
    }
    const char* ext = mIO ? mIO->Extension() : "mc";
    vuString rest;
    if (tick > 0)
        rest.format("Frame%lldTick%lld.%s", static_cast<long long>(frame), static_cast<long long>(tick), ext);
    else
        rest.format("Frame%lld.%s", static_cast<long long>(frame), ext);
    return mFolder + mName + rest;
}

vuCacheChannel* vuCacheFile::Channel(int index) const
{
    return index >= 0 && size_t(index) < mChannels.size() ? mChannels[size_t(index)] : nullptr;
}

// ---- Opening -----------------------------------------------------------------------

bool vuCacheFile::OpenForWrite(const vuString& folder, const vuString& name, int kind, const vuString& format,
                               int32_t timePerFrame)
{
    mFolder = folder;
    mName = name;
    if (mIO || (kind != 0 && kind != 1) || name.length() == 0) return false;
    mCacheType = kind == 0 ? kVuCacheOneFile : kVuCacheOneFilePerFrame;
    mTimePerFrame = timePerFrame;
    mFormat = format;
    mIO = new vuCacheFileIffIO(kVuCacheIoWrite, format);
    if (mCacheType == kVuCacheOneFilePerFrame) return true;
    return mIO->Open(DataFilePath()) && mIO->WriteHeader("0.1", 0, 1);
}

bool vuCacheFile::OpenForRead(const vuString& folder, const vuString& name)
{
    mFolder = folder;
    mName = name;
    if (mIO || name.length() == 0) return false;
    vuCacheDescription description(DescriptionPath());
    if (!description.Read()) return false;
    mCacheType = description.GetCacheType();
    mFormat = description.GetFormat();
    mTimePerFrame = description.GetTimePerFrame();
    for (const vuString& extra : description.GetExtras()) mExtras.push_back(extra);
    for (size_t i = 0; i < description.GetChannelCount(); ++i)
    {
        const vuCacheChannelEntry* entry = description.GetChannel(i);
        int index = 0;
        if (!AddChannel(entry->name, entry->interpretation, entry->dataType, index)) continue;
        vuCacheChannel* channel = mChannels[size_t(index)];
        int sampling = entry->samplingType;
        // A regular channel without a step has no grid: its times come from
        // the data files.
        if (sampling == kVuSamplingRegular && entry->samplingRate <= 0 && entry->startTime != entry->endTime)
            sampling = kVuSamplingIrregular;
        channel->SetSamplingType(sampling);
        channel->SetSamplingRate(entry->samplingRate);
        channel->SetStartTime(entry->startTime);
        channel->SetEndTime(entry->endTime);
    }
    mIO = new vuCacheFileIffIO(kVuCacheIoRead, mFormat);
    if (mCacheType == kVuCacheOneFile) return mIO->Open(DataFilePath());
    return mCacheType == kVuCacheOneFilePerFrame;
}

bool vuCacheFile::WriteDescription()
{
    vuCacheDescription description(DescriptionPath());
    description.SetCacheType(mCacheType);
    description.SetFormat(mFormat);
    int32_t start = 0, end = 0;
    if (GetTimeRange(start, end)) description.SetTimeRange(start, end);
    description.SetTimePerFrame(mTimePerFrame);
    description.SetVersion(vuString(u"2.0"));
    for (const vuString& extra : mExtras) description.AddExtra(extra);
    for (const vuCacheChannel* c : mChannels)
        description.AddChannel(c->GetName(), c->GetDataType(), c->GetInterpretation(), c->GetSamplingType(),
                               c->GetSamplingRate(), c->GetStartTime(), c->GetEndTime());
    return description.Write();
}

bool vuCacheFile::EnableMultiChannelFetching(bool enable)
{
    mMultiChannelFetching = enable;
    return EnsureAllSampleTimes();
}

// ---- Channels ----------------------------------------------------------------------

bool vuCacheFile::AddChannel(const vuString& name, const vuString& interpretation, int dataType, int& index)
{
    index = int(mChannels.size());
    int existing = 0;
    if (GetChannelIndex(name, existing)) return false;
    mChannels.push_back(new vuCacheChannel(name, interpretation, dataType));
    return true;
}

bool vuCacheFile::GetChannelIndex(const vuString& name, int& index) const
{
    for (size_t i = 0; i < mChannels.size(); ++i)
        if (mChannels[i]->GetName().compare(name) == 0)
        {
            index = int(i);
            return true;
        }
    return false;
}

bool vuCacheFile::GetChannelName(int index, vuString& name) const
{
    const vuCacheChannel* c = Channel(index);
    if (c) name = c->GetName();
    return c != nullptr;
}

bool vuCacheFile::GetChannelInterpretation(int index, vuString& text) const
{
    const vuCacheChannel* c = Channel(index);
    if (c) text = c->GetInterpretation();
    return c != nullptr;
}

bool vuCacheFile::GetChannelDataType(int index, int& type) const
{
    const vuCacheChannel* c = Channel(index);
    if (c) type = c->GetDataType();
    return c != nullptr;
}

bool vuCacheFile::GetChannelSamplingType(int index) const
{
    const vuCacheChannel* c = Channel(index);
    return c && c->GetSamplingType() == kVuSamplingRegular;
}

bool vuCacheFile::GetChannelSamplingRate(int index, int32_t& rate) const
{
    const vuCacheChannel* c = Channel(index);
    rate = 0;
    if (!c || c->GetSamplingType() != kVuSamplingRegular) return false;
    rate = c->GetSamplingRate();
    return true;
}

bool vuCacheFile::GetChannelStartTime(int index, int32_t& time) const
{
    const vuCacheChannel* c = Channel(index);
    if (c) time = c->GetStartTime();
    return c != nullptr;
}

bool vuCacheFile::GetChannelEndTime(int index, int32_t& time) const
{
    const vuCacheChannel* c = Channel(index);
    if (c) time = c->GetEndTime();
    return c != nullptr;
}

uint32_t vuCacheFile::GetChannelSampleCount(int index)
{
    if (!Channel(index) || !EnsureSampleTimes(index)) return 0;
    return Channel(index)->SampleCount();
}

bool vuCacheFile::GetDataTime(int index, uint32_t sample, int32_t& time)
{
    return Channel(index) && EnsureSampleTimes(index) && Channel(index)->SampleTime(sample, time);
}

bool vuCacheFile::GetChannelPointCount(int index, int32_t time, uint32_t& count)
{
    vuCacheChannel* c = Channel(index);
    if (!c || !EnsureSampleTimes(index)) return false;
    int32_t at = c->GetStartTime();
    if (c->HasSampleAt(time))
        at = time;
    else if (int32_t previous = 0; c->PreviousSampleTime(time, previous))
        at = previous;
    if (!EnterGroup(at)) return false;
    bool ok = mIO->FindChannel(c->GetName());
    if (ok)
    {
        count = mIO->ReadSize();
        ok = mIO->SkipArray(c->GetDataType(), count);
    }
    LeaveGroup();
    return ok;
}

// ---- Writing -----------------------------------------------------------------------

bool vuCacheFile::BeginWriteAt(int32_t time)
{
    if (!mIO) return false;
    if (mCacheType == kVuCacheOneFilePerFrame)
    {
        if (!mIO->Open(FramePath(time)) || !mIO->WriteHeader("0.1", time, time)) return false;
    }
    if (!mIO->IsOpen() || !mIO->BeginTimeGroup()) return false;
    return mCacheType != kVuCacheOneFile || mIO->WriteTime(time);
}

bool vuCacheFile::WriteSample(int index, int32_t time, const void* data, uint32_t count)
{
    vuCacheChannel* c = Channel(index);
    if (!c) return false;
    c->AddSampleTime(time);
    if (mCacheType == 0) return true;
    if (!mIO || !mIO->IsOpen() || vuCacheElementSize(c->GetDataType()) == 0) return false;
    return mIO->WriteChannelName(c->GetName()) && mIO->WriteArray(c->GetDataType(), data, count);
}

void vuCacheFile::EndWriteAt()
{
    if (!mIO || !mIO->IsOpen()) return;
    mIO->EndTimeGroup();
    if (mCacheType == kVuCacheOneFilePerFrame) mIO->Close();
}

// ---- Times and files ---------------------------------------------------------------

bool vuCacheFile::GetTimeRange(int32_t& start, int32_t& end) const
{
    if (mChannels.empty()) return false;
    start = INT32_MAX;
    end = INT32_MIN;
    for (const vuCacheChannel* c : mChannels)
    {
        start = std::min(start, c->GetStartTime());
        end = std::max(end, c->GetEndTime());
    }
    return true;
}

bool vuCacheFile::GetNextTimeWithData(int32_t time, int32_t& next)
{
    if (!EnsureAllSampleTimes()) return false;
    bool any = false;
    for (const vuCacheChannel* c : mChannels)
    {
        int32_t t = 0;
        if (c->NextSampleTime(time, t) && (!any || t < next))
        {
            next = t;
            any = true;
        }
    }
    return any;
}

bool vuCacheFile::GetNextTimeWithData(int index, int32_t time, int32_t& next)
{
    return Channel(index) && EnsureSampleTimes(index) && Channel(index)->NextSampleTime(time, next);
}

bool vuCacheFile::GetPreviousTimeWithData(int32_t time, int32_t& previous)
{
    if (!EnsureAllSampleTimes()) return false;
    bool any = false;
    for (const vuCacheChannel* c : mChannels)
    {
        int32_t t = 0;
        if (c->PreviousSampleTime(time, t) && (!any || t > previous))
        {
            previous = t;
            any = true;
        }
    }
    return any;
}

uint32_t vuCacheFile::GetDataFileCount()
{
    if (mCacheType == kVuCacheOneFile) return 2;
    if (mCacheType != kVuCacheOneFilePerFrame || !EnsureAllSampleTimes()) return 0;
    if (std::all_of(mChannels.begin(), mChannels.end(), [](const vuCacheChannel* c) { return c->IsEmpty(); })) return 0;
    int32_t start = 0, end = 0;
    GetTimeRange(start, end);
    uint32_t count = 2;
    for (int32_t t = start, next = 0; GetNextTimeWithData(t, next); t = next) ++count;
    return count;
}

bool vuCacheFile::GetDataFileName(uint32_t file, vuString& path)
{
    if (file == 0)
    {
        path = DescriptionPath();
        return true;
    }
    if (mCacheType == kVuCacheOneFile)
    {
        if (file != 1) return false;
        path = DataFilePath();
        return true;
    }
    if (mCacheType != kVuCacheOneFilePerFrame || !EnsureAllSampleTimes()) return false;
    if (std::all_of(mChannels.begin(), mChannels.end(), [](const vuCacheChannel* c) { return c->IsEmpty(); }))
        return false;
    int32_t t = 0, end = 0;
    GetTimeRange(t, end);
    for (uint32_t step = 1; step < file; ++step)
    {
        int32_t next = 0;
        if (!GetNextTimeWithData(t, next)) return false;
        t = next;
    }
    path = FramePath(t);
    return true;
}

// ---- Learning times ----------------------------------------------------------------

bool vuCacheFile::EnsureSampleTimes(int index)
{
    vuCacheChannel* c = Channel(index);
    if (!c) return false;
    if (c->GetSamplingType() != kVuSamplingIrregular || !c->GetSampleTimes().empty()) return true;
    IndexList one;
    one.push_back(index);
    return LearnTimes(one);
}

bool vuCacheFile::EnsureAllSampleTimes()
{
    IndexList wanted;
    for (size_t i = 0; i < mChannels.size(); ++i)
        if (mChannels[i]->GetSamplingType() == kVuSamplingIrregular && mChannels[i]->GetSampleTimes().empty())
            wanted.push_back(int(i));
    return wanted.empty() || LearnTimes(wanted);
}

bool vuCacheFile::LearnTimes(const IndexList& channels)
{
    if (!mIO) return false;
    if (mCacheType == kVuCacheOneFile) return ScanOneFileTimes(channels);
    if (mCacheType != kVuCacheOneFilePerFrame) return false;
    vuTimeList times;
    if (!ListFrameTimes(times)) return false;
    for (int32_t t : times)
    {
        if (!mIO->Open(FramePath(t))) continue;
        if (mIO->FindTimeGroup())
        {
            vuString name;
            while (mIO->NextChannelName(name))
            {
                for (int index : channels)
                    if (mChannels[size_t(index)]->GetName().compare(name) == 0)
                        mChannels[size_t(index)]->AddSampleTime(t);
            }
        }
        mIO->Close();
    }
    return true;
}

bool vuCacheFile::ScanOneFileTimes(const IndexList& channels)
{
    if (!mIO->IsOpen() || !mIO->Rewind()) return false;
    while (mIO->FindTimeGroup())
    {
        int32_t t = 0;
        if (!mIO->ReadTime(t)) break;
        vuString name;
        while (mIO->NextChannelName(name))
        {
            for (int index : channels)
                if (mChannels[size_t(index)]->GetName().compare(name) == 0) mChannels[size_t(index)]->AddSampleTime(t);
        }
        mIO->LeaveTimeGroup();
    }
    return true;
}

bool vuCacheFile::ListFrameTimes(vuTimeList& times)
{
    int32_t low = 0, high = 0;
    if (!GetTimeRange(low, high)) return true;
    const vuString folder = mFolder.length() ? mFolder : vuString(u"./");
    vuTransport* transport = vuTransportRegistry::Instance().FindTransport(folder);
    if (!transport) return false;
    vuStringList entries;
    const bool listed = transport->List(entries, false).IsSuccess();
    delete transport;
    if (!listed) return false;
    const vuString prefix = mName + vuString(u"Frame");
    const vuString tickWord(u"Tick");
    for (const vuString& entry : entries)
    {
        const vuWideText& text = entry.text();
        if (text.size() < prefix.length() || text.compare(0, prefix.length(), prefix.text()) != 0) continue;
        const vuWideText rest = text.substr(prefix.length());
        const size_t tickAt = rest.find(tickWord.text());
        int32_t frame = 0, tick = 0;
        if (!LeadingInt32(rest.data(), tickAt == vuWideText::npos ? rest.size() : tickAt, frame)) continue;
        if (tickAt != vuWideText::npos && !LeadingInt32(rest.data() + tickAt + 4, rest.size() - tickAt - 4, tick))
            continue;
        const int64_t t = int64_t(frame) * mTimePerFrame + tick;
        if (t < low || t > high) continue;
        if (std::find(times.begin(), times.end(), int32_t(t)) == times.end()) times.push_back(int32_t(t));
    }
    return true;
}

// ---- Reading -----------------------------------------------------------------------

bool vuCacheFile::EnterGroup(int32_t time)
{
    if (!mIO) return false;
    if (mCacheType == kVuCacheOneFilePerFrame)
    {
        if (!mIO->Open(FramePath(time))) return false;
        if (mIO->FindTimeGroup()) return true;
        mIO->Close();
        return false;
    }
    int32_t found = 0;
    return mCacheType == kVuCacheOneFile && mIO->IsOpen() && mIO->SeekToTime(time, found);
}

void vuCacheFile::LeaveGroup()
{
    mIO->LeaveTimeGroup();
    if (mCacheType == kVuCacheOneFilePerFrame) mIO->Close();
}

bool vuCacheFile::ReadSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found)
{
    return ReadExactSample(index, time, count, buffer, found) ||
           ReadInterpolatedSample(index, time, count, buffer, found);
}

bool vuCacheFile::ReadDirect(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found)
{
    vuCacheChannel* c = Channel(index);
    if (!EnterGroup(time)) return false;
    bool ok = false;
    if (mIO->FindChannel(c->GetName()))
    {
        found = mIO->ReadSize();
        if (found == count)
            ok = mIO->ReadArray(c->GetDataType(), buffer, count);
        else
            mIO->SkipArray(c->GetDataType(), found);
    }
    LeaveGroup();
    return ok;
}

bool vuCacheFile::ReadExactSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found)
{
    found = 0;
    vuCacheChannel* c = Channel(index);
    if (!c || time < c->GetStartTime() || time > c->GetEndTime()) return false;
    // Times learned from the data files are all there is: a time not among
    // them is not searched for through the file.
    if (c->GetSamplingType() == kVuSamplingIrregular && !c->GetSampleTimes().empty() && !c->HasSampleAt(time))
        return false;
    // With one channel there is nothing to share: fetching would only add
    // two copies of every sample.
    if (!mMultiChannelFetching || mChannels.size() == 1) return ReadDirect(index, time, count, buffer, found);
    if (!c->HasSampleAt(time)) return false;
    const bool stored = c->CopyStoredSample(buffer, count, time);
    {
        std::lock_guard<std::mutex> request(mRequestLock);
        mRequestedTime = time;
        mRequestPending = true;
        std::lock_guard<std::mutex> counter(mCounterLock);
        ++mRequestCount;
        mCounterSignal.notify_all();
    }
    // A copy from the store has exactly the count asked for: it says so,
    // or the caller would take the sample for an empty one.
    if (!stored)
    {
        Fetch(time);
        if (!c->CopyStoredSample(buffer, count, time)) return false;
    }
    found = count;
    return true;
}

bool vuCacheFile::Fetch(int32_t time)
{
    vuTimeList window;
    window.push_back(time);
    int32_t t = 0;
    if (GetNextTimeWithData(time, t)) window.push_back(t);
    if (GetPreviousTimeWithData(time, t)) window.push_back(t);
    for (vuCacheChannel* c : mChannels)
        if (c->StoredSampleCount() > mFetchWindow) c->DropStoredSampleNotIn(window);
    if (!EnterGroup(time)) return false;
    bool ok = true;
    vuString name;
    while (ok && mIO->NextChannelName(name))
    {
        const uint32_t n = mIO->ReadSize();
        int index = 0;
        if (!GetChannelIndex(name, index))
        {
            // A block of a channel the description does not name.
            ok = mIO->SkipChunk();
            continue;
        }
        vuCacheChannel* c = mChannels[size_t(index)];
        const int type = c->GetDataType();
        ok = mIO->BeginArray(type, n) && Grow(mBlock, std::max<size_t>(size_t(n) * vuCacheElementSize(type), 1)) &&
             mIO->FinishArray(type, mBlock.data(), n) && c->StoreSample(mBlock.data(), n, time);
    }
    LeaveGroup();
    return ok;
}

bool vuCacheFile::ReadInterpolatedSample(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found)
{
    return ReadInterpolated(index, time, count, buffer, found, false);
}

bool vuCacheFile::ReadInterpolated(int index, int32_t time, uint32_t count, void* buffer, uint32_t& found, bool retried)
{
    vuCacheChannel* c = Channel(index);
    if (!c || !EnsureSampleTimes(index) || c->IsEmpty()) return false;
    if (time <= c->GetStartTime()) return ReadExactSample(index, c->GetStartTime(), count, buffer, found);
    if (time >= c->GetEndTime()) return ReadExactSample(index, c->GetEndTime(), count, buffer, found);
    int32_t previous = 0, next = 0;
    bool ok = c->PreviousSampleTime(time, previous) && c->NextSampleTime(time, next) && next > previous;
    const int type = c->GetDataType();
    if (ok && c->GetInterpolation() == kVuInterpolationPrevious)
        return ReadExactSample(index, previous, count, buffer, found);
    const size_t bytes = size_t(count) * vuCacheElementSize(type);
    uint32_t foundNext = 0;
    ok = ok && bytes > 0 && Grow(mBlock2, bytes) && ReadExactSample(index, previous, count, buffer, found) &&
         ReadExactSample(index, next, count, mBlock2.data(), foundNext);
    if (!ok)
    {
        if (retried || c->GetSamplingType() != kVuSamplingRegular) return false;
        // The grid was wrong: read the real times from the data files.
        c->SetSamplingType(kVuSamplingIrregular);
        return ReadInterpolated(index, time, count, buffer, found, true);
    }
    const double f = double(int64_t(time) - previous) / double(int64_t(next) - previous);
    const size_t values = size_t(count) * (type == kVuDoubleVectorArray || type == kVuFloatVectorArray ? 3 : 1);
    switch (type)
    {
    case kVuDoubleArray:
    case kVuDoubleVectorArray:
        Blend(static_cast<double*>(buffer), reinterpret_cast<const double*>(mBlock2.data()), values, f);
        break;
    case kVuFloatArray:
    case kVuFloatVectorArray:
        Blend(static_cast<float*>(buffer), reinterpret_cast<const float*>(mBlock2.data()), values, f);
        break;
    default:
        Blend(static_cast<int32_t*>(buffer), reinterpret_cast<const int32_t*>(mBlock2.data()), values, f);
        break;
    }
    return true;
}
