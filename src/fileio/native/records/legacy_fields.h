#pragma once
// Records that version-5 files introduced and later versions kept: the
// scene's light environment (ambient colour, fog, shadow planes), the
// camera switcher's top-level block, default camera names and a few word
// mappings, shared by the readers and writers of versions 5 and 6.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/vector4.h"

class OzmCamera;
class OzmIO;
class OzmScene;

// "AmbientRenderSettings", "FogOptions" and "ShadowPlanes" (the last only
// when the scene has shadow planes).
void OzmWriteSceneEnvironment(OzmIO& io, OzmScene& scene);
// Restores the scene's light settings to their defaults, then reads the
// three records of the current block; a record that is absent leaves the
// defaults, a field absent inside one reads as 0.
void OzmReadSceneEnvironment(OzmIO& io, OzmScene& scene);

// The top-level "Switcher" block into the scene's camera switcher, when
// the scene's camera settings hold one.
void OzmReadSwitcherBlock(OzmIO& io, OzmScene& scene);

// "Model::" followed by a producer camera's name or "Camera Switcher"
// gives that name; any other name is answered unchanged.
OzmString OzmMapDefaultCameraName(const char* name);

// "Bezier" 0, "BezierQuadric" 1, "Cardinal" 2, "BSpline" 3 in any letter
// case; any other word 4.
int OzmPatchTypeFromName(const char* word);
// "Index" 1, "IndexToDirect" 2, any other word 0.
int OzmReferenceModeFromName(const char* word);
// Appends the indices whose x, y or z differ (exactly; not-a-number counts
// as different) over the points both arrays hold.
void OzmCollectChangedControlPoints(const OzmVector4* a, int countA, const OzmVector4* b, int countB,
                                    OzmArray<int>& indices);

// Writes or reads the fields of one producer camera's block ("Settings"
// holds one per producer camera); the version-5 model records supply it.
struct OzmProducerCameraHook
{
    void (*mCall)(void* context, OzmCamera& camera);
    void* mContext;
};

// The global settings records of version-5 files: "RendererSetting"
// (default camera and viewing mode) and "Settings" (producer cameras, with
// producer given; time mode, protocol, snapping, time markers).
void OzmWriteGlobalSettings5(OzmIO& io, OzmScene& scene, const OzmProducerCameraHook* producer = nullptr);
// Reads both records of the current block; legacyLayout gives the default
// camera to the camera settings only, else to the global settings too.
// Producer cameras are read in the legacy layout only, with producer given.
void OzmReadGlobalSettings5(OzmIO& io, OzmScene& scene, bool legacyLayout,
                            const OzmProducerCameraHook* producer = nullptr);
