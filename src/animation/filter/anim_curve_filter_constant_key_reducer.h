/*
 * Holds the settings of two filters that thin out near-constant keys, one declared over
 * OzmAnimCurve objects and one over the engine's VFCurve. Each class keeps its own copy of the
 * same tolerances and keep flags, so setting one filter leaves the other unchanged. The reduction
 * is a free function that takes its settings as arguments and therefore depends on neither class.
 */
#pragma once

// Constant key reducers: delete runs of keys whose values stay within a
// tolerance of each other, so flat stretches keep only their boundary keys.

#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/vf_curve_filter.h"

// The using-declaration keeps the base's other Apply overloads callable; the two overrides below
// would otherwise hide them.
class OzmAnimCurveFilterConstantKeyReducer : public OzmAnimCurveFilter
{
public:
    using OzmAnimCurveFilter::Apply;

    // Reset() has to assign every field, because none has an initializer. Called from here, the
    // virtual call resolves to this class's own version.
    OzmAnimCurveFilterConstantKeyReducer() { Reset(); }

    const char* GetName() const override { return "Constant Key Reducer"; }
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    // The tolerance follows the node's kind: rotation, scaling, translation
    // or other.
    bool Apply(OzmAnimCurveNode* node, OzmStatus* status = nullptr) override;
    void Reset() override;

    double GetDerivativeTolerance() const { return mDerivativeTolerance; }
    void SetDerivativeTolerance(double tolerance) { mDerivativeTolerance = tolerance; }
    double GetValueTolerance() const { return mValueTolerance; }
    void SetValueTolerance(double tolerance) { mValueTolerance = tolerance; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool on) { mKeepFirstAndLastKeys = on; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool on) { mKeepOneKey = on; }
    void SetKeepNotPureAutoKeys(bool on) { mKeepNotPureAutoKeys = on; }

private:
    double mDerivativeTolerance;
    double mValueTolerance;
    // This and the next three tolerances have no setter, so only the class's own code can change
    // them.
    double mTranslationTolerance;
    double mRotationTolerance;
    double mScalingTolerance;
    double mDefaultTolerance;
    bool mKeepFirstAndLastKeys;
    bool mKeepOneKey;
    bool mKeepNotPureAutoKeys;
};

class VFCurveFilterConstantKeyReducer : public VFCurveFilter
{
public:
    using VFCurveFilter::Apply;

    VFCurveFilterConstantKeyReducer();

    bool Apply(VFCurve* curve) override;
    bool Apply(VFCurveNode* node, bool recurse) override;
    void Reset() override;

    double GetDerivativeTolerance() const { return mDerivativeTolerance; }
    void SetDerivativeTolerance(double tolerance) { mDerivativeTolerance = tolerance; }
    double GetValueTolerance() const { return mValueTolerance; }
    void SetValueTolerance(double tolerance) { mValueTolerance = tolerance; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool on) { mKeepFirstAndLastKeys = on; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool on) { mKeepOneKey = on; }
    void SetKeepNotPureAutoKeys(bool on) { mKeepNotPureAutoKeys = on; }

private:
    void ApplyTree(VFCurveNode* node, bool recurse);

    // As in the class above, a new field needs a value from the constructor or Reset(), or its
    // first read is undefined.
    double mDerivativeTolerance;
    double mValueTolerance;
    double mTranslationTolerance;
    double mRotationTolerance;
    double mScalingTolerance;
    double mDefaultTolerance;
    bool mKeepFirstAndLastKeys;
    bool mKeepOneKey;
    bool mKeepNotPureAutoKeys;
};

// The reduction of one engine curve over the key range [start, stop];
// singleBand compares in single precision. Shared by both reducers.
void VFCurveReduceConstantKeys(VFCurve& curve, int start, int stop, double tolerance, bool keepFirstAndLast,
                               bool keepOne, bool keepNotPureAuto, bool singleBand);
