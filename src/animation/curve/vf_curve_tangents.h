#pragma once
// VFCurveTangentSolver: the slopes of stored keys, read and set. User
// slopes are kept as they are; automatic slopes come from an auto value and
// the secants to the neighbours, TCB slopes from tension, continuity and
// bias, with clamping, weights and velocities on top. Slopes are value units
// per second; a key's left side lives in the previous key's record.

#include "animation/curve/vf_curve_keys.h"

class VFCurveTangentSolver : public VFCurveKeyStore
{
public:
    OzmFloat KeyGetLeftDerivative(int i) const;
    OzmFloat KeyGetRightDerivative(int i) const;
    OzmFloat KeyGetLeftAuto(int i, bool flatCheck = false) const;
    OzmFloat KeyGetRightAuto(int i, bool flatCheck = false) const;
    bool KeyIsLeftTangentWeighted(int i) const;
    bool KeyIsRightTangentWeighted(int i) const;
    OzmFloat KeyGetLeftTangentWeight(int i) const;
    OzmFloat KeyGetRightTangentWeight(int i) const;
    bool KeyHasLeftTangentVelocity(int i) const;
    bool KeyHasRightTangentVelocity(int i) const;
    OzmFloat KeyGetLeftTangentVelocity(int i) const;
    OzmFloat KeyGetRightTangentVelocity(int i) const;
    OzmAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int i) const;
    OzmAnimCurveTangentInfo KeyGetRightDerivativeInfo(int i) const;
    bool KeyIsPureAuto(int i) const;
    OzmFloat KeyGetLeftBezierValue(int i) const;
    OzmFloat KeyGetRightBezierValue(int i) const;

    void KeySetLeftDerivative(int i, OzmFloat slope);
    void KeySetRightDerivative(int i, OzmFloat slope);
    void KeySetLeftAuto(int i, OzmFloat autoValue);
    void KeySetRightAuto(int i, OzmFloat autoValue);
    void KeySetLeftTangentWeight(int i, OzmFloat weight, bool adjust = false);
    // Refused on TCB keys, whose word 2 holds the bias.
    void KeySetRightTangentWeight(int i, OzmFloat weight, bool adjust = false);
    void KeySetLeftTangentWeightedMode(int i, bool on);
    void KeySetRightTangentWeightedMode(int i, bool on);
    void KeySetLeftTangentVelocity(int i, OzmFloat velocity);
    void KeySetRightTangentVelocity(int i, OzmFloat velocity);
    void KeySetLeftTangentVelocityMode(int i, bool on);
    void KeySetRightTangentVelocityMode(int i, bool on);
    void KeySetLeftDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative);
    void KeySetRightDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative);

protected:
    VFCurveTangentSolver() = default;
    ~VFCurveTangentSolver() override = default;

    OzmFloat Secant(int a, int b) const;
    void Secants(int i, OzmFloat* left, OzmFloat* right) const;
    OzmFloat CentralSlope(int i) const;
    OzmFloat ProgressiveClampSlope(int i) const;
    void FlatSides(int i, bool* leftFlat, bool* rightFlat) const;
    OzmFloat AutoSlope(int i, OzmUInt32 modeFlags, OzmFloat x, bool leftSide) const;
    OzmFloat TcbLeft(int i, int holder) const;
    OzmFloat TcbRight(int i) const;
    OzmFloat LeftAutoToSlope(int i, OzmFloat x) const;
    OzmFloat RightAutoToSlope(int i, OzmFloat x) const;
    OzmFloat LeftSlopeToAuto(int i, OzmFloat slope) const;
    OzmFloat RightSlopeToAuto(int i, OzmFloat slope) const;
    // The tension, continuity and bias of TCB key i that give it these
    // slopes; the key keeps its values where none do.
    void SolveTcbFromSlopes(int i, OzmFloat leftSlope, OzmFloat rightSlope);

private:
    void StoreAdjustedWeight(int i, int half, int slopeWord, OzmFloat weight);
};
