#include "animation/filter/anim_curve_filter_resample.h"

#include <memory>

#include "animation/anim_curve.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "objects/status.h"

namespace
{
void Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
}

struct EngineDeleter
{
    void operator()(VFCurve* curve) const { delete curve; }
};
} // namespace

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
    if (start == kMinusInfinity) start = keys > 0 ? engine->KeyGetTime(0).Get() : kMinusInfinity;
    if (stop == kPlusInfinity) stop = keys > 0 ? engine->KeyGetTime(keys - 1).Get() : kPlusInfinity;
    if (start == kMinusInfinity || stop == kPlusInfinity || start == kPlusInfinity || stop == kMinusInfinity)
    {
        Fail(status, "Bad interval");
        return false;
    }
    if (mKeysOnFrame)
    {
        const OzmLongLong remainder = start % period;
        if (remainder != 0 && start - remainder > 0) start = start - remainder + period;
    }
    if (start >= stop)
    {
        Fail(status, "Bad interval");
        return false;
    }
    // Samples at start, start + period, ... and one at stop: refused when
    // a curve could not hold them.
    const unsigned long long span = static_cast<unsigned long long>(stop) - static_cast<unsigned long long>(start);
    const unsigned long long samples = span / static_cast<unsigned long long>(period) + 2;
    if (samples > static_cast<unsigned long long>(VFCurve::kMaxKeyCount))
    {
        Fail(status, "Bad period");
        return false;
    }
    std::unique_ptr<VFCurve, EngineDeleter> full(engine->Clone());
    std::unique_ptr<VFCurve, EngineDeleter> samplesCurve(VFCurveCreate());
    samplesCurve->CopyFrom(*engine, false);
    bool done;
    if (mIntelligentMode)
    {
        done = full->ResampleToKeepingTangents(*samplesCurve, OzmTime(start), OzmTime(stop), OzmTime(period), true);
    }
    else
    {
        done = full->ResampleTo(*samplesCurve, OzmTime(start), OzmTime(stop), OzmTime(period),
                                OzmAnimCurveDef::eInterpolationCubic,
                                OzmAnimCurveDef::eTangentAuto | OzmAnimCurveDef::eTangentGenericTimeIndependent,
                                true);
    }
    if (!done)
    {
        Fail(status, "Bad interval");
        return false;
    }
    return full->Splice(*samplesCurve, *engine);
}
