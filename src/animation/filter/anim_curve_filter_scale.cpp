/*
 * Multiplies key values by a factor, or shifts and scales key times. The value filter works on the
 * keys of the span, and its node form scales the channel values before passing a channel's first
 * curve to the curve form. The time filter walks the whole curve in key order, because each new
 * time is limited by the one before it. Both curve forms clear the status first and make their
 * edits between KeyModifyBegin and KeyModifyEnd.
 */
#include "animation/filter/anim_curve_filter_scale.h"

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/anim_curve_def.h"
#include "objects/property.h"
#include "objects/status.h"

namespace {
void Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
}

// A sum can overflow only when both terms have the same sign, so the sign of b tells which limit
// was passed.
OzmLongLong SaturatingAdd(OzmLongLong a, OzmLongLong b)
{
    OzmLongLong sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? 0x7FFFFFFFFFFFFFFFLL : -0x7FFFFFFFFFFFFFFFLL - 1;
}
}  // namespace

void OzmAnimCurveFilterScale::Reset()
{
    OzmAnimCurveFilter::Reset();
    mScale = 1.0;
}

bool OzmAnimCurveFilterScale::Apply(OzmAnimCurve* curve, OzmStatus* status)
{
    if (status) status->Clear();
    if (mScale == 0.0 || mScale == 1.0)
    {
        Fail(status, "FilterScale, No key were changed by filter");
        return false;
    }
    if (!curve || curve->KeyGetCount() <= 0) return true;
    const int first = GetStartKey(*curve);
    const int last = GetStopKey(*curve);
    const OzmFloat factor = OzmFloat(mScale);
    curve->KeyModifyBegin();
    for (int k = first; k <= last; ++k) curve->KeyMultValue(k, factor);
    if (mScale < 0.0)
    {
        // Stored slopes are negated with the values; automatic slopes
        // follow the values already.
        for (int k = first; k <= last; ++k)
        {
            if (curve->KeyGetInterpolation(k) != OzmAnimCurveDef::eInterpolationCubic) continue;
            if (!(curve->KeyGetTangentMode(k, false) & OzmAnimCurveDef::eTangentUser)) continue;
            // Both slopes are read before either is written, so setting one cannot alter the value
            // negated for the other.
            const OzmFloat right = curve->KeyGetRightDerivative(k);
            const OzmFloat left = curve->KeyGetLeftDerivative(k);
            curve->KeySetRightDerivative(k, -right);
            curve->KeySetLeftDerivative(k, -left);
        }
    }
    curve->KeyModifyEnd();
    return true;
}

bool OzmAnimCurveFilterScale::Apply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (!node) return false;
    bool result = true;
    const int channels = node->GetChannelsCount();
    for (int channel = 0; channel < channels; ++channel)
    {
        OzmProperty property = node->GetChannel(channel);
        const float value = property.IsValid() ? float(node->GetChannelValue(channel, 0.0)) : 0.0f;
        node->SetChannelValue(channel, double(value * float(mScale)));
        if (node->GetCurveCount(channel) > 0)
        {
            // One refused curve makes the result false, but the remaining channels are still
            // processed.
            if (!Apply(node->GetCurve(channel, 0), status)) result = false;
        }
    }
    return result;
}

void OzmAnimCurveFilterTSS::Reset()
{
    mShift = OzmTime(0);
    mScale = 1.0;
}

bool OzmAnimCurveFilterTSS::Apply(OzmAnimCurve* curve, OzmStatus* status)
{
    if (status) status->Clear();
    if (mScale == 1.0 && mShift.Get() == 0)
    {
        Fail(status, "No key were changed by filter");
        return false;
    }
    // Written as a negation so that a NaN scale is refused too.
    if (!(mScale > 0.0))
    {
        Fail(status, "Scale must be above 0. No key were changed by filter");
        return false;
    }
    const int count = curve ? curve->KeyGetCount() : 0;
    if (count <= 0)
    {
        Fail(status, "No key to be filtered");
        return false;
    }
    // Times saturate short of the infinite times, leaving each later key
    // room for a tick of its own; a key landing on or before its
    // predecessor moves one tick after it.
    const OzmLongLong top = 0x7FFFFFFFFFFFFFFFLL - 1;
    const OzmLongLong bottom = -top;
    curve->KeyModifyBegin();
    OzmLongLong previous = 0;
    for (int k = 0; k < count; ++k)
    {
        // The shift comes before the scale: time 100 with shift 10 and scale 2 becomes 220.
        OzmLongLong t = SaturatingAdd(curve->KeyGetTime(k).Get(), mShift.Get());
        // A scale of 1 skips the double, which cannot hold every tick count above 2^53 exactly.
        if (mScale != 1.0)
        {
            const double ticks = std::round(double(t) * mScale);
            // Converting a double outside the integer range is undefined, so values near the
            // limits are cut off before the cast.
            t = ticks >= 9.2e18 ? top : (ticks <= -9.2e18 ? bottom : OzmLongLong(ticks));
        }
        const OzmLongLong highest = top - OzmLongLong(count - 1 - k);
        const OzmLongLong lowest = bottom + OzmLongLong(k);
        if (t > highest) t = highest;
        if (t < lowest) t = lowest;
        // At scale 0.1 the times 10, 12 and 14 all round to 1 and end as 1, 2 and 3. The step
        // cannot pass highest, since the previous key was held at least one tick lower.
        if (k > 0 && t <= previous) t = previous + 1;
        curve->KeySetTime(k, OzmTime(t));
        previous = t;
    }
    curve->KeyModifyEnd();
    return true;
}

bool OzmAnimCurveFilterTSS::Apply(OzmAnimCurve** curves, int count, OzmStatus*)
{
    return OzmAnimCurveFilter::Apply(curves, count, nullptr);
}

bool OzmAnimCurveFilterTSS::Apply(OzmAnimCurveNode* node, OzmStatus*)
{
    return OzmAnimCurveFilter::Apply(node, nullptr);
}

bool OzmAnimCurveFilterTSS::Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus*)
{
    return OzmAnimCurveFilter::Apply(object, stack, nullptr);
}

bool OzmAnimCurveFilterTSS::Apply(OzmAnimStack* stack, OzmStatus*)
{
    return OzmAnimCurveFilter::Apply(stack, nullptr);
}
