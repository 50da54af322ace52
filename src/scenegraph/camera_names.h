/*
 * Gives the code one spelling for each camera name; being inline constexpr, the constants can be
 * included in many sources without duplicate definitions.
 */
#pragma once
// Names of a scene's standard cameras.

inline constexpr const char* OZMSDK_CAMERA_PERSPECTIVE = "Producer Perspective";
inline constexpr const char* OZMSDK_CAMERA_TOP = "Producer Top";
inline constexpr const char* OZMSDK_CAMERA_FRONT = "Producer Front";
inline constexpr const char* OZMSDK_CAMERA_BACK = "Producer Back";
inline constexpr const char* OZMSDK_CAMERA_RIGHT = "Producer Right";
inline constexpr const char* OZMSDK_CAMERA_LEFT = "Producer Left";
inline constexpr const char* OZMSDK_CAMERA_BOTTOM = "Producer Bottom";
// Unlike the names above, this one has no "Producer" prefix.
inline constexpr const char* OZMSDK_CAMERA_SWITCHER = "Camera Switcher";
