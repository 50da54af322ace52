/*
 * Reads an Ogawa-format Alembic archive from a mapped file or a copied buffer and serves its
 * objects, properties and samples. Opening walks the whole tree once: time samplings and metadata
 * come first because the headers refer to them by index, then objects and compound properties
 * recursively into flat vectors linked by index. Sample contents are not decoded then; only their
 * offsets are kept, and ReadSample resolves them on request. Returned sample pointers lie inside
 * the archive's bytes, so they hold only until the next Close or open call.
 */
#include "fileio/alembic/abc_core.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "fileio/read/byte_cursor.h"

namespace {
// Set in a child offset that refers to data, clear in one that refers to a group. Group and Data
// each refuse the other kind, so a mixed-up offset fails instead of being misread.
constexpr uint64_t kDataBit = uint64_t(1) << 63;
// Each stored sample starts with a 16-byte key.
constexpr uint64_t kSampleKey = 16;
// Object headers end with two 16-byte digests.
constexpr uint64_t kObjectDigests = 32;
// The library marks acyclic samplings by a huge time per cycle.
constexpr double kAcyclicTimePerCycle = std::numeric_limits<double>::max() / 32.0;
}  // namespace

int OzmAbcPodBytes(int pod)
{
    // Indexed by the pod number, so the order must match the enum. The final two entries are zero
    // because strings have no fixed width, and ReadSample takes a zero unit as its cue to count
    // NULs instead.
    static const int kBytes[eOzmAbcPodCount] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 0, 0};
    return pod >= 0 && pod < eOzmAbcPodCount ? kBytes[pod] : 0;
}

int OzmAbcPodListedBytes(int pod)
{
    // Differs from OzmAbcPodBytes only for the two string kinds, whose stored width there is zero.
    return pod == eOzmAbcString || pod == eOzmAbcWstring ? 32 : OzmAbcPodBytes(pod);
}

// Looks a key up in "key=value;key=value" text. For "a=1;b=2" and key "b", the first pass takes
// "a=1" and moves on to position 4, and the second returns "2". Only the first '=' splits a pair,
// so a value may contain more. The result is a view into meta, which must outlive it, and a
// missing key looks the same as an empty value.
std::string_view OzmAbcMetaValue(std::string_view meta, std::string_view key)
{
    size_t at = 0;
    while (at <= meta.size())
    {
        size_t end = meta.find(';', at);
        if (end == std::string_view::npos) end = meta.size();
        const std::string_view pair = meta.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

// --- Time sampling -----------------------------------------------------------------

double OzmAbcTimeSampling::SampleTime(uint32_t index) const
{
    const size_t n = mTimes.size();
    if (n == 0) return 0.0;
    switch (mKind)
    {
    case eUniform:
        return mTimes[0] + mTimePerCycle * double(index);
    case eCyclic:
        // With times {0, 0.25} and a cycle of 1, index 5 is entry 5 % 2 = 1 in cycle 5 / 2 = 2, so
        // its time is 0.25 + 2 = 2.25.
        return mTimes[index % n] + mTimePerCycle * double(index / n);
    case eAcyclic:
    default:
        // Without a cycle there is nothing to extrapolate from, so an index past the end holds the
        // final time.
        return mTimes[index < n ? index : n - 1];
    }
}

// Bisects the first count samples for the one nearest to time, clamping at both ends. With samples
// at 0, 1, 2 and 3, time 1.4 ends the search at 2 and steps back to 1, as 0.4 is less than 0.6. An
// exact tie such as 1.5 stays on the later sample.
uint32_t OzmAbcTimeSampling::NearIndex(double time, uint32_t count) const
{
    if (count == 0) return 0;
    // Sample times rise with the index: the first not before time, or the
    // one before it when that is nearer.
    uint32_t low = 0, high = count - 1;
    if (time <= SampleTime(0)) return 0;
    if (time >= SampleTime(high)) return high;
    while (low < high)
    {
        const uint32_t mid = low + (high - low) / 2;
        if (SampleTime(mid) < time)
            low = mid + 1;
        else
            high = mid;
    }
    if (low > 0 && time - SampleTime(low - 1) < SampleTime(low) - time) return low - 1;
    return low;
}

// --- Container ----------------------------------------------------------------------

bool OzmAbcFile::Open(const char* path, ECoreType& coreType)
{
    Close();
    coreType = eUnknown;
    if (!path || !*path) return false;
    if (mMapped.Open(path))
    {
        mBytes = mMapped.Data();
        mSize = mMapped.Size();
    }
    else if (!ReadWhole(path))
        return false;
    const bool ok = Parse();
    // Taken before the Close below, which resets mCoreType. An HDF5 file therefore fails to open
    // here but is still reported as eHdf5.
    coreType = mCoreType;
    if (!ok) Close();
    return ok;
}

// A file that cannot be mapped (empty, or no regular file) is read whole.
bool OzmAbcFile::ReadWhole(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        // An allocation failure leaves mCopy null and is caught by the test below. An empty file
        // passes here with size 0 and is turned down later by Parse, which needs at least 16
        // bytes.
        mCopy.reset(new (std::nothrow) unsigned char[size_t(size) + 1]);
        mBytes = mCopy.get();
        mSize = mCopy ? size_t(size) : 0;
        ok = mCopy && (size == 0 || std::fread(mCopy.get(), 1, size_t(size), file) == size_t(size));
    }
    std::fclose(file);
    if (!ok) Close();
    return ok;
}

// Copies the bytes, so the caller may release its buffer as soon as this returns. Null data is
// accepted only with size 0, and then fails in Parse as too short.
bool OzmAbcFile::OpenBytes(const void* data, size_t size, ECoreType& coreType)
{
    Close();
    coreType = eUnknown;
    if (!data && size) return false;
    mCopy.reset(new (std::nothrow) unsigned char[size + 1]);
    if (!mCopy) return false;
    mBytes = mCopy.get();
    mSize = size;
    if (size) std::memcpy(mCopy.get(), data, size);
    const bool ok = Parse();
    if (!ok) Close();
    coreType = mCoreType;
    return ok;
}

void OzmAbcFile::Close()
{
    mMapped.Close();
    mCopy.reset();
    mBytes = nullptr;
    mSize = 0;
    mObjects.clear();
    mProperties.clear();
    mTimeSamplings.clear();
    mMetadata.clear();
    // Offsets from an earlier archive would otherwise count as second visits in the next one and
    // make Group refuse it.
    mVisited.clear();
    // Rebuilt from the limits here, and both open calls begin with Close, so each parse starts
    // with a fresh depth count.
    mDepth = OzmReadDepth(mLimits.mMaxDepth);
    mCoreType = eUnknown;
    mOpen = false;
}

// Resolves a group offset to its table: an 8-byte child count followed by that many 8-byte child
// offsets. An empty group succeeds with children null and count 0, so callers test the count
// before calling ChildAt. Offset 0 returns before the visit check because many parents may share
// the empty group.
bool OzmAbcFile::Group(uint64_t offset, const unsigned char*& children, uint64_t& count)
{
    children = nullptr;
    count = 0;
    if (offset & kDataBit) return false;
    if (offset == 0) return true;  // the empty group
    // Each group is read once: a second visit is a cycle or a shared
    // subtree, which a writer never makes.
    if (!mVisited.insert(offset).second) return false;
    const uint64_t size = mSize;
    // Written as a subtraction after the range test because offset + 8 could wrap around for a
    // huge offset.
    if (offset > size || size - offset < 8) return false;
    const uint64_t n = OzmLoad<uint64_t>(mBytes + offset, false);
    if (!OzmReadCountFits(n, 8, size - offset - 8)) return false;
    count = n;
    children = mBytes + offset + 8;
    return true;
}

// Resolves a data offset to its bytes, which follow an 8-byte length. Unlike Group it records no
// visits, so several samples may refer to one block. Empty data succeeds with a null pointer and
// size 0.
bool OzmAbcFile::Data(uint64_t offset, const unsigned char*& data, uint64_t& size) const
{
    data = nullptr;
    size = 0;
    if (!(offset & kDataBit)) return false;
    offset &= ~kDataBit;
    if (offset == 0) return true;  // empty data
    const uint64_t total = mSize;
    if (offset > total || total - offset < 8) return false;
    const uint64_t n = OzmLoad<uint64_t>(mBytes + offset, false);
    if (n > total - offset - 8) return false;
    data = mBytes + offset + 8;
    size = n;
    return true;
}

namespace {
// Children of a group may lie anywhere; their offsets are read unaligned.
uint64_t ChildAt(const unsigned char* children, uint64_t i)
{
    return OzmLoad<uint64_t>(children + i * 8, false);
}
}  // namespace

// Checks the header, then fills the tables in order of dependency. On failure it may leave them
// partly filled, and the callers Close to discard that.
bool OzmAbcFile::Parse()
{
    const size_t size = mSize;
    static const unsigned char kHdf5[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(mBytes, kHdf5, 8) == 0)
    {
        mCoreType = eHdf5;
        return false;
    }
    if (size < 16 || std::memcmp(mBytes, "Ogawa", 5) != 0) return false;
    mCoreType = eOgawa;
    // Only a file its writer closed properly is whole.
    if (mBytes[5] != 0xff) return false;
    const uint64_t root = OzmLoad<uint64_t>(mBytes + 8, false);
    const unsigned char* children = nullptr;
    uint64_t count = 0;
    // Children 2, 4 and 5 of the root group are read below, so fewer than six cannot work.
    if (!Group(root, children, count) || count < 6) return false;
    const unsigned char* data = nullptr;
    uint64_t bytes = 0;
    // Samplings and metadata must be in place before ParseObject, as ParseCompound checks every
    // sampling index and metadata index against these tables.
    if (!Data(ChildAt(children, 4), data, bytes) || !ParseTimeSamplings(data, bytes)) return false;
    if (!Data(ChildAt(children, 5), data, bytes) || !ParseMetadata(data, bytes)) return false;
    // The root is object 0, and the objects found below it are appended after it, so a parent's
    // index is lower than its children's.
    mObjects.emplace_back();
    mObjects[0].mFullName = "/";
    if (!ParseObject(0, ChildAt(children, 2))) return false;
    mOpen = true;
    return true;
}

bool OzmAbcFile::ParseTimeSamplings(const unsigned char* data, uint64_t size)
{
    OzmByteCursor cursor(data, size_t(size));
    while (cursor.Ok() && !cursor.AtEnd())
    {
        OzmAbcTimeSampling sampling;
        cursor.U32();  // the highest sample index written with it
        sampling.mTimePerCycle = cursor.F64();
        const uint32_t times = cursor.U32();
        // The count is checked against the remaining bytes before the resize, so a corrupt count
        // cannot ask for a huge allocation.
        if (!cursor.Ok() || times == 0 || !OzmReadCountFits(times, 8, cursor.Remaining())) return false;
        sampling.mTimes.resize(times);
        for (uint32_t i = 0; i < times; ++i) sampling.mTimes[i] = cursor.F64();
        if (!std::isfinite(sampling.mTimePerCycle) || sampling.mTimePerCycle <= 0.0) return false;
        // Times within a sampling must be finite and must not fall, since NearIndex bisects them.
        // Equal neighbours are allowed.
        for (uint32_t i = 0; i < times; ++i)
            if (!std::isfinite(sampling.mTimes[i]) || (i > 0 && sampling.mTimes[i] < sampling.mTimes[i - 1]))
                return false;
        // The acyclic test comes first because such a sampling may also list several times and
        // would otherwise be taken for cyclic. A single time with an ordinary cycle keeps the
        // default kind.
        if (sampling.mTimePerCycle >= kAcyclicTimePerCycle)
            sampling.mKind = OzmAbcTimeSampling::eAcyclic;
        else if (times > 1)
            sampling.mKind = OzmAbcTimeSampling::eCyclic;
        mTimeSamplings.push_back(std::move(sampling));
    }
    // Sampling 0 is the identity whether or not it was written.
    if (mTimeSamplings.empty()) mTimeSamplings.emplace_back();
    return cursor.Ok();
}

bool OzmAbcFile::ParseMetadata(const unsigned char* data, uint64_t size)
{
    mMetadata.emplace_back();  // index 0: none
    OzmByteCursor cursor(data, size_t(size));
    while (cursor.Ok() && !cursor.AtEnd())
    {
        const uint8_t length = cursor.U8();
        const std::string_view text = cursor.Text(length);
        if (!cursor.Ok()) return false;
        mMetadata.emplace_back(text);
    }
    // Headers hold the index in one byte, where 0xff means the text is written inline. Usable
    // indices are thus 0 to 254, which is 255 entries counting the empty one.
    return cursor.Ok() && mMetadata.size() <= 255;
}

// An index out of range yields a default sampling instead of failing. A reference to a listed
// sampling goes stale when the archive is closed.
const OzmAbcTimeSampling& OzmAbcFile::TimeSampling(uint32_t index) const
{
    static const OzmAbcTimeSampling kIdentity;
    return index < mTimeSamplings.size() ? mTimeSamplings[index] : kIdentity;
}

// Fills mObjects[object] from its group, then recurses into its children. With five group
// children, 0 holds the properties, 1 to 3 the child objects and 4 their headers, so exactly 5 - 2
// = 3 headers must be found. Objects and properties are addressed by index throughout, because the
// recursion grows both vectors and may move their elements.
bool OzmAbcFile::ParseObject(int object, uint64_t group)
{
    OzmReadDepthScope depth(mDepth);
    if (!depth.Entered()) return false;
    const unsigned char* children = nullptr;
    uint64_t count = 0;
    if (!Group(group, children, count)) return false;
    if (count == 0) return true;  // no properties, no children
    // First the properties, last the children's headers, the children
    // between.
    const int top = int(mProperties.size());
    mProperties.emplace_back();
    mProperties[top].mKind = OzmAbcProperty::eCompound;
    mObjects[object].mProperties = top;
    if (!ParseCompound(top, ChildAt(children, 0))) return false;
    if (count == 1) return true;
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    if (!Data(ChildAt(children, count - 1), data, size)) return false;
    // A header block too short for the digests is accepted only when it is empty and there are no
    // child objects to describe.
    if (size < kObjectDigests) return size == 0 && count == 2;
    OzmByteCursor cursor(data, size_t(size - kObjectDigests));
    std::vector<int> made;
    while (cursor.Ok() && !cursor.AtEnd())
    {
        OzmAbcObject child;
        const uint32_t length = cursor.U32();
        if (!mLimits.NameFits(length)) return false;
        child.mName = std::string(cursor.Text(length));
        const uint8_t meta = cursor.U8();
        if (meta == 0xff)
        {
            const uint32_t metaLength = cursor.U32();
            child.mMeta = std::string(cursor.Text(metaLength));
        }
        else if (meta < mMetadata.size())
            child.mMeta = mMetadata[meta];
        else
            return false;
        if (!cursor.Ok() || child.mName.empty()) return false;
        child.mParent = object;
        const std::string& parentName = mObjects[object].mFullName;
        // The root's name already ends in a slash, so "/" and "a" give "/a", while "/a" and "b"
        // give "/a/b". The parentName reference must not be used after the push_back below, which
        // can reallocate mObjects.
        child.mFullName = (parentName == "/" ? "/" : parentName + "/") + child.mName;
        made.push_back(int(mObjects.size()));
        mObjects.push_back(std::move(child));
    }
    if (!cursor.Ok() || made.size() != count - 2) return false;
    mObjects[object].mChildren = made;
    // Recursing only after all the headers are read keeps siblings next to each other in mObjects.
    for (size_t i = 0; i < made.size(); ++i)
        if (!ParseObject(made[i], ChildAt(children, i + 1))) return false;
    return true;
}

// Reads the property headers from the group's last child, then visits the other children in the
// same order: sub-compounds recursively, the rest as lists of sample offsets. The number of
// headers must equal the number of those other children.
bool OzmAbcFile::ParseCompound(int property, uint64_t group)
{
    OzmReadDepthScope depth(mDepth);
    if (!depth.Entered()) return false;
    const unsigned char* children = nullptr;
    uint64_t count = 0;
    if (!Group(group, children, count)) return false;
    if (count == 0) return true;
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    if (!Data(ChildAt(children, count - 1), data, size)) return false;
    OzmByteCursor cursor(data, size_t(size));
    std::vector<int> made;
    std::vector<uint64_t> groups;
    while (cursor.Ok() && !cursor.AtEnd())
    {
        if (made.size() >= count - 1) return false;
        OzmAbcProperty child;
        // One word packs the header: bits 0-1 kind, 2-3 width of the counts that follow, 4-7 pod,
        // 8, 9 and 11 flags, 12-19 extent, 20-27 metadata index. For example 0x1031A6 is an array
        // (2) with 2-byte counts, pod 10, its own time sampling, extent 3 and metadata entry 1.
        const uint32_t info = cursor.U32();
        // Kind 3 is an array whose samples each hold one value.
        const int kind = int(info & 3) == 3 ? 2 : int(info & 3);
        child.mKind = OzmAbcProperty::EKind(kind);
        static const int kWidths[4] = {1, 2, 4, 0};
        const int width = kWidths[(info >> 2) & 3];
        if (width == 0) return false;
        if (kind != OzmAbcProperty::eCompound)
        {
            child.mPod = int((info >> 4) & 0xf);
            if (child.mPod >= eOzmAbcPodCount) return false;
            const bool hasSampling = (info >> 8) & 1;
            const bool firstLast = (info >> 9) & 1;
            const bool constant = (info >> 11) & 1;
            child.mExtent = int((info >> 12) & 0xff);
            child.mSamples = uint32_t(cursor.Unsigned(width));
            if (firstLast)
            {
                child.mFirstChanged = uint32_t(cursor.Unsigned(width));
                child.mLastChanged = uint32_t(cursor.Unsigned(width));
            }
            else if (!constant && child.mSamples > 0)
            {
                child.mFirstChanged = 1;
                child.mLastChanged = child.mSamples - 1;
            }
            if (constant) child.mFirstChanged = child.mLastChanged = 0;
            if (hasSampling) child.mTimeSampling = uint32_t(cursor.Unsigned(width));
            // Fails the open here; TimeSampling would otherwise quietly substitute its default for
            // a bad index.
            if (child.mTimeSampling >= mTimeSamplings.size()) return false;
        }
        const uint64_t nameLength = cursor.Unsigned(width);
        if (!mLimits.NameFits(nameLength)) return false;
        child.mName = std::string(cursor.Text(size_t(nameLength)));
        const uint32_t meta = (info >> 20) & 0xff;
        if (meta == 0xff)
        {
            const uint64_t metaLength = cursor.Unsigned(width);
            child.mMeta = std::string(cursor.Text(size_t(metaLength)));
        }
        else if (meta < mMetadata.size())
            child.mMeta = mMetadata[meta];
        else
            return false;
        if (!cursor.Ok()) return false;
        made.push_back(int(mProperties.size()));
        mProperties.push_back(std::move(child));
    }
    if (!cursor.Ok() || made.size() != count - 1) return false;
    mProperties[property].mProperties = made;
    for (size_t i = 0; i < made.size(); ++i)
    {
        const uint64_t at = ChildAt(children, i);
        if (mProperties[made[i]].mKind == OzmAbcProperty::eCompound)
        {
            if (!ParseCompound(made[i], at)) return false;
            continue;
        }
        const unsigned char* samples = nullptr;
        uint64_t stored = 0;
        if (!Group(at, samples, stored)) return false;
        // This reference stays valid because nothing below adds to mProperties; the compound
        // branch, which does, has already continued.
        OzmAbcProperty& p = mProperties[made[i]];
        // An array sample takes two children, its data and then its dimensions; a scalar sample
        // takes one.
        const uint64_t per = p.mKind == OzmAbcProperty::eArray ? 2 : 1;
        if (stored % per != 0) return false;
        // Sample 0 plus the changed ones are stored.
        const uint64_t needed =
            p.mSamples == 0 ? 0 : (p.IsConstant() ? 1 : uint64_t(p.mLastChanged) - p.mFirstChanged + 2);
        // ReadSample subtracts mFirstChanged from mLastChanged and from the index, so the range
        // must be ordered and lie within the samples.
        if (p.mSamples > 0 && (p.mLastChanged >= p.mSamples || (!p.IsConstant() && p.mFirstChanged == 0) ||
                               p.mLastChanged < p.mFirstChanged))
            return false;
        // With 10 samples changing from 3 to 6, sample 0 and samples 3, 4, 5 and 6 are stored: 6 -
        // 3 + 2 = 5, or 10 children for an array. Surplus children are tolerated.
        if (stored / per < needed) return false;
        p.mChildren.assign(stored, 0);
        // Offsets are copied unchecked; a bad one makes ReadSample fail for that sample, not the
        // open.
        for (uint64_t k = 0; k < stored; ++k) p.mChildren[k] = ChildAt(samples, k);
    }
    return true;
}

// Searches the direct children of one compound only, and the first match wins if names repeat.
// Returns -1 for a bad compound index as well as for a missing name.
int OzmAbcFile::FindProperty(int compound, std::string_view name) const
{
    if (compound < 0 || size_t(compound) >= mProperties.size()) return -1;
    for (int child : mProperties[compound].mProperties)
        if (mProperties[child].mName == name) return child;
    return -1;
}

// Finds the stored sample that stands for index and points into its bytes without copying. An
// index past the end reads the last sample. An empty sample succeeds with no data and a count of
// 0, so callers must check before reading from mData.
bool OzmAbcFile::ReadSample(int property, uint32_t index, OzmAbcSample& sample) const
{
    sample = OzmAbcSample();
    if (property < 0 || size_t(property) >= mProperties.size()) return false;
    const OzmAbcProperty& p = mProperties[property];
    if (p.mKind == OzmAbcProperty::eCompound || p.mSamples == 0) return false;
    if (index >= p.mSamples) index = p.mSamples - 1;
    uint32_t stored = 0;
    // Unchanged runs are not stored again. With changes from 3 to 6, index 2 reads stored sample
    // 0, index 4 reads 4 - 3 + 1 = 2, and index 8 reads 6 - 3 + 1 = 4, the last one.
    if (p.IsConstant() || index < p.mFirstChanged)
        stored = 0;
    else if (index >= p.mLastChanged)
        stored = p.mLastChanged - p.mFirstChanged + 1;
    else
        stored = index - p.mFirstChanged + 1;
    const uint64_t per = p.mKind == OzmAbcProperty::eArray ? 2 : 1;
    // For arrays the child count is even, so when the data entry is in range the dimensions entry
    // after it is too.
    if (uint64_t(stored) * per >= p.mChildren.size()) return false;
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    if (!Data(p.mChildren[stored * per], data, size)) return false;
    if (size == 0) return true;  // an empty sample
    if (size < kSampleKey) return false;
    sample.mData = data + kSampleKey;
    sample.mBytes = size - kSampleKey;
    // One value is mExtent elements wide: three 4-byte elements make a unit of 12, so 36 bytes
    // hold 3 values.
    const uint64_t unit = uint64_t(OzmAbcPodBytes(p.mPod)) * uint64_t(p.mExtent);
    if (unit == 0)
    {
        // Strings: one value per NUL.
        for (uint64_t i = 0; i < sample.mBytes; ++i) sample.mCount += sample.mData[i] == 0;
    }
    else
    {
        if (sample.mBytes % unit != 0) return false;
        sample.mCount = sample.mBytes / unit;
    }
    if (p.mKind == OzmAbcProperty::eArray)
    {
        // Dimensions, when written, must agree with the data.
        const unsigned char* dims = nullptr;
        uint64_t dimBytes = 0;
        if (!Data(p.mChildren[stored * per + 1], dims, dimBytes) || dimBytes % 8 != 0) return false;
        if (dimBytes > 0)
        {
            OzmUInt64 product = 1;
            for (uint64_t i = 0; i < dimBytes; i += 8)
            {
                // An overflowing product is refused, since a wrapped one could match the count by
                // chance.
                if (!OzmReadMultiply(product, OzmLoad<OzmUInt64>(dims + i, false), product)) return false;
            }
            if (product != sample.mCount) return false;
        }
    }
    else if (p.mExtent > 0 && unit != 0 && sample.mCount != 1)
        return false;
    return mLimits.ArrayFits(sample.mCount, unit ? unit : 1);
}

// Reads one sample and widens its elements to double. count must equal the extent times the number
// of values, so a 16-element matrix needs count 16. Pods not listed in the switch return false,
// and on any failure values is left untouched.
bool OzmAbcFile::ReadScalarDoubles(int property, uint32_t index, double* values, int count) const
{
    OzmAbcSample sample;
    if (!ReadSample(property, index, sample)) return false;
    const OzmAbcProperty& p = mProperties[property];
    if (p.mExtent * int64_t(sample.mCount) != count) return false;
    const unsigned char* at = sample.mData;
    for (int i = 0; i < count; ++i)
    {
        switch (p.mPod)
        {
        case eOzmAbcFloat64:
            values[i] = OzmLoad<double>(at + 8 * i, false);
            break;
        case eOzmAbcFloat32:
            values[i] = OzmLoad<float>(at + 4 * i, false);
            break;
        case eOzmAbcInt32:
            values[i] = OzmLoad<int32_t>(at + 4 * i, false);
            break;
        case eOzmAbcUint32:
            values[i] = OzmLoad<uint32_t>(at + 4 * i, false);
            break;
        case eOzmAbcBool:
        case eOzmAbcUint8:
            values[i] = at[i];
            break;
        default:
            return false;
        }
    }
    return true;
}

// Returns only the first string of the sample. text is cleared up front, so it is empty after a
// failure too.
bool OzmAbcFile::ReadScalarString(int property, uint32_t index, std::string& text) const
{
    OzmAbcSample sample;
    text.clear();
    if (!ReadSample(property, index, sample) || mProperties[property].mPod != eOzmAbcString) return false;
    // A count of 0 means there is no NUL, so the text would have no end.
    if (!sample.mData || sample.mCount == 0) return false;
    // The count is of the NULs in the sample: the first ends the text.
    OzmByteCursor cursor(sample.mData, size_t(sample.mBytes));
    text.assign(cursor.TextToNul());
    return true;
}
