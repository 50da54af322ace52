#pragma once

// OzmMatrixConverterSet: the thirteen matrices of one transform model (pivots,
// offsets, pre- and post-rotations, global matrices) with the flags that
// mark the ones to skip, and the composition of a transform from
// translation, rotation and scaling under such a set and its inverse.

#include "base/amatrix.h"
#include "base/ozm_types.h"

class OzmMatrixConverterSet
{
public:
    enum EMatrixIndex : int
    {
        ePreGlobal = 0,
        ePreTranslate,
        ePostTranslate,
        ePreRotate,
        ePostRotate,
        ePreScale,
        ePostScale,
        ePostGlobal,
        eScaleOffset,
        eInactivePre,
        eInactivePost,
        eRotationPivot,
        eScalingPivot,
        eMatrixIndexCount
    };

    OzmMatrixConverterSet();

    static bool IsIndex(int index) { return index >= 0 && index < eMatrixIndexCount; }

    // The stored matrix; the identity for an index outside the slots.
    const OzmAMatrix& Get(int index) const;
    // Stores the matrix and whether it counts as identity; once one matrix
    // is not, the set is no longer all identity until ResetFlags. Nothing
    // for an index outside the slots.
    void Set(int index, const OzmAMatrix& matrix);
    // Every matrix counts as identity again; the matrices stay stored.
    void ResetFlags();

    bool IsIdentity(int index) const { return mIdentity[index] != 0; }
    bool IsAllIdentity() const { return mAllIdentity != 0; }
    // Every pair of matrices equal within 1e-6 per element.
    bool SameMatrices(const OzmMatrixConverterSet& other) const;

private:
    OzmAMatrix mMatrices[eMatrixIndexCount];
    OzmUChar mIdentity[eMatrixIndexCount];
    OzmUChar mAllIdentity;
};

// Composition and decomposition under one set, with everything that does
// not change from sample to sample worked out once.
class OzmMatrixConverterModel
{
public:
    explicit OzmMatrixConverterModel(const OzmMatrixConverterSet& set);

    // The transform of translation t, rotation matrix r (3x3 part only) and
    // scaling s under the set. movesTranslation is set when a scale offset
    // or a pivot makes the translation depend on the rotation or scaling.
    void Compose(OzmAMatrix& g, const OzmVector4& t, const OzmAMatrix& r, const OzmVector4& s,
                 bool* movesTranslation = nullptr) const;
    // Translation, rotation matrix and scaling that compose back to g under
    // the set. Exact while the set's matrices are pivot-like (rotations,
    // scalings and translations without shear).
    void Decompose(const OzmAMatrix& g, OzmVector4& t, OzmAMatrix& r, OzmVector4& s) const;

private:
    const OzmMatrixConverterSet& mSet;
    bool mAllIdentity;
    // Before the translation: pre-global times pre-translate, and its inverse.
    OzmAMatrix mLeft;
    OzmAMatrix mLeftInverse;
    bool mLeftIdentity;
    // After the scaling: the inverse of post-scale, scaling pivot inverse
    // and post-global.
    OzmAMatrix mRightInverse;
    bool mRightIdentity;
    // Linear parts around the rotation: the inverse of what precedes it and
    // the rotation and scaling of what lies between it and the scaling.
    OzmAMatrix mBeforeRotationInverse;
    OzmAMatrix mBetweenRotationInverse;
    OzmVector4 mBetweenScaling;
    bool mLinearIdentity;
    OzmAMatrix mRotationPivotInverse;
    OzmAMatrix mScalingPivotInverse;
};
