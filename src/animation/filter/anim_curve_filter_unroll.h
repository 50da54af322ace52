#pragma once

// Unroll filters: each key of a rotation's X, Y and Z curves takes the
// equivalent Euler triple (whole turns, or the flipped triple) closest to
// the previous key, so the curves no longer jump by whole turns.

#include <cstddef>

#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/vf_curve_filter.h"
#include "base/rotation_order.h"
#include "base/vector4.h"

// The unroll of one run of keys, triple after triple, with the settings the
// filters start from (precision, path test): what both filters do to three
// curves keyed at the same times, for a reader that holds the values
// before they become keys.
class OzmUnrollSteps
{
public:
    explicit OzmUnrollSteps(int rotationOrder);
    OzmUnrollSteps(int rotationOrder, bool testForPath, double tolerance);

    // The triple the next key is compared with.
    void SetReference(const OzmVector4& reference) { mReference = reference; }

    // The triple equal to value closest to the previous one (to zero for
    // the first); true when the flipped triple was taken.
    bool Next(const OzmVector4& value, OzmVector4& unrolled);
    // The same on three values as keyed (single precision), in place. Out
    // of line on purpose: inlined into a caller that has just rounded the
    // values to float, GCC 12 at -O3 has been seen to hand on the unrounded
    // doubles instead.
    bool Next(float* values);

private:
    OzmRotationOrder mOrder;
    // The order's middle axis, told once rather than per key.
    int mMiddleAxis;
    OzmVector4 mReference;
    double mTolerance;
    bool mTestForPath;
};

// The unroll filter on three value arrays of count keys at the same
// increasing times, in place: what OzmAnimCurveFilterUnroll does to three
// fresh curves holding them. Fewer than two keys stay as they are.
void OzmUnrollKeyValues(float* x, float* y, float* z, size_t count, int rotationOrder);

class OzmAnimCurveFilterUnroll : public OzmAnimCurveFilter
{
public:
    OzmAnimCurveFilterUnroll();

    const char* GetName() const override { return "Unroll Filter"; }

    // Only the curve-array and curve-node forms filter; the others answer
    // false.
    bool NeedApply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmAnimCurveNode* node, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurveNode* node, OzmStatus* status = nullptr) override;
    bool Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    void Reset() override;

    double GetQualityTolerance() const { return mQualityTolerance; }
    void SetQualityTolerance(double tolerance) { mQualityTolerance = tolerance; }
    bool GetTestForPath() const { return mTestForPath; }
    void SetTestForPath(bool on) { mTestForPath = on; }
    bool GetForceAutoTangents() const { return mForceAutoTangents; }
    void SetForceAutoTangents(bool on) { mForceAutoTangents = on; }
    // A given order is kept by the curve-node forms.
    void SetRotationOrder(int order)
    {
        mRotationOrder = order;
        mRotationOrderGiven = true;
    }
    int GetRotationOrder() const { return mRotationOrder; }
    int GetRotationKind() const { return mRotationKind; }

private:
    bool NodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves, OzmStatus* status);

    double mQualityTolerance;
    bool mTestForPath;
    bool mForceAutoTangents;
    int mRotationOrder;
    bool mRotationOrderGiven;
    int mRotationKind;
};

class VFCurveFilterUnroll : public VFCurveFilter
{
public:
    VFCurveFilterUnroll();

    bool Apply(VFCurve* curve) override;
    bool Apply(VFCurve** curves, int count) override;
    bool Apply(VFCurveNode* node, bool recurse) override;
    void Reset() override;

    double GetQualityTolerance() const { return mQualityTolerance; }
    void SetQualityTolerance(double tolerance) { mQualityTolerance = tolerance; }
    bool GetTestForPath() const { return mTestForPath; }
    void SetTestForPath(bool on) { mTestForPath = on; }
    int GetRotationOrder() const { return mRotationOrder; }
    void SetRotationOrder(int order) { mRotationOrder = order; }

private:
    // Unrolls copies of the three curves and replaces the span's keys.
    bool Run(VFCurve** curves);

    double mQualityTolerance;
    bool mTestForPath;
    int mRotationOrder;
};

// The import pass over a freshly read node: kind 1 the gimbal-flip filter,
// kind 2 the unroll filter, over [start, stop].
bool VFCurveFilterImportRotationPass(int kind, VFCurveNode* node, OzmTime start, OzmTime stop);
