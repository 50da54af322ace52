#include "components/cache/cache_channel_file.h"

#include <cstring>

#include "components/vu/vuCache/vu_cache_file.h"

namespace {
vuString Utf8(const char* text)
{
    return vuString(text ? text : "", kVuEncodingUtf8);
}

OzmString ToOzm(const vuString& text)
{
    vuString copy(text);
    return OzmString(copy.asUTF8());
}

// The vertex cache's words for the two IFF variants.
vuString FileFormat(const char* word)
{
    if (word && std::strcmp(word, "vcc") == 0) return vuString(u"mcc");
    if (word && std::strcmp(word, "vcx") == 0) return vuString(u"mcx");
    return Utf8(word);
}
}  // namespace

OzmCacheChannelFile::OzmCacheChannelFile() : mFile(new vuCacheFile) {}

OzmCacheChannelFile::~OzmCacheChannelFile()
{
    mFile->Release();
}

OzmCacheChannelBackend* OzmCacheChannelFile::Create()
{
    return new OzmCacheChannelFile;
}

bool OzmCacheChannelFile::OpenFileForRead(const char* fileName, const char* folder)
{
    return mFile->OpenForRead(Utf8(folder), Utf8(fileName));
}

bool OzmCacheChannelFile::OpenFileForWrite(const char* folder, const char* fileName, bool oneFilePerFrame,
                                           const char* dataExtension, int ticksPerFrame)
{
    return mFile->OpenForWrite(Utf8(folder), Utf8(fileName), oneFilePerFrame ? 1 : 0, FileFormat(dataExtension),
                               ticksPerFrame);
}

bool OzmCacheChannelFile::CloseFile()
{
    return mFile->WriteDescription();
}

bool OzmCacheChannelFile::AddChannel(const char* name, const char* interpretation, OzmCache::EVCDataType type,
                                     int& index)
{
    return mFile->AddChannel(Utf8(name), Utf8(interpretation), int(type), index);
}

int OzmCacheChannelFile::GetChannelCount() const
{
    return int(mFile->GetChannelCount());
}

bool OzmCacheChannelFile::GetChannelName(int channel, OzmString& name) const
{
    vuString text;
    if (!mFile->GetChannelName(channel, text)) return false;
    name = ToOzm(text);
    return true;
}

bool OzmCacheChannelFile::GetChannelInterpretation(int channel, OzmString& out) const
{
    vuString text;
    if (!mFile->GetChannelInterpretation(channel, text)) return false;
    out = ToOzm(text);
    return true;
}

bool OzmCacheChannelFile::GetChannelDataType(int channel, OzmCache::EVCDataType& type) const
{
    int value = 0;
    if (!mFile->GetChannelDataType(channel, value)) return false;
    type = OzmCache::EVCDataType(value);
    return true;
}

int OzmCacheChannelFile::GetChannelIndex(const char* name) const
{
    int index = -1;
    return mFile->GetChannelIndex(Utf8(name), index) ? index : -1;
}

bool OzmCacheChannelFile::GetChannelSamplingType(int channel) const
{
    return mFile->GetChannelSamplingType(channel);
}

bool OzmCacheChannelFile::GetChannelSamplingRate(int channel, int& ticks) const
{
    int32_t rate = 0;
    const bool ok = mFile->GetChannelSamplingRate(channel, rate);
    ticks = rate;
    return ok;
}

unsigned OzmCacheChannelFile::GetChannelSampleCount(int channel) const
{
    return mFile->GetChannelSampleCount(channel);
}

bool OzmCacheChannelFile::GetChannelPointCount(int channel, int ticks, unsigned& count) const
{
    uint32_t n = 0;
    if (!mFile->GetChannelPointCount(channel, ticks, n)) return false;
    count = n;
    return true;
}

bool OzmCacheChannelFile::GetChannelStartTime(int channel, int& ticks) const
{
    int32_t t = 0;
    if (!mFile->GetChannelStartTime(channel, t)) return false;
    ticks = t;
    return true;
}

bool OzmCacheChannelFile::GetChannelEndTime(int channel, int& ticks) const
{
    int32_t t = 0;
    if (!mFile->GetChannelEndTime(channel, t)) return false;
    ticks = t;
    return true;
}

bool OzmCacheChannelFile::GetDataTime(int channel, unsigned sample, int& ticks) const
{
    int32_t t = 0;
    if (!mFile->GetDataTime(channel, sample, t)) return false;
    ticks = t;
    return true;
}

bool OzmCacheChannelFile::GetNextTimeWithData(int ticks, int& next, int channel) const
{
    int32_t t = 0;
    const bool ok = channel < 0 ? mFile->GetNextTimeWithData(ticks, t) : mFile->GetNextTimeWithData(channel, ticks, t);
    if (ok) next = t;
    return ok;
}

int OzmCacheChannelFile::GetTimePerFrame() const
{
    return mFile->GetTimePerFrame();
}

bool OzmCacheChannelFile::IsOneFile() const
{
    return mFile->GetCacheType() == kVuCacheOneFile;
}

int OzmCacheChannelFile::GetCacheDataFileCount() const
{
    return int(mFile->GetDataFileCount());
}

bool OzmCacheChannelFile::GetCacheDataFileName(int fileNumber, OzmString& name) const
{
    vuString path;
    if (fileNumber < 0 || !mFile->GetDataFileName(uint32_t(fileNumber), path)) return false;
    name = ToOzm(path);
    return true;
}

void OzmCacheChannelFile::EnableMultiChannelFetching(bool enable)
{
    mFile->EnableMultiChannelFetching(enable);
}

bool OzmCacheChannelFile::Read(int channel, int ticks, unsigned& count, void* values, int want1, int want2)
{
    int type = 0;
    if (!mFile->GetChannelDataType(channel, type) || (type != want1 && type != want2)) return false;
    uint32_t found = 0;
    const bool ok = mFile->ReadSample(channel, ticks, count, values, found);
    count = found;
    return ok;
}

bool OzmCacheChannelFile::ReadChannelData(int channel, int ticks, unsigned& count, int* values)
{
    return Read(channel, ticks, count, values, kVuInt32Array, kVuInt32Array);
}

bool OzmCacheChannelFile::ReadChannelData(int channel, int ticks, unsigned& count, float* values)
{
    return Read(channel, ticks, count, values, kVuFloatArray, kVuFloatVectorArray);
}

bool OzmCacheChannelFile::ReadChannelData(int channel, int ticks, unsigned& count, double* values)
{
    return Read(channel, ticks, count, values, kVuDoubleArray, kVuDoubleVectorArray);
}

bool OzmCacheChannelFile::BeginWriteAt(int ticks)
{
    return mFile->BeginWriteAt(ticks);
}

bool OzmCacheChannelFile::EndWriteAt()
{
    mFile->EndWriteAt();
    return true;
}

bool OzmCacheChannelFile::Write(int channel, int ticks, const void* values, unsigned count, int want1, int want2)
{
    int type = 0;
    if (!mFile->GetChannelDataType(channel, type) || (type != want1 && type != want2)) return false;
    return mFile->WriteSample(channel, ticks, values, count);
}

bool OzmCacheChannelFile::WriteChannelData(int channel, int ticks, const int* values, unsigned count)
{
    return Write(channel, ticks, values, count, kVuInt32Array, kVuInt32Array);
}

bool OzmCacheChannelFile::WriteChannelData(int channel, int ticks, const float* values, unsigned count)
{
    return Write(channel, ticks, values, count, kVuFloatArray, kVuFloatVectorArray);
}

bool OzmCacheChannelFile::WriteChannelData(int channel, int ticks, const double* values, unsigned count)
{
    return Write(channel, ticks, values, count, kVuDoubleArray, kVuDoubleVectorArray);
}
