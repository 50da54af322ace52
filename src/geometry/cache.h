#pragma once
// OzmCache: a point cache on disk, named by a relative and an absolute file
// name and a format. While open it owns the back end of its format, which
// does the file work (geometry/cache_backends.h); the cache converts times
// and reports failures. A cache is open exactly when the back end of its
// current format is present, so changing the format of an open cache makes
// it read as closed until the format is set back.
//
// Most operations take an optional status (null allowed): failures record
// eFailure with a text, or the bare codes eInvalidParameter and
// eIndexOutOfRange.

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "objects/object.h"

class OzmStatus;
class OzmCachePc2Backend;
class OzmCacheChannelBackend;
class OzmAlembicCacheBackend;

class OzmCache : public OzmObject
{
public:
    // Format 3 is an Alembic archive (read only); it has no member.
    enum EFileFormat : int
    {
        eUnknownFileFormat,
        eDexmoPointCacheV2,
        eVaskoCache
    };
    static constexpr int kAlembicFormat = 3;

    enum EVCFileCount : int
    {
        eVCOneFile,
        eVCOneFilePerFrame
    };

    enum EVCDataType : int
    {
        eUnknownData,
        eDouble,
        eDoubleArray,
        eDoubleVectorArray,
        eInt32Array,
        eFloatArray,
        eFloatVectorArray
    };

    enum EVCBinaryFormat : int
    {
        eVCC,
        eVCX
    };

    enum EVCSamplingType : int
    {
        eSamplingRegular,
        eSamplingIrregular
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCache* Create(OzmManager* manager, const char* name);
    static OzmCache* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    ~OzmCache() override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    // Releases every back end (closing its files without finishing them).
    void TearDown(bool recursive) override;

    // ---- Files and format ------------------------------------------------

    void SetCacheFileFormat(EFileFormat format, OzmStatus* status = nullptr);
    EFileFormat GetCacheFileFormat() const;
    void SetCacheFileName(const char* relative, const char* absolute, OzmStatus* status = nullptr);
    void GetCacheFileName(OzmString& relative, OzmString& absolute) const;

    bool OpenFileForRead(OzmStatus* status = nullptr);
    bool OpenFileForWrite(EVCFileCount fileCount, double samplingFrameRate, const char* channelName,
                          EVCBinaryFormat binaryFormat, EVCDataType dataType = eDoubleVectorArray,
                          const char* interpretation = "Points", OzmStatus* status = nullptr);
    // Finishes a written file (a channel cache writes its description
    // here) and releases the back end; true also when nothing was open.
    bool CloseFile(OzmStatus* status = nullptr);
    bool IsOpen(OzmStatus* status = nullptr) const;

    double GetSamplingFrameRate(OzmStatus* status = nullptr) const;
    // One frame at the sampling rate, rounded to the nearest tick; 0 for a
    // rate at or below 0.
    OzmTime GetCacheTimePerFrame(OzmStatus* status = nullptr) const;
    // Data files of an open channel cache, its description not counted.
    int GetCacheDataFileCount(OzmStatus* status = nullptr) const;
    bool GetCacheDataFileName(int index, OzmString& relative, OzmString& absolute, OzmStatus* status = nullptr) const;
    bool EnableMultiChannelFetching(bool enable, OzmStatus* status = nullptr);
    bool GetCacheType(EVCFileCount& kind, OzmStatus* status = nullptr) const;

    // ---- Channels ----------------------------------------------------------

    bool AddChannel(const char* name, EVCDataType dataType, const char* interpretation, int& index,
                    OzmStatus* status = nullptr);
    int GetChannelCount(OzmStatus* status = nullptr) const;
    bool GetChannelName(int index, OzmString& name, OzmStatus* status = nullptr) const;
    bool GetChannelDataType(int index, EVCDataType& type, OzmStatus* status = nullptr) const;
    int GetChannelIndex(const char* name, OzmStatus* status = nullptr) const;
    bool GetChannelInterpretation(int index, OzmString& text, OzmStatus* status = nullptr) const;
    bool GetChannelSamplingType(int index, EVCSamplingType& type, OzmStatus* status = nullptr) const;
    bool GetChannelSamplingRate(int index, OzmTime& rate, OzmStatus* status = nullptr) const;
    bool GetChannelSampleCount(int index, unsigned& count, OzmStatus* status = nullptr) const;
    bool GetChannelPointCount(int index, OzmTime time, unsigned& count, OzmStatus* status = nullptr) const;
    // False, start and stop unchanged, for a channel the cache does not have.
    bool GetAnimationRange(int index, OzmTime& start, OzmTime& stop, OzmStatus* status = nullptr) const;

    // ---- Sample times ------------------------------------------------------

    unsigned GetDataCount(int index, OzmStatus* status = nullptr) const;
    bool GetDataTime(int index, int dataIndex, OzmTime& time, OzmStatus* status = nullptr) const;
    // The first sample time after time, in any channel for -1.
    bool GetNextTimeWithData(OzmTime time, OzmTime& next, int channel = -1, OzmStatus* status = nullptr) const;

    // ---- Samples (channel caches) ---------------------------------------------

    // count is the capacity in points on entry and the points read on
    // return (a vector channel holds three values a point).
    bool Read(int channel, OzmTime time, int* values, unsigned& count, OzmStatus* status = nullptr) const;
    bool Read(int channel, OzmTime time, double* values, unsigned& count, OzmStatus* status = nullptr) const;
    bool Write(int channel, OzmTime time, const int* values, unsigned count, OzmStatus* status = nullptr);
    bool Write(int channel, OzmTime time, const double* values, unsigned count, OzmStatus* status = nullptr);

    // ---- Time units ----------------------------------------------------------

    // Cache ticks are 1/6000 second in 32 bits. False for a time whose
    // ticks do not fit.
    static bool ToCacheTicks(OzmTime time, int& ticks);
    static OzmTime FromCacheTicks(int ticks) { return OzmTime(OzmLongLong(ticks) * 23520); }

protected:
    OzmCache(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    enum EOpenMode : int
    {
        eRead,
        eWrite
    };

    int Format() const;
    bool HasBackend(int format) const;
    bool OpenFile(EOpenMode mode, EVCFileCount fileCount, double samplingFrameRate, const char* channelName,
                  const char* interpretation, int pc2SampleCount, int pc2PointCount, double pc2StartFrame,
                  OzmStatus* status, EVCDataType dataType, EVCBinaryFormat binaryFormat);
    bool ChannelInRange(int index, OzmStatus* status) const;
    // The channel cache's back end, or null after recording why.
    OzmCacheChannelBackend* OpenChannelCache(OzmStatus* status) const;
    void ReleaseBackends();

    EOpenMode mOpenMode = eRead;
    OzmCacheChannelBackend* mChannelFile = nullptr;
    OzmCachePc2Backend* mPc2 = nullptr;
    OzmAlembicCacheBackend* mAlembic = nullptr;
};
