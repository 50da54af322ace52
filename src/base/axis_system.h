#pragma once
// OzmAxisSystem: how a scene's axes are oriented: the up axis, the front axis
// and the third (coordinate) axis, each with a direction sign, and therefore
// the handedness of the frame.

class OzmAMatrix;

class OzmAxisSystem
{
public:
    // A negated value means the negative direction.
    enum EUpVector : int
    {
        eXAxis = 1,
        eYAxis = 2,
        eZAxis = 3
    };
    // Which of the two axes left after the up axis (in X, Y, Z order) is the
    // front axis: even the first, odd the second. Negated: opposite direction.
    enum EFrontVector : int
    {
        eParityEven = 1,
        eParityOdd = 2
    };
    enum ECoordSystem : int
    {
        eRightHanded = 0,
        eLeftHanded = 1
    };
    enum EPreDefinedAxisSystem : int
    {
        eVaskoZUp = 0,
        eVaskoYUp = 1,
        eDexmo = 2,
        ePosewright = 3,
        eOpenGL = 4,
        eDirectX = 5,
        eLightwave = 6
    };

    // |up| must be in 1..3 and |front| in 1..2; any non-zero coord counts as
    // left-handed.
    constexpr OzmAxisSystem(EUpVector up, EFrontVector front, ECoordSystem coord);
    // A copy of the preset; ePosewright and unknown values give posewright.
    constexpr OzmAxisSystem(EPreDefinedAxisSystem preset);
    // The posewright system: Y up, front +Z, right-handed.
    constexpr OzmAxisSystem() : OzmAxisSystem(eYAxis, eParityOdd, eRightHanded) {}
    constexpr OzmAxisSystem(const OzmAxisSystem&) = default;
    constexpr OzmAxisSystem& operator=(const OzmAxisSystem&) = default;
    constexpr virtual ~OzmAxisSystem() = default;

    bool operator==(const OzmAxisSystem& other) const;
    bool operator!=(const OzmAxisSystem& other) const { return !(*this == other); }

    EUpVector GetUpVector(int& sign) const;
    EFrontVector GetFrontVector(int& sign) const;
    ECoordSystem GetCoorSystem() const;

    // Rows 0, 1, 2 are the signed coordinate, up and front axes: the matrix
    // takes (coordinate, up, front) components to this system's coordinates.
    void GetMatrix(OzmAMatrix& matrix) const;
    // The matrix taking coordinates in the source system into this one.
    void ComputeConversionMatrix(const OzmAxisSystem& sourceSystem, OzmAMatrix& matrix) const;

    // ---- Converting scenes (bodies in src/animation/axis_conversion.cpp) --
    // Scenes and nodes belong to higher layers: these are declared here
    // with elaborated type names only and never called from this layer.

    // From the system of the scene's global settings into this one: the
    // top-level nodes, their translation curves and limits, the cameras,
    // skin clusters and poses; then the settings get this system. Nothing
    // for a null scene or equal systems.
    void ConvertScene(class OzmScene* scene) const;
    // The same change put on root (a node named like "Ozm_Root") as a
    // rotation, with the cameras, clusters and poses below it converted.
    // Nothing unless root carries that name.
    void ConvertScene(class OzmScene* scene, class OzmNode* root) const;
    // The nodes below root, from sourceSystem into this one; poses and
    // settings are left alone.
    void ConvertChildren(class OzmNode* root, const OzmAxisSystem& sourceSystem) const;

    static const OzmAxisSystem DirectX;
    static const OzmAxisSystem Lightwave;
    static const OzmAxisSystem Dexmo;
    static const OzmAxisSystem VaskoYUp;
    static const OzmAxisSystem VaskoZUp;
    static const OzmAxisSystem posewright;
    static const OzmAxisSystem OpenGL;

private:
    struct AxisDef
    {
        int mAxis;  // 0 X, 1 Y, 2 Z; -1 none (a constructor value out of range)
        int mSign;  // +1 or -1
    };

    AxisDef mUpVector;
    AxisDef mFrontVector;
    AxisDef mCoorSystem;
};

constexpr OzmAxisSystem::OzmAxisSystem(EUpVector up, EFrontVector front, ECoordSystem coord)
    : mUpVector{0, 1}, mFrontVector{0, 1}, mCoorSystem{0, 1}
{
    // Values from files may be anything: an up value outside 1..3 leaves no
    // up axis (-1), which GetMatrix skips, instead of indexing past the matrix.
    const long long upValue = up < 0 ? -static_cast<long long>(up) : static_cast<long long>(up);
    const long long frontValue = front < 0 ? -static_cast<long long>(front) : static_cast<long long>(front);
    mUpVector = {upValue >= 1 && upValue <= 3 ? int(upValue) - 1 : -1, up < 0 ? -1 : 1};

    // The two axes left after the up axis, in X, Y, Z order.
    int rest[2] = {0, 0};
    int count = 0;
    for (int axis = 0; axis < 3 && count < 2; ++axis)
    {
        if (axis != mUpVector.mAxis) rest[count++] = axis;
    }
    const bool second = frontValue == 2;
    mFrontVector = {rest[second ? 1 : 0], front < 0 ? -1 : 1};

    const int distance = mUpVector.mAxis - mFrontVector.mAxis;
    int sign = mUpVector.mSign * mFrontVector.mSign;
    sign *= (distance == 1 || distance == -1) ? -1 : 1;
    sign *= distance < 0 ? -1 : 1;
    sign *= coord == eRightHanded ? 1 : -1;
    mCoorSystem = {rest[second ? 0 : 1], sign};
}

constexpr OzmAxisSystem::OzmAxisSystem(EPreDefinedAxisSystem preset) : OzmAxisSystem()
{
    switch (preset)
    {
    case eVaskoZUp:
    case eDexmo:
        *this = OzmAxisSystem(eZAxis, EFrontVector(-eParityOdd), eRightHanded);
        break;
    case eDirectX:
    case eLightwave:
        *this = OzmAxisSystem(eYAxis, eParityOdd, eLeftHanded);
        break;
    default:  // eVaskoYUp, eOpenGL, ePosewright and unknown values
        break;
    }
}
