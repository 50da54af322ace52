/*
 * Stores a scene's ambient light, fog and shadow settings in a separately allocated record that
 * several settings objects can use together. The sharing constructor joins an existing record and
 * raises its count, while ordinary copying duplicates the values and planes into the object's own
 * record. The last object to go frees the record. Fog start and end are limited against each
 * other, so the order in which they are set matters.
 */
#include "scenegraph/global_light_settings.h"

#include "base/ozm_array.h"
#include "objects/status.h"

struct OzmGlobalLightSettings::Private
{
    OzmColor mAmbientColor;
    bool mFogEnable = false;
    OzmColor mFogColor;
    EFogMode mFogMode = eLinear;
    double mFogStart = 0.3;
    double mFogEnd = 1000.0;
    double mFogDensity = 0.002;
    bool mShadowEnable = false;
    double mShadowIntensity = 0.0;
    // Each plane is its own block, so a plane handed out stays where it is
    // while more are added.
    OzmArray<ShadowPlane*> mShadowPlanes;
    // The settings objects using this record.
    int mShares = 1;
};

// The record gives its colors no values of its own; they come from RestoreDefaultSettings.
OzmGlobalLightSettings::OzmGlobalLightSettings() : mPrivate(OzmHookNew<Private>())
{
    RestoreDefaultSettings();
}

// Delegating first gives this object its own record, which the assignment then fills. Since the
// delegated constructor has finished by then, the destructor runs and frees the record if the
// assignment throws.
OzmGlobalLightSettings::OzmGlobalLightSettings(const OzmGlobalLightSettings& other) : OzmGlobalLightSettings()
{
    *this = other;
}

// From here on a change made through either object shows in both. The count is a plain int, so
// sharing and releasing must not happen on two threads at once.
OzmGlobalLightSettings::OzmGlobalLightSettings(const OzmGlobalLightSettings& other, EShare) : mPrivate(other.mPrivate)
{
    ++mPrivate->mShares;
}

OzmGlobalLightSettings::~OzmGlobalLightSettings()
{
    // Planes are removed only by the last user, and before the record that lists them is deleted.
    if (--mPrivate->mShares > 0) return;
    RemoveAllShadowPlanes();
    OzmHookDelete(mPrivate);
}

OzmGlobalLightSettings& OzmGlobalLightSettings::operator=(const OzmGlobalLightSettings& other)
{
    // Compares records, not objects: two objects sharing one record would otherwise delete the
    // planes they are about to copy.
    if (mPrivate == other.mPrivate) return *this;
    const Private& from = *other.mPrivate;
    Private& to = *mPrivate;
    to.mAmbientColor = from.mAmbientColor;
    to.mFogColor = from.mFogColor;
    to.mFogEnable = from.mFogEnable;
    to.mFogMode = from.mFogMode;
    to.mFogStart = from.mFogStart;
    to.mFogEnd = from.mFogEnd;
    to.mFogDensity = from.mFogDensity;
    to.mShadowEnable = from.mShadowEnable;
    to.mShadowIntensity = from.mShadowIntensity;
    RemoveAllShadowPlanes();
    // Each plane is duplicated, so the two records never own the same block.
    for (int i = 0; i < from.mShadowPlanes.GetCount(); ++i) AddShadowPlane(*from.mShadowPlanes.GetAt(i));
    return *this;
}

void OzmGlobalLightSettings::RestoreDefaultSettings()
{
    Private& p = *mPrivate;
    p.mAmbientColor.Set(0.4, 0.4, 0.4, 0.0);
    p.mFogEnable = false;
    p.mFogColor.Set(1.0, 1.0, 1.0, 0.0);
    p.mFogMode = eLinear;
    p.mFogStart = 0.3;
    p.mFogEnd = 1000.0;
    p.mFogDensity = 0.002;
    p.mShadowEnable = false;
    p.mShadowIntensity = 0.0;
    // Shadow plane pointers obtained earlier are invalid after this.
    RemoveAllShadowPlanes();
}

void OzmGlobalLightSettings::SetAmbientColor(const OzmColor& color)
{
    mPrivate->mAmbientColor.Set(color.mRed, color.mGreen, color.mBlue, color.mAlpha);
}

OzmColor OzmGlobalLightSettings::GetAmbientColor() const
{
    // Returned by value, so changing the color takes a call to the setter.
    return mPrivate->mAmbientColor;
}

void OzmGlobalLightSettings::SetFogEnable(bool enable)
{
    mPrivate->mFogEnable = enable;
}

bool OzmGlobalLightSettings::GetFogEnable() const
{
    return mPrivate->mFogEnable;
}

void OzmGlobalLightSettings::SetFogColor(const OzmColor& color)
{
    mPrivate->mFogColor.Set(color.mRed, color.mGreen, color.mBlue, color.mAlpha);
}

OzmColor OzmGlobalLightSettings::GetFogColor() const
{
    return mPrivate->mFogColor;
}

void OzmGlobalLightSettings::SetFogMode(EFogMode mode)
{
    mPrivate->mFogMode = mode;
}

OzmGlobalLightSettings::EFogMode OzmGlobalLightSettings::GetFogMode() const
{
    return mPrivate->mFogMode;
}

void OzmGlobalLightSettings::SetFogDensity(double density)
{
    mPrivate->mFogDensity = density;
}

double OzmGlobalLightSettings::GetFogDensity() const
{
    return mPrivate->mFogDensity;
}

void OzmGlobalLightSettings::SetFogStart(double start)
{
    Private& p = *mPrivate;
    // Keeps the start between 0 and the current end: with an end of 1000, 1500 becomes 1000 and -5
    // becomes 0. To move the range from 0.3-1000 up to 2000-3000, set the end first, or the start
    // stops at 1000.
    if (start > p.mFogEnd)
        p.mFogStart = p.mFogEnd;
    else if (start < 0.0)
        p.mFogStart = 0.0;
    else
        p.mFogStart = start;
}

double OzmGlobalLightSettings::GetFogStart() const
{
    return mPrivate->mFogStart;
}

void OzmGlobalLightSettings::SetFogEnd(double end)
{
    Private& p = *mPrivate;
    // The end never drops below the start. Moving the range from 0.3-1000 down to 0.1-0.2 needs
    // the start set first, or the end stops at 0.3.
    p.mFogEnd = p.mFogStart > end ? p.mFogStart : end;
}

double OzmGlobalLightSettings::GetFogEnd() const
{
    return mPrivate->mFogEnd;
}

void OzmGlobalLightSettings::SetShadowEnable(bool enable)
{
    mPrivate->mShadowEnable = enable;
}

bool OzmGlobalLightSettings::GetShadowEnable() const
{
    return mPrivate->mShadowEnable;
}

void OzmGlobalLightSettings::SetShadowIntensity(double intensity)
{
    // Limited to 0 through 300, so -1 is stored as 0 and 450 as 300.
    mPrivate->mShadowIntensity = intensity < 0.0 ? 0.0 : (intensity < 300.0 ? intensity : 300.0);
}

double OzmGlobalLightSettings::GetShadowIntensity() const
{
    return mPrivate->mShadowIntensity;
}

int OzmGlobalLightSettings::GetShadowPlaneCount() const
{
    return mPrivate->mShadowPlanes.GetCount();
}

OzmGlobalLightSettings::ShadowPlane* OzmGlobalLightSettings::GetShadowPlane(int index, OzmStatus* status)
{
    if (status) status->Clear();
    if (index < 0 || index >= GetShadowPlaneCount())
    {
        if (status) status->SetCode(OzmStatus::eIndexOutOfRange);
        return nullptr;
    }
    // The settings still own the plane; the pointer lasts until the planes are removed or the
    // record is freed.
    return mPrivate->mShadowPlanes.GetAt(index);
}

int OzmGlobalLightSettings::AddShadowPlane(const ShadowPlane& plane)
{
    ShadowPlane* copy = OzmHookNew<ShadowPlane>(plane);
    try
    {
        // The array takes over the copy only once Add succeeds; if it throws, the handler below
        // frees the copy and passes the exception on.
        return mPrivate->mShadowPlanes.Add(copy);
    }
    catch (...)
    {
        OzmHookDelete(copy);
        throw;
    }
}

void OzmGlobalLightSettings::RemoveAllShadowPlanes()
{
    OzmArray<ShadowPlane*>& planes = mPrivate->mShadowPlanes;
    // The array holds bare pointers, so each plane is deleted before the list is cleared.
    for (int i = 0; i < planes.GetCount(); ++i) OzmHookDelete(planes.GetAt(i));
    planes.Clear();
}
