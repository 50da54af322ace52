#pragma once
// VFCurve: the keyed-curve engine under every animation curve. Keys are kept
// in time order in blocks of 42 records; each key points at a shared
// attribute record (interpolation, tangent mode, slopes, weights,
// velocities). Times are OzmTime ticks, values float32, slopes value units
// per second. A key's left side lives in the previous key's record.
//
// Out-of-range indices read as a zero key (time 0, value 0, no attribute)
// and writes to them are refused. Changes are recorded in a change record;
// KeyModifyBegin/KeyModifyEnd nest, and closing the outermost bracket merges
// equal neighbouring attribute records.

#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve_pools.h"
#include "base/hook_new.h"
#include "base/ozm_time.h"
#include "base/ozm_types.h"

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

// Weighted segment: the parameter s at which the time Bezier with control
// points 0, w1, 1 - w2, 1 reaches x, by at most 15 secant steps; in [0, 1].
OzmFloat VFCurveSolveBezierParameter(OzmFloat x, OzmFloat rightWeight, OzmFloat nextLeftWeight);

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

class OzmAnimFieldIO;

class VFCurve : public OzmHookAllocated
{
public:
    static constexpr int kKeysPerBlock = 42;
    static constexpr int kKeysPerTableStep = 1344;
    static constexpr int kMaxKeyCount = 0x7FFFFAC0;
    static constexpr double kSecondsPerTick = 1.0 / double(OzmTime::kTicksPerSecond);

    // Extrapolation modes; 5 repeats the key range adding the value
    // difference of the last and first key at every repetition.
    enum EExtrapolation : int
    {
        eConstant = 1,
        eRepetition = 2,
        eMirrorRepetition = 3,
        eKeepSlope = 4,
        eCumulativeRepetition = 5
    };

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

    // Continuity modes of CommitCandidate.
    enum EContinuity : OzmUInt32
    {
        eContinuitySmooth = 0,
        eContinuityFlat = 0x100000,
        eContinuityCorner = 0x200000,
        eContinuityInsert = 0x400000
    };

    VFCurve();
    virtual ~VFCurve();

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
    // Gives key i these flags and data words (sharing nothing). At i equal
    // to the count the key is appended; false when i has no room.
    bool KeySetAttr(int i, OzmUInt32 flags, const OzmUInt32* data);
    void ShareEqualKeyAttrs(int first, int last);

    const OzmFloat* GetColor() const { return mColor; }
    void SetColor(OzmFloat r, OzmFloat g, OzmFloat b);
    OzmFloat GetValue() const { return mDefaultValue; }
    void SetDefaultValue(OzmFloat value);
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    OzmUInt32 GetOptions() const { return mOptions; }
    int GetMergeThreshold() const { return mMergeThreshold; }

    int GetPreExtrapolation() const { return mPreMode; }
    int GetPreExtrapolationCount() const { return mPreCount; }
    int GetPostExtrapolation() const { return mPostMode; }
    int GetPostExtrapolationCount() const { return mPostCount; }
    void SetPreExtrapolation(int mode);
    void SetPreExtrapolationCount(int count);
    void SetPostExtrapolation(int mode);
    void SetPostExtrapolationCount(int count);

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

    // Editing.
    // Fractional index of time: i + f between keys i and i + 1, -1 without
    // keys, -0.5 before the first key, count - 0.5 after the last. Starts
    // from *hint (or the curve's own hint) and leaves the position there.
    double KeyFind(OzmTime time, int* hint = nullptr);
    int KeyAdd(OzmTime time, const VFCurveKey& key, int* hint = nullptr);
    // -1 when otherIndex is not a key of other.
    int KeyAddFrom(OzmTime time, VFCurve& other, int otherIndex, int* hint = nullptr);
    int KeyAddAtCurveValue(OzmTime time, int* hint = nullptr);
    // -1 when time is before the last key. The default record's count
    // catches up in batches: at the latest when a bracket closes or the keys
    // are cleared.
    int KeyAppend(OzmTime time, OzmFloat value);
    // -1 when the key cannot be made.
    int KeyInsert(OzmTime time, int* hint = nullptr);
    bool KeySet(int i, const VFCurveKey& key);
    bool KeySetFrom(int i, VFCurve& other, int otherIndex);
    void KeySetTime(int i, OzmTime time);
    void KeySetValue(int i, OzmFloat value);
    bool KeyRemove(int i);
    bool KeyRemove(int start, int end);
    bool KeyRemoveTimeRange(OzmTime start, OzmTime stop, bool inclusive);
    // Removes in one pass every key whose mark shares a bit with mask
    // (marks has a byte per key), keeping the order of the others.
    void RemoveMarkedKeys(const unsigned char* marks, unsigned char mask = 0xFF);
    void KeyClear();
    bool KeyScaleValue(bool selectedOnly, OzmFloat factor);
    bool KeyScaleValueAndTangent(bool selectedOnly, OzmFloat factor);
    // Copying a curve onto itself does nothing.
    void CopyFrom(VFCurve& other, bool withKeys);
    // Exchanges the keys (and their room) of the two curves; each keeps its
    // other settings. Recorded as a key change on both.
    void SwapKeys(VFCurve& other);
    VFCurve* Clone();

    // Candidate value.
    bool SetCandidate(OzmTime time, OzmFloat value);
    void ClearCandidate();
    bool HasCandidate() const { return mCandidateTime != OzmTime::kInfinite; }
    OzmFloat EvaluateCandidate(OzmTime time, int* hint = nullptr);
    bool CommitCandidate(int* hint, OzmUInt32 interpolation, OzmUInt32 tangentMode, OzmUInt32 continuity,
                         bool keepTangents, OzmTime time, double tolerance);

    // Tangents.
    OzmFloat KeyGetLeftDerivative(int i) const;
    OzmFloat KeyGetRightDerivative(int i) const;
    OzmFloat KeyGetLeftAuto(int i, bool flatCheck = false) const;
    OzmFloat KeyGetRightAuto(int i, bool flatCheck = false) const;
    bool KeyIsLeftTangentWeighted(int i) const;
    bool KeyIsRightTangentWeighted(int i) const;
    OzmFloat KeyGetLeftTangentWeight(int i) const;
    OzmFloat KeyGetRightTangentWeight(int i) const;
    bool KeyHasLeftTangentVelocity(int i) const;
    bool KeyHasRightTangentVelocity(int i) const;
    OzmFloat KeyGetLeftTangentVelocity(int i) const;
    OzmFloat KeyGetRightTangentVelocity(int i) const;
    OzmAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int i) const;
    OzmAnimCurveTangentInfo KeyGetRightDerivativeInfo(int i) const;
    bool KeyIsPureAuto(int i) const;
    OzmFloat KeyGetLeftBezierValue(int i) const;
    OzmFloat KeyGetRightBezierValue(int i) const;

    void KeySetLeftDerivative(int i, OzmFloat slope);
    void KeySetRightDerivative(int i, OzmFloat slope);
    void KeySetLeftAuto(int i, OzmFloat autoValue);
    void KeySetRightAuto(int i, OzmFloat autoValue);
    void KeySetLeftTangentWeight(int i, OzmFloat weight, bool adjust = false);
    // Refused on TCB keys, whose word 2 holds the bias.
    void KeySetRightTangentWeight(int i, OzmFloat weight, bool adjust = false);
    void KeySetLeftTangentWeightedMode(int i, bool on);
    void KeySetRightTangentWeightedMode(int i, bool on);
    void KeySetLeftTangentVelocity(int i, OzmFloat velocity);
    void KeySetRightTangentVelocity(int i, OzmFloat velocity);
    void KeySetLeftTangentVelocityMode(int i, bool on);
    void KeySetRightTangentVelocityMode(int i, bool on);
    void KeySetLeftDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative);
    void KeySetRightDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative);

    // Evaluation.
    OzmFloat Evaluate(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateIndex(double index) const;
    double KeyFindExtrapolated(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateLeftDerivative(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateRightDerivative(OzmTime time, int* hint = nullptr);

    // Range replacement: this curve's keys over [start + offset, stop +
    // offset] give way to source's keys of [start, stop] moved by offset,
    // the joins keeping the slopes this curve had there. A start of
    // -infinite or a stop of +infinite means source's first or last key and
    // leaves that join alone. With boundary keys, a source without keys in
    // the span leaves a flat step at its default value.
    void ReplaceRange(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                      OzmTime offset);
    // Copied values become rangeOffset + value (rangeOffset - value when
    // mirrored, user slopes negated); keys after the span get restOffset the
    // same way. For Euler channels.
    void ReplaceRangeWithOffsets(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat rangeOffset,
                                 OzmFloat restOffset, bool mirrorRange, bool mirrorRest, bool exactRange,
                                 bool boundaryKeys, OzmTime offset);
    // Copied values scaled by a factor running linearly from startScale to
    // stopScale over the span. For quaternion channels.
    void ReplaceRangeScaled(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat startScale,
                            OzmFloat stopScale, bool exactRange, bool boundaryKeys, OzmTime offset);

    // Whole-key writes, resampling and splicing.
    // Writes key i whole; i must be a key or the count, inside the room
    // made by ResizeKeyBuffer. Weights are clamped to [1.0001e-4, 0.99].
    bool KeyWrite(int i, OzmTime time, OzmFloat value, OzmUInt32 interpolation, OzmUInt32 tangentMode,
                  OzmFloat rightSlope, OzmFloat nextLeftSlope, OzmUInt32 weightedMode, OzmFloat rightWeight,
                  OzmFloat nextLeftWeight, OzmFloat rightVelocity, OzmFloat nextLeftVelocity);
    void KeySetInterpolationBits(int i, OzmUInt32 interpolation);
    // Fills destination with samples of this curve every period from start,
    // plus one at stop with addStopKey when the period does not divide the
    // span. False, destination untouched, for an empty or infinite span, a
    // period not above 0 or more samples than kMaxKeyCount.
    bool ResampleTo(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, OzmUInt32 interpolation,
                    OzmUInt32 tangentMode, bool addStopKey);
    // As ResampleTo, each sample taking the kind of the key at or before it
    // and user slopes from this curve.
    bool ResampleToKeepingTangents(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period,
                                   bool addStopKey);
    // result = this curve's keys before span's first key, span's keys, then
    // this curve's keys after span's last key, with the joins' user slopes
    // carried over. result may be this curve or span.
    bool Splice(VFCurve& span, VFCurve& result);

    // Bulk key access: plain arrays, for the storage of whole curves and
    // other readers and writers of many keys. Keys [first, first + n) must
    // exist. Null arrays are skipped; words come four per key, and a key
    // without attribute reads flags 0 and words 0.
    void KeysGet(int first, int n, OzmInt64* times, OzmFloat* values, OzmUInt32* flags, OzmUInt32* words) const;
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

    // Native storage, through the hooks the file codec installs
    // (vf_curve_storage.h). Store writes "Default" and, unless defaultsOnly,
    // the keys at store version 4004/4005 (key list) or 4007-4009 (key
    // arrays), the extrapolation and, with withColor, the colour. Retrieve
    // reads the curve from the current block; false when it holds no
    // "Default". Data problems are reported through the file and never fail
    // the read.
    bool Store(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor, int version) const;
    bool Retrieve(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor);
    // Null when the block holds no "Default" (curve untouched); else curve,
    // or a new curve when it is null, read from the file.
    static VFCurve* RetrieveOrCreate(OzmAnimFieldIO& file, VFCurve* curve, bool defaultsOnly, bool withColor);

private:
    struct RangeEdit;
    void ReplaceRangeWith(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                          OzmTime offset, const RangeEdit& edit);
    // Opens n slots at index at (room made, keys moved up once, count + n).
    bool OpenSlots(int at, int n);
    // Keys start to end replaced by n open slots with one move of the keys
    // after them, leaving the curve as KeyRemove(start, end) then
    // OpenSlots(start, n) would; false, changing nothing, where that needs
    // the two steps.
    bool ReplaceKeysWithSlots(int start, int end, int n);
    // The indices KeyRemoveTimeRange removes (last < first for none).
    void KeyTimeRangeIndices(OzmTime start, OzmTime stop, bool inclusive, int* first, int* last);
    // Copies n records of other from otherFirst into slots from at, sharing
    // their attribute records.
    void CopyRecordsFrom(int at, const VFCurve& other, int otherFirst, int n);
    // Drops every key but keeps the blocks, for a curve about to be filled
    // again; slots from zeroFrom on are cleared, the ones before are left
    // for the caller to overwrite. Returns the old count.
    int DropKeysKeepingRoom(int zeroFrom);
    void SolveTcbFromSlopes(int i, OzmFloat leftSlope, OzmFloat rightSlope);
    bool ResampleInto(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, bool keepTangents,
                      OzmUInt32 interpolation, OzmUInt32 tangentMode, bool addStopKey);

private:
    VFCurve(const VFCurve&) = delete;
    VFCurve& operator=(const VFCurve&) = delete;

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
    double SegmentSeconds(int a, int b) const
    {
        return TickSpan(Slot(a).mTime, Slot(b).mTime) * kSecondsPerTick;
    }
    // The last key whose time is at or before t (before t when strict), -1
    // when there is none; the keys must be in time order.
    int LastKeyBefore(OzmInt64 t, bool strict) const;
    // Moves n slots from src to dst, block by block.
    void MoveKeys(int dst, int src, int n);
    // Opens slot n for a new key (room made, keys moved up, count + 1).
    void OpenSlot(int n);
    // Extends the count to i + 1, giving the keys in between the default
    // attribute; records the keys added.
    void GrowCountTo(int i);
    VFCurveKeyAttr* MakeAttrUnique(int i);
    void SetFlagsCopyOnWrite(int i, OzmUInt32 flags);
    void StoreAdjustedWeight(int i, int half, int slopeWord, OzmFloat weight);
    void RemoveOne(int i);
    void FlushDefaultRefs();
    // Counts an edit of this curve and, when it was evaluated since its
    // last edit, of the curves as a whole.
    void NoteEdit();

    // Tangent helpers.
    OzmFloat Secant(int a, int b) const;
    void Secants(int i, OzmFloat* left, OzmFloat* right) const;
    OzmFloat CentralSlope(int i) const;
    OzmFloat ProgressiveClampSlope(int i) const;
    void FlatSides(int i, bool* leftFlat, bool* rightFlat) const;
    OzmFloat AutoSlope(int i, OzmUInt32 modeFlags, OzmFloat x, bool leftSide) const;
    OzmFloat TcbLeft(int i, int holder) const;
    OzmFloat TcbRight(int i) const;
    OzmFloat LeftAutoToSlope(int i, OzmFloat x) const;
    OzmFloat RightAutoToSlope(int i, OzmFloat x) const;
    OzmFloat LeftSlopeToAuto(int i, OzmFloat slope) const;
    OzmFloat RightSlopeToAuto(int i, OzmFloat slope) const;
    OzmFloat SegmentSlope(double x, bool left) const;

    OzmFloat mColor[3];
    OzmFloat mDefaultValue;
    OzmUInt32 mOptions;
    int mMergeThreshold;
    int mModifyDepth;
    VFCurveKeyRecord** mBlocks;
    int mKeyCount;
    int mKeyCapacity;
    int mLastBlock;
    int mPreMode;
    int mPreCount;
    int mPostMode;
    int mPostCount;
    int mTag;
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
    // Whether a value was evaluated from the curve since its last edit:
    // only then can a cache hold an answer that the next edit changes.
    mutable bool mReadSinceEdit = false;
};

VFCurve* VFCurveCreate();
