#pragma once
// OzmIODefaultRenderResolution: the render resolution of the current camera
// that a file names, as readers report it.

#include "base/hook_new.h"
#include "base/ozm_string.h"

class OzmIODefaultRenderResolution : public OzmHookAllocated
{
public:
    OzmIODefaultRenderResolution() = default;

    // Not valid, empty names, zero sizes.
    void Reset()
    {
        mIsOK = false;
        mCameraName.Clear();
        mResolutionMode.Clear();
        mResolutionW = 0.0;
        mResolutionH = 0.0;
    }

    bool mIsOK = false;
    OzmString mCameraName;
    OzmString mResolutionMode;
    double mResolutionW = 0.0;
    double mResolutionH = 0.0;
};
