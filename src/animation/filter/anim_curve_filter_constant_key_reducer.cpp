#include "animation/filter/anim_curve_filter_constant_key_reducer.h"

#include <cstring>
#include <new>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/alloc.h"
#include "objects/status.h"

namespace {
// Per key: 0 unknown, 1 shape allows removal, 2 it does not.
enum : unsigned char
{
    kShapeUnknown = 0,
    kShapeFree = 1,
    kShapeKept = 2,
    kRemoved = 4,
    // The key below lies outside this key's band: no run starts here.
    kApartBelow = 8
};

class Reduction
{
public:
    Reduction(VFCurve& curve, int start, int stop, double tolerance, bool keepNotPureAuto, bool singleBand)
        : mCurve(curve), mStart(start), mStop(stop), mKeepNotPureAuto(keepNotPureAuto), mSingleBand(singleBand)
    {
        const int count = curve.KeyGetCount();
        // One block, every slot written before it is read: values, the stack
        // of keys above, then the marks.
        mBlock = OzmMemAlloc(size_t(count) * (sizeof(OzmFloat) + sizeof(int) + 1));
        if (!mBlock) throw std::bad_alloc();
        mValues = static_cast<OzmFloat*>(mBlock);
        mAbove = reinterpret_cast<int*>(mValues + count);
        mMarks = reinterpret_cast<unsigned char*>(mAbove + count);
        // One pass, block by block: the values, read many times, copied out;
        // and the band test each key's run would make first of the key
        // below it.
        OzmFloat* values = mValues;
        unsigned char* marks = mMarks;
        OzmFloat below = 0.0f;
        for (int i = 0; i < count;)
        {
            const VFCurveKeyRecord* records = curve.KeyGetRecord(i);
            const int first = i % VFCurve::kKeysPerBlock;
            const int end = count - (i - first) < VFCurve::kKeysPerBlock ? count - (i - first) : VFCurve::kKeysPerBlock;
            for (int j = first; j < end; ++j, ++i)
            {
                const OzmFloat value = records[j].mValue;
                values[i] = value;
                // A key that is not cubic has a free shape whatever its
                // tangents: known here from its record at no extra cost.
                const VFCurveKeyAttr* attr = records[j].mAttr;
                const unsigned char shape =
                    !attr || !(attr->mFlags & OzmAnimCurveDef::eInterpolationCubic) ? kShapeFree : kShapeUnknown;
                marks[i] =
                    (i > start && i <= stop && !InBand(below, value, tolerance, singleBand) ? kApartBelow : 0) | shape;
                below = value;
            }
        }
    }

    // The shape of a key told from its record and the one below it, where
    // no tangent need be solved: a key that is not cubic is free whatever its
    // tangents, and an automatic key's auto values are its stored words, as
    // the solver reads them. Unknown where the solver must answer (its auto
    // values of both sides both zero: free).
    static unsigned char ShapeFromRecords(const VFCurveKeyAttr* attr, const VFCurveKeyAttr* belowAttr, bool isFirst,
                                          bool keepNotPureAuto)
    {
        using Def = OzmAnimCurveDef;
        const OzmUInt32 flags = attr ? attr->mFlags : 0;
        if (!(flags & Def::eInterpolationCubic)) return kShapeFree;
        if (keepNotPureAuto && !(flags & Def::eTangentAuto)) return kShapeKept;
        const OzmUInt32 mode = flags & 0x0F00u;
        // The solver takes a key as automatic only with cubic alone.
        if ((flags & 0xE) != Def::eInterpolationCubic || (mode != Def::eTangentAuto && mode != Def::eTangentAutoBreak))
            return kShapeUnknown;
        // The right auto value is the key's first word; the left one is read
        // from the key below it, as the solver reads it.
        const OzmFloat rightAuto = __builtin_bit_cast(OzmFloat, attr->mData[0]);
        OzmFloat leftAuto;
        if (isFirst)
        {
            leftAuto = rightAuto;
        }
        else
        {
            const OzmUInt32 below = belowAttr ? belowAttr->mFlags : 0;
            if ((below & 0xE) == Def::eInterpolationConstant)
                leftAuto = 0.0f;
            else if ((below & 0xE) == Def::eInterpolationLinear)
                leftAuto = 100.0f;
            else if ((below & 0xE) == Def::eInterpolationCubic && (below & 0x0F00u) == Def::eTangentTCB)
                leftAuto = (flags & Def::eTangentGenericBreak) ? 100.0f : -rightAuto;
            else
                leftAuto = belowAttr ? __builtin_bit_cast(OzmFloat, belowAttr->mData[1]) : 0.0f;
        }
        return leftAuto == 0.0f && rightAuto == 0.0f ? kShapeFree : kShapeKept;
    }

    // Whether value lies in the band of pivot, as SetBand then
    // InBandNoBranch would tell, without touching the members.
    static bool InBand(OzmFloat value, OzmFloat pivot, double tolerance, bool singleBand)
    {
        const double low = double(pivot) - tolerance;
        const double high = double(pivot) + tolerance;
        if (singleBand) return (value >= OzmFloat(low)) & (value <= OzmFloat(high));
        return (double(value) >= low) & (double(value) <= high);
    }

    ~Reduction() { OzmMemFreeIfSet(mBlock); }
    Reduction(const Reduction&) = delete;
    Reduction& operator=(const Reduction&) = delete;

    // No run starts at key n when the key below it, within the span, lies
    // outside the band of n.
    bool ApartBelow(int n) const { return (mMarks[n] & kApartBelow) != 0; }

    OzmFloat Value(int j) const { return mValues[j]; }
    // Room for a stack of every key.
    int* Above() const { return mAbove; }

    void SetBand(OzmFloat pivot, double tolerance)
    {
        mLow = double(pivot) - tolerance;
        mHigh = double(pivot) + tolerance;
        mLowF = OzmFloat(mLow);
        mHighF = OzmFloat(mHigh);
    }

    // InBand as one expression without short cuts, for the pass over every
    // key (its outcome follows the data, which a branch predicts badly).
    bool InBandNoBranch(OzmFloat value) const
    {
        return mSingleBand ? (value >= mLowF) & (value <= mHighF) : (double(value) >= mLow) & (double(value) <= mHigh);
    }

    bool InBand(OzmFloat value) const
    {
        return mSingleBand ? value >= mLowF && value <= mHighF : double(value) >= mLow && double(value) <= mHigh;
    }

    // Key j's shape and value allow removing a key whose window holds it.
    // The value is tested first: it is at hand, the shape needs the key's
    // attribute.
    bool Passes(int j)
    {
        if (!InBand(mValues[j])) return false;
        unsigned char& mark = mMarks[j];
        if ((mark & 3) == kShapeUnknown) mark |= ShapeFree(j) ? kShapeFree : kShapeKept;
        return (mark & 3) == kShapeFree;
    }

    // The window of key i: the two present keys above it within the span
    // (the top of the kept stack) and the two original keys below it.
    bool Removable(int i, const int* above, int n)
    {
        if (n >= 2 && !Passes(above[n - 2])) return false;
        if (n >= 1 && !Passes(above[n - 1])) return false;
        if (!Passes(i)) return false;
        if (i - 1 >= mStart && !Passes(i - 1)) return false;
        if (i - 2 >= mStart && !Passes(i - 2)) return false;
        return true;
    }

    // Keys first..last go.
    void MarkRemoved(int first, int last)
    {
        unsigned char* marks = mMarks;
        for (int k = first; k <= last; ++k) marks[k] |= kRemoved;
    }
    const unsigned char* Marks() const { return mMarks; }

private:
    // Key j's record. Runs ask for keys near one another, mostly in one
    // block: the block found last is kept.
    const VFCurveKeyRecord& Record(int j)
    {
        const int block = j / VFCurve::kKeysPerBlock;
        if (block != mRecordBlock)
        {
            mRecords = mCurve.KeyGetRecord(block * VFCurve::kKeysPerBlock);
            mRecordBlock = block;
        }
        return mRecords[j % VFCurve::kKeysPerBlock];
    }

    bool ShapeFree(int j)
    {
        // Most keys are told from their records; only the rest ask the
        // tangent solver.
        const VFCurveKeyAttr* attr = Record(j).mAttr;
        const VFCurveKeyAttr* belowAttr = j > 0 ? Record(j - 1).mAttr : nullptr;
        unsigned char shape;
        if (j > 0 && attr == belowAttr)
        {
            // Most keys share their neighbour's record: told once per record.
            if (attr != mSharedAttr)
            {
                mSharedAttr = attr;
                mSharedShape = ShapeFromRecords(attr, attr, false, mKeepNotPureAuto);
            }
            shape = mSharedShape;
        }
        else
            shape = ShapeFromRecords(attr, belowAttr, j == 0, mKeepNotPureAuto);
        if (shape != kShapeUnknown) return shape == kShapeFree;
        return mCurve.KeyGetLeftAuto(j, false) == 0.0f && mCurve.KeyGetRightAuto(j, false) == 0.0f;
    }

    VFCurve& mCurve;
    int mStart;
    int mStop;
    bool mKeepNotPureAuto;
    bool mSingleBand;
    double mLow = 0.0;
    double mHigh = 0.0;
    OzmFloat mLowF = 0.0f;
    OzmFloat mHighF = 0.0f;
    void* mBlock = nullptr;
    OzmFloat* mValues = nullptr;
    int* mAbove = nullptr;
    unsigned char* mMarks = nullptr;
    const VFCurveKeyRecord* mRecords = nullptr;
    int mRecordBlock = -1;
    // The record shared by a key and the one below it that was told last,
    // and its shape (a missing record is free).
    const VFCurveKeyAttr* mSharedAttr = nullptr;
    unsigned char mSharedShape = kShapeFree;
};

// A key after a removed run keeps the left tangent it had, as a range
// removal leaves it: read before the keys go, its index counted from the
// top of the curve.
struct Join
{
    int mIndex;
    int mRemovedAbove;
    OzmAnimCurveTangentInfo mInfo;
};

// Removes the marked keys in one pass and restores the joins' tangents.
void Compact(VFCurve& curve, const Reduction& reduction, const OzmArray<Join>& joins, int removed)
{
    curve.KeyModifyBegin();
    curve.RemoveMarkedKeys(reduction.Marks(), kRemoved);
    // The joins were found from the top down: set from the bottom up.
    for (int j = joins.GetCount() - 1; j >= 0; --j)
    {
        const Join& join = joins.GetArray()[j];
        // The keys removed below the join are the ones not above it.
        curve.KeySetLeftDerivativeInfo(join.mIndex - (removed - join.mRemovedAbove), join.mInfo, false);
    }
    curve.KeyModifyEnd();
}

const char* const kRotationNames[] = {"R", "Lcl Rotation"};
const char* const kScalingNames[] = {"S", "Lcl Scaling"};
const char* const kTranslationNames[] = {"T", "Lcl Translation"};

bool NameIn(const char* name, const char* const (&names)[2])
{
    return name && (std::strcmp(name, names[0]) == 0 || std::strcmp(name, names[1]) == 0);
}

// The tolerance for a node named own whose parent is named parent (null
// when there is none): rotation first, then scaling, then translation.
double ToleranceFor(const char* own, const char* parent, double rotation, double scaling, double translation,
                    double fallback)
{
    if (NameIn(own, kRotationNames) || NameIn(parent, kRotationNames)) return rotation;
    if (NameIn(own, kScalingNames) || NameIn(parent, kScalingNames)) return scaling;
    if (NameIn(own, kTranslationNames) || NameIn(parent, kTranslationNames)) return translation;
    return fallback;
}
}  // namespace

void VFCurveReduceConstantKeys(VFCurve& curve, int start, int stop, double tolerance, bool keepFirstAndLast,
                               bool keepOne, bool keepNotPureAuto, bool singleBand)
{
    const int count = curve.KeyGetCount();
    if (count <= 0 || start < 0 || stop < start) return;
    int low = start;
    int top = stop;
    if (keepFirstAndLast)
    {
        if (stop - 1 < 0) return;
        low = start + 1;
        top = stop - 1;
    }
    Reduction reduction(curve, start, stop, tolerance, keepNotPureAuto, singleBand);
    // Present keys above the current one within the span, lowest last; a
    // key enters at most once.
    int* const above = reduction.Above();
    int aboveCount = 0;
    for (int k = stop; k > top; --k) above[aboveCount++] = k;
    int present = count;
    int removed = 0;
    OzmArray<Join> joins;
    int n = top;
    while (n >= low)
    {
        if (n - 1 >= start && reduction.ApartBelow(n))
        {
            // No run starts at n or below it until a key without the mark:
            // they all stay. Only the two lowest can be read again, as the
            // top of the stack (a run pops no deeper than where it began).
            const int skipLow = low > start + 1 ? low : start + 1;
            int m = n - 1;
            while (m >= skipLow && reduction.ApartBelow(m)) --m;
            // Keys m + 1 .. n stay.
            if (m + 2 <= n) above[aboveCount++] = m + 2;
            above[aboveCount++] = m + 1;
            n = m;
            continue;
        }
        reduction.SetBand(reduction.Value(n), tolerance);
        int length = 0;
        int i = n;
        int failed = -1;
        while (i >= low)
        {
            // Within a run the window of i holds the keys the window of i + 1
            // held, tested against the same band, and i - 2.
            const bool removable =
                length == 0 ? reduction.Removable(i, above, aboveCount) : (i - 2 < start || reduction.Passes(i - 2));
            if (!removable)
            {
                failed = i;
                break;
            }
            above[aboveCount++] = i;
            ++length;
            --i;
        }
        if (length > 0)
        {
            if (length == present)
            {
                // Every key is flat: keep the span's first key, or none and
                // hold the value as the curve's default.
                const OzmFloat value = curve.KeyGetValue(start);
                curve.KeyModifyBegin();
                if (keepOne)
                {
                    curve.KeyRemove(start + 1, stop);
                }
                else
                {
                    curve.KeyClear();
                    curve.SetDefaultValue(value);
                }
                curve.KeyModifyEnd();
                return;
            }
            // The run is keys i + 1 .. n, the top of the stack; the key
            // above it stays (runs never touch).
            if (n + 1 < count) joins.Add(Join{n + 1, removed, curve.KeyGetLeftDerivativeInfo(n + 1)});
            reduction.MarkRemoved(i + 1, n);
            aboveCount -= length;
            present -= length;
            removed += length;
        }
        if (failed < 0) break;
        above[aboveCount++] = failed;
        n = failed - 1;
    }
    if (removed > 0) Compact(curve, reduction, joins, removed);
}

void OzmAnimCurveFilterConstantKeyReducer::Reset()
{
    OzmAnimCurveFilter::Reset();
    mDerivativeTolerance = double(0.009f);
    mValueTolerance = double(0.009f);
    mTranslationTolerance = double(0.00009f);
    mRotationTolerance = double(0.009f);
    mScalingTolerance = double(0.004f);
    mDefaultTolerance = double(0.009f);
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    mKeepNotPureAutoKeys = true;
}

bool OzmAnimCurveFilterConstantKeyReducer::Apply(OzmAnimCurve* curve, OzmStatus* status)
{
    if (status) status->Clear();
    VFCurve* engine = curve ? curve->GetVFCurve() : nullptr;
    if (!engine || engine->KeyGetCount() <= 0)
    {
        if (status) status->SetCode(OzmStatus::eFailure, "No key to be filtered");
        return false;
    }
    VFCurveReduceConstantKeys(*engine, GetStartKey(*curve), GetStopKey(*curve), mValueTolerance, mKeepFirstAndLastKeys,
                              mKeepOneKey, mKeepNotPureAutoKeys, false);
    return true;
}

bool OzmAnimCurveFilterConstantKeyReducer::Apply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (!node || !node->IsAnimated(false) || node->GetQuaternionInterpolate() != 0) return false;
    VFCurveNode* mirror = node->GetVFCurveNode();
    double tolerance = mDefaultTolerance;
    if (mirror)
    {
        if (mirror->HasOnlyInterpolation(OzmAnimCurveDef::eInterpolationConstant, false))
        {
            node->ReleaseVFCurveNode();
            return false;
        }
        VFCurveNode* parent = mirror->GetParent();
        tolerance = ToleranceFor(mirror->GetName(), parent ? parent->GetName() : nullptr, mRotationTolerance,
                                 mScalingTolerance, mTranslationTolerance, mDefaultTolerance);
        node->ReleaseVFCurveNode();
    }
    const double derivative = mDerivativeTolerance;
    const double value = mValueTolerance;
    mDerivativeTolerance = tolerance;
    mValueTolerance = tolerance;
    bool result;
    try
    {
        result = OzmAnimCurveFilter::Apply(node, status);
    }
    catch (...)
    {
        mDerivativeTolerance = derivative;
        mValueTolerance = value;
        throw;
    }
    mDerivativeTolerance = derivative;
    mValueTolerance = value;
    return result;
}

VFCurveFilterConstantKeyReducer::VFCurveFilterConstantKeyReducer() : VFCurveFilter("Constant Key Reducer")
{
    Reset();
}

void VFCurveFilterConstantKeyReducer::Reset()
{
    VFCurveFilter::Reset();
    mDerivativeTolerance = 0.009;
    mValueTolerance = 0.009;
    mTranslationTolerance = 0.00009;
    mRotationTolerance = 0.009;
    mScalingTolerance = 0.004;
    mDefaultTolerance = 0.009;
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    mKeepNotPureAutoKeys = true;
}

bool VFCurveFilterConstantKeyReducer::Apply(VFCurve* curve)
{
    if (!curve || curve->KeyGetCount() <= 0)
    {
        mStatus.SetCode(OzmStatus::eFailure, "No key to be filtered");
        return false;
    }
    VFCurveReduceConstantKeys(*curve, GetStartKey(*curve), GetStopKey(*curve), mValueTolerance, mKeepFirstAndLastKeys,
                              mKeepOneKey, mKeepNotPureAutoKeys, true);
    return true;
}

void VFCurveFilterConstantKeyReducer::ApplyTree(VFCurveNode* node, bool recurse)
{
    if (recurse)
    {
        for (int i = 0; i < node->GetCount(); ++i)
        {
            if (VFCurveNode* child = node->Get(i)) ApplyTree(child, true);
        }
    }
    if (VFCurve* curve = node->GetCurve()) Apply(curve);
}

bool VFCurveFilterConstantKeyReducer::Apply(VFCurveNode* node, bool recurse)
{
    if (!node || node->GetQuaternionInterpolation() != 0) return false;
    if (node->HasOnlyInterpolation(OzmAnimCurveDef::eInterpolationConstant, false)) return false;
    VFCurveNode* parent = node->GetParent();
    const double tolerance = ToleranceFor(node->GetName(), parent ? parent->GetName() : nullptr, mRotationTolerance,
                                          mScalingTolerance, mTranslationTolerance, mDefaultTolerance);
    const double derivative = mDerivativeTolerance;
    const double value = mValueTolerance;
    mDerivativeTolerance = tolerance;
    mValueTolerance = tolerance;
    try
    {
        ApplyTree(node, recurse);
    }
    catch (...)
    {
        mDerivativeTolerance = derivative;
        mValueTolerance = value;
        throw;
    }
    mDerivativeTolerance = derivative;
    mValueTolerance = value;
    return true;
}
