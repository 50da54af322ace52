/*
 * Describes a coordinate frame by three signed axes (up, front and the remaining one) and derives
 * its parity, handedness and matrix from them. ComputeConversionMatrix joins the matrices of two
 * frames.
 */
#include "base/axis_system.h"

#include "base/amatrix.h"

constinit const OzmAxisSystem OzmAxisSystem::DirectX(eYAxis, eParityOdd, eLeftHanded);
constinit const OzmAxisSystem OzmAxisSystem::Lightwave(eYAxis, eParityOdd, eLeftHanded);
constinit const OzmAxisSystem OzmAxisSystem::Dexmo(eZAxis, EFrontVector(-eParityOdd), eRightHanded);
constinit const OzmAxisSystem OzmAxisSystem::VaskoYUp(eYAxis, eParityOdd, eRightHanded);
constinit const OzmAxisSystem OzmAxisSystem::VaskoZUp(eZAxis, EFrontVector(-eParityOdd), eRightHanded);
constinit const OzmAxisSystem OzmAxisSystem::posewright(eYAxis, eParityOdd, eRightHanded);
constinit const OzmAxisSystem OzmAxisSystem::OpenGL(eYAxis, eParityOdd, eRightHanded);

bool OzmAxisSystem::operator==(const OzmAxisSystem& other) const
{
    return mUpVector.mAxis == other.mUpVector.mAxis && mUpVector.mSign == other.mUpVector.mSign &&
           mFrontVector.mAxis == other.mFrontVector.mAxis && mFrontVector.mSign == other.mFrontVector.mSign &&
           mCoorSystem.mAxis == other.mCoorSystem.mAxis && mCoorSystem.mSign == other.mCoorSystem.mSign;
}

OzmAxisSystem::EUpVector OzmAxisSystem::GetUpVector(int& sign) const
{
    sign = mUpVector.mSign;
    switch (mUpVector.mAxis)
    {
    case 0:
        return eXAxis;
    case 2:
        return eZAxis;
    default:
        return eYAxis;
    }
}

OzmAxisSystem::EFrontVector OzmAxisSystem::GetFrontVector(int& sign) const
{
    sign = mFrontVector.mSign;
    switch (mFrontVector.mAxis)
    {
    case 0:
        return eParityEven;
    case 2:
        return eParityOdd;
    default:
        // Front lies on Y here, and parity tells whether that is the first or second axis that up
        // leaves free: up X leaves Y and Z (even), up Z leaves X and Y (odd).
        return mUpVector.mAxis == 0 ? eParityEven : eParityOdd;
    }
}

OzmAxisSystem::ECoordSystem OzmAxisSystem::GetCoorSystem() const
{
    // Finds the sign of (third axis x up) . front without building a matrix. Third X, up Y and
    // front Z, all positive, give distance -1, so 1 * -1 * -1 = 1, right-handed.
    const int distance = mUpVector.mAxis - mFrontVector.mAxis;
    int product = mCoorSystem.mSign * mFrontVector.mSign * mUpVector.mSign;
    product *= (distance < 2 && distance > -2) ? -1 : 1;
    product *= distance < 0 ? -1 : 1;
    return product == 1 ? eRightHanded : eLeftHanded;
}

void OzmAxisSystem::GetMatrix(OzmAMatrix& matrix) const
{
    matrix.SetIdentity();
    matrix[0][0] = matrix[1][1] = matrix[2][2] = 0.0;
    const AxisDef* rows[3] = {&mCoorSystem, &mUpVector, &mFrontVector};
    for (int row = 0; row < 3; ++row)
        if (rows[row]->mAxis >= 0 && rows[row]->mAxis < 3) matrix[row][rows[row]->mAxis] = rows[row]->mSign;
}

void OzmAxisSystem::ComputeConversionMatrix(const OzmAxisSystem& sourceSystem, OzmAMatrix& matrix) const
{
    OzmAMatrix target, source;
    GetMatrix(target);
    sourceSystem.GetMatrix(source);
    // The inverse takes the source's axes to X, Y and Z, and target takes those to its own: from Z
    // up to Y up, (0, 0, 1) becomes (0, 1, 0).
    matrix = target * source.Inverse();
}
