/*
 * Keeps the frame rate and the held skeleton of motion files in step with the IO settings. Init
 * resets the record for one direction, SetFrameRate settles mode and rate together, and
 * GetFramePeriod turns them into the length of a frame. The direction decides which set of options
 * is read and written, and without mSettings the options are left out.
 */
#include "fileio/motion_frame_rate.h"

#include "fileio/io_settings.h"

OzmString OzmMotionFrameRate::OptionPath(const char* name) const
{
    OzmString path(GetPrefix());
    path += "|AdvOptGrp|FileFormat|Motion_Base|";
    path += name;
    return path;
}

OzmMotionFrameRate::~OzmMotionFrameRate()
{
    ReleaseSkeleton();
}

void OzmMotionFrameRate::ReleaseSkeleton()
{
    if (mSkeletonOwned) delete mSkeleton;
    mSkeleton = nullptr;
    mSkeletonOwned = false;
}

void OzmMotionFrameRate::SetSkeleton(OzmMotionHeldSkeleton* skeleton, bool owned)
{
    // Setting the held skeleton again must not delete it, since the same pointer is stored on the
    // next line.
    if (skeleton != mSkeleton) ReleaseSkeleton();
    mSkeleton = skeleton;
    mSkeletonOwned = skeleton && owned;
    if (mSettings) mSettings->SetBoolProp(OptionPath("MotionASFSceneOwned").Buffer(), owned);
}

void OzmMotionFrameRate::Init(int direction, bool keepSkeleton)
{
    // Set before any option is touched, because OptionPath takes "Import" or "Export" from it.
    mDirection = direction;
    mTimeMode = OzmTime::GetGlobalTimeMode();
    if (!mSettings) return;
    mSettings->SetDoubleProp(OptionPath("MotionFrameRate").Buffer(), OzmTime::GetFrameRate(OzmTime::EMode(mTimeMode)));
    OzmDocument* scene = mSkeletonScene.Get();
    if (scene && mSettings->GetBoolProp(OptionPath("MotionASFSceneOwned").Buffer(), true))
    {
        // The record lets go first, so it no longer holds the scene while that is being destroyed.
        mSkeletonScene.Reset(nullptr);
        scene->Destroy(false);
    }
    // The option alone deletes nothing: ReleaseSkeleton frees the skeleton only if mSkeletonOwned
    // is set and otherwise just forgets it.
    if (mSkeleton && !keepSkeleton && mSettings->GetBoolProp(OptionPath("MotionASFSceneOwned").Buffer(), true))
        ReleaseSkeleton();
}

bool OzmMotionFrameRate::SetFrameRate(OzmTime::EMode mode, double rate)
{
    if (mode != OzmTime::eDefaultMode)
    {
        mTimeMode = mode;
        if (mode != OzmTime::eCustom) rate = OzmTime::GetFrameRate(mode);
    }
    else if (rate != 0.0)
        mTimeMode = OzmTime::ConvertFrameRateToTimeMode(rate, 0.001);
    else
    {
        mTimeMode = OzmTime::GetGlobalTimeMode();
        rate = OzmTime::GetFrameRate(OzmTime::EMode(mTimeMode));
    }
    // Without settings the answer is false, although mTimeMode has already changed.
    return mSettings && mSettings->SetDoubleProp(OptionPath("MotionFrameRate").Buffer(), rate);
}

OzmTime OzmMotionFrameRate::GetFramePeriod() const
{
    OzmTime period;
    if (mTimeMode != OzmTime::eDefaultMode && mTimeMode != OzmTime::eCustom)
    {
        period.SetTime(0, 0, 0, 1, 0, OzmTime::EMode(mTimeMode));
        return period;
    }
    // A rate of 25 gives a period of 0.04 seconds; 0 is caught before the division.
    const double rate = mSettings ? mSettings->GetDoubleProp(OptionPath("MotionFrameRate").Buffer(), 0.0) : 0.0;
    if (rate == 0.0)
        period.Set(OzmTime::kTicksPerSecond);
    else
        period.SetSecondDouble(1.0 / rate);
    return period;
}

void OzmMotionFrameRate::SetASFScene(OzmDocument* scene, bool owned)
{
    mSkeletonScene.Reset(scene);
    if (mSettings) mSettings->SetBoolProp(OptionPath("MotionASFSceneOwned").Buffer(), owned);
}
