#pragma once

// OzmAnimCurveFilterMatrixConverter: re-expresses the translation, rotation
// and scaling animation of a node under one set of transform matrices and
// rotation order as the same motion under another. The nine curves are
// sampled at a fixed period; at each sample the transform is composed with
// the source set and decomposed with the destination set into new keys.

#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/matrix_converter_set.h"
#include "base/ozm_limits.h"
#include "base/rotation_order.h"

class OzmAnimCurveFilterMatrixConverter : public OzmAnimCurveFilter
{
public:
    enum EMatrixIndex : int
    {
        ePreGlobal = OzmMatrixConverterSet::ePreGlobal,
        ePreTranslate = OzmMatrixConverterSet::ePreTranslate,
        ePostTranslate = OzmMatrixConverterSet::ePostTranslate,
        ePreRotate = OzmMatrixConverterSet::ePreRotate,
        ePostRotate = OzmMatrixConverterSet::ePostRotate,
        ePreScale = OzmMatrixConverterSet::ePreScale,
        ePostScale = OzmMatrixConverterSet::ePostScale,
        ePostGlobal = OzmMatrixConverterSet::ePostGlobal,
        eScaleOffset = OzmMatrixConverterSet::eScaleOffset,
        eInactivePre = OzmMatrixConverterSet::eInactivePre,
        eInactivePost = OzmMatrixConverterSet::eInactivePost,
        eRotationPivot = OzmMatrixConverterSet::eRotationPivot,
        eScalingPivot = OzmMatrixConverterSet::eScalingPivot,
        eMatrixIndexCount = OzmMatrixConverterSet::eMatrixIndexCount
    };

    // The follow-up unroll of the rotation node, with automatic tangents
    // forced, supplied by the unroll filter; without one that step is
    // skipped.
    typedef void (*UnrollPass)(OzmAnimCurveNode* rotationNode);
    static void SetUnrollPass(UnrollPass pass);
    static UnrollPass GetUnrollPass();

    using OzmAnimCurveFilter::Apply;
    using OzmAnimCurveFilter::NeedApply;

    OzmAnimCurveFilterMatrixConverter();

    const char* GetName() const override { return "FCurve Matrix Converter"; }
    void Reset() override;

    // Single curves, objects in a stack and stacks are not converted.
    bool NeedApply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool NeedApply(OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) override;
    bool Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr) override;
    bool Apply(OzmAnimStack* stack, OzmStatus* status = nullptr) override;

    // Exactly nine curves: translation, rotation and scaling, X, Y, Z each.
    // Channel defaults taken as T (0, 0, 0), R (0, 0, 0), S (1, 1, 1).
    bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr) override;

    // Translation, rotation and scaling curve nodes: true when all three
    // are given.
    virtual bool NeedApply(OzmAnimCurveNode** nodes, OzmStatus* status);
    // Nine curves as above and their nine channel defaults, converted in
    // place.
    virtual bool Apply(OzmAnimCurve** curves, double* values, OzmStatus* status);
    // Translation, rotation and scaling curve nodes; channels without a
    // curve get one, and the ones made here that stay without keys are
    // removed again.
    virtual bool Apply(OzmAnimCurveNode** nodes, OzmStatus* status);

    // Nothing for an index outside the slots.
    void GetSourceMatrix(int index, OzmAMatrix& matrix) const;
    void GetDestMatrix(int index, OzmAMatrix& matrix) const;
    void SetSourceMatrix(int index, const OzmAMatrix& matrix) { mSource.Set(index, matrix); }
    void SetDestMatrix(int index, const OzmAMatrix& matrix) { mDest.Set(index, matrix); }

    OzmTime GetResamplingPeriod() const { return mPeriod; }
    void SetResamplingPeriod(OzmTime period) { mPeriod = period; }
    bool GetResamplingOnFrameRateMultiple() const { return mOnFrameRateMultiple; }
    void SetResamplingOnFrameRateMultiple(bool on) { mOnFrameRateMultiple = on; }
    bool GetApplyUnroll() const { return mApplyUnroll; }
    void SetApplyUnroll(bool on) { mApplyUnroll = on; }
    bool GetApplyConstantKeyReducer() const { return mApplyConstantKeyReducer; }
    void SetApplyConstantKeyReducer(bool on) { mApplyConstantKeyReducer = on; }
    bool GetGenerateLastKeyExactlyAtEndTime() const { return mLastKeyAtEnd; }
    void SetGenerateLastKeyExactlyAtEndTime(bool on) { mLastKeyAtEnd = on; }
    bool GetResampleTranslation() const { return mResampleTranslation; }
    void SetResampleTranslation(bool on) { mResampleTranslation = on; }
    bool GetForceApply() const { return mForceApply; }
    void SetForceApply(bool on) { mForceApply = on; }
    void SetSrcRotateOrder(OzmEuler::EOrder order) { mSourceOrder.SetOrder(order); }
    void SetDestRotateOrder(OzmEuler::EOrder order) { mDestOrder.SetOrder(order); }

    void SetTranslationLimits(const OzmLimits& limits) { mTranslationLimits = limits; }
    void SetRotationLimits(const OzmLimits& limits) { mRotationLimits = limits; }
    void SetScalingLimits(const OzmLimits& limits) { mScalingLimits = limits; }

private:
    bool Convert(OzmAnimCurve** curves, double* values, OzmStatus* status);

    OzmMatrixConverterSet mSource;
    OzmMatrixConverterSet mDest;
    OzmTime mPeriod;
    bool mOnFrameRateMultiple;
    bool mApplyUnroll;
    bool mApplyConstantKeyReducer;
    OzmRotationOrder mSourceOrder;
    OzmRotationOrder mDestOrder;
    bool mLastKeyAtEnd;
    bool mResampleTranslation;
    bool mForceApply;
    OzmLimits mTranslationLimits;
    OzmLimits mRotationLimits;
    OzmLimits mScalingLimits;
    // Set while a three-node application converts a rotation node that
    // interpolates as quaternions: rotations then come from its evaluation.
    OzmAnimCurveNode* mRotationNode;
};
