#pragma once
// Numeric constants shared by the vector, quaternion and matrix types.

// Default tolerance of the value comparisons (vectors, quaternions, matrices).
#define OZMSDK_TOLERANCE 1e-6

inline constexpr double kOzmPi = 3.141592653589793;
inline constexpr double kOzmDegToRad = 0.017453292519943295;
inline constexpr double kOzmRadToDeg = 57.29577951308232;
// 2^-52: below this a length or determinant counts as zero.
inline constexpr double kOzmEpsilon52 = 2.220446049250313e-16;
