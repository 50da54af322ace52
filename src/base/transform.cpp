/*
 * Turns a node's rotation and translation values into local form and back, and combines local with
 * parent matrices into global ones. The setters keep a flag for each offset, pivot and extra
 * rotation, and the conversions skip terms whose flag is clear. UsesRotationSpace and PivotOffset
 * each serve both directions of a conversion, which keeps the two inverse to each other. LSM2GSM
 * yields the kind of global scaling that GTRSM2GX takes.
 */
#include "base/transform.h"

namespace {
bool AnyNonZero(const OzmVector4& v)
{
    return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
}

OzmAMatrix WithoutTranslation(const OzmAMatrix& m)
{
    OzmAMatrix result(m);
    result.SetTOnly(OzmVector4());
    return result;
}
}  // namespace

void OzmTransform::Store(OzmVector4& member, const OzmVector4& v, uint8_t bit)
{
    member = v;
    mPresence = AnyNonZero(v) ? uint8_t(mPresence | bit) : uint8_t(mPresence & ~bit);
}

void OzmTransform::SetPreRM(const OzmVector4& r)
{
    mRotationSpace = AnyNonZero(r) ? uint8_t(mRotationSpace | kPreRotation) : uint8_t(mRotationSpace & ~kPreRotation);
    mPreRotation.SetREulerXYZ(r);
}

void OzmTransform::SetPostRM(const OzmVector4& r)
{
    mRotationSpace = AnyNonZero(r) ? uint8_t(mRotationSpace | kPostRotation) : uint8_t(mRotationSpace & ~kPostRotation);
    mPostRotation.SetREulerXYZ(r);
}

// With the limit-only setting on, just the calls that pass forLimits see the rotation space.
bool OzmTransform::UsesRotationSpace(bool forLimits) const
{
    return mRotationLimits.GetActive() && (!mRotationSpaceForLimitOnly || forLimits);
}

void OzmTransform::DoF2LRM(OzmAMatrix& lrm, const OzmVector4& r, bool forLimits) const
{
    if (!UsesRotationSpace(forLimits))
    {
        lrm.SetREulerXYZ(r);
        return;
    }
    // Builds pre * R * inverse(post). LRM2DoF undoes it as inverse(pre) * lrm * post and needs the
    // same forLimits value to get back to r.
    mRotationOrder.V2M(lrm, r);
    if (HasPreRM()) lrm = mPreRotation * lrm;
    if (HasPostRM()) lrm = lrm * mPostRotation.Inverse();
}

void OzmTransform::LRM2DoF(OzmVector4& r, const OzmAMatrix& lrm, bool forLimits) const
{
    if (!UsesRotationSpace(forLimits))
    {
        r = lrm.GetREulerXYZ();
        return;
    }
    OzmAMatrix m(lrm);
    if (HasPreRM()) m = mPreRotation.Inverse() * m;
    if (HasPostRM()) m = m * mPostRotation;
    mRotationOrder.M2V(r, m);
}

OzmVector4 OzmTransform::PivotOffset(const OzmAMatrix& lrm, const OzmAMatrix& lsm) const
{
    // Keeps the scaling pivot in place: pivot x 10 with scale x 2 gives (1 - 2) * 10 = -10, and 10
    // * 2 - 10 = 10. Only the diagonal of lsm is read here, so it must be a pure scaling.
    OzmVector4 o;
    if (HasSPivot())
        o = OzmVector4((1.0 - lsm[0][0]) * mSPivot[0], (1.0 - lsm[1][1]) * mSPivot[1], (1.0 - lsm[2][2]) * mSPivot[2]);
    if (HasSOffset()) o += mSOffset;
    // Rotates about the pivot: with pivot (1, 0, 0), a half turn about Z and no other term, o
    // becomes (2, 0, 0).
    if (HasRPivot())
        o = mRPivot + lrm.MultT(o - mRPivot);
    else if (HasSOffset() || HasSPivot())
        o = lrm.MultT(o);
    if (HasROffset()) o += mROffset;
    return o;
}

void OzmTransform::DoF2LT(OzmVector4& lt, const OzmVector4& t, const OzmAMatrix& lrm, const OzmAMatrix& lsm) const
{
    lt = t + PivotOffset(lrm, lsm);
}

void OzmTransform::LT2DoF(OzmVector4& t, const OzmVector4& lt, const OzmAMatrix& lrm, const OzmAMatrix& lsm) const
{
    t = lt - PivotOffset(lrm, lsm);
}

void OzmTransform::LSM2GSM(OzmAMatrix& gsm, const OzmAMatrix& pgsm, const OzmAMatrix& lsm, const OzmAMatrix& lrm,
                           const OzmVector4& pls) const
{
    // Each inherit type copies only the matrices it uses.
    switch (mInheritType)
    {
    case eInheritRrSs:
        gsm = WithoutTranslation(pgsm) * WithoutTranslation(lsm);
        break;
    case eInheritRSrs:
    {
        // Expresses the parent scaling in the axes of the rotated node before the local scaling is
        // applied.
        const OzmAMatrix rotation = WithoutTranslation(lrm);
        gsm = rotation.Inverse() * WithoutTranslation(pgsm) * rotation * WithoutTranslation(lsm);
        break;
    }
    case eInheritRrs:
    {
        // Also divides out the parent's local scaling: a parent scaled by 2 under an unscaled root
        // and a node scaled by 3 give 3, where eInheritRrSs gives 6.
        const OzmAMatrix rotation = WithoutTranslation(lrm);
        OzmAMatrix parentScaling;
        parentScaling.SetS(pls);
        gsm = rotation.Inverse() * WithoutTranslation(pgsm) * parentScaling.Inverse() * rotation *
              WithoutTranslation(lsm);
        break;
    }
    default:
        break;
    }
}

void OzmTransform::GTRSM2GX(OzmAMatrix& gx, const OzmVector4& gt, const OzmAMatrix& grm, const OzmAMatrix& gsm) const
{
    switch (mInheritType)
    {
    case eInheritRrSs:
        // gx is overwritten before gsm is read, so the two must be different objects.
        gx = grm;
        gx.SetTOnly(gt);
        gx *= gsm;
        break;
    case eInheritRSrs:
    case eInheritRrs:
    {
        OzmAMatrix translation;
        translation.SetTOnly(gt);
        gx = translation * grm * gsm;
        break;
    }
    default:
        break;
    }
}
