// The keyed-curve engine's settings and editing: adding, setting and
// removing keys, scaling values, copying whole curves and the candidate
// value.
#include "animation/curve/vf_curve.h"

#include <cmath>
#include <cstring>

namespace {

// Edits a keyed curve in place and keeps its candidate value. Adding searches for the time first,
// then overwrites the key found there or opens a slot; setting writes a known index, and removing
// closes the gap. A key's left tangent side is stored in the record of the key before it, so
// removal reads that side beforehand and writes it back afterwards. Attribute records are shared
// by reference count, so copied pointers are counted and a record is made unique before its words
// are scaled.
constexpr OzmUInt32 kCubic = OzmAnimCurveDef::eInterpolationCubic;
// Cubic (0x8) with an automatic tangent (0x100) that is time independent (0x2000).
constexpr OzmUInt32 kDefaultKeyFlags = 0x2108;
// Word 2 carries two int16 weights, this key's right one and the next key's left one; both get
// 3333.
constexpr OzmUInt32 kDefaultWeightWord = 3333u | (3333u << 16);

// Slopes are kept as integer words; copying the bytes reinterprets them without a numeric
// conversion, so 0x3F800000 gives 1.0.
OzmFloat FloatOf(OzmUInt32 word)
{
    OzmFloat x;
    std::memcpy(&x, &word, sizeof x);
    return x;
}

// Inverse of FloatOf: 1.0 becomes 0x3F800000, where a cast would give 1.
OzmUInt32 WordOf(OzmFloat x)
{
    OzmUInt32 word;
    std::memcpy(&word, &x, sizeof word);
    return word;
}

}  // namespace

VFCurve::VFCurve()
    : mColor{1.0f, 1.0f, 1.0f}, mDefaultValue(0.0f), mPreMode(eConstant), mPreCount(0), mPostMode(eConstant),
      mPostCount(0), mTag(0)
{}

VFCurve::~VFCurve() = default;

VFCurve* VFCurveCreate()
{
    return new VFCurve();
}

// ---------------------------------------------------------------------------
// Settings

void VFCurve::SetColor(OzmFloat r, OzmFloat g, OzmFloat b)
{
    mColor[0] = r;
    mColor[1] = g;
    mColor[2] = b;
    // An index of -1 says the change concerns the curve, not one key.
    RecordChange(eChangeAttr, -1);
}

void VFCurve::SetDefaultValue(OzmFloat value)
{
    mDefaultValue = value;
    RecordChange(eChangeDefaultValue, -1);
}

void VFCurve::SetPreExtrapolation(int mode)
{
    // Stored as given; the caller passes a value of EExtrapolation.
    mPreMode = mode;
    RecordChange(eChangeAttr, -1);
}

void VFCurve::SetPreExtrapolationCount(int count)
{
    mPreCount = count;
    RecordChange(eChangeAttr, -1);
}

void VFCurve::SetPostExtrapolation(int mode)
{
    mPostMode = mode;
    RecordChange(eChangeAttr, -1);
}

void VFCurve::SetPostExtrapolationCount(int count)
{
    mPostCount = count;
    RecordChange(eChangeAttr, -1);
}

// ---------------------------------------------------------------------------
// Adding

int VFCurve::KeyAdd(OzmTime time, const VFCurveKey& key, int* hint)
{
    // Without a caller's hint the curve's own one is used. Either way it ends on the key written,
    // which helps a following search nearby.
    int& h = hint ? *hint : mFindHint;
    double p = KeyFind(time, &h);
    int c = int(std::floor(p));
    // A whole position alone does not prove a hit, so the stored time is compared too. The key
    // found is overwritten, which works even when the curve is full.
    if (p >= 0 && p == c && Slot(c).mTime == time.Get())
    {
        VFCurveKey set = key;
        set.mTime = time.Get();
        KeySet(c, set);
        h = c;
        return c;
    }
    if (mKeyCount >= kMaxKeyCount) return -1;
    // The new key goes before the first later key: a position of 2.4 opens slot 3, and old key 3
    // becomes key 4.
    int n = mKeyCount == 0 ? 0 : int(std::ceil(p));
    OpenSlot(n);
    Slot(n).mTime = time.Get();
    Slot(n).mValue = key.mValue;
    KeySetAttr(n, key.mFlags, key.mData);
    h = n;
    RecordChange(eChangeKeysAdded, n);
    mCandidateTime = OzmTime::kInfinite;
    return n;
}

int VFCurve::KeyAddFrom(OzmTime time, VFCurve& other, int otherIndex, int* hint)
{
    if (otherIndex < 0 || otherIndex >= other.mKeyCount) return -1;
    // The key shares other's record, which this curve's own sharing at once
    // must not take for one of its own.
    SettleEarlyShares();
    // Read before anything moves: other may be this curve.
    OzmFloat value = other.Slot(otherIndex).mValue;
    VFCurveKeyAttr* attr = other.Slot(otherIndex).mAttr;
    int& h = hint ? *hint : mFindHint;
    double p = KeyFind(time, &h);
    int c = int(std::floor(p));
    mCandidateTime = OzmTime::kInfinite;
    if (p >= 0 && p == c && Slot(c).mTime == time.Get())
    {
        VFCurveKeyRecord& r = Slot(c);
        // The new reference is taken before the old one is dropped, because both may be the same
        // record.
        VFCurveKeyAttrPool::AddRef(attr);
        VFCurveKeyAttrPool::Unref(r.mAttr);
        r.mAttr = attr;
        r.mValue = value;
        r.mTime = time.Get();
        NoteEdit();
        h = c;
        return c;
    }
    if (mKeyCount >= kMaxKeyCount) return -1;
    int n = mKeyCount == 0 ? 0 : int(std::ceil(p));
    OpenSlot(n);
    VFCurveKeyAttrPool::AddRef(attr);
    Slot(n) = VFCurveKeyRecord{time.Get(), attr, value};
    h = n;
    RecordChange(eChangeKeysAdded, n);
    return n;
}

int VFCurve::KeyAddAtCurveValue(OzmTime time, int* hint)
{
    // Samples the curve before the key exists. A key already at this time keeps its place but gets
    // the default flags and weights.
    VFCurveKey key;
    key.mTime = time.Get();
    key.mValue = Evaluate(time, hint);
    key.mFlags = kDefaultKeyFlags;
    key.mData[2] = kDefaultWeightWord;
    return KeyAdd(time, key, hint);
}

int VFCurve::KeyInsert(OzmTime time, int* hint)
{
    // With no keys there is no neighbour to copy a tangent mode from, so a default key is made.
    if (mKeyCount == 0)
    {
        KeyAddAtCurveValue(time, hint);
        return mKeyCount == 1 ? 0 : -1;
    }
    if (time.Get() > Slot(mKeyCount - 1).mTime) return KeyAddAtCurveValue(time, hint);
    int n = int(std::ceil(KeyFind(time, hint)));
    if (n > mKeyCount - 1) n = mKeyCount - 1;
    if (n < 0) n = 0;
    // A key already at this time is returned as it stands.
    if (Slot(n).mTime == time.Get()) return n;
    // The new key takes its kind from the key before it, or from key 0 when it goes in front.
    // Between keys 1 and 2, n is 2 and the source is key 1.
    int source = n < 1 ? 0 : n - 1;
    OzmUInt32 interpolation = KeyGetInterpolation(source);
    OzmUInt32 mode = KeyGetTangentMode(source, false);
    // Leaves time and value as the candidate, which the commit below reads because its own time
    // argument is infinite. A candidate already set at this time supplies its value instead of the
    // curve.
    EvaluateCandidate(time, hint);
    bool made = CommitCandidate(hint, interpolation, mode, eContinuitySmooth, true, OzmTime(OzmTime::kInfinite), 0.0);
    return made ? n : -1;
}

// ---------------------------------------------------------------------------
// Setting

bool VFCurve::KeySet(int i, const VFCurveKey& key)
{
    if (i < 0) return false;
    // Times must strictly ascend, so equality with a neighbour is refused too. Among keys at 10,
    // 20 and 30, key 1 accepts 11 to 29. These checks come before slot i is written, so a refusal
    // leaves the key as it was.
    if (i > 0 && i <= mKeyCount && Slot(i - 1).mTime >= key.mTime) return false;
    if (i < mKeyCount - 1 && key.mTime >= Slot(i + 1).mTime) return false;
    if (!HasRoom(i) && (i != mKeyCount || !ResizeKeyBuffer(mKeyCount + 1, false))) return false;
    Slot(i).mTime = key.mTime;
    Slot(i).mValue = key.mValue;
    KeySetAttr(i, key.mFlags, key.mData);
    mCandidateTime = OzmTime::kInfinite;
    return true;
}

bool VFCurve::KeySetFrom(int i, VFCurve& other, int otherIndex)
{
    if (i < 0 || otherIndex < 0 || otherIndex >= other.mKeyCount) return false;
    SettleEarlyShares();
    // Unlike KeyAddFrom, the key takes the time of the other curve's key as well, so that time has
    // to fit between the neighbours here.
    OzmInt64 time = other.Slot(otherIndex).mTime;
    OzmFloat value = other.Slot(otherIndex).mValue;
    VFCurveKeyAttr* attr = other.Slot(otherIndex).mAttr;
    if (i > 0 && i <= mKeyCount && Slot(i - 1).mTime >= time) return false;
    if (i < mKeyCount - 1 && time >= Slot(i + 1).mTime) return false;
    if (!HasRoom(i) && (i != mKeyCount || !ResizeKeyBuffer(mKeyCount + 1, false))) return false;
    VFCurveKeyRecord& r = Slot(i);
    // Counted before the old record is released, since the two may be one.
    VFCurveKeyAttrPool::AddRef(attr);
    VFCurveKeyAttrPool::Unref(r.mAttr);
    r = VFCurveKeyRecord{time, attr, value};
    mCandidateTime = OzmTime::kInfinite;
    // Writing just past the last key appends, so the count grows and an added key is reported
    // instead of a changed one.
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

void VFCurve::KeySetTime(int i, OzmTime time)
{
    // Neighbours are not compared here, unlike in KeySet; the caller keeps the times ascending.
    if (i < 0 || i >= mKeyCount) return;
    Slot(i).mTime = time.Get();
    RecordChange(eChangeTime, i);
}

void VFCurve::KeySetValue(int i, OzmFloat value)
{
    if (i < 0 || i >= mKeyCount) return;
    Slot(i).mValue = value;
    RecordChange(eChangeValue, i);
}

// ---------------------------------------------------------------------------
// Removing

void VFCurve::RemoveOne(int i)
{
    BarEarlySharing();
    // The last remaining key hands its value to the default, so the emptied curve keeps that
    // level.
    if (mKeyCount == 1) SetDefaultValue(Slot(0).mValue);
    bool hasNext = i < mKeyCount - 1;
    OzmAnimCurveTangentInfo info;
    if (hasNext) info = KeyGetLeftDerivativeInfo(i + 1);
    // Kept aside because the move overwrites slot i, and the reference is dropped only after that.
    VFCurveKeyAttr* removed = Slot(i).mAttr;
    MoveKeys(i, i + 1, mKeyCount - 1 - i);
    // The move left a stale copy here; blanking it stops two slots from naming one record under a
    // single reference.
    Slot(mKeyCount - 1) = VFCurveKeyRecord{};
    --mKeyCount;
    VFCurveKeyAttrPool::Unref(removed);
    // The next key's left side lived in the removed key's record.
    if (hasNext) KeySetLeftDerivativeInfo(i, info, false);
    RecordChange(eChangeKeysRemoved, i);
    mCandidateTime = OzmTime::kInfinite;
}

bool VFCurve::KeyRemove(int i)
{
    if (i < 0 || i >= mKeyCount) return false;
    KeyModifyBegin();
    RemoveOne(i);
    KeyModifyEnd();
    return true;
}

bool VFCurve::KeyRemove(int start, int end)
{
    if (mKeyCount == 0) return false;
    // Out-of-range ends are clamped. A range that is then empty counts as done and returns true,
    // while a curve without keys returns false.
    if (start < 0) start = 0;
    if (end > mKeyCount - 1) end = mKeyCount - 1;
    if (start > end) return true;
    BarEarlySharing();
    KeyModifyBegin();
    // Read before any removal, as it becomes the default value if no key is left.
    OzmFloat firstValue = Slot(0).mValue;
    if (start == end)
    {
        RemoveOne(start);
    }
    else if (start == 0 && end == mKeyCount - 1)
    {
        KeyClear();
    }
    else
    {
        OzmAnimCurveTangentInfo info;
        // Must be read before the records are released, since the left side of key end + 1 lives
        // in the record of key end.
        if (end + 1 < mKeyCount) info = KeyGetLeftDerivativeInfo(end + 1);
        for (int k = start; k <= end; ++k) VFCurveKeyAttrPool::Unref(Slot(k).mAttr);
        // Blocks strictly between start's block and end + 1's hold removed
        // keys only: give them back and close the gap in the table.
        int firstBlock = start / kKeysPerBlock;
        int afterBlock = (end + 1) / kKeysPerBlock;
        int gap = afterBlock - firstBlock - 1;
        if (gap > 0)
        {
            for (int b = firstBlock + 1; b < afterBlock; ++b) ReleaseBlock(mBlocks[b]);
            // Zero when the range ends with the last block, and then there is nothing to shift.
            int moved = mLastBlock - afterBlock + 1;
            if (moved > 0) std::memmove(&mBlocks[firstBlock + 1], &mBlocks[afterBlock], size_t(moved) * sizeof(void*));
            // The shifted pointers still stand at their old places; clearing them leaves each
            // block with one entry.
            for (int b = mLastBlock - gap + 1; b <= mLastBlock; ++b) mBlocks[b] = nullptr;
            mLastBlock -= gap;
        }
        // Old key end + 1 now sits gap blocks lower.
        int closed = gap > 0 ? gap : 0;
        int removed = end - start + 1;
        MoveKeys(start, end + 1 - closed * kKeysPerBlock, mKeyCount - (end + 1));
        int newCount = mKeyCount - removed;
        // Slots past the new count hold leftovers of moved or released keys, so they are blanked
        // up to the end of the last block.
        for (int k = newCount; k < (mLastBlock + 1) * kKeysPerBlock; ++k) Slot(k) = VFCurveKeyRecord{};
        mKeyCount = newCount;
        KeySetLeftDerivativeInfo(start, info, false);
        // The two reports mark both ends of the removed range, in indices from before the removal.
        RecordChange(eChangeKeysRemoved, start);
        RecordChange(eChangeKeysRemoved, end);
        mCandidateTime = OzmTime::kInfinite;
    }
    if (mKeyCount == 0) SetDefaultValue(firstValue);
    KeyModifyEnd();
    return true;
}

bool VFCurve::KeyRemoveTimeRange(OzmTime start, OzmTime stop, bool inclusive)
{
    if (mKeyCount == 0) return false;
    int first, last;
    KeyTimeRangeIndices(start, stop, inclusive, &first, &last);
    return KeyRemove(first, last);
}

void VFCurve::KeyTimeRangeIndices(OzmTime start, OzmTime stop, bool inclusive, int* firstOut, int* lastOut)
{
    // Each search has its own hint, one of them starting from the last key. With keys at 10, 20
    // and 30, a span of 15 to 30 gives 1 to 2 inclusive and 1 to 1 exclusive.
    double pFirst = KeyFind(start, &mFindHint);
    int lastHint = mKeyCount - 1;
    double pLast = KeyFind(stop, &lastHint);
    int first = int(std::ceil(pFirst));
    int last = int(std::floor(pLast));
    if (!inclusive)
    {
        if (pFirst >= 0 && pFirst == std::floor(pFirst) && Slot(first).mTime == start.Get()) ++first;
        if (pLast >= 0 && pLast == std::floor(pLast) && Slot(last).mTime == stop.Get()) --last;
    }
    *firstOut = first;
    *lastOut = last;
}

// ---------------------------------------------------------------------------
// Values and whole curves

bool VFCurve::KeyScaleValue(bool selectedOnly, OzmFloat factor)
{
    KeyModifyBegin();
    // The default value belongs to no key, so it is scaled only when the whole curve is.
    if (!selectedOnly) SetDefaultValue(mDefaultValue * factor);
    for (int k = 0; k < mKeyCount; ++k)
    {
        if (selectedOnly && !(FlagsAt(k) & 0x00010000u)) continue;
        Slot(k).mValue *= factor;
        RecordChange(eChangeValue, k);
    }
    KeyModifyEnd();
    return true;
}

bool VFCurve::KeyScaleValueAndTangent(bool selectedOnly, OzmFloat factor)
{
    KeyModifyBegin();
    if (!selectedOnly) SetDefaultValue(mDefaultValue * factor);
    for (int k = 0; k < mKeyCount; ++k)
    {
        OzmUInt32 flags = FlagsAt(k);
        if (selectedOnly && !(flags & 0x00010000u)) continue;
        Slot(k).mValue *= factor;
        RecordChange(eChangeValue, k);
        if (factor == 1.0f || !Slot(k).mAttr || (flags & 0xE) != kCubic) continue;
        OzmUInt32 basic = flags & 0x0F00u;
        bool user = basic == OzmAnimCurveDef::eTangentUser || basic == OzmAnimCurveDef::eTangentBreak;
        bool automatic = basic == OzmAnimCurveDef::eTangentAuto || basic == OzmAnimCurveDef::eTangentAutoBreak;
        // Keys with TCB tangents stop here: their first two words are tension and continuity,
        // which do not grow with the values.
        if (!user && !automatic) continue;
        if (user)
        {
            // The record may serve other keys too, so this key gets its own before a word changes.
            // A slope of 3 scaled by 2 becomes 6.
            VFCurveKeyAttr* a = MakeAttrUnique(k);
            a->mData[0] = WordOf(FloatOf(a->mData[0]) * factor);
        }
        // Word 1 is the next key's left slope, so it must also be scaled when this key is
        // automatic but the next one has user slopes.
        OzmUInt32 nextBasic = k + 1 < mKeyCount ? FlagsAt(k + 1) & 0x0F00u : 0;
        bool nextUser = nextBasic == OzmAnimCurveDef::eTangentUser || nextBasic == OzmAnimCurveDef::eTangentBreak;
        if (user || nextUser)
        {
            VFCurveKeyAttr* a = MakeAttrUnique(k);
            a->mData[1] = WordOf(FloatOf(a->mData[1]) * factor);
            RecordChange(eChangeAttr, k);
        }
    }
    KeyModifyEnd();
    return true;
}

void VFCurve::CopyFrom(VFCurve& other, bool withKeys)
{
    // Clearing the keys below would destroy the source if it were this curve.
    if (&other == this) return;
    KeyModifyBegin();
    int oldCount = mKeyCount;
    KeyClear();
    if (other.mKeyCount > 0 && withKeys)
    {
        mDefaultValue = other.mDefaultValue;
        ResizeKeyBuffer(other.mKeyCount, false);
        RecordChange(eChangeKeysRemoved, 0);
        RecordChange(eChangeKeysRemoved, oldCount - 1);
        mKeyCount = other.mKeyCount;
        // Whole blocks, byte for byte: every key shares other's records.
        for (int b = 0; b <= (mKeyCount - 1) / kKeysPerBlock; ++b)
            std::memcpy(mBlocks[b], other.mBlocks[b], VFCurveBlockCache::kBlockSize);
        // The block copy duplicated pointers without counting them. References to the default
        // record are summed and added in one call, the others one at a time.
        VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        int defaults = 0;
        for (int k = 0; k < mKeyCount; ++k)
        {
            VFCurveKeyAttr* a = Slot(k).mAttr;
            if (a == def)
                ++defaults;
            else
                VFCurveKeyAttrPool::AddRef(a);
        }
        VFCurveKeyAttrPool::AddRef(def, defaults);
        RecordChange(eChangeKeysAdded, 0);
        RecordChange(eChangeKeysAdded, mKeyCount - 1);
    }
    else
    {
        SetDefaultValue(other.mDefaultValue);
    }
    std::memcpy(mColor, other.mColor, sizeof mColor);
    mTag = other.mTag;
    mPreMode = other.mPreMode;
    mPreCount = other.mPreCount;
    mPostMode = other.mPostMode;
    mPostCount = other.mPostCount;
    // Set after the keys are replaced, so the other curve's candidate survives the copy.
    mCandidateTime = other.mCandidateTime;
    mCandidateValue = other.mCandidateValue;
    RecordChange(eChangeAttr, -1);
    KeyModifyEnd();
}

VFCurve* VFCurve::Clone()
{
    VFCurve* copy = VFCurveCreate();
    copy->CopyFrom(*this, true);
    return copy;
}

// ---------------------------------------------------------------------------
// Candidate

bool VFCurve::SetCandidate(OzmTime time, OzmFloat value)
{
    // No key changes here; CommitCandidate turns the stored pair into one.
    mCandidateTime = time.Get();
    mCandidateValue = value;
    return true;
}

OzmFloat VFCurve::EvaluateCandidate(OzmTime time, int* hint)
{
    mReadSinceEdit = true;
    // A candidate at this very time wins over the curve, so a value given to SetCandidate comes
    // back unchanged.
    if (time.Get() == mCandidateTime) return mCandidateValue;
    OzmFloat value = Evaluate(time, hint);
    mCandidateTime = time.Get();
    mCandidateValue = value;
    return value;
}
