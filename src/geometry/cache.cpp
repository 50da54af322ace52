/*
 * Reads and writes animation cache files through one of three backends, picked by the
 * "CacheFileType" property. The format and file names are set first; OpenFile then finds the file,
 * gets a backend from the installed factories and keeps it until CloseFile or teardown. The other
 * calls look at the format again, check that its backend exists and pass the request on,
 * converting between OzmTime and the channel backend's coarser ticks. The open mode is shared
 * state too: sample writes need a cache opened for writing.
 */
#include "geometry/cache.h"

#include <climits>
#include <cmath>

#include "base/alloc.h"
#include "base/file_utils.h"
#include "base/path_utils.h"
#include "geometry/cache_backends.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCache::ClassId;

namespace {
constexpr const char* kInvalidFormat = "Invalid/unspecified cache format";
constexpr const char* kNotOpened = "Cache file not opened";
constexpr const char* kOutOfRange = "Specified time is out of range";
// OzmTime units in one tick of a channel cache. Such a cache counts 6000 ticks to the second, as
// the frame rate sums in OpenFile and GetSamplingFrameRate show.
constexpr OzmLongLong kTimePerCacheTick = 23520;

// Shared by all caches and read at each open. A factory left null makes opening its format fail.
OzmCacheBackendFactories sFactories;

void Clear(OzmStatus* status)
{
    if (status) status->Clear();
}

// Returns false so that a caller can report and leave in one statement. Where the result is not a
// bool, callers write Fail(...), value: the comma sets the status first and then yields the value.
// A null status is accepted.
bool Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
    return false;
}

// Sets a code without a text, for errors that the code alone describes.
bool FailCode(OzmStatus* status, OzmStatus::EStatusCode code)
{
    if (status) status->SetCode(code);
    return false;
}

OzmString Slashed(const OzmString& path)
{
    OzmString copy(path);
    copy.ReplaceAll('\\', '/');
    return copy;
}

// Ends in a slash, so that callers can append a file name directly.
OzmString FolderOf(const OzmString& path)
{
    return OzmPathUtils::GetFolderName(path.Buffer()) + "/";
}

// Vector types hold three scalars per point and the other array types one; buffer sizes in Read
// and Write depend on this.
bool IsVector(OzmCache::EVCDataType type)
{
    return type == OzmCache::eDoubleVectorArray || type == OzmCache::eFloatVectorArray;
}

// A zeroed block of floats from the hooks, freed on every way out.
class FloatScratch
{
public:
    // A count of zero allocates nothing and leaves Get() null, so loops over the block must run
    // zero times then.
    explicit FloatScratch(size_t count)
        : mData(static_cast<float*>(count ? OzmMemCalloc(count, sizeof(float)) : nullptr))
    {}
    // Not copyable, because two owners would free the same block.
    FloatScratch(const FloatScratch&) = delete;
    FloatScratch& operator=(const FloatScratch&) = delete;
    ~FloatScratch() { OzmMemFreeIfSet(mData); }
    float* Get() { return mData; }

private:
    float* mData;
};
}  // namespace

void OzmSetCacheBackendFactories(const OzmCacheBackendFactories& factories)
{
    sFactories = factories;
}

const OzmCacheBackendFactories& OzmGetCacheBackendFactories()
{
    return sFactories;
}

// ---- Object ----------------------------------------------------------------------

OzmCache* OzmCache::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCache*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCache* OzmCache::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCache*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCache::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCache(manager, name), source);
}

OzmCache::~OzmCache()
{
    ReleaseBackends();
}

// A copy starts closed and in read mode, whatever state its source is in, since an open backend
// belongs to one cache. The format is set to unknown only without a source, so that a format taken
// over from a source is not overwritten.
void OzmCache::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    ReleaseBackends();
    mOpenMode = eRead;
    if (!source)
    {
        const int unknown = eUnknownFileFormat;
        FindProperty("CacheFileType").Set(&unknown, eOzmEnum);
    }
}

// The other methods find these properties by name through FindProperty, so the three strings here
// must match the ones used there.
void OzmCache::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    OzmProperty property;
    OzmDefineProperty(property, RootProperty, OzmStringDT, "CacheFileName", OzmString(), eOzmString, force);
    OzmDefineProperty(property, RootProperty, OzmStringDT, "CacheAbsoluteFileName", OzmString(), eOzmString, force);
    const int unknown = eUnknownFileFormat;
    OzmDefineProperty(property, RootProperty, OzmEnumDT, "CacheFileType", unknown, eOzmEnum, force);
}

void OzmCache::TearDown(bool recursive)
{
    ReleaseBackends();
    OzmObject::TearDown(recursive);
}

// Deletes whichever backends exist and nulls the pointers, so a second call does nothing. Only
// Alembic is closed here; closing a written pc2 or channel file is the work of CloseFile, which a
// writer must call before the cache goes away.
void OzmCache::ReleaseBackends()
{
    delete mChannelFile;
    mChannelFile = nullptr;
    delete mPc2;
    mPc2 = nullptr;
    if (mAlembic) mAlembic->Close();
    delete mAlembic;
    mAlembic = nullptr;
}

// Read from the property on every call, so a changed format counts at once. It stays unknown if
// the property yields no value.
int OzmCache::Format() const
{
    int format = eUnknownFileFormat;
    FindProperty("CacheFileType").Get(&format, eOzmEnum);
    return format;
}

// Tells whether the cache is open in the given format. Callers rely on it before they use the
// matching pointer without a further null check.
bool OzmCache::HasBackend(int format) const
{
    switch (format)
    {
    case eDexmoPointCacheV2:
        return mPc2 != nullptr;
    case eVaskoCache:
        return mChannelFile != nullptr;
    case kAlembicFormat:
        return mAlembic != nullptr;
    default:
        return false;
    }
}

// ---- Files and format ------------------------------------------------------------

void OzmCache::SetCacheFileFormat(EFileFormat format, OzmStatus* status)
{
    Clear(status);
    const int value = format;
    // Stores the choice and neither opens nor closes a file. Close an open cache before changing
    // its format, because CloseFile releases just the backend of the current format.
    FindProperty("CacheFileType").Set(&value, eOzmEnum);
}

OzmCache::EFileFormat OzmCache::GetCacheFileFormat() const
{
    return EFileFormat(Format());
}

// Null names are stored as empty strings. Backslashes stay as given here; OpenFile turns them into
// slashes in its own copies.
void OzmCache::SetCacheFileName(const char* relative, const char* absolute, OzmStatus* status)
{
    const OzmString relativeText(relative ? relative : "");
    const OzmString absoluteText(absolute ? absolute : "");
    FindProperty("CacheFileName").Set(&relativeText, eOzmString);
    FindProperty("CacheAbsoluteFileName").Set(&absoluteText, eOzmString);
    Clear(status);
}

void OzmCache::GetCacheFileName(OzmString& relative, OzmString& absolute) const
{
    relative = "";
    absolute = "";
    FindProperty("CacheFileName").Get(&relative, eOzmString);
    FindProperty("CacheAbsoluteFileName").Get(&absolute, eOzmString);
}

// The 1.0 is needed although reading uses no rate: OpenFile checks the sampling rate in both
// modes. The other values matter for writing only.
bool OzmCache::OpenFileForRead(OzmStatus* status)
{
    return OpenFile(eRead, eVCOneFile, 1.0, nullptr, nullptr, 0, 0, 0.0, status, eDoubleVectorArray, eVCX);
}

// The zeros are the pc2 sample count, point count and start frame, which a channel cache does not
// use.
bool OzmCache::OpenFileForWrite(EVCFileCount fileCount, double samplingFrameRate, const char* channelName,
                                EVCBinaryFormat binaryFormat, EVCDataType dataType, const char* interpretation,
                                OzmStatus* status)
{
    return OpenFile(eWrite, fileCount, samplingFrameRate, channelName, interpretation, 0, 0, 0.0, status, dataType,
                    binaryFormat);
}

// Checks run from cheap to costly: already open, format, rate, then the file on disk. A backend is
// stored in its member, and the mode with it, only once it has opened fully; on every failure it
// is deleted, so the cache stays closed and can be opened again.
bool OzmCache::OpenFile(EOpenMode mode, EVCFileCount fileCount, double samplingFrameRate, const char* channelName,
                        const char* interpretation, int pc2SampleCount, int pc2PointCount, double pc2StartFrame,
                        OzmStatus* status, EVCDataType dataType, EVCBinaryFormat binaryFormat)
{
    const int format = Format();
    // The last choice also covers an unknown format, which is refused below before the extension
    // is used.
    const char* extension = format == eDexmoPointCacheV2 ? ".pc2" : format == eVaskoCache ? ".xml" : ".abc";
    Clear(status);
    // An open cache is not reopened: the answer says whether the mode matches.
    if (HasBackend(format)) return mOpenMode == mode;
    if (format == eUnknownFileFormat) return Fail(status, kInvalidFormat);
    // Also refuses NaN.
    if (!(samplingFrameRate >= 2.220446049250313e-16)) return Fail(status, "Invalid sampling rate");

    OzmString relative, absolute;
    GetCacheFileName(relative, absolute);
    relative = Slashed(relative);
    absolute = Slashed(absolute);
    OzmString folder = FolderOf(absolute);
    // The name is taken without its extension, since the format supplies it: a channel cache
    // stored as "C:\shots\run.xml" gives folder "C:/shots/" and name "run".
    OzmString fileName = OzmPathUtils::GetFileName(absolute.Buffer(), false);

    // Only reading needs an existing file. A writer goes straight on with the absolute name.
    if (mode == eRead)
    {
        const OzmString dataFile = folder + fileName + extension;
        if (!OzmFileExists(dataFile.Buffer()))
        {
            // The file may have moved with the scene: try the relative name.
            const OzmString resolved = Slashed(OzmPathUtils::Resolve(relative.Buffer()));
            const OzmString resolvedFolder = FolderOf(resolved);
            const OzmString resolvedName = OzmPathUtils::GetFileName(resolved.Buffer(), false);
            const OzmString second = resolvedFolder + resolvedName + extension;
            if (!OzmFileExists(second.Buffer()))
            {
                if (status)
                    status->SetCode(OzmStatus::eFailure, "Cache file not found: %s, %s", dataFile.Buffer(),
                                    second.Buffer());
                return false;
            }
            // The three change together, because the pc2 and Alembic backends open the absolute
            // path while the channel backend takes folder and name apart.
            absolute = resolved;
            folder = resolvedFolder;
            fileName = resolvedName;
        }
    }

    const OzmCacheBackendFactories& factories = OzmGetCacheBackendFactories();
    // Captures by reference and is used by the write branches, after they have deleted their
    // backend.
    auto cannotCreate = [&]() {
        if (status)
            status->SetCode(OzmStatus::eFailure, "Cache file could not be created: %s%s", folder.Buffer(),
                            fileName.Buffer());
        return false;
    };

    switch (format)
    {
    case eDexmoPointCacheV2:
    {
        OzmCachePc2Backend* backend = factories.mPc2 ? factories.mPc2() : nullptr;
        if (mode == eRead)
        {
            if (!backend || !backend->Open(absolute.Buffer(), false))
            {
                delete backend;
                return false;
            }
            // Version 1 is the only one accepted for reading, so the check comes before the
            // backend is stored.
            if (backend->GetVersion() != 1)
            {
                delete backend;
                return Fail(status, "Unsupported file version");
            }
        }
        else if (!backend || !backend->Open(absolute.Buffer(), true) ||
                 !backend->WriteHeader(pc2PointCount, pc2SampleCount, float(pc2StartFrame), 1.0f))
        {
            delete backend;
            return cannotCreate();
        }
        mPc2 = backend;
        mOpenMode = mode;
        return true;
    }
    case eVaskoCache:
    {
        OzmCacheChannelBackend* backend = factories.mChannelFile ? factories.mChannelFile() : nullptr;
        if (mode == eRead)
        {
            if (!backend || !backend->OpenFileForRead(fileName.Buffer(), folder.Buffer()))
            {
                delete backend;
                return false;
            }
            // On by default for each cache opened for reading; EnableMultiChannelFetching can
            // switch it off afterwards.
            backend->EnableMultiChannelFetching(true);
        }
        else
        {
            // Cache ticks per frame: 24 frames per second give 250 and 30 give 200. The fraction
            // is dropped, so 29.97 gives 200.2 and then 200, and a rate above 6000 gives 0.
            const double ticks = 6000.0 / samplingFrameRate;
            // Converting a double too large for an int is undefined, and a tiny rate reaches that:
            // 6000 / 1e-6 is 6e9. Such values are held at INT_MAX.
            const int ticksPerFrame = ticks >= double(INT_MAX) ? INT_MAX : int(ticks);
            int index = 0;
            if (!backend ||
                !backend->OpenFileForWrite(folder.Buffer(), fileName.Buffer(), fileCount == eVCOneFilePerFrame,
                                           binaryFormat == eVCC ? "vcc" : "vcx", ticksPerFrame) ||
                !backend->AddChannel(channelName ? channelName : fileName.Buffer(),
                                     interpretation ? interpretation : "Points", dataType, index))
            {
                delete backend;
                return cannotCreate();
            }
        }
        mChannelFile = backend;
        mOpenMode = mode;
        return true;
    }
    case kAlembicFormat:
    {
        // Refused before the factory is called, so there is no backend to delete.
        if (mode == eWrite) return Fail(status, "Alembic Cache file write is not supported");
        OzmAlembicCacheBackend* backend = factories.mAlembic ? factories.mAlembic() : nullptr;
        if (!backend) return false;
        if (!backend->Open(absolute.Buffer()))
        {
            // The backend is closed before deletion even when its open failed, in the same order
            // as in ReleaseBackends.
            backend->Close();
            delete backend;
            return false;
        }
        mAlembic = backend;
        mOpenMode = eRead;
        return true;
    }
    default:
        return false;
    }
}

// Releases the backend of the current format and returns true even if nothing was open. Close is
// called on pc2 and channel files only after writing; a cache that was read is just deleted.
bool OzmCache::CloseFile(OzmStatus* status)
{
    Clear(status);
    switch (Format())
    {
    case eDexmoPointCacheV2:
        if (mPc2 && mOpenMode == eWrite) mPc2->Close();
        delete mPc2;
        mPc2 = nullptr;
        break;
    case eVaskoCache:
        // Closing is what writes a written cache's description.
        if (mChannelFile && mOpenMode == eWrite) mChannelFile->CloseFile();
        delete mChannelFile;
        mChannelFile = nullptr;
        break;
    case kAlembicFormat:
        if (mAlembic) mAlembic->Close();
        delete mAlembic;
        mAlembic = nullptr;
        break;
    default:
        break;
    }
    Clear(status);
    return true;
}

bool OzmCache::IsOpen(OzmStatus* status) const
{
    Clear(status);
    if (HasBackend(Format())) return true;
    return Fail(status, kInvalidFormat);
}

// A result of 0 means no rate, either through a failure or because the format is Alembic, for
// which none is given. A pc2 cache reports its rate only when opened for reading.
double OzmCache::GetSamplingFrameRate(OzmStatus* status) const
{
    Clear(status);
    switch (Format())
    {
    case eDexmoPointCacheV2:
        if (!mPc2) return Fail(status, kNotOpened), 0.0;
        if (mOpenMode != eRead) return Fail(status, "Invalid open flag"), 0.0;
        return double(mPc2->GetSampleRate());
    case eVaskoCache:
    {
        if (!mChannelFile) return Fail(status, kNotOpened), 0.0;
        const int ticks = mChannelFile->GetTimePerFrame();
        // Whole ticks limit the precision: 200 ticks give exactly 30, also for a cache that was
        // opened for writing at 29.97. Zero ticks would divide by zero and yield 0 instead.
        return ticks ? 6000.0 / ticks : 0.0;
    }
    case kAlembicFormat:
        return 0.0;
    default:
        return Fail(status, kInvalidFormat), 0.0;
    }
}

OzmTime OzmCache::GetCacheTimePerFrame(OzmStatus* status) const
{
    // Called without the status, which is cleared afterwards, so a cache that is closed or has no
    // rate shows up only as a time of 0.
    const double rate = GetSamplingFrameRate();
    Clear(status);
    // Divided by the rate itself: a whole-number divisor would turn 29.97
    // into 29 and a rate below 1 into a division by zero.
    if (!(rate > 0.0)) return OzmTime(0);
    const double ticks = double(OzmTime::kTicksPerSecond) / rate;
    // Tested before rounding, since llround has no defined result for a value beyond its range. A
    // very low rate thus ends at the infinite time.
    if (!(ticks < double(OzmTime::kInfinite))) return OzmTime(OzmTime::kInfinite);
    return OzmTime(std::llround(ticks));
}

int OzmCache::GetCacheDataFileCount(OzmStatus* status) const
{
    Clear(status);
    if (Format() != eVaskoCache || !mChannelFile) return 0;
    const int files = mChannelFile->GetCacheDataFileCount();
    // The backend's count includes the description file, which is left out here: five files mean
    // four data files, and none or one mean 0.
    return files > 0 ? files - 1 : 0;
}

bool OzmCache::GetCacheDataFileName(int index, OzmString& relative, OzmString& absolute, OzmStatus* status) const
{
    Clear(status);
    if (Format() != eVaskoCache) return Fail(status, kInvalidFormat);
    if (!mChannelFile) return Fail(status, "The cache file can not be opened");
    // The valid indexes run from 0 to the data file count less one, with the description already
    // left out.
    if (index < 0 || index >= GetCacheDataFileCount()) return Fail(status, "The file index is invalid");
    OzmString name;
    // File 0 is the description.
    if (!mChannelFile->GetCacheDataFileName(index + 1, name))
        return Fail(status, "Failed to get the cache file's name");
    absolute = Slashed(name);
    OzmString cacheRelative;
    FindProperty("CacheFileName").Get(&cacheRelative, eOzmString);
    // Joins the folder of the cache's relative name to the data file's own name: "caches/run.xml"
    // and "C:/p/caches/run1.vcx" give "caches/run1.vcx".
    relative = OzmPathUtils::GetFolderName(Slashed(cacheRelative).Buffer()) + "/" +
               OzmPathUtils::GetFileName(absolute.Buffer(), true);
    return true;
}

// The setting lives in the backend, so it is lost on closing, and the next open for reading turns
// it on again.
bool OzmCache::EnableMultiChannelFetching(bool enable, OzmStatus* status)
{
    if (Format() != eVaskoCache) return Fail(status, kInvalidFormat);
    if (!mChannelFile) return Fail(status, kNotOpened);
    Clear(status);
    mChannelFile->EnableMultiChannelFetching(enable);
    return true;
}

// The kind is written on success only, so callers keep their old value after a failure.
bool OzmCache::GetCacheType(EVCFileCount& kind, OzmStatus* status) const
{
    if (Format() != eVaskoCache) return Fail(status, kInvalidFormat);
    if (!mChannelFile) return Fail(status, kNotOpened);
    Clear(status);
    kind = mChannelFile->IsOneFile() ? eVCOneFile : eVCOneFilePerFrame;
    return true;
}

// ---- Channels --------------------------------------------------------------------

OzmCacheChannelBackend* OzmCache::OpenChannelCache(OzmStatus* status) const
{
    // Guards the calls that only a channel cache can answer. The pointer returned is still owned
    // by this cache and ends with CloseFile. The status is set on failure and otherwise left
    // alone, so callers clear it themselves.
    if (Format() != eVaskoCache) return Fail(status, kInvalidFormat), nullptr;
    if (!mChannelFile) return Fail(status, kNotOpened), nullptr;
    return mChannelFile;
}

// Uses mChannelFile without a null check, so call it only after the backend is known to exist.
bool OzmCache::ChannelInRange(int index, OzmStatus* status) const
{
    if (index >= 0 && index < mChannelFile->GetChannelCount()) return true;
    return FailCode(status, OzmStatus::eIndexOutOfRange);
}

bool OzmCache::AddChannel(const char* name, EVCDataType dataType, const char* interpretation, int& index,
                          OzmStatus* status)
{
    Clear(status);
    // A closed cache is reported as an invalid parameter, just like a null name or interpretation.
    if (!name || !interpretation || !mChannelFile) return FailCode(status, OzmStatus::eInvalidParameter);
    return mChannelFile->AddChannel(name, interpretation, dataType, index);
}

// Returns -1 for an unknown format or a closed cache, so 0 really means an open cache without
// channels. A pc2 file counts as one channel.
int OzmCache::GetChannelCount(OzmStatus* status) const
{
    Clear(status);
    const int format = Format();
    if (format < eDexmoPointCacheV2 || format > kAlembicFormat) return -1;
    if (!HasBackend(format)) return Fail(status, kNotOpened), -1;
    if (format == eDexmoPointCacheV2) return 1;
    // HasBackend has passed and pc2 is dealt with, so a format that is not the channel one must be
    // Alembic here.
    return format == eVaskoCache ? mChannelFile->GetChannelCount() : mAlembic->GetChannelCount();
}

bool OzmCache::GetChannelName(int index, OzmString& name, OzmStatus* status) const
{
    Clear(status);
    // Only negative indexes are caught here; the upper end is left to the backend. A pc2 cache
    // answers with an empty name.
    if (index < 0) return FailCode(status, OzmStatus::eInvalidParameter);
    const int format = Format();
    if (format < eDexmoPointCacheV2 || format > kAlembicFormat) return false;
    if (!HasBackend(format)) return Fail(status, kNotOpened);
    if (format == eDexmoPointCacheV2)
    {
        name = "";
        return true;
    }
    return format == eVaskoCache ? mChannelFile->GetChannelName(index, name) : mAlembic->GetChannelName(index, name);
}

bool OzmCache::GetChannelDataType(int index, EVCDataType& type, OzmStatus* status) const
{
    Clear(status);
    if (index < 0) return FailCode(status, OzmStatus::eInvalidParameter);
    const int format = Format();
    if (format == eDexmoPointCacheV2 || format == kAlembicFormat) return Fail(status, kInvalidFormat);
    if (format != eVaskoCache) return false;
    if (!mChannelFile) return Fail(status, kNotOpened);
    return mChannelFile->GetChannelDataType(index, type);
}

// A null or empty name means the first channel, index 0, as does any name in a pc2 cache. A name
// that is not found in an Alembic cache gives -1.
int OzmCache::GetChannelIndex(const char* name, OzmStatus* status) const
{
    const int format = Format();
    if (format == eUnknownFileFormat) return -1;
    if (format >= eDexmoPointCacheV2 && format <= kAlembicFormat && !HasBackend(format))
        return Fail(status, "Cache file not open!"), -1;
    Clear(status);
    if (!name || !*name || format == eDexmoPointCacheV2) return 0;
    if (format == eVaskoCache) return mChannelFile->GetChannelIndex(name);
    int index = -1;
    if (format == kAlembicFormat && mAlembic->GetChannelIndex(name, index)) return index;
    return -1;
}

bool OzmCache::GetChannelInterpretation(int index, OzmString& text, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend || !ChannelInRange(index, status)) return false;
    // Read into a local first, so that the caller's text is unchanged if the backend fails.
    OzmString found;
    if (!backend->GetChannelInterpretation(index, found))
        return Fail(status, "Error retrieving channel interpretation data");
    Clear(status);
    text = found;
    return true;
}

bool OzmCache::GetChannelSamplingType(int index, EVCSamplingType& type, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend || !ChannelInRange(index, status)) return false;
    Clear(status);
    // The backend answers true for regular sampling.
    type = backend->GetChannelSamplingType(index) ? eSamplingRegular : eSamplingIrregular;
    return true;
}

bool OzmCache::GetChannelSamplingRate(int index, OzmTime& rate, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend || !ChannelInRange(index, status)) return false;
    // Irregular samples have no common spacing, so the sampling type is checked before a rate is
    // asked for.
    if (!backend->GetChannelSamplingType(index)) return Fail(status, "Sampling type for this channel is irregular");
    int ticks = 0;
    if (!backend->GetChannelSamplingRate(index, ticks)) return Fail(status, "Error retrieving channel sampling rate");
    Clear(status);
    rate = FromCacheTicks(ticks);
    return true;
}

bool OzmCache::GetChannelSampleCount(int index, unsigned& count, OzmStatus* status) const
{
    const int format = Format();
    if (format == eVaskoCache)
    {
        if (!mChannelFile) return Fail(status, kNotOpened);
        if (!ChannelInRange(index, status)) return false;
        Clear(status);
        count = mChannelFile->GetChannelSampleCount(index);
        return true;
    }
    if (format == kAlembicFormat)
    {
        if (!mAlembic) return Fail(status, kNotOpened);
        // Alembic needs its own range check, because ChannelInRange looks at the channel backend.
        if (index < 0 || index >= mAlembic->GetChannelCount()) return FailCode(status, OzmStatus::eIndexOutOfRange);
        Clear(status);
        unsigned samples = 0;
        if (!mAlembic->GetChannelSampleCount(index, samples)) return false;
        count = samples;
        return true;
    }
    return Fail(status, kInvalidFormat);
}

bool OzmCache::GetChannelPointCount(int index, OzmTime time, unsigned& count, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend || !ChannelInRange(index, status)) return false;
    OzmTime start, stop;
    if (!GetAnimationRange(index, start, stop)) return false;
    int ticks = 0;
    // Both ends of the channel's range are valid times. The conversion comes last, so ticks is set
    // whenever the test lets the call go on.
    if (time < start || time > stop || !ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    unsigned points = 0;
    if (!backend->GetChannelPointCount(index, ticks, points))
        return Fail(status, "Error retrieving channel point count");
    Clear(status);
    count = points;
    return true;
}

bool OzmCache::GetAnimationRange(int index, OzmTime& start, OzmTime& stop, OzmStatus* status) const
{
    const int format = Format();
    if (format == eVaskoCache)
    {
        if (!mChannelFile) return Fail(status, kNotOpened);
        if (index < 0) return FailCode(status, OzmStatus::eInvalidParameter);
        int first = 0, last = 0;
        // A channel the cache does not have gives no range.
        if (index >= mChannelFile->GetChannelCount() || !mChannelFile->GetChannelStartTime(index, first) ||
            !mChannelFile->GetChannelEndTime(index, last))
            return FailCode(status, OzmStatus::eIndexOutOfRange);
        Clear(status);
        start = FromCacheTicks(first);
        stop = FromCacheTicks(last);
        return true;
    }
    if (format == kAlembicFormat)
    {
        if (!mAlembic) return Fail(status, kNotOpened);
        if (index < 0) return FailCode(status, OzmStatus::eInvalidParameter);
        Clear(status);
        // Alembic gives its range as OzmTime already, so there are no cache ticks to convert.
        OzmTime first, last;
        if (!mAlembic->GetAnimationRange(index, first, last)) return false;
        start = first;
        stop = last;
        return true;
    }
    return Fail(status, kInvalidFormat);
}

// ---- Sample times ----------------------------------------------------------------

unsigned OzmCache::GetDataCount(int index, OzmStatus* status) const
{
    if (Format() == eVaskoCache && mChannelFile)
    {
        const unsigned samples = mChannelFile->GetChannelSampleCount(index);
        Clear(status);
        // A channel without samples returns 0 and also reports a failure, so here 0 comes with an
        // error code whenever a status is given.
        if (samples == 0) FailCode(status, OzmStatus::eFailure);
        return samples;
    }
    // The text gives way to the bare code.
    Fail(status, Format() == eVaskoCache ? kNotOpened : kInvalidFormat);
    FailCode(status, OzmStatus::eFailure);
    return 0;
}

bool OzmCache::GetDataTime(int index, int dataIndex, OzmTime& time, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    int ticks = 0;
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    const bool found = dataIndex >= 0 && backend->GetDataTime(index, unsigned(dataIndex), ticks);
    if (found) time = FromCacheTicks(ticks);
    Clear(status);
    if (!found) FailCode(status, OzmStatus::eFailure);
    return found;
}

bool OzmCache::GetNextTimeWithData(OzmTime time, OzmTime& next, int channel, OzmStatus* status) const
{
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    int ticks = 0;
    // The time is first cut down to a whole cache tick, so the search starts at or, for positive
    // times, up to one tick before the time given.
    if (!ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    int found = 0;
    const bool ok = backend->GetNextTimeWithData(ticks, found, channel);
    if (ok) next = FromCacheTicks(found);
    Clear(status);
    if (!ok) FailCode(status, OzmStatus::eFailure);
    return ok;
}

// ---- Samples -----------------------------------------------------------------------

bool OzmCache::ToCacheTicks(OzmTime time, int& ticks)
{
    // (t x 6) / 141120 truncated is t / 23520 truncated, without overflow.
    const OzmLongLong cacheTicks = time.Get() / kTimePerCacheTick;
    // The division cuts toward zero: 47040 gives 2, while 23519 and -23519 both give 0. INT_MAX
    // ticks at 6000 per second are about 99 hours; times beyond that are refused and ticks is left
    // as it was.
    if (cacheTicks < INT_MIN || cacheTicks > INT_MAX) return false;
    ticks = int(cacheTicks);
    return true;
}

bool OzmCache::Read(int channel, OzmTime time, int* values, unsigned& count, OzmStatus* status) const
{
    Clear(status);
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    EVCDataType type = eUnknownData;
    if (!backend->GetChannelDataType(channel, type)) return false;
    int ticks = 0;
    if (!ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    // There is no conversion to int, so other channel types are refused. Null values are accepted
    // only with a count of zero.
    if (type != eInt32Array || (!values && count)) return FailCode(status, OzmStatus::eFailure);
    return backend->ReadChannelData(channel, ticks, count, values);
}

// Gives doubles whatever the stored precision: double channels are read straight into the caller's
// array, float channels go through a scratch block. The count goes in as the room available and
// comes back as what was read. It is in points for vector channels, which need three doubles each.
bool OzmCache::Read(int channel, OzmTime time, double* values, unsigned& count, OzmStatus* status) const
{
    Clear(status);
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    EVCDataType type = eUnknownData;
    if (!backend->GetChannelDataType(channel, type)) return false;
    int ticks = 0;
    if (!ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    if (!values && count) return FailCode(status, OzmStatus::eFailure);
    switch (type)
    {
    case eDoubleArray:
    case eDoubleVectorArray:
        return backend->ReadChannelData(channel, ticks, count, values);
    case eFloatArray:
    case eFloatVectorArray:
    {
        // The scratch holds no more points than the channel has there.
        unsigned capacity = count;
        unsigned available = 0;
        // With room for 1000 points and 8 in a float vector channel, the scratch takes 24 floats
        // rather than 3000. If the point count can't be had, the caller's count stands.
        if (backend->GetChannelPointCount(channel, ticks, available) && available < capacity) capacity = available;
        const size_t perPoint = IsVector(type) ? 3 : 1;
        FloatScratch scratch(size_t(capacity) * perPoint);
        unsigned read = capacity;
        if (!backend->ReadChannelData(channel, ticks, read, scratch.Get())) return false;
        // Holds the copy within both the scratch and the caller's array, should the backend report
        // more than it was offered.
        if (read > capacity) read = capacity;
        const size_t n = size_t(read) * perPoint;
        for (size_t i = 0; i < n; ++i) values[i] = double(scratch.Get()[i]);
        count = read;
        return true;
    }
    default:
        return FailCode(status, OzmStatus::eFailure);
    }
}

// Arguments, mode, channel count, time and type are all checked before BeginWriteAt, so a refused
// call leaves no bracket open.
bool OzmCache::Write(int channel, OzmTime time, const int* values, unsigned count, OzmStatus* status)
{
    Clear(status);
    if (!values) return FailCode(status, OzmStatus::eInvalidParameter);
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    if (mOpenMode != eWrite) return Fail(status, "Invalid open flag");
    EVCDataType type = eUnknownData;
    if (!backend->GetChannelDataType(channel, type)) return false;
    // Each write brackets itself; several channels need one bracket for
    // all of them, which the cache never opens.
    if (backend->GetChannelCount() > 1) return Fail(status, "BeginWriteAt not called");
    int ticks = 0;
    if (!ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    if (type != eInt32Array) return FailCode(status, OzmStatus::eFailure);
    if (!backend->BeginWriteAt(ticks)) return false;
    const bool written = backend->WriteChannelData(channel, ticks, values, count);
    // Runs whether or not the data was written, so each successful BeginWriteAt has its end; the
    // result is kept for the return.
    backend->EndWriteAt();
    return written;
}

// Follows the steps of the int version but accepts the four floating-point types. Float channels
// get a narrowed copy, which loses precision beyond what a float holds.
bool OzmCache::Write(int channel, OzmTime time, const double* values, unsigned count, OzmStatus* status)
{
    Clear(status);
    if (!values) return FailCode(status, OzmStatus::eInvalidParameter);
    OzmCacheChannelBackend* backend = OpenChannelCache(status);
    if (!backend) return false;
    if (mOpenMode != eWrite) return Fail(status, "Invalid open flag");
    EVCDataType type = eUnknownData;
    if (!backend->GetChannelDataType(channel, type)) return false;
    if (backend->GetChannelCount() > 1) return Fail(status, "BeginWriteAt not called");
    int ticks = 0;
    if (!ToCacheTicks(time, ticks)) return Fail(status, kOutOfRange);
    switch (type)
    {
    case eDoubleArray:
    case eDoubleVectorArray:
    {
        if (!backend->BeginWriteAt(ticks)) return false;
        const bool written = backend->WriteChannelData(channel, ticks, values, count);
        backend->EndWriteAt();
        return written;
    }
    case eFloatArray:
    case eFloatVectorArray:
    {
        // Counts scalars, not points: 8 points of a vector channel make 24 floats.
        const size_t n = size_t(count) * (IsVector(type) ? 3 : 1);
        FloatScratch scratch(n);
        // Converted before the bracket opens, so only the write itself happens between begin and
        // end.
        for (size_t i = 0; i < n; ++i) scratch.Get()[i] = float(values[i]);
        if (!backend->BeginWriteAt(ticks)) return false;
        // The backend is given the point count, not the number of floats, as in the double case.
        const bool written = backend->WriteChannelData(channel, ticks, scratch.Get(), count);
        backend->EndWriteAt();
        return written;
    }
    default:
        // An int channel ends up here, because doubles are not rounded to fit it.
        return FailCode(status, OzmStatus::eFailure);
    }
}
