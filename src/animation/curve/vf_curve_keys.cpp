// The key storage of the keyed-curve engine: blocks of key records, the
// shared attribute records they point at, the change record, finding a time
// among the keys and the bulk access.
#include "animation/curve/vf_curve_keys.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

constexpr OzmUInt32 kCubic = OzmAnimCurveDef::eInterpolationCubic;
constexpr size_t kTableBytesPerStep = 256;
// Keys KeyAppend gives the default record before adding them to its count.
constexpr int kDefaultRefBatch = 1024;
// KeyFind looks at the key next to its hint, then this many keys away; a
// time beyond is searched over all keys.
constexpr long long kNearKeys = 32;
// The serial of the next key store made; 0 is never given.
std::atomic<OzmUInt64> gNextSerial{1};

OzmFloat FloatOf(OzmUInt32 word)
{
    OzmFloat x;
    std::memcpy(&x, &word, sizeof x);
    return x;
}

OzmUInt32 WordOf(OzmFloat x)
{
    OzmUInt32 word;
    std::memcpy(&word, &x, sizeof word);
    return word;
}

OzmInt16 ShortOf(const OzmUInt32* data, int half)
{
    OzmInt16 x;
    std::memcpy(&x, reinterpret_cast<const char*>(data) + 8 + 2 * half, sizeof x);
    return x;
}

void SetShort(OzmUInt32* data, int half, OzmInt16 x)
{
    std::memcpy(reinterpret_cast<char*>(data) + 8 + 2 * half, &x, sizeof x);
}

// Truncation toward zero into int16, saturated; NaN gives 0.
OzmInt16 SaturatedShort(OzmFloat x)
{
    if (!(x == x)) return 0;
    if (x >= 32767.0f) return 32767;
    if (x <= -32768.0f) return -32768;
    return OzmInt16(x);
}

size_t TableBytes(int capacity)
{
    return size_t(capacity / VFCurveKeyStore::kKeysPerTableStep) * kTableBytesPerStep;
}

// Where t lies from t0 to t1, as a fraction. Keys whose times were set out
// of order can give an empty or backward span: 0 then, never a NaN.
double Fraction(OzmInt64 t0, OzmInt64 t, OzmInt64 t1)
{
    double span = VFCurveTickSpan(t0, t1);
    return span > 0.0 ? VFCurveTickSpan(t0, t) / span : 0.0;
}

}  // namespace

VFCurveKeyStore::VFCurveKeyStore()
    : mOptions(3), mMergeThreshold(16), mModifyDepth(0), mBlocks(nullptr), mKeyCount(0), mKeyCapacity(0),
      mLastBlock(-1), mFindHint(0), mCandidateTime(OzmTime::kInfinite), mCandidateValue(0.0f), mChangeFlags(0),
      mChangeFirst(-1), mChangeLast(-1), mChangeCount(0), mPendingDefaultRefs(0),
      mSerial(gNextSerial.fetch_add(1, std::memory_order_relaxed)), mEdits(0)
{}

VFCurveKeyStore::~VFCurveKeyStore()
{
    ReleaseKeys();
    // Nobody reads the change record of a store that goes, but caches that
    // hold answers read from it must see it change.
    NoteEdit();
}

void VFCurveKey::SetDataFloat(int word, OzmFloat x)
{
    if (word >= 0 && word < 4) mData[word] = WordOf(x);
}

OzmFloat VFCurveKey::GetDataFloat(int word) const
{
    return word >= 0 && word < 4 ? FloatOf(mData[word]) : 0.0f;
}

void VFCurveKey::SetDataShort(int half, OzmInt16 x)
{
    if (half >= 0 && half < 4) SetShort(mData, half, x);
}

OzmInt16 VFCurveKey::GetDataShort(int half) const
{
    return half >= 0 && half < 4 ? ShortOf(mData, half) : 0;
}

// ---------------------------------------------------------------------------
// Storage

bool VFCurveKeyStore::ResizeKeyBuffer(int n, bool resetKeys)
{
    if (n < 0 || n > kMaxKeyCount) return false;
    NoteEdit();
    if (resetKeys)
    {
        ForgetEarlyShares();
        for (int k = 0; k < mKeyCount; ++k)
        {
            VFCurveKeyAttrPool::Unref(Slot(k).mAttr);
            Slot(k) = VFCurveKeyRecord{};
        }
        mKeyCount = 0;
    }
    return MakeRoom(n, 0);
}

bool VFCurveKeyStore::MakeRoom(int n, int written)
{
    if (!mBlocks && n > kKeysPerBlock) MakeSlab(n, written);
    if (n > mKeyCapacity)
    {
        // Just the steps of 1344 keys that n needs. Keys added one at a
        // time grow the table by one step each 1344 keys: a table that
        // neither was nor becomes a cached block is reallocated in place
        // of a fresh copy, which the allocator can extend or remap
        // without copying, so a growing curve does not copy its whole
        // table at every step.
        const long long steps = (n + kKeysPerTableStep - 1LL) / kKeysPerTableStep;
        const size_t bytes = size_t(steps) * kTableBytesPerStep;
        const size_t oldBytes = TableBytes(mKeyCapacity);
        VFCurveKeyRecord** table;
        if (mBlocks && oldBytes != VFCurveBlockCache::kBlockSize && bytes != VFCurveBlockCache::kBlockSize &&
            !InSlab(mBlocks))
        {
            table = static_cast<VFCurveKeyRecord**>(OzmMemRealloc(mBlocks, bytes));
            std::memset(reinterpret_cast<char*>(table) + oldBytes, 0, bytes - oldBytes);
        }
        else
        {
            table = static_cast<VFCurveKeyRecord**>(VFCurveBlockAllocate(bytes));
            if (mBlocks)
            {
                std::memcpy(table, mBlocks, oldBytes);
                if (!InSlab(mBlocks)) VFCurveBlockRelease(mBlocks, oldBytes);
            }
        }
        mBlocks = table;
        mKeyCapacity = int(bytes / sizeof(void*)) * kKeysPerBlock;
    }
    int lastNeeded = n > 0 ? (n - 1) / kKeysPerBlock : -1;
    // New blocks lie past the count; those the caller fills to the end need
    // no zero fill.
    const int writtenEnd = mKeyCount + written;
    for (int b = mLastBlock + 1; b <= lastNeeded; ++b)
    {
        if (!mBlocks[b])
            mBlocks[b] = static_cast<VFCurveKeyRecord*>((b + 1) * kKeysPerBlock <= writtenEnd
                                                            ? OzmMemAlloc(VFCurveBlockCache::kBlockSize)
                                                            : VFCurveBlockAllocate(VFCurveBlockCache::kBlockSize));
        mLastBlock = b;
    }
    mCandidateTime = OzmTime::kInfinite;
    return true;
}

void VFCurveKeyStore::MakeSlab(int n, int written)
{
    constexpr size_t kBlockSize = VFCurveBlockCache::kBlockSize;
    const size_t tableBytes = size_t((n + kKeysPerTableStep - 1LL) / kKeysPerTableStep) * kTableBytesPerStep;
    // Blocks past the slab's come one by one: slabs large enough to be
    // mapped apart would all start at one offset in a page, and a reader
    // that writes many curves a frame at a time would then miss the cache
    // on every write.
    const int blocks = std::min((n - 1) / kKeysPerBlock + 1, kSlabBlocks);
    // Blocks the caller fills to the end need no zero fill.
    const int whole = std::min(written / kKeysPerBlock, blocks);
    const size_t bytes = tableBytes + size_t(blocks) * kBlockSize;
    mSlab = static_cast<char*>(whole > 0 ? OzmMemAlloc(bytes) : OzmMemCalloc(1, bytes));
    mSlabEnd = mSlab + bytes;
    char* firstBlock = mSlab + tableBytes;
    if (whole > 0)
    {
        std::memset(mSlab, 0, tableBytes);
        std::memset(firstBlock + size_t(whole) * kBlockSize, 0, size_t(blocks - whole) * kBlockSize);
    }
    mBlocks = reinterpret_cast<VFCurveKeyRecord**>(mSlab);
    for (int b = 0; b < blocks; ++b)
        mBlocks[b] = reinterpret_cast<VFCurveKeyRecord*>(firstBlock + size_t(b) * kBlockSize);
    mKeyCapacity = int(tableBytes / sizeof(void*)) * kKeysPerBlock;
    mLastBlock = blocks - 1;
}

void VFCurveKeyStore::SwapRoom(VFCurveKeyStore& other)
{
    std::swap(mBlocks, other.mBlocks);
    std::swap(mKeyCount, other.mKeyCount);
    std::swap(mKeyCapacity, other.mKeyCapacity);
    std::swap(mLastBlock, other.mLastBlock);
    std::swap(mPendingDefaultRefs, other.mPendingDefaultRefs);
    std::swap(mSlab, other.mSlab);
    std::swap(mSlabEnd, other.mSlabEnd);
}

VFCurveKeyRecord* VFCurveKeyStore::KeyGetRecord(int i)
{
    // The caller may write the record or its attribute.
    NoteEdit();
    return HasRoom(i) ? &Slot(i) : nullptr;
}

const VFCurveKeyRecord* VFCurveKeyStore::KeyGetRecord(int i) const
{
    return HasRoom(i) ? &Slot(i) : nullptr;
}

VFCurveKey VFCurveKeyStore::KeyGet(int i) const
{
    VFCurveKey key;
    if (i < 0 || i >= mKeyCount) return key;
    const VFCurveKeyRecord& r = Slot(i);
    key.mTime = r.mTime;
    key.mValue = r.mValue;
    if (r.mAttr)
    {
        key.mFlags = r.mAttr->mFlags;
        std::memcpy(key.mData, r.mAttr->mData, sizeof key.mData);
    }
    return key;
}

OzmTime VFCurveKeyStore::KeyGetTime(int i) const
{
    return i >= 0 && i < mKeyCount ? OzmTime(Slot(i).mTime) : OzmTime(0);
}

bool VFCurveKeyStore::KeyGetEndTimes(OzmInt64& first, OzmInt64& last) const
{
    if (mKeyCount == 0) return false;
    const bool filled = IsAsFilled();
    first = filled ? mFilledFirst : Slot(0).mTime;
    last = filled ? mFilledLast : Slot(mKeyCount - 1).mTime;
    return true;
}

OzmFloat VFCurveKeyStore::KeyGetValue(int i) const
{
    return i >= 0 && i < mKeyCount ? Slot(i).mValue : 0.0f;
}

OzmUInt32 VFCurveKeyStore::KeyGetFlags(int i) const
{
    return FlagsAt(i);
}

OzmFloat VFCurveKeyStore::KeyGetDataFloat(int i, int word) const
{
    return word >= 0 && word < 4 ? WordAt(i, word) : 0.0f;
}

OzmFloat VFCurveKeyStore::KeyGetDataValue(int i, OzmAnimCurveDef::EDataIndex d) const
{
    const VFCurveKeyAttr* a = AttrAt(i);
    if (!a || d < 0 || d > 5) return 0.0f;
    if (d < 2) return FloatOf(a->mData[d]);
    return OzmFloat(ShortOf(a->mData, d - 2)) / 9999.0f;
}

VFCurveKeyAttr* VFCurveKeyStore::MakeAttrUnique(int i)
{
    VFCurveKeyRecord& r = Slot(i);
    VFCurveKeyAttr* a = r.mAttr;
    if (a && !VFCurveKeyAttrPool::IsShared(a)) return a;
    VFCurveKeyAttr* copy = VFCurveKeyAttrPool::Allocate();
    if (a)
    {
        // Field by field: the default record's count may be changing on
        // another thread.
        copy->mFlags = a->mFlags;
        std::memcpy(copy->mData, a->mData, sizeof copy->mData);
        VFCurveKeyAttrPool::Unref(a);
    }
    copy->mRefCount = 1;
    r.mAttr = copy;
    return copy;
}

void VFCurveKeyStore::UnshareKeyAttr(int i)
{
    NoteEdit();
    if (i >= 0 && i < mKeyCount) MakeAttrUnique(i);
}

void VFCurveKeyStore::KeySetDataValue(int i, OzmAnimCurveDef::EDataIndex d, OzmFloat x)
{
    if (!AttrAt(i) || d < 0 || d > 5) return;
    if (KeyGetDataValue(i, d) == x) return;
    VFCurveKeyAttr* a = MakeAttrUnique(i);
    if (d < 2)
    {
        a->mData[d] = WordOf(x);
    }
    else if (d < 4)
    {
        if (!(x >= 1.0001e-4f))
            x = 1.0001e-4f;  // NaN too
        else if (x > OzmAnimCurveDef::sMAX_WEIGHT)
            x = OzmAnimCurveDef::sMAX_WEIGHT;
        SetShort(a->mData, d - 2, SaturatedShort(x * 9999.0f));
    }
    else
    {
        SetShort(a->mData, d - 2, SaturatedShort(x * 9999.0f));
    }
    RecordChange(eChangeAttr, i);
}

void VFCurveKeyStore::KeySetDataFloat(int i, int word, OzmFloat x)
{
    if (!AttrAt(i) || word < 0 || word > 3) return;
    OzmFloat old = WordAt(i, word);
    if (old == x) return;
    MakeAttrUnique(i)->mData[word] = WordOf(x);
    RecordChange(eChangeAttr, i);
}

void VFCurveKeyStore::SetFlagsCopyOnWrite(int i, OzmUInt32 flags)
{
    // A shared record is never written, not even for a moment: another
    // curve (on another thread, for the default record) may be reading it.
    MakeAttrUnique(i)->mFlags = flags;
    RecordChange(eChangeAttr, i);
}

void VFCurveKeyStore::KeySetTangentModeBits(int i, OzmUInt32 mode, bool exact)
{
    const VFCurveKeyAttr* a = AttrAt(i);
    if (!a) return;
    OzmUInt32 flags = (a->mFlags & ~0x7F00u) | (mode & 0x7F00u);
    if (!exact && (a->mFlags & 0xE) == kCubic && (mode & OzmAnimCurveDef::eTangentAuto))
        flags |= OzmAnimCurveDef::eTangentGenericTimeIndependent;
    if (flags != a->mFlags) SetFlagsCopyOnWrite(i, flags);
}

void VFCurveKeyStore::KeySetWeightedModeBits(int i, OzmUInt32 bits, OzmUInt32 mask)
{
    const VFCurveKeyAttr* a = AttrAt(i);
    if (!a) return;
    mask &= OzmAnimCurveDef::eWeightedAll;
    OzmUInt32 flags = (a->mFlags & ~mask) | (bits & mask);
    if (flags != a->mFlags) SetFlagsCopyOnWrite(i, flags);
}

void VFCurveKeyStore::KeySetVelocityModeBits(int i, OzmUInt32 bits, OzmUInt32 mask)
{
    const VFCurveKeyAttr* a = AttrAt(i);
    if (!a) return;
    mask &= OzmAnimCurveDef::eVelocityAll;
    OzmUInt32 flags = (a->mFlags & ~mask) | (bits & mask);
    if (flags != a->mFlags) SetFlagsCopyOnWrite(i, flags);
}

void VFCurveKeyStore::GrowCountTo(int i)
{
    int old = mKeyCount;
    if (i < old) return;
    if (i > old)
    {
        // The default record's count is shared by all threads: touched
        // only when keys take it.
        VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        for (int k = old; k < i; ++k) Slot(k).mAttr = def;
        VFCurveKeyAttrPool::AddRef(def, i - old);
    }
    mKeyCount = i + 1;
    RecordChange(eChangeKeysAdded, old);
}

bool VFCurveKeyStore::KeySetAttr(int i, OzmUInt32 flags, const OzmUInt32* data)
{
    if (i < 0 || !data) return false;
    if (!HasRoom(i) && (i != mKeyCount || !ResizeKeyBuffer(mKeyCount + 1, false))) return false;
    // Past the end the keys in between take the default record.
    if (i > mKeyCount) SettleEarlyShares();
    VFCurveKeyRecord& r = Slot(i);
    if (VFCurveKeyAttrPool::SameContent(r.mAttr, flags, data)) return true;
    if (VFCurveKeyAttr* keep = i == mKeyCount ? SharedOnAppend(i, flags, data) : nullptr)
    {
        // Appended inside a bracket whose close would merge it into its
        // neighbour's record: it takes that record now, sparing the pool a
        // record the merge would give back.
        VFCurveKeyAttrPool::Unref(r.mAttr);
        if (keep == VFCurveKeyAttrPool::GetDefault())
            ++mPendingDefaultRefs;
        else
            VFCurveKeyAttrPool::AddRef(keep);
        r.mAttr = keep;
        if (mEarlyFrom < 0) mEarlyFrom = i;
    }
    else
    {
        VFCurveKeyAttr* a = r.mAttr;
        if (!a || VFCurveKeyAttrPool::IsShared(a))
        {
            VFCurveKeyAttrPool::Unref(a);
            a = VFCurveKeyAttrPool::Allocate();
            r.mAttr = a;
        }
        a->mFlags = flags;
        std::memcpy(a->mData, data, sizeof a->mData);
        a->mRefCount = 1;
    }
    mCandidateTime = OzmTime::kInfinite;
    if (i >= mKeyCount)
    {
        GrowCountTo(i);
        RecordChange(eChangeKeysAdded, i);
    }
    else
    {
        RecordChange(eChangeKeySet, i);
    }
    return true;
}

VFCurveKeyAttr* VFCurveKeyStore::SharedOnAppend(int i, OzmUInt32 flags, const OzmUInt32* data) const
{
    // The merge at the bracket's close compares each written key with the
    // record its left neighbour holds by then, and only on a curve longer
    // than the threshold; a key appended now becomes one of those.
    if (i <= 0 || mModifyDepth <= 0 || mEarlyBarred || !(mOptions & 2u) || i + 1 <= mMergeThreshold) return nullptr;
    VFCurveKeyAttr* left = Slot(i - 1).mAttr;
    if (!left) return nullptr;
    if (VFCurveKeyAttrPool::SameContent(left, flags, data)) return left;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    return VFCurveKeyAttrPool::SameContent(def, flags, data) ? def : nullptr;
}

void VFCurveKeyStore::UnshareEarlyShares()
{
    mMergedAt = 0;
    // Every key from mEarlyFrom on was appended with a record of its own or
    // shared one at once; the latter get a copy, as they would have had.
    const int from = mEarlyFrom;
    mEarlyFrom = -1;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    for (int k = from; k < mKeyCount; ++k)
    {
        VFCurveKeyRecord& r = Slot(k);
        VFCurveKeyAttr* a = r.mAttr;
        if (!a || !VFCurveKeyAttrPool::IsShared(a)) continue;
        VFCurveKeyAttr* own = VFCurveKeyAttrPool::Allocate();
        *own = *a;
        own->mRefCount = 1;
        if (a == def && mPendingDefaultRefs > 0)
            --mPendingDefaultRefs;
        else
            VFCurveKeyAttrPool::Unref(a);
        r.mAttr = own;
    }
}

void VFCurveKeyStore::ShareEqualKeyAttrs(int first, int last)
{
    mMergedAt = 0;
    // A merge over every key that shared at once leaves them as it would
    // have; one over fewer must not keep the others shared.
    if (mEarlyFrom >= 0)
    {
        if (first <= (mEarlyFrom > 0 ? mEarlyFrom - 1 : 0) && last >= mKeyCount - 2)
            ForgetEarlyShares();
        else
            UnshareEarlyShares();
    }
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    int lo = first > 0 ? first : 0;
    int hi = last < mKeyCount - 2 ? last : mKeyCount - 2;
    if (lo > hi) return;
    // Walked block by block: the neighbours' records are read in place.
    VFCurveKeyAttr* a = Slot(lo).mAttr;
    int block = (lo + 1) / kKeysPerBlock, j = (lo + 1) % kKeysPerBlock;
    for (int k = lo; k <= hi;)
    {
        VFCurveKeyRecord* records = mBlocks[block];
        int end = j + (hi - k + 1) < kKeysPerBlock ? j + (hi - k + 1) : kKeysPerBlock;
        for (; j < end; ++j, ++k)
        {
            // Keys mostly share their neighbour's record already: skip the run.
            if (a)
                for (; j < end && records[j].mAttr == a; ++j) ++k;
            if (j == end) break;
            VFCurveKeyAttr* b = records[j].mAttr;
            if (!a || !b || a == b || b == def)
            {
                a = b;
                continue;
            }
            VFCurveKeyAttr* keep = nullptr;
            if (VFCurveKeyAttrPool::SameContent(a, b->mFlags, b->mData))
                keep = a;
            else if (VFCurveKeyAttrPool::SameContent(def, b->mFlags, b->mData))
                keep = def;
            if (keep)
            {
                VFCurveKeyAttrPool::AddRef(keep);
                VFCurveKeyAttrPool::Unref(b);
                records[j].mAttr = keep;
                b = keep;
            }
            a = b;
        }
        ++block;
        j = 0;
    }
}

void VFCurveKeyStore::RemoveMarkedKeys(const unsigned char* marks, unsigned char mask)
{
    BarEarlySharing();
    const int count = mKeyCount;
    mCandidateTime = OzmTime::kInfinite;
    // The keys before the first marked one stay where they are.
    int i = 0;
    while (i < count && !(marks[i] & mask)) ++i;
    if (i == count) return;
    // Alternating runs: the removed keys give their references back (per
    // run of one shared record), the kept ones move down in one piece.
    int kept = i;
    VFCurveKeyAttr* goneAttr = nullptr;
    int goneRun = 0;
    while (i < count)
    {
        for (; i < count && (marks[i] & mask); ++i)
        {
            VFCurveKeyAttr* attr = Slot(i).mAttr;
            if (attr != goneAttr)
            {
                VFCurveKeyAttrPool::Unref(goneAttr, goneRun);
                goneAttr = attr;
                goneRun = 0;
            }
            ++goneRun;
        }
        int k = i;
        while (k < count && !(marks[k] & mask)) ++k;
        MoveKeys(kept, i, k - i);
        kept += k - i;
        i = k;
    }
    VFCurveKeyAttrPool::Unref(goneAttr, goneRun);
    for (int k = kept; k < count;)
    {
        const int first = k % kKeysPerBlock;
        const int end = count - (k - first) < kKeysPerBlock ? count - (k - first) : kKeysPerBlock;
        std::memset(static_cast<void*>(&mBlocks[k / kKeysPerBlock][first]), 0,
                    sizeof(VFCurveKeyRecord) * size_t(end - first));
        k += end - first;
    }
    RecordChange(eChangeKeysRemoved, kept);
    mKeyCount = kept;
}

// ---------------------------------------------------------------------------
// Bulk access

namespace {

// The keys [first, first + n) block by block: body(records, j, end, k) for
// the slots j to end - 1 of one block, k being the index into the caller's
// arrays of slot j.
template <class Records, class Body>
inline void ForEachSpan(Records* const* blocks, int first, int n, Body body)
{
    constexpr int kPer = VFCurveKeyStore::kKeysPerBlock;
    for (int k = 0, block = first / kPer, j = first % kPer; k < n; ++block, j = 0)
    {
        const int end = n - k < kPer - j ? j + (n - k) : kPer;
        body(blocks[block], j, end, k);
        k += end - j;
    }
}

}  // namespace

void VFCurveKeyStore::KeysGet(int first, int n, OzmInt64* times, OzmFloat* values, OzmUInt32* flags,
                              OzmUInt32* words) const
{
    ForEachSpan(mBlocks, first, n, [=](const VFCurveKeyRecord* records, int j, int end, int k) {
        const VFCurveKeyRecord* r = records + j;
        const int m = end - j;
        if (times)
            for (int s = 0; s < m; ++s) times[k + s] = r[s].mTime;
        if (values)
            for (int s = 0; s < m; ++s) values[k + s] = r[s].mValue;
        if (flags)
            for (int s = 0; s < m; ++s) flags[k + s] = r[s].mAttr ? r[s].mAttr->mFlags : 0;
        if (words)
            for (int s = 0; s < m; ++s)
            {
                const VFCurveKeyAttr* a = r[s].mAttr;
                for (int w = 0; w < 4; ++w) words[(k + s) * 4 + w] = a ? a->mData[w] : 0;
            }
    });
}

int VFCurveKeyStore::KeyAttrRunCount() const
{
    if (mKeyCount == 0) return 0;
    // One run, and one more at each key whose record differs from the one
    // before it.
    int runs = 1;
    const VFCurveKeyAttr* last = mBlocks[0][0].mAttr;
    ForEachSpan(mBlocks, 1, mKeyCount - 1, [&](const VFCurveKeyRecord* records, int j, int end, int) {
        const VFCurveKeyAttr* previous = last;
        int changes = 0;
        for (; j < end; ++j)
        {
            const VFCurveKeyAttr* a = records[j].mAttr;
            changes += a != previous;
            previous = a;
        }
        last = previous;
        runs += changes;
    });
    return runs;
}

void VFCurveKeyStore::KeysGetAttrRuns(OzmUInt32* flags, OzmUInt32* words, OzmUInt32* counts) const
{
    if (mKeyCount == 0) return;
    int run = 0;
    OzmUInt32 count = 0;
    const VFCurveKeyAttr* last = mBlocks[0][0].mAttr;
    auto open = [&](int at, const VFCurveKeyAttr* a) {
        flags[at] = a ? a->mFlags : 0;
        for (int w = 0; w < 4; ++w) words[at * 4 + w] = a ? a->mData[w] : 0;
    };
    open(0, last);
    ForEachSpan(mBlocks, 0, mKeyCount, [&](const VFCurveKeyRecord* records, int j, int end, int) {
        for (; j < end; ++j)
        {
            const VFCurveKeyAttr* a = records[j].mAttr;
            if (a != last)
            {
                counts[run++] = count;
                count = 0;
                open(run, a);
                last = a;
            }
            ++count;
        }
    });
    counts[run] = count;
}

bool VFCurveKeyStore::RoomToAppend(int n)
{
    if (n < 0 || n > kMaxKeyCount - mKeyCount) return false;
    if (n == 0 || HasRoom(mKeyCount + n - 1)) return true;
    NoteEdit();
    return MakeRoom(mKeyCount + n, n);
}

void VFCurveKeyStore::Appended(int first, int n)
{
    if (n == 0) return;
    mKeyCount = first + n;
    mCandidateTime = OzmTime::kInfinite;
    RecordChange(eChangeKeysAdded, first);
}

bool VFCurveKeyStore::KeysAppend(int n, const OzmInt64* times, const OzmFloat* values, const OzmUInt32* flags,
                                 const OzmUInt32* words)
{
    if (!flags && !values) return KeysAppendTimes(n, [times](int k) { return times[k]; }) >= 0;
    SettleEarlyShares();
    if (!RoomToAppend(n)) return false;
    const int first = mKeyCount;
    if (!flags)
    {
        ForEachSpan(mBlocks, first, n, [=](VFCurveKeyRecord* records, int j, int end, int k) {
            for (; j < end; ++j, ++k) records[j] = VFCurveKeyRecord{times[k], nullptr, values[k]};
        });
    }
    else
    {
        VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        VFCurveKeyAttr* previous = first > 0 ? Slot(first - 1).mAttr : nullptr;
        // Keys sharing a record come in runs: a run's references are added
        // at once as it ends.
        int runRefs = 0;
        ForEachSpan(mBlocks, first, n, [&](VFCurveKeyRecord* records, int j, int end, int k) {
            for (; j < end; ++j, ++k)
            {
                const OzmUInt32* data = words + size_t(k) * 4;
                VFCurveKeyAttr* a = nullptr;
                if (previous && VFCurveKeyAttrPool::SameContent(previous, flags[k], data))
                {
                    a = previous;
                    ++runRefs;
                }
                else
                {
                    if (runRefs > 0) VFCurveKeyAttrPool::AddRef(previous, runRefs);
                    runRefs = 0;
                    if (VFCurveKeyAttrPool::SameContent(def, flags[k], data))
                    {
                        a = def;
                        runRefs = 1;
                    }
                    else
                    {
                        a = VFCurveKeyAttrPool::Allocate();
                        a->mFlags = flags[k];
                        std::memcpy(a->mData, data, sizeof a->mData);
                        a->mRefCount = 1;
                    }
                }
                records[j] = VFCurveKeyRecord{times[k], a, values ? values[k] : 0.0f};
                previous = a;
            }
        });
        if (runRefs > 0) VFCurveKeyAttrPool::AddRef(previous, runRefs);
    }
    Appended(first, n);
    return true;
}

bool VFCurveKeyStore::KeysAppendWritten(int n, const OzmInt64* times, const OzmFloat* values, int runs,
                                        const OzmUInt32* flags, const OzmUInt32* words, const int* counts)
{
    if (n < 0 || runs < 0 || (!counts && runs != n)) return false;
    if (counts)
    {
        long long total = 0;
        for (int j = 0; j < runs; ++j) total += counts[j] > 0 ? counts[j] : 0;
        if (total != n) return false;
    }
    if (n == 0) return true;
    // Whether the keys before these are all as the close leaves them.
    const bool settled = mKeyCount == 0 || (mMergedAt != 0 && mMergedAt == mEdits);
    if (!RoomToAppend(n)) return false;
    const int first = mKeyCount;
    // Whether the close merges these keys: then each shares its left
    // neighbour's record or the default one when equal in content.
    const bool merged = mModifyDepth > 0 && !mEarlyBarred && (mOptions & 2u) && first + n > mMergeThreshold;
    if (merged && mEarlyFrom < 0) mEarlyFrom = first;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    VFCurveKeyAttr* left = first > 0 ? Slot(first - 1).mAttr : nullptr;
    int leftRefs = 0;  // references to left not yet added
    int records = 0;   // records the keys went through, in key order
    int key = first;
    for (int j = 0; j < runs; ++j)
    {
        const int count = counts ? (counts[j] > 0 ? counts[j] : 0) : 1;
        const OzmUInt32* data = words + size_t(j) * 4;
        for (int k = 0; k < count; ++k, ++key)
        {
            if (k > 0 && merged && VFCurveKeyAttrPool::SameContent(left, flags[j], data))
            {
                // The rest of the run shares the record its first key took.
                leftRefs += count - k;
                // Block by block: no slot lookup per key.
                ForEachSpan(mBlocks, key, count - k, [&](VFCurveKeyRecord* block, int slot, int end, int s) {
                    const OzmInt64* t = times + (key - first) + s;
                    const OzmFloat* v = values + (key - first) + s;
                    // The caller's times and values never lie in a block:
                    // no overlap check before each block's copy.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
                    for (VFCurveKeyRecord *r = block + slot, *stop = block + end; r != stop; ++r)
                        *r = VFCurveKeyRecord{*t++, left, *v++};
                });
                key += count - k;
                break;
            }
            VFCurveKeyAttr* a = nullptr;
            if (merged && left)
            {
                if (VFCurveKeyAttrPool::SameContent(left, flags[j], data))
                    a = left;
                else if (VFCurveKeyAttrPool::SameContent(def, flags[j], data))
                    a = def;
            }
            if (a != left)
            {
                if (left == def)
                    mPendingDefaultRefs += leftRefs;
                else
                    VFCurveKeyAttrPool::AddRef(left, leftRefs);
                leftRefs = 0;
            }
            if (!a)
            {
                a = VFCurveKeyAttrPool::Allocate();
                a->mFlags = flags[j];
                std::memcpy(a->mData, data, sizeof a->mData);
            }
            ++leftRefs;
            records += a != left;
            left = a;
            Slot(key) = VFCurveKeyRecord{times[key - first], a, values[key - first]};
        }
    }
    if (left == def)
        mPendingDefaultRefs += leftRefs;
    else
        VFCurveKeyAttrPool::AddRef(left, leftRefs);
    if (mPendingDefaultRefs >= kDefaultRefBatch) FlushDefaultRefs();
    mKeyCount = first + n;
    mCandidateTime = OzmTime::kInfinite;
    RecordChange(eChangeKeysAdded, first);
    RecordChange(eChangeKeySet, first + n - 1);
    mMergedAt = merged && settled ? mEdits : 0;
    if (first == 0)
    {
        mFilledAt = mEdits;
        mFilledFirst = times[0];
        mFilledLast = times[n - 1];
        mFilledAttr = records == 1 ? left : nullptr;
    }
    return true;
}

void VFCurveKeyStore::KeysSetValues(int first, int n, const OzmFloat* values)
{
    if (n <= 0) return;
    ForEachSpan(mBlocks, first, n, [=](VFCurveKeyRecord* records, int j, int end, int k) {
        const OzmFloat* v = values + k;
        for (VFCurveKeyRecord *r = records + j, *stop = records + end; r != stop; ++r) r->mValue = *v++;
    });
    mCandidateTime = OzmTime::kInfinite;
    RecordChange(eChangeValue, first);
    RecordChange(eChangeValue, first + n - 1);
}

void VFCurveKeyStore::KeysSetValues(int first, int n, const double* values)
{
    if (n <= 0) return;
    ForEachSpan(mBlocks, first, n, [=](VFCurveKeyRecord* records, int j, int end, int k) {
        const double* v = values + k;
        for (VFCurveKeyRecord *r = records + j, *stop = records + end; r != stop; ++r) r->mValue = OzmFloat(*v++);
    });
    mCandidateTime = OzmTime::kInfinite;
    RecordChange(eChangeValue, first);
    RecordChange(eChangeValue, first + n - 1);
}

int VFCurveKeyStore::KeysSetAttrRuns(int first, int runs, const OzmUInt32* flags, const OzmUInt32* words,
                                     const int* counts)
{
    SettleEarlyShares();
    if (first < 0 || first >= mKeyCount || runs <= 0) return 0;
    // Each run is sized and its sharing decided first, so that the new
    // records come from the pool at once.
    enum : unsigned char
    {
        eNone,
        eOwn,
        ePrevious,
        eDefault
    };
    struct Run
    {
        int mKeys;
        unsigned char mKind;
    };
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    VFCurveScratch<Run> plan;
    if (!plan.Resize(runs, false)) return 0;
    int freshCount = 0;
    {
        int left = mKeyCount - first;
        VFCurveKeyAttr previous{};  // the content of the last run's record
        bool havePrevious = false;
        for (int j = 0; j < runs; ++j)
        {
            Run& run = plan.Data()[j];
            run.mKeys = counts[j] <= 0 ? 0 : (counts[j] < left ? counts[j] : left);
            run.mKind = eNone;
            if (run.mKeys == 0) continue;
            left -= run.mKeys;
            const OzmUInt32* data = words + size_t(j) * 4;
            if (havePrevious && VFCurveKeyAttrPool::SameContent(&previous, flags[j], data))
            {
                run.mKind = ePrevious;
                continue;
            }
            if (havePrevious && VFCurveKeyAttrPool::SameContent(def, flags[j], data))
            {
                run.mKind = eDefault;
                previous = *def;
                continue;
            }
            run.mKind = eOwn;
            ++freshCount;
            previous.mFlags = flags[j];
            std::memcpy(previous.mData, data, sizeof previous.mData);
            havePrevious = true;
        }
    }
    VFCurveScratch<VFCurveKeyAttr*> fresh;
    if (freshCount > 0)
    {
        if (!fresh.Resize(freshCount, false)) return 0;
        VFCurveKeyAttrPool::AllocateMany(fresh.Data(), freshCount);
    }
    // The keys are walked once, block by block, as the runs hand them out.
    int key = first;
    VFCurveKeyRecord* records = mBlocks[key / kKeysPerBlock];
    int slot = key % kKeysPerBlock;
    VFCurveKeyAttr* previous = nullptr;
    for (int j = 0, taken = 0; j < runs; ++j)
    {
        VFCurveKeyAttr* a = nullptr;
        const int got = plan.Data()[j].mKeys;
        switch (plan.Data()[j].mKind)
        {
        case eOwn:
            a = fresh.Data()[taken++];
            a->mFlags = flags[j];
            std::memcpy(a->mData, words + size_t(j) * 4, sizeof a->mData);
            a->mRefCount = got;
            break;
        case ePrevious:
            a = previous;
            VFCurveKeyAttrPool::AddRef(a, got);
            break;
        case eDefault:
            a = def;
            VFCurveKeyAttrPool::AddRef(a, got);
            break;
        default:
            continue;
        }
        for (int left = got; left > 0;)
        {
            if (slot == kKeysPerBlock)
            {
                records = mBlocks[(key + got - left) / kKeysPerBlock];
                slot = 0;
            }
            const int end = slot + left < kKeysPerBlock ? slot + left : kKeysPerBlock;
            left -= end - slot;
            for (VFCurveKeyRecord *r = records + slot, *stop = records + end; r != stop; ++r) r->mAttr = a;
            slot = end;
        }
        key += got;
        previous = a;
    }
    mCandidateTime = OzmTime::kInfinite;
    RecordChange(eChangeAttr, first);
    RecordChange(eChangeAttr, key - 1);
    return key - first;
}

void VFCurveKeyStore::LoadBegin()
{
    KeyModifyBegin();
    KeyClear();
}

void VFCurveKeyStore::LoadEnd()
{
    // The load itself is not a change to report.
    mChangeFlags = 0;
    mChangeFirst = mChangeLast = -1;
    mChangeCount = 0;
    KeyModifyEnd();
}

void VFCurveKeyStore::ClearCandidate()
{
    mCandidateValue = 0.0f;
    mCandidateTime = OzmTime::kInfinite;
}

// ---------------------------------------------------------------------------
// Bracket and change record

void VFCurveKeyStore::FlushDefaultRefs()
{
    VFCurveKeyAttrPool::AddRef(VFCurveKeyAttrPool::GetDefault(), mPendingDefaultRefs);
    mPendingDefaultRefs = 0;
}

void VFCurveKeyStore::KeyModifyBegin()
{
    ++mModifyDepth;
    mOptions &= ~1u;
}

void VFCurveKeyStore::KeyModifyEnd()
{
    if (mModifyDepth <= 0) return;
    if (--mModifyDepth > 0) return;
    FlushDefaultRefs();
    // What shared at once is what the merge below shares; keys that bulk
    // writes alone left since the curve was empty need no merge at all.
    ForgetEarlyShares();
    mEarlyBarred = false;
    const bool merged = mMergedAt != 0 && mMergedAt == mEdits;
    mMergedAt = 0;
    if (!merged && (mOptions & 2u) && mChangeCount != 0 && mKeyCount > mMergeThreshold && (mChangeFlags & 0x8800u))
        ShareEqualKeyAttrs(mChangeFirst - 1, mChangeLast);
    mCandidateTime = OzmTime::kInfinite;
    mCandidateValue = 0.0f;
    mOptions |= 1u;
    if (mChangeCount != 0)
    {
        mChangeFlags = 0;
        mChangeFirst = mChangeLast = -1;
        mChangeCount = 0;
    }
}

void VFCurveKeyStore::RecordChange(OzmUInt32 flags, int index)
{
    NoteEdit();
    mChangeFlags |= flags;
    if (mChangeFirst == -1 || mChangeFirst > index) mChangeFirst = index;
    if (mChangeLast < index) mChangeLast = index;
    ++mChangeCount;
    if (mOptions & 1u)
    {
        mChangeFlags = 0;
        mChangeFirst = mChangeLast = -1;
        mChangeCount = 0;
    }
}

// ---------------------------------------------------------------------------
// Finding

// Compiled with branches rather than conditional moves: the processor then
// starts the load of a predicted next probe early, which halves the time of
// a search over a long curve.
__attribute__((optimize("no-if-conversion", "no-if-conversion2"))) int VFCurveKeyStore::LastKeyBefore(OzmInt64 t,
                                                                                                      bool strict) const
{
    // By blocks first (the first key of each block), then inside one block:
    // every probe but the last few reads the table and one cache line that
    // the searches before have most likely left in the cache.
    auto before = [=](OzmInt64 time) { return strict ? time < t : time <= t; };
    int n = mKeyCount;
    int blocks = (n - 1) / kKeysPerBlock + 1;
    int lo = -1, hi = blocks;
    while (hi - lo > 1)
    {
        int mid = lo + (hi - lo) / 2;
        // The two blocks the next step may look at, fetched meanwhile.
        int left = lo + (mid - lo) / 2, right = mid + (hi - mid) / 2;
        if (left >= 0) __builtin_prefetch(mBlocks[left]);
        if (right < blocks) __builtin_prefetch(mBlocks[right]);
        if (before(mBlocks[mid][0].mTime))
            lo = mid;
        else
            hi = mid;
    }
    if (lo < 0) return -1;
    const VFCurveKeyRecord* block = mBlocks[lo];
    // The whole block at once: its lines arrive together instead of one
    // bisection step after the other.
    for (size_t line = 0; line < VFCurveBlockCache::kBlockSize; line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(block) + line);
    int base = lo * kKeysPerBlock;
    int first = 0, last = n - base < kKeysPerBlock ? n - base : kKeysPerBlock;
    while (last - first > 1)
    {
        int mid = first + (last - first) / 2;
        if (before(block[mid].mTime))
            first = mid;
        else
            last = mid;
    }
    return base + first;
}

double VFCurveKeyStore::KeyFind(OzmTime time, int* hint)
{
    int n = mKeyCount;
    if (n == 0) return -1.0;
    int& h = hint ? *hint : mFindHint;
    int k = h < 0 ? 0 : (h > n - 1 ? n - 1 : h);
    OzmInt64 t = time.Get();
    OzmInt64 tk = Slot(k).mTime;
    if (t == tk)
    {
        h = k;
        return k;
    }
    if (t < tk)
    {
        // The answer is the last key at or before t, as a walk down from the
        // hint finds. Two probes catch near times; a far time is bisected
        // over all keys (times are in order, so the answer is the same),
        // whose first probes are the same for every search and stay in the
        // cache.
        long long hi = k, lo = -1;
        bool near = false;
        for (long long step : {1LL, kNearKeys})
        {
            long long probe = k - step;
            if (probe < 0) break;
            if (Slot(int(probe)).mTime <= t)
            {
                lo = probe;
                near = true;
                break;
            }
            hi = probe;
        }
        if (near)
        {
            while (hi - lo > 1)
            {
                long long mid = lo + (hi - lo) / 2;
                if (Slot(int(mid)).mTime <= t)
                    lo = mid;
                else
                    hi = mid;
            }
        }
        else
        {
            lo = LastKeyBefore(t, false);
        }
        if (lo < 0)
        {
            h = 0;
            return -0.5;
        }
        h = int(lo);
        if (lo >= n - 1) return double(lo);  // only keys set out of order get here
        const OzmInt64 t0 = Slot(int(lo)).mTime;
        const OzmInt64 t1 = Slot(int(lo) + 1).mTime;
        return double(lo) + Fraction(t0, t, t1);
    }
    // The first key at or after t, found the same way upwards.
    long long lo = k, hi = n;
    bool near = false;
    for (long long step : {1LL, kNearKeys})
    {
        long long probe = k + step;
        if (probe >= n) break;
        if (Slot(int(probe)).mTime >= t)
        {
            hi = probe;
            near = true;
            break;
        }
        lo = probe;
    }
    if (near)
    {
        while (hi - lo > 1)
        {
            long long mid = lo + (hi - lo) / 2;
            if (Slot(int(mid)).mTime >= t)
                hi = mid;
            else
                lo = mid;
        }
    }
    else
    {
        lo = LastKeyBefore(t, true);
        hi = lo + 1;
        if (lo < 0)
        {
            // Only keys set out of order get here.
            h = 0;
            return -0.5;
        }
    }
    if (hi >= n)
    {
        h = n;
        return n - 0.5;
    }
    h = int(hi);
    const OzmInt64 t0 = Slot(int(lo)).mTime;
    const OzmInt64 t1 = Slot(int(hi)).mTime;
    double x = double(lo) + Fraction(t0, t, t1);
    return x < -0.5 ? -0.5 : x;
}

// ---------------------------------------------------------------------------
// Slots

void VFCurveKeyStore::MoveKeys(int dst, int src, int n)
{
    if (n <= 0 || dst == src) return;
    if (dst < src)
    {
        while (n > 0)
        {
            int run = n;
            int roomDst = kKeysPerBlock - dst % kKeysPerBlock;
            int roomSrc = kKeysPerBlock - src % kKeysPerBlock;
            if (run > roomDst) run = roomDst;
            if (run > roomSrc) run = roomSrc;
            std::memmove(&Slot(dst), &Slot(src), size_t(run) * sizeof(VFCurveKeyRecord));
            dst += run;
            src += run;
            n -= run;
        }
        return;
    }
    int dstEnd = dst + n, srcEnd = src + n;
    while (n > 0)
    {
        int run = n;
        int roomDst = (dstEnd - 1) % kKeysPerBlock + 1;
        int roomSrc = (srcEnd - 1) % kKeysPerBlock + 1;
        if (run > roomDst) run = roomDst;
        if (run > roomSrc) run = roomSrc;
        dstEnd -= run;
        srcEnd -= run;
        std::memmove(&Slot(dstEnd), &Slot(srcEnd), size_t(run) * sizeof(VFCurveKeyRecord));
        n -= run;
    }
}

void VFCurveKeyStore::OpenSlot(int n)
{
    if (n < mKeyCount) BarEarlySharing();
    // The caller checked that the count can grow.
    ResizeKeyBuffer(mKeyCount + 1, false);
    if (n < mKeyCount) MoveKeys(n + 1, n, mKeyCount - n);
    Slot(n) = VFCurveKeyRecord{};
    ++mKeyCount;
}

int VFCurveKeyStore::KeyAppend(OzmTime time, OzmFloat value)
{
    SettleEarlyShares();
    int n = mKeyCount;
    if (n > 0 && time.Get() < Slot(n - 1).mTime) return -1;
    if (!HasRoom(n) && !ResizeKeyBuffer(n + 1, false)) return -1;
    Slot(n) = VFCurveKeyRecord{time.Get(), VFCurveKeyAttrPool::GetDefault(), value};
    mKeyCount = n + 1;
    NoteEdit();
    // The default record's count is shared by all threads: add to it in
    // batches rather than with one atomic operation per appended key.
    if (++mPendingDefaultRefs >= kDefaultRefBatch) FlushDefaultRefs();
    mCandidateTime = OzmTime::kInfinite;
    return n;
}

bool VFCurveKeyStore::KeysAppendDefault(int n, const OzmInt64* times, const OzmFloat* values)
{
    SettleEarlyShares();
    if (n < 0 || (n > 0 && mKeyCount > 0 && times[0] <= Slot(mKeyCount - 1).mTime)) return false;
    for (int k = 1; k < n; ++k)
        if (times[k] <= times[k - 1]) return false;
    if (!RoomToAppend(n)) return false;
    if (n == 0) return true;
    const int first = mKeyCount;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    ForEachSpan(mBlocks, first, n, [=](VFCurveKeyRecord* records, int j, int end, int k) {
        for (; j < end; ++j, ++k) records[j] = VFCurveKeyRecord{times[k], def, values[k]};
    });
    mKeyCount = first + n;
    NoteEdit();
    mPendingDefaultRefs += n;
    if (mPendingDefaultRefs >= kDefaultRefBatch) FlushDefaultRefs();
    mCandidateTime = OzmTime::kInfinite;
    return true;
}

void VFCurveKeyStore::SwapKeys(VFCurveKeyStore& other)
{
    if (&other == this) return;
    BarEarlySharing();
    other.BarEarlySharing();
    SwapRoom(other);
    for (VFCurveKeyStore* curve : {this, &other})
    {
        curve->mFindHint = 0;
        curve->mCandidateTime = OzmTime::kInfinite;
        curve->RecordChange(eChangeKeySet, 0);
        if (curve->mKeyCount > 1) curve->RecordChange(eChangeKeySet, curve->mKeyCount - 1);
    }
}

namespace {
// The records of the first count keys as runs: endRun(record, length) for
// each run of one record, in key order (the first may be null with length
// 0); keys holding the default record do not end a run and are counted
// apart, the count answered. Neighbouring keys mostly share a record, so
// their references go back per run.
template <class EndRun>
int ForEachRecordRun(VFCurveKeyRecord* const* blocks, int count, const VFCurveKeyAttr* def, EndRun endRun)
{
    constexpr int kPer = VFCurveKeyStore::kKeysPerBlock;
    int defaults = 0;
    VFCurveKeyAttr* run = nullptr;
    int runCount = 0;
    for (int b = 0; b * kPer < count; ++b)
    {
        const VFCurveKeyRecord* block = blocks[b];
        const int end = count - b * kPer < kPer ? count - b * kPer : kPer;
        for (int k = 0; k < end; ++k)
        {
            // The rest of the run first, without a test per key but one.
            const int from = k;
            // Four keys a step while the run lasts: a curve mostly has one.
            while (k + 4 <= end && block[k].mAttr == run && block[k + 1].mAttr == run && block[k + 2].mAttr == run &&
                   block[k + 3].mAttr == run)
                k += 4;
            while (k < end && block[k].mAttr == run) ++k;
            runCount += k - from;
            if (k == end) break;
            VFCurveKeyAttr* a = block[k].mAttr;
            if (a == def)
                ++defaults;
            else
            {
                endRun(run, runCount);
                run = a;
                runCount = 1;
            }
        }
    }
    endRun(run, runCount);
    return defaults;
}
}  // namespace

void VFCurveKeyStore::KeyClear()
{
    const int old = mKeyCount;
    ReleaseKeys();
    KeyModifyBegin();
    RecordChange(eChangeKeysRemoved, 0);
    RecordChange(eChangeKeysRemoved, old);
    KeyModifyEnd();
}

void VFCurveKeyStore::ReleaseKeys()
{
    ForgetEarlyShares();
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    // Records no key uses any more go back to the pool in batches.
    VFCurveKeyAttr* unused[64];
    int unusedCount = 0;
    auto dropRun = [&](VFCurveKeyAttr* run, int runCount) {
        if (!run || (run->mRefCount -= runCount) > 0) return;
        unused[unusedCount++] = run;
        if (unusedCount == 64)
        {
            VFCurveKeyAttrPool::ReleaseMany(unused, unusedCount);
            unusedCount = 0;
        }
    };
    int defaults = 0;
    if (IsAsFilled() && mFilledAttr)
    {
        if (mFilledAttr == def)
            defaults = mKeyCount;
        else
            dropRun(mFilledAttr, mKeyCount);
    }
    else
    {
        defaults = ForEachRecordRun(mBlocks, mKeyCount, def, dropRun);
    }
    VFCurveKeyAttrPool::ReleaseMany(unused, unusedCount);
    VFCurveKeyAttrPool::AddRef(def, mPendingDefaultRefs - defaults);
    mPendingDefaultRefs = 0;
    if (mBlocks)
    {
        for (int b = 0; b <= mLastBlock; ++b) ReleaseBlock(mBlocks[b]);
        if (!InSlab(mBlocks)) VFCurveBlockRelease(mBlocks, TableBytes(mKeyCapacity));
        OzmMemFreeIfSet(mSlab);
    }
    mSlab = nullptr;
    mSlabEnd = nullptr;
    mBlocks = nullptr;
    mKeyCount = 0;
    mKeyCapacity = 0;
    mLastBlock = -1;
    mCandidateTime = OzmTime::kInfinite;
}

bool VFCurveKeyStore::OpenSlots(int at, int n)
{
    if (n <= 0) return true;
    if (at < 0 || at > mKeyCount || n > kMaxKeyCount - mKeyCount) return false;
    if (at < mKeyCount)
        BarEarlySharing();
    else
        SettleEarlyShares();
    if (!ResizeKeyBuffer(mKeyCount + n, false)) return false;
    if (at < mKeyCount) MoveKeys(at + n, at, mKeyCount - at);
    for (int i = at; i < at + n; ++i) Slot(i) = VFCurveKeyRecord{};
    mKeyCount += n;
    return true;
}

void VFCurveKeyStore::CopyRecordsFrom(int at, const VFCurveKeyStore& other, int otherFirst, int n)
{
    SettleEarlyShares();
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    int defaults = 0;
    // Runs that stay inside one block on both sides, copied at once.
    while (n > 0)
    {
        int run = n;
        int roomDst = kKeysPerBlock - at % kKeysPerBlock;
        int roomSrc = kKeysPerBlock - otherFirst % kKeysPerBlock;
        if (run > roomDst) run = roomDst;
        if (run > roomSrc) run = roomSrc;
        VFCurveKeyRecord* dst = &Slot(at);
        std::memcpy(dst, &other.Slot(otherFirst), size_t(run) * sizeof(VFCurveKeyRecord));
        for (int j = 0; j < run; ++j)
        {
            if (dst[j].mAttr == def)
                ++defaults;
            else
                VFCurveKeyAttrPool::AddRef(dst[j].mAttr);
        }
        at += run;
        otherFirst += run;
        n -= run;
    }
    VFCurveKeyAttrPool::AddRef(def, defaults);
}

int VFCurveKeyStore::DropKeysKeepingRoom(int zeroFrom)
{
    ForgetEarlyShares();
    int old = mKeyCount;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    const int defaults = ForEachRecordRun(
        mBlocks, old, def, [](VFCurveKeyAttr* run, int runCount) { VFCurveKeyAttrPool::Unref(run, runCount); });
    VFCurveKeyAttrPool::AddRef(def, mPendingDefaultRefs - defaults);
    mPendingDefaultRefs = 0;
    for (int k = zeroFrom < 0 ? 0 : zeroFrom; k < old; ++k) Slot(k) = VFCurveKeyRecord{};
    mKeyCount = 0;
    mCandidateTime = OzmTime::kInfinite;
    if (old > 0)
    {
        RecordChange(eChangeKeysRemoved, 0);
        RecordChange(eChangeKeysRemoved, old - 1);
    }
    return old;
}
