/*
 * Rewrites translation, rotation and scaling animation so that it describes the same transform
 * under other matrices and another rotation order. The node version of Apply gathers nine curves
 * and their channel values, creating curves where a channel has none, and hands them to Convert.
 * Convert samples the curves at the set period, passes each sample through the source and
 * destination models, and collects the keys in temporary curves that replace the originals at the
 * end. Unroll, resample and constant key reduction then follow as the flags ask. A positive
 * resampling period must be set before curves with keys are converted.
 */
#include "animation/filter/anim_curve_filter_matrix_converter.h"

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_resample.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "objects/status.h"

typedef OzmAnimCurveDef Def;

namespace {
// The rotation curves the converter writes are unrolled so no key jumps a
// whole turn; tests may swap the pass.
void RunUnroll(OzmAnimCurveNode* node)
{
    OzmAnimCurveFilterUnroll unroll;
    unroll.SetForceAutoTangents(true);
    unroll.Apply(node);
}

// One pointer shared by all converters. Setting it to null skips the unroll but not the resample
// that follows it.
OzmAnimCurveFilterMatrixConverter::UnrollPass sUnrollPass = RunUnroll;

constexpr int kCurveCount = 9;
constexpr const char* kNineCurves = "9 curves required";
constexpr const char* kBadRange = "Bad time interval range";

// Returns false so that callers can report and leave in one statement; a null status just drops
// the text.
bool Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
    return false;
}

// The nine engine curves made for one conversion, released on every path.
struct Temporaries
{
    // The entries start null, so the destructor can run even when only some of the curves have
    // been created.
    VFCurve* mCurves[kCurveCount] = {};
    ~Temporaries()
    {
        for (VFCurve* curve : mCurves) delete curve;
    }
};

// The interpolation and tangent mode a sample takes from the source key at
// or before its time: modes the samples cannot keep become automatic on
// cubic keys and none otherwise; without a key, cubic and automatic.
void SourceKeyMode(VFCurve& curve, OzmTime time, int& hint, OzmUInt32& interpolation, OzmUInt32& tangent)
{
    // The defaults are set first because both early returns below rely on them.
    interpolation = Def::eInterpolationCubic;
    tangent = Def::eTangentAuto;
    const int count = curve.KeyGetCount();
    if (count == 0) return;
    // The conversion drops the fraction, which leaves the key at or before the time: position 2.7
    // gives key 2.
    const int k = int(curve.KeyFind(time, &hint));
    if (k < 0 || k >= count) return;
    interpolation = curve.KeyGetInterpolation(k);
    tangent = curve.KeyGetTangentMode(k, false);
    switch (tangent)
    {
    case Def::eTangentAuto:
    case Def::eTangentAutoBreak:
    case Def::eTangentTCB:
    case Def::eTangentUser:
    case Def::eTangentBreak:
        break;
    default:
        // A mode outside the list becomes automatic on a cubic key, while on a linear key it
        // becomes 0.
        tangent = interpolation == OzmUInt32(Def::eInterpolationCubic) ? OzmUInt32(Def::eTangentAuto) : 0u;
        break;
    }
}

OzmVector4 Limited(const OzmLimits& limits, bool on, double x, double y, double z)
{
    if (!on || !limits.GetActive()) return OzmVector4(x, y, z, 0.0);
    const OzmDouble3 v = limits.Apply(OzmDouble3(x, y, z));
    return OzmVector4(v[0], v[1], v[2], 0.0);
}

// t + step, held at the largest finite time on overflow.
OzmLongLong Advance(OzmLongLong t, OzmLongLong step)
{
    OzmLongLong next;
    // The builtin reports a wrapped sum, and a sum that reaches the infinity marker is treated the
    // same way, so the result is always a finite time.
    if (__builtin_add_overflow(t, step, &next) || next >= OzmAnimCurveFilter::kPlusInfinity)
        return OzmAnimCurveFilter::kPlusInfinity - 1;
    return next;
}

// Floor division: a start before 0 moves to the frame at or before it.
OzmLongLong FloorToMultiple(OzmLongLong t, OzmLongLong period)
{
    // Integer division rounds toward zero, which is one step too high for negative times off the
    // grid. With a period of 3, 7 gives 6, while -7 first gives quotient -2, is corrected to -3
    // and ends at -9. The period must not be 0.
    OzmLongLong q = t / period;
    if (t % period != 0 && t < 0) --q;
    return q * period;
}
}  // namespace

void OzmAnimCurveFilterMatrixConverter::SetUnrollPass(UnrollPass pass)
{
    sUnrollPass = pass;
}

OzmAnimCurveFilterMatrixConverter::UnrollPass OzmAnimCurveFilterMatrixConverter::GetUnrollPass()
{
    return sUnrollPass;
}

OzmAnimCurveFilterMatrixConverter::OzmAnimCurveFilterMatrixConverter() : mPeriod(0), mRotationNode(nullptr)
{
    Reset();
}

void OzmAnimCurveFilterMatrixConverter::Reset()
{
    // The period, both rotation orders and the three limits are not touched here and keep their
    // settings across a reset.
    OzmAnimCurveFilter::Reset();
    mSource.ResetFlags();
    mDest.ResetFlags();
    mOnFrameRateMultiple = true;
    mApplyUnroll = true;
    mApplyConstantKeyReducer = true;
    mLastKeyAtEnd = true;
    mResampleTranslation = true;
    mForceApply = false;
    mRotationNode = nullptr;
}

void OzmAnimCurveFilterMatrixConverter::GetSourceMatrix(int index, OzmAMatrix& matrix) const
{
    if (OzmMatrixConverterSet::IsIndex(index)) matrix = mSource.Get(index);
}

void OzmAnimCurveFilterMatrixConverter::GetDestMatrix(int index, OzmAMatrix& matrix) const
{
    if (OzmMatrixConverterSet::IsIndex(index)) matrix = mDest.Get(index);
}

bool OzmAnimCurveFilterMatrixConverter::NeedApply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::NeedApply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::NeedApply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (status) status->Clear();
    if (count != kCurveCount) return Fail(status, kNineCurves);
    // Slots 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scaling. Convert writes the
    // converted defaults back into this local array, so this overload does not return them.
    double values[kCurveCount] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    return Convert(curves, values, status);
}

bool OzmAnimCurveFilterMatrixConverter::NeedApply(OzmAnimCurveNode** nodes, OzmStatus* status)
{
    if (status) status->Clear();
    // Tests only that the nodes are present. Apply can still return false afterwards, for instance
    // when both matrix sets and both orders agree.
    return nodes && nodes[0] && nodes[1] && nodes[2];
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmAnimCurve** curves, double* values, OzmStatus* status)
{
    if (status) status->Clear();
    return Convert(curves, values, status);
}

bool OzmAnimCurveFilterMatrixConverter::Convert(OzmAnimCurve** curves, double* values, OzmStatus* status)
{
    if (!curves || !values) return Fail(status, kNineCurves);
    VFCurve* sources[kCurveCount];
    for (int c = 0; c < kCurveCount; ++c)
    {
        // All nine engines are resolved before anything is created or changed, so one missing
        // curve refuses the whole set.
        sources[c] = curves[c] ? curves[c]->GetVFCurve() : nullptr;
        if (!sources[c]) return Fail(status, kNineCurves);
    }

    // Engine curves of the filter's own take the samples, so the curves need
    // no scene and nothing shows in the manager meanwhile.
    Temporaries temporaries;
    VFCurve** results = temporaries.mCurves;
    for (int c = 0; c < kCurveCount; ++c)
    {
        results[c] = VFCurveCreate();
        results[c]->CopyFrom(*sources[c], false);
    }

    const OzmMatrixConverterModel source(mSource);
    const OzmMatrixConverterModel dest(mDest);
    const int destOrder = mDestOrder.GetOrder();
    // One transform through both sets: in and out hold T, R, S.
    auto convert = [&](const double* in, double* out) {
        // The limits act on the source values, before the matrices are composed. Translation is
        // limited only while it is being resampled.
        const OzmVector4 s = Limited(mScalingLimits, true, in[6], in[7], in[8]);
        const OzmVector4 r = Limited(mRotationLimits, true, in[3], in[4], in[5]);
        const OzmVector4 t = Limited(mTranslationLimits, mResampleTranslation, in[0], in[1], in[2]);
        OzmAMatrix rotation;
        mSourceOrder.V2M(rotation, r);
        OzmAMatrix g;
        bool moves = false;
        source.Compose(g, t, rotation, s, &moves);
        // Once Compose reports this, the translation curves have to be written too, so the flag is
        // raised for the copy at the end. It is a member and stays on after this conversion.
        if (moves) mResampleTranslation = true;
        OzmVector4 dt, ds, dr;
        dest.Decompose(g, dt, rotation, ds);
        // Order 0 reads the XYZ angles straight from the matrix; other orders go through the
        // order's own conversion.
        if (destOrder != 0)
            mDestOrder.M2V(dr, rotation);
        else
            dr = rotation.GetREulerXYZ();
        for (int i = 0; i < 3; ++i)
        {
            out[i] = dt[i];
            out[3 + i] = dr[i];
            out[6 + i] = ds[i];
        }
    };

    double converted[kCurveCount];
    // Converts the channel defaults. This result is returned only when no curve has a key;
    // otherwise the first sample replaces it.
    convert(values, converted);

    bool anyKeys = false;
    // The range starts inverted, so the first key found replaces both ends.
    OzmLongLong first = kPlusInfinity, last = kMinusInfinity;
    for (VFCurve* curve : sources)
    {
        const int count = curve->KeyGetCount();
        if (count == 0) continue;
        anyKeys = true;
        const OzmLongLong a = curve->KeyGetTime(0).Get(), b = curve->KeyGetTime(count - 1).Get();
        if (a < first) first = a;
        if (b > last) last = b;
    }

    if (anyKeys)
    {
        // The sampled span is the overlap of the filter's span and the keys' range over all nine
        // curves.
        OzmLongLong stop = mStop.Get() < last ? mStop.Get() : last;
        OzmLongLong start = mStart.Get() > first ? mStart.Get() : first;
        const OzmLongLong period = mPeriod.Get();
        // Refused before anything divides by it.
        if (period <= 0) return Fail(status, kBadRange);
        // The start may move before the first key so that samples fall on whole periods: with a
        // period of 10, a start of 37 becomes 30.
        if (mOnFrameRateMultiple) start = FloorToMultiple(start, period);
        // Reached, for example, when the filter's span ends before the first key.
        if (stop < start) return Fail(status, "Invalid time interval definition.");
        const double periodSeconds = double(period) / double(OzmTime::kTicksPerSecond);
        const OzmLongLong tolerance = OzmLongLong(0.025 * double(period));
        const double spanSeconds = (double(stop) - double(start)) / double(OzmTime::kTicksPerSecond);
        // Expected number of keys. A span of 2 seconds at a period of 0.5 gives 4 + 2 - 0.0125,
        // truncated to 5, which matches samples at 0, 0.5, 1, 1.5 and 2.
        const double estimate = std::trunc(spanSeconds / periodSeconds + 2.0 - 0.025 * periodSeconds);
        // The negated comparison also refuses a NaN estimate. The source curves have not been
        // changed at this point.
        if (stop >= kPlusInfinity || !(estimate > 0.0) || estimate > double(VFCurve::kMaxKeyCount))
            return Fail(status, kBadRange);
        int room = int(estimate);
        for (int c = 0; c < kCurveCount; ++c)
        {
            results[c]->ResizeKeyBuffer(room, false);
            results[c]->KeyModifyBegin();
        }
        VFCurveNode* mirror = mRotationNode ? mRotationNode->GetVFCurveNode() : nullptr;
        // The source rotations are read in their own order.
        if (mirror) mirror->SetRotationOrder(mSourceOrder.GetOrder());

        int evaluateHints[kCurveCount] = {};
        int findHints[kCurveCount] = {};
        double in[kCurveCount], out[kCurveCount], previous[kCurveCount];
        OzmUInt32 interpolation[kCurveCount], tangent[kCurveCount];
        OzmUInt32 previousInterpolation[kCurveCount], previousTangent[kCurveCount];
        OzmLongLong previousTime = 0;
        // A sample closer to the stop than a fortieth of a period gives way to the final key. With
        // a period of 1000 and a stop of 5010, the limit is 4985, so the sample due at 5000
        // becomes the last one and is placed at 5010 when the last key belongs at the end.
        const OzmLongLong limit = stop - tolerance;
        // A span no longer than the tolerance gets a single key.
        bool final = !(start < limit);
        OzmLongLong t = final ? (mLastKeyAtEnd ? stop : Advance(start, period)) : start;
        for (int i = 0;; ++i)
        {
            const OzmTime time(t);
            for (int c = 0; c < kCurveCount; ++c)
            {
                in[c] = sources[c]->Evaluate(time, &evaluateHints[c]);
                SourceKeyMode(*sources[c], time, findHints[c], interpolation[c], tangent[c]);
            }
            if (mRotationNode)
            {
                // Filled with the curve values first; they stay in use when the node's evaluation
                // fails.
                double rotation[3] = {in[3], in[4], in[5]};
                if (OzmAnimCurveNode::EvaluateChannels(mRotationNode, rotation, 3, time))
                {
                    in[3] = rotation[0];
                    in[4] = rotation[1];
                    in[5] = rotation[2];
                }
            }
            convert(in, out);
            if (i == 0)
            {
                for (int c = 0; c < kCurveCount; ++c) converted[c] = out[c];
            }
            // The estimate is only a starting size, and the buffers grow by one key at a time if
            // the loop runs past it.
            if (i >= room)
            {
                room = i + 1;
                for (int c = 0; c < kCurveCount; ++c) results[c]->ResizeKeyBuffer(room, false);
            }
            for (int c = 0; c < kCurveCount; ++c)
            {
                // The slopes are written as zero for now, since they depend on the next sample;
                // the next pass fills them in.
                results[c]->KeyWrite(i, time, OzmFloat(out[c]), interpolation[c], tangent[c], 0.0f, 0.0f,
                                     Def::eWeightedNone, Def::sDEFAULT_WEIGHT, Def::sDEFAULT_WEIGHT, 0.0f, 0.0f);
            }
            // The keys keep the rotation as computed; the triple nearest the
            // previous one gives the slopes and the next reference.
            if (i > 0)
            {
                OzmVector4 nearest;
                // Differences are taken between neighbouring turns: after 179 degrees, a new -179
                // is read as 181, giving a change of 2 instead of -358. This must come after the
                // keys are written, because out is overwritten.
                mDestOrder.V2VRef(nearest, OzmVector4(out[3], out[4], out[5]),
                                  OzmVector4(previous[3], previous[4], previous[5]));
                out[3] = nearest[0];
                out[4] = nearest[1];
                out[5] = nearest[2];
                const double seconds = double(t - previousTime) / double(OzmTime::kTicksPerSecond);
                for (int c = 0; c < kCurveCount; ++c)
                {
                    if (!(tangent[c] & (Def::eTangentUser | Def::eTangentGenericBreak)) || !(seconds > 0.0)) continue;
                    // Right slope of the previous key and left slope of
                    // this one, both stored with the previous key.
                    const OzmFloat slope = OzmFloat((out[c] - previous[c]) / seconds);
                    // The whole key is written again, so its time and modes are repeated. The
                    // value is read back from the key because previous may hold the shifted
                    // rotation instead of the stored one.
                    results[c]->KeyWrite(i - 1, OzmTime(previousTime), results[c]->KeyGetValue(i - 1),
                                         previousInterpolation[c], previousTangent[c], slope, slope, Def::eWeightedNone,
                                         Def::sDEFAULT_WEIGHT, Def::sDEFAULT_WEIGHT, 0.0f, 0.0f);
                }
            }
            for (int c = 0; c < kCurveCount; ++c)
            {
                // For rotations this is the shifted triple, so the turns carry on from sample to
                // sample: 179, then 181, then -177 read as 183.
                previous[c] = out[c];
                previousInterpolation[c] = interpolation[c];
                previousTangent[c] = tangent[c];
            }
            previousTime = t;
            if (final) break;
            const OzmLongLong next = Advance(t, period);
            if (next < limit)
            {
                t = next;
                continue;
            }
            // Without the option, the last key stays on the period grid and may lie past the stop.
            // A time that ran into the largest finite value falls back to the stop.
            t = mLastKeyAtEnd || next >= kPlusInfinity - 1 ? stop : next;
            final = true;
        }
        for (int c = 0; c < kCurveCount; ++c) results[c]->KeyModifyEnd();
        // The new rotation keys are expressed in the destination order, so the engine node is
        // switched to it once sampling is done.
        if (mirror) mirror->SetRotationOrder(destOrder);
    }

    // The sources are first written here, so all samples came from the original animation.
    // Starting at 3 leaves the translation curves alone, though the translation values are still
    // returned below.
    for (int c = mResampleTranslation ? 0 : 3; c < kCurveCount; ++c) sources[c]->CopyFrom(*results[c], true);
    for (int c = 0; c < kCurveCount; ++c) values[c] = converted[c];
    return true;
}

bool OzmAnimCurveFilterMatrixConverter::Apply(OzmAnimCurveNode** nodes, OzmStatus* status)
{
    if (status) status->Clear();
    if (!nodes || !nodes[0] || !nodes[1] || !nodes[2]) return false;

    OzmAnimCurve* curves[kCurveCount] = {};
    // The curves made here, with their node and channel, for the clean-up.
    struct Made
    {
        OzmAnimCurveNode* mNode;
        OzmAnimCurve* mCurve;
        int mChannel;
    };
    Made made[kCurveCount];
    int madeCount = 0;
    int count = 0;
    bool enough = true;
    for (int n = 0; n < 3 && enough; ++n)
    {
        OzmAnimCurveNode* node = nodes[n];
        // Three channels each, so every curve lands in its own slot.
        if (node->GetChannelsCount() != 3)
        {
            // Leads to the failure report further down instead of returning, so that curves
            // already created are cleaned up.
            enough = false;
            break;
        }
        for (int c = 0; c < 3; ++c)
        {
            OzmAnimCurve* curve = node->GetCurve(c);
            if (!curve)
            {
                curve = node->CreateCurve(node->GetName(), c);
                if (curve)
                {
                    made[madeCount++] = Made{node, curve, c};
                    // A zero scaling counts as one in the new curve too.
                    if (n == 2 && std::fabs(node->GetChannelValue(c, 1.0)) < 1e-6)
                        if (VFCurve* engine = curve->GetVFCurve()) engine->SetDefaultValue(1.0f);
                }
            }
            if (curve) curves[count++] = curve;
        }
    }
    if (count != kCurveCount) enough = false;

    bool converted = false;
    if (!enough)
    {
        Fail(status, "Not enough curves provided");
    }
    else if (mSource.SameMatrices(mDest) && !mForceApply && mSourceOrder.GetOrder() == mDestOrder.GetOrder())
    {
        Fail(status, "No key were changed by filter");
    }
    else
    {
        double values[kCurveCount];
        for (int c = 0; c < 3; ++c)
        {
            values[c] = nodes[0]->GetChannelValue(c, 0.0);
            values[3 + c] = nodes[1]->GetChannelValue(c, 0.0);
            const double s = nodes[2]->GetChannelValue(c, 1.0);
            values[6 + c] = std::fabs(s) < 1e-6 ? 1.0 : s;
        }
        OzmAnimCurveNode* rotation = nodes[1];
        // Set only around the Convert call and cleared right after it, so the overloads that take
        // plain curves read rotations from the curves alone.
        mRotationNode = rotation->GetQuaternionInterpolate() != 0 ? rotation : nullptr;
        converted = Convert(curves, values, status);
        mRotationNode = nullptr;
        if (converted)
        {
            for (int c = 0; c < 3; ++c)
            {
                nodes[0]->SetChannelValue(c, values[c]);
                nodes[1]->SetChannelValue(c, values[3 + c]);
                nodes[2]->SetChannelValue(c, values[6 + c]);
            }
            if (mApplyUnroll)
            {
                // The unroll works on the converted keys, so the engine node must carry the
                // destination order before it runs.
                if (VFCurveNode* mirror = rotation->GetVFCurveNode()) mirror->SetRotationOrder(mDestOrder.GetOrder());
                if (sUnrollPass) sUnrollPass(rotation);
                OzmAnimCurveFilterResample resample;
                resample.SetIntelligentMode(true);
                resample.SetPeriodTime(mPeriod);
                resample.SetKeysOnFrame(mOnFrameRateMultiple);
                // The qualified name calls the base class version directly. The return value is
                // not used, so the conversion still counts as done whatever this step returns.
                resample.OzmAnimCurveFilter::Apply(rotation, status);
                rotation->ReleaseVFCurveNode();
            }
            if (mApplyConstantKeyReducer)
            {
                OzmAnimCurveFilterConstantKeyReducer reducer;
                // Runs last, on the keys that the unroll and resample have left in all nine
                // curves.
                reducer.OzmAnimCurveFilter::Apply(curves, kCurveCount, status);
            }
        }
    }

    // Only curves made here, and only while they have no key: the user's
    // keyless curves stay.
    for (int m = 0; m < madeCount; ++m)
    {
        // Counted after the reducer has run, and on the failure paths as well. A created curve
        // that holds keys stays connected; the others are disconnected before they are destroyed.
        if (made[m].mCurve->KeyGetCount() != 0) continue;
        made[m].mNode->DisconnectFromChannel(made[m].mCurve, unsigned(made[m].mChannel));
        made[m].mCurve->Destroy();
    }
    return converted;
}
