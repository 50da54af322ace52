/*
 * Builds a transform from translation, rotation and scaling with a set's matrices multiplied in
 * between, and takes such a transform apart again. A set is filled through Set, which also records
 * the flags by which later products skip identity slots. The model constructor then works out the
 * inverses and linear parts that stay the same for each sample. Compose reads the set itself as
 * well as these cached inverses, and Decompose calls Compose to find the translation. The model
 * keeps a reference to the set, so the set must outlive it and stay unchanged while the model is
 * in use.
 */
#include "animation/filter/matrix_converter_set.h"

typedef OzmMatrixConverterSet Set;

namespace {
// The 3x3 part alone.
OzmAMatrix Linear(const OzmAMatrix& m)
{
    OzmAMatrix out(m);
    out[3][0] = out[3][1] = out[3][2] = 0.0;
    return out;
}

// g = g * T(t): the translation moved through g's basis.
void MultTranslation(OzmAMatrix& g, const OzmVector4& t)
{
    g.SetTOnly(g.MultT(t));
}

// g = g * S(s): the basis rows scaled.
void MultScaling(OzmAMatrix& g, const OzmVector4& s)
{
    g.ScaleRows(s);
}
}  // namespace

OzmMatrixConverterSet::OzmMatrixConverterSet() : mAllIdentity(1)
{
    for (int i = 0; i < eMatrixIndexCount; ++i) mIdentity[i] = 1;
}

const OzmAMatrix& OzmMatrixConverterSet::Get(int index) const
{
    return IsIndex(index) ? mMatrices[index] : OzmAMatrix::sIdentity;
}

void OzmMatrixConverterSet::Set(int index, const OzmAMatrix& matrix)
{
    if (!IsIndex(index)) return;
    mMatrices[index] = matrix;
    mIdentity[index] = matrix.IsIdentity() ? 1 : 0;
    // Storing an identity later does not bring this flag back. After a pivot and then an identity
    // go into the same slot, mIdentity is 1 again but mAllIdentity stays 0, so Decompose takes its
    // general path.
    mAllIdentity = mAllIdentity && mIdentity[index] ? 1 : 0;
}

void OzmMatrixConverterSet::ResetFlags()
{
    for (int i = 0; i < eMatrixIndexCount; ++i) mIdentity[i] = 1;
    mAllIdentity = 1;
}

bool OzmMatrixConverterSet::SameMatrices(const OzmMatrixConverterSet& other) const
{
    // The stored matrices are compared, not the flags, so two sets can be the same here while one
    // of them has had its flags reset.
    for (int i = 0; i < eMatrixIndexCount; ++i)
    {
        if (mMatrices[i] != other.mMatrices[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

OzmMatrixConverterModel::OzmMatrixConverterModel(const OzmMatrixConverterSet& set)
    : mSet(set), mAllIdentity(set.IsAllIdentity())
{
    // Multiplies in slot order and goes by the flag, not the stored matrix, so a matrix left over
    // after ResetFlags has no effect.
    auto take = [&set](OzmAMatrix& into, int index) {
        if (!set.IsIdentity(index)) into *= set.Get(index);
    };
    take(mLeft, Set::ePreGlobal);
    take(mLeft, Set::ePreTranslate);
    mLeftIdentity = set.IsIdentity(Set::ePreGlobal) && set.IsIdentity(Set::ePreTranslate);
    mLeftInverse = mLeft.Inverse();

    if (!set.IsIdentity(Set::eRotationPivot)) mRotationPivotInverse = set.Get(Set::eRotationPivot).Inverse();
    if (!set.IsIdentity(Set::eScalingPivot)) mScalingPivotInverse = set.Get(Set::eScalingPivot).Inverse();

    // The order must match the end of Compose: post-scale, scaling pivot inverse, post-global.
    OzmAMatrix right;
    take(right, Set::ePostScale);
    if (!set.IsIdentity(Set::eScalingPivot)) right *= mScalingPivotInverse;
    take(right, Set::ePostGlobal);
    mRightIdentity =
        set.IsIdentity(Set::ePostScale) && set.IsIdentity(Set::eScalingPivot) && set.IsIdentity(Set::ePostGlobal);
    mRightInverse = right.Inverse();

    OzmAMatrix before;
    take(before, Set::ePostTranslate);
    take(before, Set::eRotationPivot);
    take(before, Set::ePreRotate);
    // Decompose clears the translation before it uses this inverse, so only the 3x3 part may go
    // into it.
    mBeforeRotationInverse = Linear(before).Inverse();

    OzmAMatrix between;
    take(between, Set::ePostRotate);
    if (!set.IsIdentity(Set::eRotationPivot)) between *= mRotationPivotInverse;
    take(between, Set::eScalingPivot);
    take(between, Set::ePreScale);
    between = Linear(between);
    // What lies between rotation and scaling is split into a rotation and a per-axis scaling. The
    // scaling then merges with the sample's own, axis by axis.
    mBetweenScaling = between.GetS();
    OzmAMatrix betweenRotation;
    betweenRotation.SetREulerXYZ(between.GetR());
    // The transpose of a pure rotation is its inverse.
    mBetweenRotationInverse = betweenRotation.Transpose();
    mLinearIdentity = Linear(before).IsIdentity() && between.IsIdentity();
}

void OzmMatrixConverterModel::Compose(OzmAMatrix& g, const OzmVector4& t, const OzmAMatrix& r, const OzmVector4& s,
                                      bool* movesTranslation) const
{
    const Set& set = mSet;
    auto mult = [&set, &g](int index) {
        if (!set.IsIdentity(index)) g *= set.Get(index);
    };
    g.SetIdentity();
    mult(Set::ePreGlobal);
    mult(Set::ePreTranslate);
    // The translation goes in before any rotation of the sample, so only the pre-global and
    // pre-translate matrices act on it. Decompose relies on this place in the order.
    MultTranslation(g, OzmVector4(t[0], t[1], t[2], 1.0));
    mult(Set::ePostTranslate);

    if (!set.IsIdentity(Set::eScaleOffset))
    {
        // Only the translation that the scale offset gives the rotation
        // space reaches the transform.
        OzmAMatrix p;
        // The inactive pre- and post-rotations are used in this block alone, each when its active
        // slot is identity. They turn the offset but never the transform itself.
        if (!set.IsIdentity(Set::ePreRotate))
            p = set.Get(Set::ePreRotate);
        else if (!set.IsIdentity(Set::eInactivePre))
            p = set.Get(Set::eInactivePre);
        p *= r;
        if (!set.IsIdentity(Set::ePostRotate))
            p *= set.Get(Set::ePostRotate);
        else if (!set.IsIdentity(Set::eInactivePost))
            p *= set.Get(Set::eInactivePost);
        p *= set.Get(Set::eScaleOffset);
        // With a rotation of 90 degrees about Z, no other rotations and an offset of (1, 0, 0),
        // the translation added is (0, 1, 0).
        const OzmVector4 offset = p.GetT();
        MultTranslation(g, OzmVector4(offset[0], offset[1], offset[2], 1.0));
        // The flag is only ever raised here, so the caller has to clear it before the call.
        if (movesTranslation) *movesTranslation = true;
    }

    const bool rotationPivot = !set.IsIdentity(Set::eRotationPivot);
    if (rotationPivot)
    {
        g *= set.Get(Set::eRotationPivot);
        if (movesTranslation) *movesTranslation = true;
    }
    mult(Set::ePreRotate);
    g *= r;
    mult(Set::ePostRotate);
    // Undoing the pivot after the rotation leaves a translation unless the pivot lies on the axis.
    // A pivot at (1, 0, 0) turned 90 degrees about Z moves the origin to (1, -1, 0).
    if (rotationPivot) g *= mRotationPivotInverse;

    const bool scalingPivot = !set.IsIdentity(Set::eScalingPivot);
    if (scalingPivot)
    {
        g *= set.Get(Set::eScalingPivot);
        if (movesTranslation) *movesTranslation = true;
    }
    mult(Set::ePreScale);
    MultScaling(g, s);
    mult(Set::ePostScale);
    if (scalingPivot) g *= mScalingPivotInverse;
    mult(Set::ePostGlobal);
}

void OzmMatrixConverterModel::Decompose(const OzmAMatrix& g, OzmVector4& t, OzmAMatrix& r, OzmVector4& s) const
{
    // With no set matrices in play g is plainly T * R * S, so its parts can be read off directly.
    if (mAllIdentity)
    {
        s = g.GetS();
        r.SetIdentity();
        r.SetREulerXYZ(g.GetR());
        t = g.GetT();
        return;
    }
    // g = left * T * before * R * between * S * right, the pivots and the
    // scale offset adding translations only.
    OzmAMatrix q = mLeftIdentity ? g : mLeftInverse * g;
    if (!mRightIdentity) q = q * mRightInverse;
    // The remaining translation mixes t with what the pivots and the scale offset add, so it is
    // dropped here and t is solved for last.
    q[3][0] = q[3][1] = q[3][2] = 0.0;
    OzmVector4 scaling;
    if (mLinearIdentity)
    {
        scaling = q.GetS();
        r.SetIdentity();
        r.SetREulerXYZ(q.GetR());
    }
    else
    {
        // q = before * (R * betweenRotation) * (betweenScaling * S).
        const OzmAMatrix y = mBeforeRotationInverse * q;
        scaling = y.GetS();
        // If the matrices in between scale X by 2 and y shows 6, the sample's scaling is 3. A zero
        // factor has wiped out the axis, so 0 is returned instead of dividing by it.
        for (int i = 0; i < 3; ++i) scaling[i] = mBetweenScaling[i] != 0.0 ? scaling[i] / mBetweenScaling[i] : 0.0;
        OzmAMatrix rotation;
        rotation.SetREulerXYZ(y.GetR());
        // y holds R * betweenRotation, and multiplying by the inverse on the right leaves R.
        r = rotation * mBetweenRotationInverse;
    }
    s = OzmVector4(scaling[0], scaling[1], scaling[2], 0.0);

    // With rotation and scaling known, the translation is what is left:
    // g * compose(0, r, s)^-1 = left * T * left^-1.
    OzmAMatrix c;
    Compose(c, OzmVector4(), r, s);
    // c has everything g has except T, which stands right after left, so all that follows T
    // cancels out.
    OzmAMatrix m = g * c.Inverse();
    // Takes left off both sides, so that the translation is in the space where Compose applies t.
    if (!mLeftIdentity) m = mLeftInverse * m * mLeft;
    const OzmVector4 translation = m.GetT();
    t = OzmVector4(translation[0], translation[1], translation[2], 0.0);
}
