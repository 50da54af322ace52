#pragma once
// Euler orders and the conversions between Euler angles and rotation
// matrices for every order. The order names the sequence in which the axis
// rotations apply: XZY turns about X first, then Z, then Y.

class OzmAMatrix;
class OzmVector4;

class OzmEuler
{
public:
    enum EAxis : int
    {
        eAxisX = 0,
        eAxisY = 1,
        eAxisZ = 2
    };
    enum EOrder : int
    {
        eOrderXYZ = 0,
        eOrderXZY = 1,
        eOrderYZX = 2,
        eOrderYXZ = 3,
        eOrderZXY = 4,
        eOrderZYX = 5
    };
};

// Axes of an order: angles[0] turns about axis i, angles[1] about j,
// angles[2] about k. Orders outside 0..5 are read as XYZ.
struct OzmEulerAxes
{
    int i, j, k;
    bool odd;
};
OzmEulerAxes OzmEulerOrderAxes(int order);

// Sets m to the identity, then its 3x3 part to the rotation of the angles
// (degrees; the first about axis i of the order, and so on).
void OzmEulerToMatrix(OzmAMatrix& m, const OzmVector4& angles, int order);
// The angles of the 3x3 rotation part of m for the order (degrees, the first
// about axis i). In gimbal lock the last angle is 0.
void OzmMatrixToEuler(const OzmAMatrix& m, OzmVector4& angles, int order);

// The XYZ triple equivalent to angles (degrees) nearest to reference: each
// angle moved by whole turns to within half a turn of the reference, and
// the twin triple (x + 180, 180 - y, z + 180) moved the same way; the one
// with the smaller squared distance wins. Near y = +-90 only x - z (or
// x + z) is fixed, so x and z share the difference to the reference. out
// may be angles. False when an angle is not finite (out = angles).
bool OzmEulerMakeContinuous(OzmVector4& out, const OzmVector4& angles, const OzmVector4& reference);
