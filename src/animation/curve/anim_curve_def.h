#pragma once
// The key flag word of animation curves and its field values, the data
// indices of a key's tangent words, and the description of one side of a
// key. The values are stored unchanged in native files.

#include "base/ozm_types.h"

class OzmAnimCurveDef
{
public:
    enum EInterpolationType : OzmUInt32
    {
        eInterpolationConstant = 0x00000002,
        eInterpolationLinear = 0x00000004,
        eInterpolationCubic = 0x00000008
    };

    // Basic modes within 0x0F00, modifiers within 0x7000.
    enum ETangentMode : OzmUInt32
    {
        eTangentAuto = 0x00000100,
        eTangentTCB = 0x00000200,
        eTangentUser = 0x00000400,
        eTangentGenericBreak = 0x00000800,
        eTangentBreak = eTangentGenericBreak | eTangentUser,
        eTangentAutoBreak = eTangentGenericBreak | eTangentAuto,
        eTangentGenericClamp = 0x00001000,
        eTangentGenericTimeIndependent = 0x00002000,
        eTangentGenericClampProgressive = 0x00004000 | eTangentGenericTimeIndependent
    };

    // Meaningful with constant interpolation only.
    enum EConstantMode : OzmUInt32
    {
        eConstantStandard = 0x00000000,
        eConstantNext = 0x00000100
    };

    enum EWeightedMode : OzmUInt32
    {
        eWeightedNone = 0x00000000,
        eWeightedRight = 0x01000000,
        eWeightedNextLeft = 0x02000000,
        eWeightedAll = eWeightedRight | eWeightedNextLeft
    };

    enum EVelocityMode : OzmUInt32
    {
        eVelocityNone = 0x00000000,
        eVelocityRight = 0x10000000,
        eVelocityNextLeft = 0x20000000,
        eVelocityAll = eVelocityRight | eVelocityNextLeft
    };

    enum ETangentVisibility : OzmUInt32
    {
        eTangentShowNone = 0x00000000,
        eTangentShowLeft = 0x00100000,
        eTangentShowRight = 0x00200000,
        eTangentShowBoth = eTangentShowLeft | eTangentShowRight
    };

    // 0 and 1 address the two float words, 2 to 5 the four int16 halves of
    // words 2 and 3. TCB keys keep tension, continuity and bias (a float
    // filling word 2) in the same places.
    enum EDataIndex : int
    {
        eRightSlope = 0,
        eNextLeftSlope = 1,
        eWeights = 2,
        eRightWeight = 2,
        eNextLeftWeight = 3,
        eVelocity = 4,
        eRightVelocity = 4,
        eNextLeftVelocity = 5,
        eTCBTension = 0,
        eTCBContinuity = 1,
        eTCBBias = 2
    };

    static constexpr OzmFloat sDEFAULT_WEIGHT = 0.33333334f;
    static constexpr OzmFloat sMIN_WEIGHT = 0.0001f;
    static constexpr OzmFloat sMAX_WEIGHT = 0.99f;
    static constexpr OzmFloat sDEFAULT_VELOCITY = 0.0f;
};

// One side of a key: its slope (value units per second), weight, velocity,
// the auto value that gives the slope, and whether weight and velocity are on.
struct OzmAnimCurveTangentInfo
{
    OzmFloat mDerivative = 0.0f;
    OzmFloat mWeight = OzmAnimCurveDef::sDEFAULT_WEIGHT;
    OzmFloat mVelocity = 0.0f;
    OzmFloat mAuto = 0.0f;
    bool mWeighted = false;
    bool mHasVelocity = false;
};
