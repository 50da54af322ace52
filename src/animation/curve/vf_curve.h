#pragma once
// VFCurve: the keyed-curve engine under every animation curve. It stands on
// the key storage (vf_curve_keys.h) and the tangent solver
// (vf_curve_tangents.h) and adds the curve's settings (default value,
// colour, extrapolation), evaluation, editing with its helpers (candidate
// keys, range replacement, resampling, splicing) and the storage entry
// points. Times are OzmTime ticks, values float32, slopes value units per
// second.

#include "animation/curve/vf_curve_tangents.h"

// Weighted segment: the parameter s at which the time Bezier with control
// points 0, w1, 1 - w2, 1 reaches x, by at most 15 secant steps; in [0, 1].
OzmFloat VFCurveSolveBezierParameter(OzmFloat x, OzmFloat rightWeight, OzmFloat nextLeftWeight);

class OzmAnimFieldIO;

// The key segment of a curve's last sequential evaluation, so that the next
// time in it, or in the segment after it, is answered without a search.
// Any edit of the curve fails the stamp and the cursor starts over.
struct VFCurveCursor
{
    VFCurveStamp mStamp;
    int mSegment = -1;
    OzmInt64 mFrom = 0;
    OzmInt64 mTo = 0;
    OzmInt64 mLast = 0;  // the last key's time
    double mSpan = 0.0;
    const VFCurveKeyRecord* mToKey = nullptr;
};

class VFCurve : public VFCurveTangentSolver
{
public:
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

    // Continuity modes of CommitCandidate.
    enum EContinuity : OzmUInt32
    {
        eContinuitySmooth = 0,
        eContinuityFlat = 0x100000,
        eContinuityCorner = 0x200000,
        eContinuityInsert = 0x400000
    };

    VFCurve();
    ~VFCurve() override;

    // Settings.
    const OzmFloat* GetColor() const { return mColor; }
    void SetColor(OzmFloat r, OzmFloat g, OzmFloat b);
    OzmFloat GetValue() const { return mDefaultValue; }
    void SetDefaultValue(OzmFloat value);
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }

    int GetPreExtrapolation() const { return mPreMode; }
    int GetPreExtrapolationCount() const { return mPreCount; }
    int GetPostExtrapolation() const { return mPostMode; }
    int GetPostExtrapolationCount() const { return mPostCount; }
    void SetPreExtrapolation(int mode);
    void SetPreExtrapolationCount(int count);
    void SetPostExtrapolation(int mode);
    void SetPostExtrapolationCount(int count);

    // Editing.
    int KeyAdd(OzmTime time, const VFCurveKey& key, int* hint = nullptr);
    // -1 when otherIndex is not a key of other.
    int KeyAddFrom(OzmTime time, VFCurve& other, int otherIndex, int* hint = nullptr);
    int KeyAddAtCurveValue(OzmTime time, int* hint = nullptr);
    // -1 when the key cannot be made.
    int KeyInsert(OzmTime time, int* hint = nullptr);
    bool KeySet(int i, const VFCurveKey& key);
    bool KeySetFrom(int i, VFCurve& other, int otherIndex);
    void KeySetTime(int i, OzmTime time);
    void KeySetValue(int i, OzmFloat value);
    bool KeyRemove(int i);
    bool KeyRemove(int start, int end);
    bool KeyRemoveTimeRange(OzmTime start, OzmTime stop, bool inclusive);
    bool KeyScaleValue(bool selectedOnly, OzmFloat factor);
    bool KeyScaleValueAndTangent(bool selectedOnly, OzmFloat factor);
    // Copying a curve onto itself does nothing.
    void CopyFrom(VFCurve& other, bool withKeys);
    VFCurve* Clone();

    // Candidate value.
    bool SetCandidate(OzmTime time, OzmFloat value);
    OzmFloat EvaluateCandidate(OzmTime time, int* hint = nullptr);
    bool CommitCandidate(int* hint, OzmUInt32 interpolation, OzmUInt32 tangentMode, OzmUInt32 continuity,
                         bool keepTangents, OzmTime time, double tolerance);

    // Evaluation.
    OzmFloat Evaluate(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateIndex(double index) const;
    // Evaluate(time, hint) exactly, hint included, faster when time lies in
    // the key segment the cursor holds from the call before (times sampled
    // forward stay there for many calls).
    OzmFloat EvaluateSequential(OzmTime time, int* hint, VFCurveCursor& cursor);
    double KeyFindExtrapolated(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateLeftDerivative(OzmTime time, int* hint = nullptr);
    OzmFloat EvaluateRightDerivative(OzmTime time, int* hint = nullptr);

    // Range replacement: this curve's keys over [start + offset, stop +
    // offset] give way to source's keys of [start, stop] moved by offset,
    // the joins keeping the slopes this curve had there. A start of
    // -infinite or a stop of +infinite means source's first or last key and
    // leaves that join alone. With boundary keys, a source without keys in
    // the span leaves a flat step at its default value.
    void ReplaceRange(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys, OzmTime offset);
    // Copied values become rangeOffset + value (rangeOffset - value when
    // mirrored, user slopes negated); keys after the span get restOffset the
    // same way. For Euler channels.
    void ReplaceRangeWithOffsets(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat rangeOffset,
                                 OzmFloat restOffset, bool mirrorRange, bool mirrorRest, bool exactRange,
                                 bool boundaryKeys, OzmTime offset);
    // Copied values scaled by a factor running linearly from startScale to
    // stopScale over the span. For quaternion channels.
    void ReplaceRangeScaled(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat startScale, OzmFloat stopScale,
                            bool exactRange, bool boundaryKeys, OzmTime offset);

    // Whole-key writes, resampling and splicing.
    // Writes key i whole; i must be a key or the count, inside the room
    // made by ResizeKeyBuffer. Weights are clamped to [1.0001e-4, 0.99].
    bool KeyWrite(int i, OzmTime time, OzmFloat value, OzmUInt32 interpolation, OzmUInt32 tangentMode,
                  OzmFloat rightSlope, OzmFloat nextLeftSlope, OzmUInt32 weightedMode, OzmFloat rightWeight,
                  OzmFloat nextLeftWeight, OzmFloat rightVelocity, OzmFloat nextLeftVelocity);
    // The flags and data words KeyWrite gives a key whose flags were
    // oldFlags (0 for a key appended): for a reader that writes a whole
    // curve through KeysAppendWritten.
    static void WrittenAttr(OzmUInt32 oldFlags, OzmUInt32 interpolation, OzmUInt32 tangentMode, OzmFloat rightSlope,
                            OzmFloat nextLeftSlope, OzmUInt32 weightedMode, OzmFloat rightWeight,
                            OzmFloat nextLeftWeight, OzmFloat rightVelocity, OzmFloat nextLeftVelocity,
                            OzmUInt32& flags, OzmUInt32* data);
    void KeySetInterpolationBits(int i, OzmUInt32 interpolation);
    // Fills destination with samples of this curve every period from start,
    // plus one at stop with addStopKey when the period does not divide the
    // span. False, destination untouched, for an empty or infinite span, a
    // period not above 0 or more samples than kMaxKeyCount.
    bool ResampleTo(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, OzmUInt32 interpolation,
                    OzmUInt32 tangentMode, bool addStopKey);
    // As ResampleTo, each sample taking the kind of the key at or before it
    // and user slopes from this curve.
    bool ResampleToKeepingTangents(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, bool addStopKey);
    // result = this curve's keys before span's first key, span's keys, then
    // this curve's keys after span's last key, with the joins' user slopes
    // carried over. result may be this curve or span.
    bool Splice(VFCurve& span, VFCurve& result);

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
    VFCurve(const VFCurve&) = delete;
    VFCurve& operator=(const VFCurve&) = delete;

    // Editing helpers.
    struct RangeEdit;
    void ReplaceRangeWith(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                          OzmTime offset, const RangeEdit& edit);
    // Keys start to end replaced by n open slots with one move of the keys
    // after them, leaving the curve as KeyRemove(start, end) then
    // OpenSlots(start, n) would; false, changing nothing, where that needs
    // the two steps.
    bool ReplaceKeysWithSlots(int start, int end, int n);
    // The indices KeyRemoveTimeRange removes (last < first for none).
    void KeyTimeRangeIndices(OzmTime start, OzmTime stop, bool inclusive, int* first, int* last);
    bool ResampleInto(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, bool keepTangents,
                      OzmUInt32 interpolation, OzmUInt32 tangentMode, bool addStopKey);
    void RemoveOne(int i);
    OzmFloat SegmentSlope(double x, bool left) const;

    OzmFloat mColor[3];
    OzmFloat mDefaultValue;
    int mPreMode;
    int mPreCount;
    int mPostMode;
    int mPostCount;
    int mTag;
};

VFCurve* VFCurveCreate();
