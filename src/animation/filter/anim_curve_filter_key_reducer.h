#pragma once

// OzmAnimCurveFilterKeyReducer: replaces the keys of the span by the
// fewest cubic keys that reproduce the key values within a precision,
// placing new keys where the error is largest.

#include "animation/filter/anim_curve_filter.h"

class OzmAnimCurveFilterKeyReducer : public OzmAnimCurveFilter
{
public:
    using OzmAnimCurveFilter::Apply;

    OzmAnimCurveFilterKeyReducer() { Reset(); }

    const char* GetName() const override { return "Bezier Fit/Key Reducer"; }
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    // Fits each curve, then synchronises their keys when key sync is on.
    bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
    void Reset() override;

    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool GetKeySync() const { return mKeySync; }
    void SetKeySync(bool on) { mKeySync = on; }

private:
    double mPrecision;
    bool mKeySync;
};
