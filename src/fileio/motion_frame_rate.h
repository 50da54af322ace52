#pragma once
// OzmMotionFrameRate: the frame rate, the skeleton scene and the held
// skeleton of the motion-file readers (direction 0) or writers (direction
// 1), bound to the "Motion_Base" options of one IO settings object. The
// settings object holds one record per direction.

#include "base/ozm_time.h"
#include "fileio/motion_skeleton_holder.h"
#include "objects/document.h"
#include "objects/watched_pointer.h"

class OzmIOSettings;

class OzmMotionFrameRate
{
public:
    OzmMotionFrameRate() = default;
    ~OzmMotionFrameRate();
    OzmMotionFrameRate(const OzmMotionFrameRate&) = delete;
    OzmMotionFrameRate& operator=(const OzmMotionFrameRate&) = delete;

    // Stores the direction, takes the global time mode and writes its rate
    // into "MotionFrameRate"; a held scene that "MotionASFSceneOwned" says
    // is owned is destroyed (not recursively) and forgotten, and so is a
    // held skeleton it says is owned, unless keepSkeleton (the option step
    // of a reader that reads onto the held skeleton).
    void Init(int direction, bool keepSkeleton = false);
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
    // Holds skeleton (releasing an owned one held before, unless it is the
    // same) and writes owned into "MotionASFSceneOwned". An owned skeleton
    // goes with the record at the latest.
    void SetSkeleton(OzmMotionHeldSkeleton* skeleton, bool owned);
    OzmMotionHeldSkeleton* GetSkeleton() const { return mSkeleton; }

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
    void ReleaseSkeleton();

    OzmMotionHeldSkeleton* mSkeleton = nullptr;
    bool mSkeletonOwned = false;

    // The path of a "Motion_Base" option of this direction.
    OzmString OptionPath(const char* name) const;
};
