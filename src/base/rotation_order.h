#pragma once
// OzmRotationOrder: the Euler order a rotation vector is given in (0 to 5:
// XYZ, XZY, YZX, YXZ, ZXY, ZYX as OzmEuler::EOrder; 6: spherical XYZ), with
// the conversions between rotation vectors (degrees; x, y, z always about X,
// Y and Z) and matrices.

#include "base/euler.h"

class OzmAMatrix;
class OzmVector4;

class OzmRotationOrder
{
public:
    // Stored as given; orders outside 0..6 are converted as XYZ.
    OzmRotationOrder(int order = OzmEuler::eOrderXYZ) : mOrder(order) {}

    int GetOrder() const { return mOrder; }
    void SetOrder(int order) { mOrder = order >= 0 && order <= 5 ? order : 0; }

    // Rotation matrix of the vector. XYZ and spherical orders write the 3x3
    // part (spherical keeps the translation and scaling); the others reset
    // the matrix to the identity first.
    void V2M(OzmAMatrix& m, const OzmVector4& v) const;
    // Rotation vector of the matrix's 3x3 part. XYZ sets w to 0; the other
    // orders keep w.
    void M2V(OzmVector4& v, const OzmAMatrix& m) const;
    // The vector equivalent to v that lies nearest ref (whole turns added, or
    // the flipped triple); true when the flipped triple was taken.
    bool V2VRef(OzmVector4& out, const OzmVector4& v, const OzmVector4& ref) const;

private:
    int mOrder;
};

// V2VRef for the XYZ order.
bool OzmV2VRef(OzmVector4& out, const OzmVector4& v, const OzmVector4& ref);
