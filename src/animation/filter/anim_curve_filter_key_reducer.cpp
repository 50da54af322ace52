/*
 * Replaces the keys of a curve's time span with a subset whose cubic fit stays within mPrecision
 * of the source keys. The fit starts from the two ends of the span and is split at the worst key
 * until every segment is close enough. Chosen keys are then built into a separate curve, which
 * replaces the engine curve's keys or is spliced into them. The array form runs this on each curve
 * and can synchronise the results afterwards.
 */
#include "animation/filter/anim_curve_filter_key_reducer.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "animation/anim_curve.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_key_sync.h"
#include "objects/status.h"

namespace {
struct EngineDeleter
{
    void operator()(VFCurve* curve) const { delete curve; }
};

constexpr OzmFloat kThird = 1.0f / 3.0f;

// One key of the fit: its slope to the right and the slope it gives the
// next fit key's left side.
struct FitKey
{
    OzmFloat mRight;
    // Kept on the segment's left key, so that everything a segment needs for its slopes sits in
    // one entry.
    OzmFloat mNextLeft;
    bool mChosen;
    bool mBreak;
};

struct Segment
{
    int mA;
    int mB;
};

}  // namespace

void OzmAnimCurveFilterKeyReducer::Reset()
{
    OzmAnimCurveFilter::Reset();
    mPrecision = 1.0;
    mKeySync = false;
}

bool OzmAnimCurveFilterKeyReducer::Apply(OzmAnimCurve* curve, OzmStatus* status)
{
    if (status) status->Clear();
    VFCurve* engine = curve ? curve->GetVFCurve() : nullptr;
    const int count = engine ? engine->KeyGetCount() : 0;
    if (count < 2)
    {
        if (status) status->SetCode(OzmStatus::eFailure, "No key were changed by filter");
        return false;
    }
    const OzmLongLong first = engine->KeyGetTime(0).Get();
    const OzmLongLong last = engine->KeyGetTime(count - 1).Get();
    // The filter's span is clipped to the curve's own; if nothing of positive length remains, the
    // curve is left alone.
    const OzmLongLong t0 = first > mStart.Get() ? first : mStart.Get();
    const OzmLongLong t1 = last < mStop.Get() ? last : mStop.Get();
    if (!(VFCurveTickSpan(t0, t1) > 0.0))
    {
        if (status) status->SetCode(OzmStatus::eFailure, "Invalid Time Span. No key were changed by filter");
        return false;
    }
    // KeyFind gives fractional positions, so the span is widened outwards to whole keys: 2.4
    // becomes 2 and 5.1 becomes 6. The clamps keep both ends on existing keys, with b not before
    // a.
    int a = int(std::floor(engine->KeyFind(OzmTime(t0))));
    int b = int(std::ceil(engine->KeyFind(OzmTime(t1))));
    a = a < 0 ? 0 : (a > count - 1 ? count - 1 : a);
    b = b < a ? a : (b > count - 1 ? count - 1 : b);

    // Fit keys by source index; refined with an explicit work list so long
    // curves need no deep recursion.
    OzmArray<FitKey> fit;
    fit.Resize(count);
    std::memset(static_cast<void*>(fit.GetArray()), 0, sizeof(FitKey) * size_t(count));
    FitKey* keys = fit.GetArray();
    // The first segment takes its outer slopes from the source: right of a and left of b. The end
    // keys are always chosen.
    keys[a] = FitKey{engine->KeyGetRightDerivative(a), engine->KeyGetLeftDerivative(b), true, false};
    keys[b] = FitKey{0.0f, 0.0f, true, false};
    const double precision2 = mPrecision * mPrecision;
    // The span's key times (seconds) and values, read once: every
    // refinement step scans them.
    OzmArray<double> seconds;
    OzmArray<double> values;
    seconds.Resize(b - a + 1);
    values.Resize(b - a + 1);
    // Shifted by a so that both arrays are indexed by source key; only indices a to b are valid.
    double* const ts = seconds.GetArray() - a;
    double* const vs = values.GetArray() - a;
    for (int i = a; i <= b;)
    {
        const VFCurveKeyRecord* records = engine->KeyGetRecord(i);
        // Records are contiguous only within a block, and a may lie inside one, so the first
        // stretch ends at the next block boundary.
        const int blockEnd = i + (VFCurve::kKeysPerBlock - i % VFCurve::kKeysPerBlock);
        const int end = blockEnd < b + 1 ? blockEnd : b + 1;
        for (int j = 0; i < end; ++i, ++j)
        {
            ts[i] = OzmTime(records[j].mTime).GetSecondDouble();
            vs[i] = records[j].mValue;
        }
    }
    OzmArray<Segment> work;
    work.Add(Segment{a, b});
    while (work.GetCount() > 0)
    {
        const Segment segment = work.RemoveLast();
        const int sa = segment.mA;
        const int sb = segment.mB;
        const double ta = ts[sa];
        const double tb = ts[sb];
        const double va = vs[sa];
        const double vb = vs[sb];
        const double ra = keys[sa].mRight;
        const double lb = keys[sa].mNextLeft;
        double worst = 0.0;
        int k = -1;
        const double h = tb - ta;
        if (h > 0.0)
        {
            // The fit between keys sa and sb: the cubic through both values
            // with the two slopes (weights of one third make it the Hermite
            // cubic), in power form over u = (t - ta) / h.
            const double inverse = 1.0 / h;
            // At u = 0 these give va, at u = 1 vb, with slopes ra and lb there. For values 0 and
            // 1, flat slopes and h = 1, they are 0, 3 and -2, so the middle is 0.75 - 0.25 = 0.5.
            const double c1 = h * ra;
            const double c2 = 3.0 * (vb - va) - h * (2.0 * ra + lb);
            const double c3 = 2.0 * (va - vb) + h * (ra + lb);
            for (int i = sa; i < sb; ++i)
            {
                const double u = (ts[i] - ta) * inverse;
                const double d = va + u * (c1 + u * (c2 + u * c3)) - vs[i];
                // The strict comparison keeps the first of equally bad keys and leaves k at -1 for
                // an exact fit. Key sa has no error, so k always falls strictly inside the
                // segment.
                if (d * d > worst)
                {
                    worst = d * d;
                    k = i;
                }
            }
        }
        else
        {
            // Without any duration there is no cubic to evaluate, so the keys are compared with
            // the value at sa.
            for (int i = sa; i < sb; ++i)
            {
                const double d = va - vs[i];
                if (d * d > worst)
                {
                    worst = d * d;
                    k = i;
                }
            }
        }
        // Both sides are squared: with a precision of 1.0, an error of 1.0 is accepted, while 1.1
        // gives 1.21 and splits the segment.
        if (k < 0 || !(worst > precision2)) continue;
        const OzmFloat left = engine->KeyGetLeftDerivative(k);
        const OzmFloat right = engine->KeyGetRightDerivative(k);
        // Key k takes over the slope arriving at sb before the next line replaces it on sa with
        // the slope arriving at k. Swapping the two lines would lose the slope at sb.
        keys[k] = FitKey{right, keys[sa].mNextLeft, true, left != right};
        keys[sa].mNextLeft = left;
        // The left part first, as a depth-first refinement would.
        if (sb - k > 1) work.Add(Segment{k, sb});
        if (k - sa > 1) work.Add(Segment{sa, k});
    }

    int chosen = 0;
    for (int i = a; i <= b; ++i) chosen += keys[i].mChosen ? 1 : 0;
    // Built apart from the engine curve, whose times and values are still being read while keys
    // are appended.
    std::unique_ptr<VFCurve, EngineDeleter> span(VFCurveCreate());
    span->CopyFrom(*engine, false);
    span->ResizeKeyBuffer(chosen, false);
    span->KeyModifyBegin();
    for (int i = a; i <= b; ++i)
    {
        if (!keys[i].mChosen) continue;
        OzmUInt32 mode = OzmAnimCurveDef::eTangentUser;
        if (i == b)
            mode = OzmAnimCurveDef::eTangentAuto;
        else if (keys[i].mBreak)
            mode = OzmAnimCurveDef::eTangentBreak;
        const int slot = span->KeyAppend(engine->KeyGetTime(i), engine->KeyGetValue(i));
        // A failed append ends the loop, and the count check below then returns false with the
        // engine curve unchanged.
        if (slot < 0) break;
        span->KeyWrite(slot, engine->KeyGetTime(i), engine->KeyGetValue(i), OzmAnimCurveDef::eInterpolationCubic, mode,
                       keys[i].mRight, keys[i].mNextLeft, OzmAnimCurveDef::eWeightedNone, kThird, kThird, 0.0f, 0.0f);
    }
    span->KeyModifyEnd();
    if (span->KeyGetCount() != chosen) return false;
    if (a == 0 && b == count - 1)
    {
        // The fit covers every key: the splice would copy it whole.
        engine->CopyFrom(*span, true);
        return true;
    }
    // The source is cloned because the engine curve is also the destination; both the clone and
    // the span are deleted on return.
    std::unique_ptr<VFCurve, EngineDeleter> full(engine->Clone());
    return full->Splice(*span, *engine);
}

bool OzmAnimCurveFilterKeyReducer::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (!curves || count < 1) return false;
    // The flag is off while the curves are processed and is put back on every way out, including
    // an exception.
    const bool sync = mKeySync;
    mKeySync = false;
    bool result = true;
    try
    {
        // Single results are ignored, so a curve with too few keys does not stop the others.
        for (int i = 0; i < count; ++i) Apply(curves[i], nullptr);
        // Synchronising comes last because each curve keeps its own choice of keys, which can
        // leave them at different times.
        if (sync && count >= 2)
        {
            OzmAnimCurveFilterKeySync synchroniser;
            synchroniser.SetStartTime(mStart);
            synchroniser.SetStopTime(mStop);
            result = synchroniser.Apply(curves, count, status);
        }
    }
    catch (...)
    {
        mKeySync = sync;
        throw;
    }
    mKeySync = sync;
    return result;
}
