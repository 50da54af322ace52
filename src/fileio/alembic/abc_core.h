#pragma once
// Read access to the bytes of an Alembic archive stored in an Ogawa
// container, and the layout Alembic keeps there: time samplings, indexed
// metadata, objects and their property trees. Open reads the whole file and
// checks every offset, size and count it follows against it; group offsets
// may be visited once only (which refuses cycles) and nesting stops at the
// read limit's depth. Samples are looked up on demand and handed out in
// place, as spans into the file's bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fileio/read/read_limits.h"
#include "platform/mapped_file.h"

// Plain data types as the archive numbers them.
enum EOzmAbcPod
{
    eOzmAbcBool = 0,
    eOzmAbcUint8,
    eOzmAbcInt8,
    eOzmAbcUint16,
    eOzmAbcInt16,
    eOzmAbcUint32,
    eOzmAbcInt32,
    eOzmAbcUint64,
    eOzmAbcInt64,
    eOzmAbcFloat16,
    eOzmAbcFloat32,
    eOzmAbcFloat64,
    eOzmAbcString,
    eOzmAbcWstring,
    eOzmAbcPodCount
};

// Bytes of one value of a plain type as stored in an array sample; 0 for
// strings, which are NUL-terminated runs.
int OzmAbcPodBytes(int pod);
// The size the property listing gives a type: strings count as 32.
int OzmAbcPodListedBytes(int pod);

// The value of key in "key=value;key=value" metadata; empty when missing.
std::string_view OzmAbcMetaValue(std::string_view meta, std::string_view key);

struct OzmAbcTimeSampling
{
    enum EKind
    {
        eUniform,
        eCyclic,
        eAcyclic
    };
    EKind mKind = eUniform;
    double mTimePerCycle = 1.0;
    std::vector<double> mTimes{0.0};

    // The time of sample index (index >= 0).
    double SampleTime(uint32_t index) const;
    // The sample nearest to time among count samples (0 when count is 0).
    uint32_t NearIndex(double time, uint32_t count) const;
};

struct OzmAbcProperty
{
    enum EKind
    {
        eCompound = 0,
        eScalar = 1,
        eArray = 2
    };
    std::string mName;
    std::string mMeta;
    EKind mKind = eCompound;
    int mPod = 0;
    int mExtent = 1;
    uint32_t mTimeSampling = 0;
    uint32_t mSamples = 0;
    uint32_t mFirstChanged = 0;
    uint32_t mLastChanged = 0;
    // Offsets of the stored samples (scalar: one data each; array: data,
    // then dimensions), or of the sub-properties for a compound.
    std::vector<uint64_t> mChildren;
    // Compound: indices of the sub-properties in the archive's table.
    std::vector<int> mProperties;

    bool IsConstant() const { return mFirstChanged == 0 && mLastChanged == 0; }
};

struct OzmAbcObject
{
    std::string mName;
    std::string mFullName;
    std::string mMeta;
    int mParent = -1;
    std::vector<int> mChildren;
    // The top compound property (index in the property table), -1 when none.
    int mProperties = -1;
};

// One sample in place: bytes after the sample key, with its element count
// and dimensions.
struct OzmAbcSample
{
    const unsigned char* mData = nullptr;
    uint64_t mBytes = 0;
    uint64_t mCount = 0;
};

class OzmAbcFile
{
public:
    // What the first bytes showed, as the open failure names it.
    enum ECoreType
    {
        eHdf5 = 0,
        eOgawa = 1,
        eLayer = 2,
        eUnknown = 3
    };

    // Loads and walks the archive; false for anything that is not a whole,
    // consistent Ogawa archive. coreType says what the file looked like.
    bool Open(const char* path, ECoreType& coreType);
    // The same from bytes in memory (copied).
    bool OpenBytes(const void* data, size_t size, ECoreType& coreType);
    void Close();
    bool IsOpen() const { return mOpen; }

    const std::vector<OzmAbcObject>& Objects() const { return mObjects; }
    const std::vector<OzmAbcProperty>& Properties() const { return mProperties; }
    const OzmAbcTimeSampling& TimeSampling(uint32_t index) const;
    // Object 0 is the top object.
    const OzmAbcObject& Top() const { return mObjects[0]; }

    // The sub-property of a compound named name; -1 when none.
    int FindProperty(int compound, std::string_view name) const;
    // Sample index of a scalar or array property (clamped to its samples).
    bool ReadSample(int property, uint32_t index, OzmAbcSample& sample) const;
    // Reads one scalar sample of exactly count values of a numeric type
    // into doubles (converted); false when the type or count differ.
    bool ReadScalarDoubles(int property, uint32_t index, double* values, int count) const;
    // A string scalar sample's first value.
    bool ReadScalarString(int property, uint32_t index, std::string& text) const;

private:
    bool ReadWhole(const char* path);
    bool Parse();
    // children: count offsets of 8 bytes each, unaligned.
    bool Group(uint64_t offset, const unsigned char*& children, uint64_t& count);
    bool Data(uint64_t offset, const unsigned char*& data, uint64_t& size) const;
    bool ParseObject(int object, uint64_t group);
    bool ParseCompound(int property, uint64_t group);
    bool ParseTimeSamplings(const unsigned char* data, uint64_t size);
    bool ParseMetadata(const unsigned char* data, uint64_t size);

    // The whole file: mapped when opened from a path (only the parts read
    // are ever loaded), else a copy.
    OzmPlatformMappedFile mMapped;
    std::unique_ptr<unsigned char[]> mCopy;
    const unsigned char* mBytes = nullptr;
    size_t mSize = 0;
    std::vector<OzmAbcObject> mObjects;
    std::vector<OzmAbcProperty> mProperties;
    std::vector<OzmAbcTimeSampling> mTimeSamplings;
    std::vector<std::string> mMetadata;
    std::unordered_set<uint64_t> mVisited;  // group offsets met
    OzmReadLimits mLimits;
    OzmReadDepth mDepth{256};
    ECoreType mCoreType = eUnknown;
    bool mOpen = false;
};
