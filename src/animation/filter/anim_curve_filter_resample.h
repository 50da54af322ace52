/*
 * Declares a curve filter whose period and two mode switches are kept between calls and read by
 * Apply, until Reset restores the defaults.
 */
#pragma once

// OzmAnimCurveFilterResample: replaces the keys of the span by keys at a
// fixed period.

#include "animation/filter/anim_curve_filter.h"

class OzmAnimCurveFilterResample : public OzmAnimCurveFilter
{
public:
    using OzmAnimCurveFilter::Apply;

    OzmAnimCurveFilterResample();

    const char* GetName() const override { return "FCurve Resample"; }
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    void Reset() override;

    bool GetKeysOnFrame() const { return mKeysOnFrame; }
    void SetKeysOnFrame(bool on) { mKeysOnFrame = on; }
    OzmTime GetPeriodTime() const { return mPeriod; }
    void SetPeriodTime(OzmTime period) { mPeriod = period; }
    bool GetIntelligentMode() const { return mIntelligentMode; }
    void SetIntelligentMode(bool on) { mIntelligentMode = on; }

private:
    bool mKeysOnFrame;
    // Apply refuses a period of zero or less.
    OzmTime mPeriod;
    // Keeps the tangents while resampling; when off, the new keys are cubic with automatic
    // tangents.
    bool mIntelligentMode;
};
