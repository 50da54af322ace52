#pragma once

// Gimbal-flip filters: the keys of a rotation's X, Y and Z curves are made
// to describe the shortest rotation from one key to the next, and where
// successive keys stay far apart, in-between keys interpolated as
// quaternions are inserted (successive triples end up less than sqrt(75)
// degrees apart, never closer in time than 1/1200 s).

#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/vf_curve_filter.h"
#include "base/rotation_order.h"

class OzmAnimCurveFilterGimbleKiller : public OzmAnimCurveFilter
{
public:
    OzmAnimCurveFilterGimbleKiller();
    OzmAnimCurveFilterGimbleKiller(const OzmAnimCurveFilterGimbleKiller& other) = default;
    OzmAnimCurveFilterGimbleKiller& operator=(const OzmAnimCurveFilterGimbleKiller& other) = default;

    const char* GetName() const override { return "Gimble Killer"; }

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
    // Key sync back on, kind 0, unbounded span; the rotation order stays.
    void Reset() override;

    bool GetApplyKeySyncFilter() const { return mApplyKeySync; }
    void SetApplyKeySyncFilter(bool on) { mApplyKeySync = on; }
    int GetRotationOrder() const { return mRotationOrder.GetOrder(); }
    int GetRotationKind() const { return mRotationKind; }

private:
    // The node's first curve per channel after the checks of the node forms;
    // false (reported) when they fail.
    bool NodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves, OzmStatus* status);

    OzmRotationOrder mRotationOrder;
    bool mApplyKeySync = true;
    int mRotationKind = 0;
};

class VFCurveFilterGimbleKiller : public VFCurveFilter
{
public:
    VFCurveFilterGimbleKiller();

    bool Apply(VFCurve* curve) override;
    bool Apply(VFCurve** curves, int count) override;
    // The node's "X", "Y" and "Z" children; recurse is not used.
    bool Apply(VFCurveNode* node, bool recurse) override;
    void Reset() override;

    bool GetApplyKeySyncFilter() const { return mApplyKeySync; }
    void SetApplyKeySyncFilter(bool on) { mApplyKeySync = on; }

private:
    bool Run(VFCurve** curves, int order);

    bool mApplyKeySync = true;
};
