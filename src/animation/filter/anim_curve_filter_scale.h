#pragma once

// Value scaling and time shift-and-scale of curves.

#include "animation/filter/anim_curve_filter.h"

class OzmAnimCurveFilterScale : public OzmAnimCurveFilter
{
public:
    using OzmAnimCurveFilter::Apply;

    OzmAnimCurveFilterScale() { Reset(); }

    const char* GetName() const override { return "Filter Scale"; }
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    // Scales every channel's value too, also of channels without curves.
    bool Apply(OzmAnimCurveNode* node, OzmStatus* status = nullptr) override;
    void Reset() override;

    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

private:
    double mScale;
};

class OzmAnimCurveFilterTSS : public OzmAnimCurveFilter
{
public:
    OzmAnimCurveFilterTSS() { Reset(); }

    const char* GetName() const override { return "TimeShiftAndScaleFilter"; }
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    // The wider forms report nothing.
    bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurveNode* node, OzmStatus* status = nullptr) override;
    bool Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    // Shift and scale back to none; the span is kept.
    void Reset() override;

    OzmTime GetShift() const { return mShift; }
    void SetShift(OzmTime shift) { mShift = shift; }
    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

private:
    OzmTime mShift;
    double mScale;
};
