/*
 * Checks the value rules of the light settings: ambient colour, fog, shadows and a list of shadow
 * planes. No manager or scene is needed, so each case builds its objects directly. Setters either
 * clamp or store as given, and the getters show which; a shared helper compares an object with the
 * defaults, both when new and after a reset. The later cases deal with plane ownership: addresses
 * that stay put, deep copies by construction and assignment, and a record shared between objects.
 */
#include <gtest/gtest.h>

#include "objects/status.h"
#include "scenegraph/global_light_settings.h"

namespace {
using Settings = OzmGlobalLightSettings;

// Uses EXPECT checks throughout, so one wrong default does not hide the others. An empty plane
// list is part of the defaults.
void ExpectDefaults(Settings& settings)
{
    EXPECT_EQ(settings.GetAmbientColor(), OzmColor(0.4, 0.4, 0.4, 0.0));
    EXPECT_FALSE(settings.GetFogEnable());
    EXPECT_EQ(settings.GetFogColor(), OzmColor(1.0, 1.0, 1.0, 0.0));
    EXPECT_EQ(settings.GetFogMode(), Settings::eLinear);
    EXPECT_EQ(settings.GetFogStart(), 0.3);
    EXPECT_EQ(settings.GetFogEnd(), 1000.0);
    EXPECT_EQ(settings.GetFogDensity(), 0.002);
    EXPECT_FALSE(settings.GetShadowEnable());
    EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
    EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
}

// The height goes into the Y component of the origin, so tests can tell planes apart by
// mOrigin[1]; the normal keeps its default.
Settings::ShadowPlane Plane(double height, bool enable = true)
{
    Settings::ShadowPlane plane;
    plane.mEnable = enable;
    plane.mOrigin = OzmVector4(0.0, height, 0.0, 0.0);
    return plane;
}
}  // namespace

TEST(GlobalLightSettingsTest, NewSettingsHoldTheDefaults)
{
    Settings settings;
    ExpectDefaults(settings);
    const Settings::ShadowPlane plane;
    EXPECT_TRUE(plane.mEnable);
    EXPECT_EQ(plane.mOrigin, OzmVector4(0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(plane.mNormal, OzmVector4(0.0, 1.0, 0.0, 0.0));
}

TEST(GlobalLightSettingsTest, FogRangeAndShadowIntensityAreClamped)
{
    // Write order decides the result, because each setter clamps against the other bound's current
    // value. In the first row, 2000 is written while the end is still the default 1000, so 1000 is
    // stored. In the third, the start is 0.3, so an end of 0.1 is stored as 0.3.
    struct Case
    {
        double mStart;  // written first
        double mEnd;    // then this
        double mWantStart;
        double mWantEnd;
    };
    const Case cases[] = {
        {2000.0, 1000.0, 1000.0, 1000.0},  // start beyond the end stops at it
        {-5.0, 1000.0, 0.0, 1000.0},       // negative start becomes 0
        {0.3, 0.1, 0.3, 0.3},              // end below the start stops at it
        {10.0, 50.0, 10.0, 50.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mStart << " then " << c.mEnd);
        // A new object for each row puts the bounds back to 0.3 and 1000, on which the expected
        // values depend.
        Settings settings;
        settings.SetFogStart(c.mStart);
        settings.SetFogEnd(c.mEnd);
        EXPECT_EQ(settings.GetFogStart(), c.mWantStart);
        EXPECT_EQ(settings.GetFogEnd(), c.mWantEnd);
    }

    Settings settings;
    // The accepted range is 0 to 300: 500 becomes 300, -1 becomes 0, and 42 passes unchanged.
    settings.SetShadowIntensity(500.0);
    EXPECT_EQ(settings.GetShadowIntensity(), 300.0);
    settings.SetShadowIntensity(-1.0);
    EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
    settings.SetShadowIntensity(42.0);
    EXPECT_EQ(settings.GetShadowIntensity(), 42.0);
}

TEST(GlobalLightSettingsTest, ColoursAreClampedAndOtherValuesStoredAsGiven)
{
    Settings settings;
    // Channels are clamped one by one to 0..1: red 2 becomes 1, green -1 becomes 0, and blue and
    // alpha, already in range, are kept.
    OzmColor loud;
    loud.mRed = 2.0;
    loud.mGreen = -1.0;
    loud.mBlue = 0.5;
    loud.mAlpha = 0.25;
    settings.SetAmbientColor(loud);
    EXPECT_EQ(settings.GetAmbientColor(), OzmColor(1.0, 0.0, 0.5, 0.25));
    settings.SetFogColor(loud);
    EXPECT_EQ(settings.GetFogColor(), OzmColor(1.0, 0.0, 0.5, 0.25));

    settings.SetFogEnable(true);
    settings.SetFogMode(Settings::eExponentialSquareRoot);
    // Density is not clamped at zero, unlike the fog start.
    settings.SetFogDensity(-3.0);
    settings.SetShadowEnable(true);
    EXPECT_TRUE(settings.GetFogEnable());
    EXPECT_EQ(settings.GetFogMode(), Settings::eExponentialSquareRoot);
    EXPECT_EQ(settings.GetFogDensity(), -3.0);
    EXPECT_TRUE(settings.GetShadowEnable());

    // Gives the reset a plane to remove.
    settings.AddShadowPlane(Plane(1.0));
    settings.RestoreDefaultSettings();
    ExpectDefaults(settings);
}

TEST(GlobalLightSettingsTest, ShadowPlanesAreIndexedAndChangeableInPlace)
{
    Settings settings;
    // The return value is the index of the new plane, starting at 0.
    EXPECT_EQ(settings.AddShadowPlane(Plane(1.0)), 0);
    EXPECT_EQ(settings.AddShadowPlane(Plane(2.0, false)), 1);
    EXPECT_EQ(settings.GetShadowPlaneCount(), 2);

    OzmStatus status;
    Settings::ShadowPlane* first = settings.GetShadowPlane(0, &status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_EQ(first->mOrigin[1], 1.0);
    EXPECT_FALSE(settings.GetShadowPlane(1)->mEnable);

    // With two planes, 2 is the first index past the end. A bad index gives null and sets the
    // status, which the next valid call sets back to eSuccess.
    for (int bad : {2, -1})
    {
        EXPECT_EQ(settings.GetShadowPlane(bad, &status), nullptr);
        EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    }
    EXPECT_NE(settings.GetShadowPlane(1, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);

    // A plane handed out stays valid while more are added.
    first->mNormal = OzmVector4(1.0, 0.0, 0.0, 0.0);
    // This many additions would normally make a vector of plain values reallocate and move its
    // elements, so the planes need storage that keeps their addresses.
    for (int i = 0; i < 20; ++i) settings.AddShadowPlane(Plane(i));
    EXPECT_EQ(settings.GetShadowPlane(0)->mNormal, OzmVector4(1.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(first, settings.GetShadowPlane(0));

    settings.RemoveAllShadowPlanes();
    EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
    EXPECT_EQ(settings.GetShadowPlane(0), nullptr);
}

TEST(GlobalLightSettingsTest, AssignmentCopiesValuesAndIndependentPlanes)
{
    // Each setting gets a value other than its default, so one that assignment skipped would show
    // up.
    Settings source;
    source.SetAmbientColor(OzmColor(0.1, 0.2, 0.3, 0.4));
    source.SetFogEnable(true);
    source.SetFogColor(OzmColor(0.5, 0.6, 0.7, 0.8));
    source.SetFogMode(Settings::eExponential);
    source.SetFogEnd(500.0);
    source.SetFogStart(20.0);
    source.SetFogDensity(0.5);
    source.SetShadowEnable(true);
    source.SetShadowIntensity(12.0);
    for (int i = 0; i < 3; ++i) source.AddShadowPlane(Plane(i));

    Settings target;
    // The target's existing plane must be replaced, not added to: the count becomes 3, not 4.
    target.AddShadowPlane(Plane(99.0));
    target = source;
    EXPECT_EQ(target.GetAmbientColor(), OzmColor(0.1, 0.2, 0.3, 0.4));
    EXPECT_TRUE(target.GetFogEnable());
    EXPECT_EQ(target.GetFogColor(), OzmColor(0.5, 0.6, 0.7, 0.8));
    EXPECT_EQ(target.GetFogMode(), Settings::eExponential);
    EXPECT_EQ(target.GetFogStart(), 20.0);
    EXPECT_EQ(target.GetFogEnd(), 500.0);
    EXPECT_EQ(target.GetFogDensity(), 0.5);
    EXPECT_TRUE(target.GetShadowEnable());
    EXPECT_EQ(target.GetShadowIntensity(), 12.0);
    ASSERT_EQ(target.GetShadowPlaneCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(target.GetShadowPlane(i)->mOrigin[1], double(i));

    // The source's plane staying enabled shows that the planes themselves are copied, not just
    // pointers to them.
    target.GetShadowPlane(0)->mEnable = false;
    EXPECT_TRUE(source.GetShadowPlane(0)->mEnable);
    EXPECT_NE(target.GetShadowPlane(0), source.GetShadowPlane(0));

    // A copy is independent too.
    {
        // Destroyed at the end of this block; the checks after it show that this leaves the
        // source's planes alone.
        const Settings copy(source);
        EXPECT_EQ(copy.GetShadowPlaneCount(), 3);
        EXPECT_EQ(copy.GetFogEnd(), 500.0);
    }
    EXPECT_EQ(source.GetShadowPlaneCount(), 3);
    EXPECT_TRUE(source.GetShadowPlane(2)->mEnable);

    // An empty source leaves no planes.
    target = Settings();
    EXPECT_EQ(target.GetShadowPlaneCount(), 0);
    target = target;
    EXPECT_EQ(target.GetShadowPlaneCount(), 0);
}

TEST(GlobalLightSettingsTest, SharersUseOneRecordThatOutlivesTheFirst)
{
    // Allocated on the heap so that it can be deleted while the sharer is still in use.
    auto* first = new Settings();
    first->AddShadowPlane(Plane(1.0));
    // With eShare both objects use one record, so fog enabled through the sharer is seen through
    // first, and plane 0 has the same address in both. Plain copy construction, as further down,
    // duplicates the record instead.
    Settings sharer(*first, Settings::eShare);
    sharer.SetFogEnable(true);
    EXPECT_TRUE(first->GetFogEnable());
    EXPECT_EQ(sharer.GetShadowPlane(0), first->GetShadowPlane(0));
    // A deep copy stays apart.
    Settings copy(*first);
    copy.SetFogEnable(false);
    EXPECT_TRUE(sharer.GetFogEnable());
    delete first;
    // With first deleted, the plane must come from the record that the sharer keeps alive. The
    // assertion ends the test before a missing plane could be dereferenced.
    ASSERT_EQ(sharer.GetShadowPlaneCount(), 1);
    EXPECT_EQ(sharer.GetShadowPlane(0)->mOrigin, OzmVector4(0.0, 1.0, 0.0, 0.0));
}
