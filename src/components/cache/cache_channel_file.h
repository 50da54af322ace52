#pragma once
// The channel-cache back end of OzmCache: one vuCacheFile, driven with the
// vertex cache's UTF-8 texts, buffers and cache ticks. The vertex cache's
// format words "vcc" and "vcx" become the file format words "mcc" (4-byte
// IFF, ".mc") and "mcx" (8-byte IFF, ".mcx").

#include "geometry/cache_backends.h"

class vuCacheFile;

class OzmCacheChannelFile : public OzmCacheChannelBackend
{
public:
    OzmCacheChannelFile();
    ~OzmCacheChannelFile() override;
    OzmCacheChannelFile(const OzmCacheChannelFile&) = delete;
    OzmCacheChannelFile& operator=(const OzmCacheChannelFile&) = delete;

    bool OpenFileForRead(const char* fileName, const char* folder) override;
    bool OpenFileForWrite(const char* folder, const char* fileName, bool oneFilePerFrame, const char* dataExtension,
                          int ticksPerFrame) override;
    bool CloseFile() override;

    bool AddChannel(const char* name, const char* interpretation, OzmCache::EVCDataType type, int& index) override;
    int GetChannelCount() const override;
    bool GetChannelName(int channel, OzmString& name) const override;
    bool GetChannelInterpretation(int channel, OzmString& text) const override;
    bool GetChannelDataType(int channel, OzmCache::EVCDataType& type) const override;
    int GetChannelIndex(const char* name) const override;
    bool GetChannelSamplingType(int channel) const override;
    bool GetChannelSamplingRate(int channel, int& ticks) const override;
    unsigned GetChannelSampleCount(int channel) const override;
    bool GetChannelPointCount(int channel, int ticks, unsigned& count) const override;
    bool GetChannelStartTime(int channel, int& ticks) const override;
    bool GetChannelEndTime(int channel, int& ticks) const override;

    bool GetDataTime(int channel, unsigned sample, int& ticks) const override;
    bool GetNextTimeWithData(int ticks, int& next, int channel) const override;
    int GetTimePerFrame() const override;
    bool IsOneFile() const override;
    int GetCacheDataFileCount() const override;
    bool GetCacheDataFileName(int fileNumber, OzmString& name) const override;
    void EnableMultiChannelFetching(bool enable) override;

    bool ReadChannelData(int channel, int ticks, unsigned& count, int* values) override;
    bool ReadChannelData(int channel, int ticks, unsigned& count, float* values) override;
    bool ReadChannelData(int channel, int ticks, unsigned& count, double* values) override;
    bool BeginWriteAt(int ticks) override;
    bool WriteChannelData(int channel, int ticks, const int* values, unsigned count) override;
    bool WriteChannelData(int channel, int ticks, const float* values, unsigned count) override;
    bool WriteChannelData(int channel, int ticks, const double* values, unsigned count) override;
    bool EndWriteAt() override;

    static OzmCacheChannelBackend* Create();

private:
    bool Read(int channel, int ticks, unsigned& count, void* values, int want1, int want2);
    bool Write(int channel, int ticks, const void* values, unsigned count, int want1, int want2);

    // Queries learn times on demand, so the file changes under const calls.
    vuCacheFile* mFile;
};
