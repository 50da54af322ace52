#pragma once
// What a native file's header extension tells its reader: the current
// camera resolution, the file version, the creation time stamp, the
// creating software and a few flags.

#include "base/hook_new.h"
#include "base/local_time.h"
#include "base/ozm_string.h"

class OzmIO;

class OzmIODefaultRenderResolution
{
public:
    OzmIODefaultRenderResolution() { Reset(); }
    // Not valid, empty strings, zero sizes.
    void Reset();

    bool mIsOK;
    OzmString mCameraName;
    OzmString mResolutionMode;
    double mResolutionW;
    double mResolutionH;
};

class OzmIOFileHeaderInfo : public OzmHookAllocated
{
public:
    OzmIOFileHeaderInfo() { Reset(); }
    virtual ~OzmIOFileHeaderInfo() = default;
    virtual void Reset();
    // Lets a subclass read further fields of the header extension; the
    // codec calls it last, and its answer is the read's.
    virtual bool ReadExtendedHeaderInformation(OzmIO* io);

    OzmIODefaultRenderResolution mDefaultRenderResolution;
    int mFileVersion;
    bool mCreationTimeStampPresent;
    OzmLocalTime mCreationTimeStamp;
    OzmString mCreator;
    bool mIOPlugin;
    bool mPLE;
    bool mBinary;
};
