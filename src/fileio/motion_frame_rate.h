#pragma once
// OzmMotionFrameRate: the frame rate and skeleton scene of the motion-file
// readers (direction 0) or writers (direction 1), bound to the
// "Motion_Base" options of one IO settings object. The settings object holds
// one record per direction.

#include "base/ozm_time.h"
#include "objects/document.h"
#include "objects/watched_pointer.h"

class OzmIOSettings;

class OzmMotionFrameRate
{
public:
    OzmMotionFrameRate() = default;
    OzmMotionFrameRate(const OzmMotionFrameRate&) = delete;
    OzmMotionFrameRate& operator=(const OzmMotionFrameRate&) = delete;

    // Stores the direction, takes the global time mode and writes its rate
    // into "MotionFrameRate"; a held scene that "MotionASFSceneOwned" says
    // is owned is destroyed (not recursively) and forgotten.
    void Init(int direction);
    // A mode other than eDefaultMode is kept, and its own rate replaces rate
    // unless it is eCustom. With eDefaultMode a non-zero rate chooses the
    // mode within 0.001 of it, and a zero rate takes the global mode and its
    // rate. The rate goes into "MotionFrameRate"; answers that write.
    bool SetFrameRate(OzmTime::EMode mode, double rate);
    // One frame of the time mode; for eDefaultMode and eCustom, 1 / the
    // "MotionFrameRate" option in seconds, one second when that is 0.
    OzmTime GetFramePeriod() const;
    // Holds the scene and writes owned into "MotionASFSceneOwned".
    void SetASFScene(OzmDocument* scene, bool owned);

    // "Import" for direction 0, "Export" otherwise.
    const char* GetPrefix() const { return mDirection == 0 ? "Import" : "Export"; }

    // An OzmTime::EMode; 0 until set.
    int mTimeMode = 0;
    // Forgotten when the scene is destroyed elsewhere, so a later Init
    // never destroys it twice.
    OzmWatchedPointer<OzmDocument> mSkeletonScene;
    // 0 import, 1 export.
    int mDirection = 0;
    OzmIOSettings* mSettings = nullptr;

private:
    // The path of a "Motion_Base" option of this direction.
    OzmString OptionPath(const char* name) const;
};
