#pragma once

// Key synchronisers: give a set of curves keys at the same times (every
// time at which one of them has a key within the span), each keeping its
// shape.

#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/vf_curve_filter.h"

class OzmAnimCurveFilterKeySync : public OzmAnimCurveFilter
{
public:
    using OzmAnimCurveFilter::Apply;
    using OzmAnimCurveFilter::NeedApply;

    const char* GetName() const override { return "FCurve Key Synchronizer"; }
    bool NeedApply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
};

class VFCurveFilterKeySync : public VFCurveFilter
{
public:
    // The curves of one application; more are refused.
    static constexpr int kMaxCurves = 20;

    VFCurveFilterKeySync();

    bool NeedApply(VFCurve* curve) override;
    bool NeedApply(VFCurve** curves, int count) override;
    bool NeedApply(VFCurveNode* node, bool recurse) override;
    bool Apply(VFCurve* curve) override;
    bool Apply(VFCurve** curves, int count) override;
    bool Apply(VFCurveNode* node, bool recurse) override;

private:
    // The children's curves, in child order; false (reported) for too many.
    bool ChildCurves(VFCurveNode* node, VFCurve** curves, int& count);
};
