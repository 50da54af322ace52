/*
 * Replaces the keys between a start and a stop time by samples taken at a fixed period. Apply
 * turns open ends into the first and last key times, then checks period, span and sample count
 * before it writes anything. When the span covers every key, the engine curve is resampled onto
 * itself; otherwise a clone is sampled into a second curve and the result is spliced back.
 */
#include "animation/filter/anim_curve_filter_resample.h"

#include <memory>

#include "animation/anim_curve.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "objects/status.h"

namespace {
void Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
}

struct EngineDeleter
{
    void operator()(VFCurve* curve) const { delete curve; }
};
}  // namespace

OzmAnimCurveFilterResample::OzmAnimCurveFilterResample()
{
    Reset();
}

void OzmAnimCurveFilterResample::Reset()
{
    OzmAnimCurveFilter::Reset();
    mKeysOnFrame = false;
    mPeriod.SetTime(0, 0, 0, 1, 0);
    mIntelligentMode = false;
}

bool OzmAnimCurveFilterResample::Apply(OzmAnimCurve* curve, OzmStatus* status)
{
    if (status) status->Clear();
    const OzmLongLong period = mPeriod.Get();
    if (period <= 0)
    {
        Fail(status, "Bad period");
        return false;
    }
    VFCurve* engine = curve ? curve->GetVFCurve() : nullptr;
    const int keys = engine ? engine->KeyGetCount() : 0;
    OzmLongLong start = mStart.Get();
    OzmLongLong stop = mStop.Get();
    // An open start takes the first key's time; with no keys it stays infinite and is refused
    // below.
    if (start == kMinusInfinity) start = keys > 0 ? engine->KeyGetTime(0).Get() : kMinusInfinity;
    if (stop == kPlusInfinity) stop = keys > 0 ? engine->KeyGetTime(keys - 1).Get() : kPlusInfinity;
    if (start == kMinusInfinity || stop == kPlusInfinity || start == kPlusInfinity || stop == kMinusInfinity)
    {
        Fail(status, "Bad interval");
        return false;
    }
    if (mKeysOnFrame)
    {
        // The start moves up to the next multiple of the period when the multiple below it is
        // above zero: with period 10, 25 becomes 30 while 5 stays 5.
        const OzmLongLong remainder = start % period;
        if (remainder != 0 && start - remainder > 0) start = start - remainder + period;
    }
    // Rounding the start up can carry it to or past the stop, so their order is tested after it.
    if (start >= stop)
    {
        Fail(status, "Bad interval");
        return false;
    }
    // Samples at start, start + period, ... and one at stop: refused when
    // a curve could not hold them.
    const unsigned long long span = static_cast<unsigned long long>(stop) - static_cast<unsigned long long>(start);
    // A span of 100 at period 30 gives 3 + 2 = 5, for samples at 0, 30, 60, 90 and 100. An exact
    // multiple counts one more than needed.
    const unsigned long long samples = span / static_cast<unsigned long long>(period) + 2;
    if (samples > static_cast<unsigned long long>(VFCurve::kMaxKeyCount))
    {
        Fail(status, "Bad period");
        return false;
    }
    const OzmTime from(start), to(stop), step(period);
    const OzmUInt32 tangent = OzmAnimCurveDef::eTangentAuto | OzmAnimCurveDef::eTangentGenericTimeIndependent;
    if (keys > 0 && start <= engine->KeyGetTime(0).Get() && stop >= engine->KeyGetTime(keys - 1).Get())
    {
        // The samples replace every key: written straight into the curve,
        // as the splice would copy them there.
        const bool done = mIntelligentMode ? engine->ResampleToKeepingTangents(*engine, from, to, step, true)
                                           : engine->ResampleTo(*engine, from, to, step,
                                                                OzmAnimCurveDef::eInterpolationCubic, tangent, true);
        if (!done) Fail(status, "Bad interval");
        return done;
    }
    // Source and target are separate curves here, so a failed resample returns before the splice.
    std::unique_ptr<VFCurve, EngineDeleter> full(engine->Clone());
    std::unique_ptr<VFCurve, EngineDeleter> samplesCurve(VFCurveCreate());
    samplesCurve->CopyFrom(*engine, false);
    const bool done = mIntelligentMode ? full->ResampleToKeepingTangents(*samplesCurve, from, to, step, true)
                                       : full->ResampleTo(*samplesCurve, from, to, step,
                                                          OzmAnimCurveDef::eInterpolationCubic, tangent, true);
    if (!done)
    {
        Fail(status, "Bad interval");
        return false;
    }
    return full->Splice(*samplesCurve, *engine);
}
