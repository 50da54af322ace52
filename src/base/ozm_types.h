/*
 * Names the built-in scalar types and numbers the value types, rotation orders and quaternion
 * interpolation modes; it declares only, so including it runs nothing and keeps no state.
 */
#pragma once
// Basic scalar typedefs and the enumerations shared across the SDK.

#include <cstdint>

typedef bool OzmBool;
typedef signed char OzmChar;
typedef unsigned char OzmUChar;
typedef short OzmShort;
typedef unsigned short OzmUShort;
typedef int OzmInt;
typedef unsigned int OzmUInt;
typedef float OzmFloat;
typedef double OzmDouble;
typedef int OzmEnum;
typedef long long OzmLongLong;
typedef unsigned long long OzmULongLong;
typedef signed char OzmInt8;
typedef unsigned char OzmUInt8;
typedef short OzmInt16;
typedef unsigned short OzmUInt16;
typedef unsigned int OzmUInt32;
typedef long long OzmInt64;
typedef unsigned long long OzmUInt64;

// Value types a property or a converted value can hold.
enum EOzmType : int
{
    eOzmUndefined,
    eOzmChar,
    eOzmUChar,
    eOzmShort,
    eOzmUShort,
    eOzmUInt,
    eOzmLongLong,
    eOzmULongLong,
    eOzmHalfFloat,
    eOzmBool,
    eOzmInt,
    eOzmFloat,
    eOzmDouble,
    eOzmDouble2,
    eOzmDouble3,
    eOzmDouble4,
    eOzmDouble4x4,
    eOzmEnum = 17,
    // Being negative, this lies outside 0 to eOzmTypeCount - 1, so it must not index a table sized
    // by that count.
    eOzmEnumList = -17,  // an enumeration whose texts may repeat
    eOzmString = 18,
    eOzmTime,
    eOzmReference,
    eOzmBlob,
    eOzmDistance,
    eOzmDateTime,
    // One past the last value: numbering resumes at eOzmString = 18, eOzmDateTime is 23 and this
    // is 24. A type added after eOzmDateTime moves it.
    eOzmTypeCount
};

enum EOzmRotationOrder : int
{
    eEulerXYZ,
    eEulerXZY,
    eEulerYZX,
    eEulerYXZ,
    eEulerZXY,
    eEulerZYX,
    eSphericXYZ
};

enum EOzmQuatInterpMode : int
{
    eQuatInterpOff,
    eQuatInterpClassic,
    eQuatInterpSlerp,
    eQuatInterpCubic,
    eQuatInterpTangentDependent,
    eQuatInterpCount
};
