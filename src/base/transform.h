#pragma once
// OzmTransform: the per-node record of rotation and scaling offsets and
// pivots, translation, rotation and scaling limits, pre- and post-rotation,
// rotation order and inherit type, with the functions that turn degrees of
// freedom into local matrices and local matrices into global ones.
//
// The active flag of the rotation limits also switches on the pre-rotation,
// the post-rotation and the rotation order; while it is clear, rotations are
// plain Euler XYZ.

#include <cstdint>

#include "base/amatrix.h"
#include "base/ozm_limits.h"
#include "base/rotation_order.h"
#include "base/vector4.h"

class OzmTransform
{
public:
    enum EInheritType : int
    {
        eInheritRrSs = 0,
        eInheritRSrs = 1,
        eInheritRrs = 2
    };

    OzmTransform() = default;

    EInheritType GetInheritType() const { return EInheritType(mInheritType); }
    void SetInheritType(EInheritType type) { mInheritType = type; }

    OzmLimits& GetTranslationLimits() { return mTranslationLimits; }
    OzmLimits& GetRotationLimits() { return mRotationLimits; }
    OzmLimits& GetScalingLimits() { return mScalingLimits; }
    const OzmLimits& GetTranslationLimits() const { return mTranslationLimits; }
    const OzmLimits& GetRotationLimits() const { return mRotationLimits; }
    const OzmLimits& GetScalingLimits() const { return mScalingLimits; }
    OzmRotationOrder& GetRotationOrder() { return mRotationOrder; }
    const OzmRotationOrder& GetRotationOrder() const { return mRotationOrder; }

    bool GetRotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly; }
    void SetRotationSpaceForLimitOnly(bool value) { mRotationSpaceForLimitOnly = value; }

    bool HasROffset() const { return (mPresence & kROffset) != 0; }
    bool HasRPivot() const { return (mPresence & kRPivot) != 0; }
    bool HasSOffset() const { return (mPresence & kSOffset) != 0; }
    bool HasSPivot() const { return (mPresence & kSPivot) != 0; }
    bool HasPreRM() const { return (mRotationSpace & kPreRotation) != 0; }
    bool HasPostRM() const { return (mRotationSpace & kPostRotation) != 0; }
    // The matrices SetPreRM and SetPostRM made.
    const OzmAMatrix& GetPreRM() const { return mPreRotation; }
    const OzmAMatrix& GetPostRM() const { return mPostRotation; }

    // Store the vector; its presence flag is set when any of x, y, z is not
    // zero (NaN counts as not zero).
    void SetROffset(const OzmVector4& v) { Store(mROffset, v, kROffset); }
    void SetRPivot(const OzmVector4& v) { Store(mRPivot, v, kRPivot); }
    void SetSOffset(const OzmVector4& v) { Store(mSOffset, v, kSOffset); }
    void SetSPivot(const OzmVector4& v) { Store(mSPivot, v, kSPivot); }
    // Euler XYZ rotation in degrees into the pre- or post-rotation matrix.
    void SetPreRM(const OzmVector4& r);
    void SetPostRM(const OzmVector4& r);

    void DoF2LRM(OzmAMatrix& lrm, const OzmVector4& r, bool forLimits = false) const;
    void LRM2DoF(OzmVector4& r, const OzmAMatrix& lrm, bool forLimits = false) const;

    // Local translation from the translation and back, with the pivot and
    // offset term (LRM, LSM: local rotation and scaling matrices).
    void DoF2LT(OzmVector4& lt, const OzmVector4& t, const OzmAMatrix& lrm, const OzmAMatrix& lsm) const;
    void LT2DoF(OzmVector4& t, const OzmVector4& lt, const OzmAMatrix& lrm, const OzmAMatrix& lsm) const;

    // Global scaling matrix by the inherit type (PGSM: parent global scaling
    // matrix, PLS: parent local scaling). An unknown inherit type leaves gsm.
    void LSM2GSM(OzmAMatrix& gsm, const OzmAMatrix& pgsm, const OzmAMatrix& lsm, const OzmAMatrix& lrm,
                 const OzmVector4& pls) const;
    // Global matrix from global translation, rotation and scaling by the
    // inherit type. An unknown inherit type leaves gx.
    void GTRSM2GX(OzmAMatrix& gx, const OzmVector4& gt, const OzmAMatrix& grm, const OzmAMatrix& gsm) const;

private:
    static constexpr uint8_t kROffset = 0x01;
    static constexpr uint8_t kRPivot = 0x02;
    static constexpr uint8_t kSOffset = 0x04;
    static constexpr uint8_t kSPivot = 0x08;
    static constexpr uint8_t kPreRotation = 0x01;
    static constexpr uint8_t kPostRotation = 0x02;

    void Store(OzmVector4& member, const OzmVector4& v, uint8_t bit);
    bool UsesRotationSpace(bool forLimits) const;
    OzmVector4 PivotOffset(const OzmAMatrix& lrm, const OzmAMatrix& lsm) const;

    uint8_t mPresence = 0;
    int32_t mInheritType = eInheritRrSs;
    OzmVector4 mROffset;
    OzmVector4 mRPivot;
    OzmVector4 mSOffset;
    OzmVector4 mSPivot;
    OzmLimits mTranslationLimits;
    OzmLimits mRotationLimits;
    OzmLimits mScalingLimits;
    bool mRotationSpaceForLimitOnly = false;
    uint8_t mRotationSpace = 0;
    OzmAMatrix mPreRotation;
    OzmAMatrix mPostRotation;
    OzmRotationOrder mRotationOrder;
};
