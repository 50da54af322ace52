#pragma once
// VFCurveKeyStore: the key storage of the keyed-curve engine (VFCurve).
// Keys are kept in time order in blocks of 42 records; each key points at a
// shared attribute record (interpolation, tangent mode, slopes, weights,
// velocities). Times are OzmTime ticks, values float32.
//
// Out-of-range indices read as a zero key (time 0, value 0, no attribute)
// and writes to them are refused. Changes are recorded in a change record;
// KeyModifyBegin/KeyModifyEnd nest, and closing the outermost bracket merges
// equal neighbouring attribute records. Whole curves go in and out through
// the bulk access, as plain arrays.

#include <cstdint>

#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve_pools.h"
#include "base/hook_new.h"
#include "base/ozm_time.h"
#include "base/ozm_types.h"
#include "scenegraph/node_pivot_data.h"

// A key as a value: the attribute's flags and four data words copied out.
struct VFCurveKey
{
    OzmInt64 mTime = 0;
    OzmFloat mValue = 0.0f;
    OzmUInt32 mFlags = 0;
    OzmUInt32 mData[4] = {0, 0, 0, 0};

    void SetDataFloat(int word, OzmFloat x);
    OzmFloat GetDataFloat(int word) const;
    // Int16 halves 0 to 3 of words 2 and 3 (right weight, next-left weight,
    // right velocity, next-left velocity), raw.
    void SetDataShort(int half, OzmInt16 x);
    OzmInt16 GetDataShort(int half) const;
};

// One stored key inside a block.
struct VFCurveKeyRecord
{
    OzmInt64 mTime;
    VFCurveKeyAttr* mAttr;
    OzmFloat mValue;
};

// to - from in ticks as a double, without overflowing at the extreme times.
inline double VFCurveTickSpan(OzmInt64 from, OzmInt64 to)
{
    OzmInt64 d;
    if (!__builtin_sub_overflow(to, from, &d)) return double(d);
    return double(to) - double(from);
}

// What a cache built from a curve's values checks: the serial is the
// curve's own (no two curves share one, even at the same address), the
// edit count grows with every change to its keys, default value or
// extrapolation. Equal stamps mean the curve evaluates as it did.
struct VFCurveStamp
{
    OzmUInt64 mSerial = 0;
    OzmUInt64 mEdits = 0;

    bool operator==(const VFCurveStamp&) const = default;
};

class VFCurveKeyStore : public OzmHookAllocated
{
public:
    static constexpr int kKeysPerBlock = 42;
    // Blocks that room made at once on an empty store takes with its table.
    static constexpr int kSlabBlocks = 64;
    static constexpr int kKeysPerTableStep = 1344;
    static constexpr int kMaxKeyCount = 0x7FFFFAC0;
    static constexpr double kSecondsPerTick = 1.0 / double(OzmTime::kTicksPerSecond);

    // Change flags of the change record.
    enum EChange : OzmUInt32
    {
        eChangeDefaultValue = 0x0001,
        eChangeKeysAdded = 0x0810,
        eChangeKeysRemoved = 0x1010,
        eChangeValue = 0x2010,
        eChangeTime = 0x4010,
        eChangeAttr = 0x8010,
        eChangeKeySet = 0xE010
    };

    // Storage.
    int KeyGetCount() const { return mKeyCount; }
    int GetKeyCapacity() const { return mKeyCapacity; }
    int GetLastBlock() const { return mLastBlock; }
    // Makes room for n keys; with resetKeys, also drops every key. False
    // (nothing changed) for n below 0 or above kMaxKeyCount.
    bool ResizeKeyBuffer(int n, bool resetKeys);
    // The stored record of slot i when room was made for it, else null. The
    // writable form counts as an edit.
    VFCurveKeyRecord* KeyGetRecord(int i);
    const VFCurveKeyRecord* KeyGetRecord(int i) const;

    VFCurveKey KeyGet(int i) const;
    OzmTime KeyGetTime(int i) const;
    // The first and last keys' times; false without keys.
    bool KeyGetEndTimes(OzmInt64& first, OzmInt64& last) const;
    OzmFloat KeyGetValue(int i) const;
    OzmUInt32 KeyGetFlags(int i) const;
    OzmUInt32 KeyGetInterpolation(int i) const { return KeyGetFlags(i) & 0xE; }
    OzmUInt32 KeyGetTangentMode(int i, bool withModifiers = false) const
    {
        return KeyGetFlags(i) & (withModifiers ? 0x7F00u : 0x0F00u);
    }
    OzmUInt32 KeyGetWeightedMode(int i) const { return KeyGetFlags(i) & OzmAnimCurveDef::eWeightedAll; }
    OzmUInt32 KeyGetVelocityMode(int i) const { return KeyGetFlags(i) & OzmAnimCurveDef::eVelocityAll; }
    OzmFloat KeyGetDataFloat(int i, int word) const;
    OzmFloat KeyGetDataValue(int i, OzmAnimCurveDef::EDataIndex d) const;
    void KeySetDataValue(int i, OzmAnimCurveDef::EDataIndex d, OzmFloat x);
    void KeySetDataFloat(int i, int word, OzmFloat x);
    void KeySetTangentModeBits(int i, OzmUInt32 mode, bool exact);
    void KeySetWeightedModeBits(int i, OzmUInt32 bits, OzmUInt32 mask);
    void KeySetVelocityModeBits(int i, OzmUInt32 bits, OzmUInt32 mask);
    void UnshareKeyAttr(int i);
    // Gives key i these flags and data words. At i equal to the count the
    // key is appended; false when i has no room. The key gets a record of
    // its own, unless it is appended inside a bracket whose close would
    // merge it into its left neighbour's record (or the default one): it
    // shares that record at once. Writing a record a key shares therefore
    // goes through copy on write, as for any shared record. Keys share at
    // once only while the bracket does nothing but append: the first other
    // change to the keys gives the keys that shared at once records of their
    // own again, and the close alone merges from then on.
    bool KeySetAttr(int i, OzmUInt32 flags, const OzmUInt32* data);
    void ShareEqualKeyAttrs(int first, int last);
    OzmUInt32 GetOptions() const { return mOptions; }
    int GetMergeThreshold() const { return mMergeThreshold; }

    // Fractional index of time: i + f between keys i and i + 1, -1 without
    // keys, -0.5 before the first key, count - 0.5 after the last. Starts
    // from *hint (or the curve's own hint) and leaves the position there.
    double KeyFind(OzmTime time, int* hint = nullptr);
    // -1 when time is before the last key. The default record's count
    // catches up in batches: at the latest when a bracket closes or the keys
    // are cleared.
    int KeyAppend(OzmTime time, OzmFloat value);
    // KeyAppend of n keys at once, for a reader that has a whole channel:
    // each time after the one before it, the first after the last key.
    // False, nothing appended, when a time does not follow or room cannot
    // be made.
    bool KeysAppendDefault(int n, const OzmInt64* times, const OzmFloat* values);
    // Removes in one pass every key whose mark shares a bit with mask
    // (marks has a byte per key), keeping the order of the others.
    void RemoveMarkedKeys(const unsigned char* marks, unsigned char mask = 0xFF);
    void KeyClear();
    // Exchanges the keys (and their room) with other's; each keeps its other
    // settings. Recorded as a key change on both.
    void SwapKeys(VFCurveKeyStore& other);

    // The candidate: a value proposed at a time (VFCurve makes and commits
    // it), which any change to the keys drops.
    void ClearCandidate();
    bool HasCandidate() const { return mCandidateTime != OzmTime::kInfinite; }

    // Modification bracket and change record.
    void KeyModifyBegin();
    // An end without a matching begin is ignored.
    void KeyModifyEnd();
    int GetModifyDepth() const { return mModifyDepth; }
    void RecordChange(OzmUInt32 flags, int index);
    OzmUInt32 GetChangeFlags() const { return mChangeFlags; }
    int GetChangeFirst() const { return mChangeFirst; }
    int GetChangeLast() const { return mChangeLast; }
    int GetChangeCount() const { return mChangeCount; }
    // Every change passes through RecordChange or one of the few writers
    // that bypass the change record, and each of them counts an edit.
    VFCurveStamp GetEditStamp() const { return {mSerial, mEdits}; }

    // Bulk key access: plain arrays, for the storage of whole curves and
    // other readers and writers of many keys. Keys [first, first + n) must
    // exist. Null arrays are skipped; words come four per key, and a key
    // without attribute reads flags 0 and words 0.
    void KeysGet(int first, int n, OzmInt64* times, OzmFloat* values, OzmUInt32* flags, OzmUInt32* words) const;
    // each(records, count) over the stored records of keys [first, first +
    // n), block by block, in key order: for a writer that reads every key
    // once. A record's attribute may be null (flags and words then read 0).
    template <class Each>
    void ForEachKeyRecord(int first, int n, Each each) const
    {
        for (int k = 0, block = first / kKeysPerBlock, j = first % kKeysPerBlock; k < n; ++block, j = 0)
        {
            const int count = n - k < kKeysPerBlock - j ? n - k : kKeysPerBlock - j;
            each(static_cast<const VFCurveKeyRecord*>(mBlocks[block] + j), count);
            k += count;
        }
    }
    // Runs of neighbouring keys that share one attribute record.
    int KeyAttrRunCount() const;
    // Each run's flags, four data words and number of keys, in key order.
    void KeysGetAttrRuns(OzmUInt32* flags, OzmUInt32* words, OzmUInt32* counts) const;
    // Appends n keys at these times, taken as they come: a loader removes
    // the keys out of order itself (RemoveMarkedKeys). Null values give 0.
    // Null flags (words then unused) leave the keys without attribute until
    // KeysSetAttrRuns gives them theirs; keys left without one must be
    // removed before the curve is used. Otherwise each key shares the record
    // of the key before it, or the default one, when equal in content. False,
    // nothing appended, when n is below 0, the count would pass kMaxKeyCount
    // or room cannot be made.
    bool KeysAppend(int n, const OzmInt64* times, const OzmFloat* values, const OzmUInt32* flags,
                    const OzmUInt32* words);
    // As KeysAppend without values or attributes, key k's time given by
    // timeOf(k): for a reader that converts the times as they go in. With
    // outOfOrder, outOfOrder[k] tells whether key k's time fails to follow
    // the last key appended that does (RemoveMarkedKeys then takes those
    // away). Returns how many fail, or -1 when nothing could be appended.
    template <class TimeOf>
    int KeysAppendTimes(int n, TimeOf timeOf, unsigned char* outOfOrder = nullptr);
    // Appends n keys of one attribute content (flags and four data words,
    // none a NaN), fill(records, k, count) writing the time and value of
    // keys k to k + count - 1 into the records, block by block: for a reader
    // that parses a run of like keys straight into the curve. The keys
    // share their record as KeysAppend leaves them: the last key's before
    // them, the default one or a record of their own. False, nothing
    // appended, as for KeysAppend or for a NaN word.
    template <class Fill>
    bool KeysAppendUniform(int n, OzmUInt32 flags, const OzmUInt32* words, Fill fill);
    // Appends n keys at these times and values as n KeySetAttr appends (each
    // followed by its time and value) leave them once the open bracket
    // closes: for a reader that has a whole curve's keys. Run j gives its
    // counts[j] keys flags[j] and words 4j to 4j + 3; without counts, run j
    // is key j (runs then equals n). Keys share records as the merge at the
    // close would leave them, else each has its own. Times are taken as they
    // come. False, nothing appended, when n is below 0, the runs do not
    // hold n keys, or room cannot be made.
    bool KeysAppendWritten(int n, const OzmInt64* times, const OzmFloat* values, int runs, const OzmUInt32* flags,
                           const OzmUInt32* words, const int* counts = nullptr);
    void KeysSetValues(int first, int n, const OzmFloat* values);
    // Rounded to single precision.
    void KeysSetValues(int first, int n, const double* values);
    // Gives keys from first on, still without attribute, their attributes
    // by runs: counts[j] keys take flags[j] and words 4j to 4j + 3 (runs of
    // 0 keys are skipped). The first run keeps its own record; each later
    // one shares the record before it, or the default one, when equal in
    // content, as ShareEqualKeyAttrs would leave them. Runs past the last
    // key are cut. Returns how many keys got an attribute (0 when memory
    // runs out).
    int KeysSetAttrRuns(int first, int runs, const OzmUInt32* flags, const OzmUInt32* words, const int* counts);
    // A load: LoadBegin opens a modification bracket and drops every key,
    // LoadEnd closes it without recording the load as a change.
    void LoadBegin();
    void LoadEnd();

protected:
    VFCurveKeyStore();
    // Virtual so that the curve built on the store shares its start: calls
    // between the layers need no adjustment of the object's address.
    virtual ~VFCurveKeyStore();

    static double TickSpan(OzmInt64 from, OzmInt64 to) { return VFCurveTickSpan(from, to); }
    // Slot i, which must lie inside the allocated blocks.
    VFCurveKeyRecord& Slot(int i) const { return mBlocks[i / kKeysPerBlock][i % kKeysPerBlock]; }
    bool HasRoom(int i) const
    {
        return i >= 0 && i / kKeysPerBlock <= mLastBlock && mBlocks && mBlocks[i / kKeysPerBlock];
    }
    VFCurveKeyAttr* AttrAt(int i) const { return i >= 0 && i < mKeyCount ? Slot(i).mAttr : nullptr; }
    OzmUInt32 FlagsAt(int i) const
    {
        const VFCurveKeyAttr* a = AttrAt(i);
        return a ? a->mFlags : 0;
    }
    OzmFloat WordAt(int i, int word) const
    {
        const VFCurveKeyAttr* a = AttrAt(i);
        return a ? __builtin_bit_cast(OzmFloat, a->mData[word]) : 0.0f;
    }
    // Duration of the segment from key a to key b in seconds.
    double SegmentSeconds(int a, int b) const { return TickSpan(Slot(a).mTime, Slot(b).mTime) * kSecondsPerTick; }
    // The last key whose time is at or before t (before t when strict), -1
    // when there is none; the keys must be in time order.
    int LastKeyBefore(OzmInt64 t, bool strict) const;
    // Moves n slots from src to dst, block by block.
    void MoveKeys(int dst, int src, int n);
    // Opens slot n for a new key (room made, keys moved up, count + 1).
    void OpenSlot(int n);
    // Opens n slots at index at (room made, keys moved up once, count + n).
    bool OpenSlots(int at, int n);
    // Copies n records of other from otherFirst into slots from at, sharing
    // their attribute records.
    void CopyRecordsFrom(int at, const VFCurveKeyStore& other, int otherFirst, int n);
    // Drops every key but keeps the blocks, for a curve about to be filled
    // again; slots from zeroFrom on are cleared, the ones before are left
    // for the caller to overwrite. Returns the old count.
    int DropKeysKeepingRoom(int zeroFrom);
    // Room for n keys more: false, nothing changed, when n is below 0, the
    // count would pass kMaxKeyCount or memory runs out. The caller writes
    // all n records (blocks it fills whole are not zero filled).
    bool RoomToAppend(int n);
    // ResizeKeyBuffer's growth: room for n keys, of which the written ones
    // from the count on are filled by the caller.
    bool MakeRoom(int n, int written);
    // Room made on a store without blocks: the table and the first
    // kSlabBlocks blocks in one allocation (a curve filled at once would
    // otherwise take and give back a block per 42 keys); MakeRoom adds the
    // rest.
    void MakeSlab(int n, int written);
    // Whether p lies in the slab, whose blocks and table are given back with
    // it only.
    bool InSlab(const void* p) const
    {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(mSlab) && at < reinterpret_cast<uintptr_t>(mSlabEnd);
    }
    void ReleaseBlock(VFCurveKeyRecord* block)
    {
        if (!InSlab(block)) VFCurveBlockRelease(block, VFCurveBlockCache::kBlockSize);
    }
    // KeyClear without recording the change.
    void ReleaseKeys();
    // Exchanges the keys and their room with other's, nothing recorded.
    void SwapRoom(VFCurveKeyStore& other);
    // The count grown by the n keys written from first on.
    void Appended(int first, int n);
    // Extends the count to i + 1, giving the keys in between the default
    // attribute; records the keys added.
    void GrowCountTo(int i);
    VFCurveKeyAttr* MakeAttrUnique(int i);
    // The record a key appended at i with this content shares as the merge
    // at the bracket's close would leave it; null when it keeps its own.
    VFCurveKeyAttr* SharedOnAppend(int i, OzmUInt32 flags, const OzmUInt32* data) const;
    // Sharing at once leaves keys as the close's merge would only while the
    // keys are appended in a row: a removal or an insertion moves them out
    // of the range the close merges, or leaves too few keys for it to merge
    // at all. Such a change first calls BarEarlySharing: the keys that
    // shared at once get records of their own again and nothing shares at
    // once until the bracket closes. An append that takes records its own
    // way first calls SettleEarlyShares (the same, without the bar); a
    // change that drops every key, ForgetEarlyShares.
    void BarEarlySharing()
    {
        SettleEarlyShares();
        mMergedAt = 0;
        if (mModifyDepth > 0) mEarlyBarred = true;
    }
    void SettleEarlyShares()
    {
        if (mEarlyFrom >= 0) UnshareEarlyShares();
    }
    void ForgetEarlyShares() { mEarlyFrom = -1; }
    void UnshareEarlyShares();
    void SetFlagsCopyOnWrite(int i, OzmUInt32 flags);
    void FlushDefaultRefs();
    // Counts an edit of these keys and, when they were evaluated since their
    // last edit, of the curves as a whole: evaluation caches compare the
    // count of all curves' edits, so that an answer read from this curve is
    // seen to be out of date without asking the curve. The edits of a curve
    // nobody evaluated (one being built or filtered) change no answer, and
    // stay off the shared count.
    void NoteEdit()
    {
        ++mEdits;
        if (mReadSinceEdit)
        {
            mReadSinceEdit = false;
            OzmNodePivotData::NoteCurveEdit();
        }
    }

    OzmUInt32 mOptions;
    int mMergeThreshold;
    int mModifyDepth;
    VFCurveKeyRecord** mBlocks;
    int mKeyCount;
    int mKeyCapacity;
    int mLastBlock;
    int mFindHint;
    OzmInt64 mCandidateTime;
    OzmFloat mCandidateValue;
    OzmUInt32 mChangeFlags;
    int mChangeFirst;
    int mChangeLast;
    int mChangeCount;
    // Keys appended with the default record and not yet added to its count.
    int mPendingDefaultRefs;
    OzmUInt64 mSerial;
    OzmUInt64 mEdits;
    // The first of the keys appended in the open bracket since one first
    // shared a record at once, -1 when none did; and whether the bracket
    // changed the keys other than by appending (nothing then shares at
    // once).
    int mEarlyFrom = -1;
    bool mEarlyBarred = false;
    // The edit count right after a bulk write (KeysAppendWritten) that left
    // every key as the open bracket's close would merge them: all of them
    // written by such writes in a row, from an empty curve on. While no edit
    // follows, the close has nothing to merge. 0 when not so.
    OzmUInt64 mMergedAt = 0;
    // Whether a value was evaluated from the keys since their last edit:
    // only then can a cache hold an answer that the next edit changes.
    mutable bool mReadSinceEdit = false;
    // What a bulk write into an empty curve left, while no edit follows it
    // (mFilledAt equal to the edit count): the end times, and the one record
    // every key shares (null when they have several). The span of a curve
    // filled at once, and its clearing, then need no pass over its blocks,
    // which by then have mostly left the cache. 0 when not so.
    OzmUInt64 mFilledAt = 0;
    OzmInt64 mFilledFirst = 0;
    OzmInt64 mFilledLast = 0;
    VFCurveKeyAttr* mFilledAttr = nullptr;
    bool IsAsFilled() const { return mFilledAt != 0 && mFilledAt == mEdits; }
    // The one allocation of MakeSlab, null when the room was made otherwise.
    char* mSlab = nullptr;
    char* mSlabEnd = nullptr;

private:
    VFCurveKeyStore(const VFCurveKeyStore&) = delete;
    VFCurveKeyStore& operator=(const VFCurveKeyStore&) = delete;
};

template <class TimeOf>
int VFCurveKeyStore::KeysAppendTimes(int n, TimeOf timeOf, unsigned char* outOfOrder)
{
    SettleEarlyShares();
    if (!RoomToAppend(n)) return -1;
    const int first = mKeyCount;
    // Block by block, the time of each key written as it is made.
    auto walk = [&](auto&& write) {
        for (int k = 0, block = first / kKeysPerBlock, j = first % kKeysPerBlock; k < n; ++block, j = 0)
        {
            VFCurveKeyRecord* r = mBlocks[block] + j;
            VFCurveKeyRecord* stop = r + (n - k < kKeysPerBlock - j ? n - k : kKeysPerBlock - j);
            for (; r != stop; ++r, ++k) *r = VFCurveKeyRecord{write(k), nullptr, 0.0f};
        }
    };
    int late = 0;
    if (outOfOrder)
    {
        OzmInt64 last = 0;
        bool any = false;
        walk([&](int k) {
            const OzmInt64 t = timeOf(k);
            const bool fails = any && t <= last;
            outOfOrder[k] = fails;
            late += fails;
            if (!fails)
            {
                last = t;
                any = true;
            }
            return t;
        });
    }
    else
    {
        walk(timeOf);
    }
    Appended(first, n);
    return late;
}

template <class Fill>
bool VFCurveKeyStore::KeysAppendUniform(int n, OzmUInt32 flags, const OzmUInt32* words, Fill fill)
{
    VFCurveKeyAttr content{flags, {words[0], words[1], words[2], words[3]}, 0};
    if (n == 0) return true;
    if (!VFCurveKeyAttrPool::SameContent(&content, flags, words) || !RoomToAppend(n)) return false;
    SettleEarlyShares();
    const int first = mKeyCount;
    VFCurveKeyAttr* previous = first > 0 ? Slot(first - 1).mAttr : nullptr;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    VFCurveKeyAttr* a;
    if (VFCurveKeyAttrPool::SameContent(previous, flags, words))
        a = previous;
    else if (VFCurveKeyAttrPool::SameContent(def, flags, words))
        a = def;
    else
    {
        a = VFCurveKeyAttrPool::Allocate();
        *a = content;
    }
    VFCurveKeyAttrPool::AddRef(a, n);
    for (int k = 0, block = first / kKeysPerBlock, j = first % kKeysPerBlock; k < n; ++block, j = 0)
    {
        VFCurveKeyRecord* r = mBlocks[block] + j;
        const int count = n - k < kKeysPerBlock - j ? n - k : kKeysPerBlock - j;
        fill(r, k, count);
        for (VFCurveKeyRecord* stop = r + count; r != stop; ++r) r->mAttr = a;
        k += count;
    }
    Appended(first, n);
    return true;
}
