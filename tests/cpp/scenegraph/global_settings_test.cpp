/*
 * Checks what OzmGlobalSettings stores and what its getters make of it, on new settings for each
 * test. Some getters resolve rather than return the stored value: a default time mode or protocol
 * falls back on the global one in OzmTime, and the custom frame rate shows only in custom mode.
 * Time markers live as text under the TimeMarker property, addressed by index, and the current
 * marker is an index into them or -1. Tests that change the OzmTime globals must put them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "objects/status.h"
#include "scene_fixture.h"
#include "scenegraph/global_settings.h"

namespace {
struct GlobalSettingsTest : SceneFixture
{
    void SetUp() override
    {
        mSettings = OzmGlobalSettings::Create(mManager, "GlobalSettings");
        ASSERT_NE(mSettings, nullptr);
    }

    OzmGlobalSettings::TimeMarker Marker(const char* name, OzmLongLong ticks, bool loop)
    {
        OzmGlobalSettings::TimeMarker marker;
        marker.mName = name;
        marker.mTime = OzmTime(ticks);
        marker.mLoop = loop;
        return marker;
    }

    // The stored text of marker index.
    OzmString MarkerText(int index) const
    {
        char name[16];
        std::snprintf(name, sizeof(name), "%d", index);
        OzmString text;
        // Markers are child properties named by their index, so marker 1 is found at
        // "TimeMarker|1". Reading the property directly shows the stored form without
        // GetTimeMarker's parsing.
        mSettings->FindPropertyHierarchical((std::string("TimeMarker|") + name).c_str()).Get(&text, eOzmString);
        return text;
    }

    OzmGlobalSettings* mSettings = nullptr;
};
}  // namespace

TEST_F(GlobalSettingsTest, FreshSettingsHoldTheDefaults)
{
    EXPECT_EQ(mSettings->GetAxisSystem(), OzmAxisSystem::posewright);
    EXPECT_EQ(mSettings->GetSystemUnit(), OzmSystemUnit::cm);
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(mSettings->GetOriginalUpAxis(), -1);
    EXPECT_EQ(mSettings->GetAmbientColor(), OzmColor(0.0, 0.0, 0.0));
    OzmTimeSpan span;
    mSettings->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span.GetStart().Get(), 0);
    EXPECT_EQ(span.GetStop().Get(), 141120000);
    EXPECT_EQ(mSettings->TimeMode.GetEnumCount(), 19);
    EXPECT_STREQ(mSettings->TimeMode.GetEnumValue(18), "TimeModeCount");
    EXPECT_STREQ(mSettings->TimeProtocol.GetEnumValue(2), "DefaultProtocol");
}

TEST_F(GlobalSettingsTest, AxisSystemsRoundTripThroughTheAxisProperties)
{
    // clang-format off
    const OzmAxisSystem systems[] = {
        OzmAxisSystem::posewright,
        OzmAxisSystem::DirectX,
        OzmAxisSystem::VaskoZUp,
        OzmAxisSystem(OzmAxisSystem::eXAxis, OzmAxisSystem::eParityEven, OzmAxisSystem::eRightHanded),
        OzmAxisSystem(OzmAxisSystem::EUpVector(-OzmAxisSystem::eXAxis), OzmAxisSystem::eParityOdd,
                      OzmAxisSystem::eLeftHanded),
        OzmAxisSystem(OzmAxisSystem::eZAxis, OzmAxisSystem::EFrontVector(-OzmAxisSystem::eParityEven),
                      OzmAxisSystem::eLeftHanded),
        OzmAxisSystem(OzmAxisSystem::EUpVector(-OzmAxisSystem::eYAxis), OzmAxisSystem::eParityEven,
                      OzmAxisSystem::eRightHanded),
    };
    // clang-format on
    for (size_t i = 0; i < sizeof(systems) / sizeof(systems[0]); ++i)
    {
        // All seven systems go through the same settings, so each write must replace the axes and
        // signs left by the one before. System 4 leaves a negative up sign, which would turn
        // system 5, Z up, upside down if it stayed.
        mSettings->SetAxisSystem(systems[i]);
        EXPECT_EQ(mSettings->GetAxisSystem(), systems[i]) << "system " << i;
    }
    // The preset Z-up system as stored.
    mSettings->SetAxisSystem(OzmAxisSystem::VaskoZUp);
    // Axis and direction are stored apart, the axis counted from zero: up is axis 2 with sign 1,
    // and front is axis 1 with sign -1.
    EXPECT_EQ(mSettings->UpAxis.Get(), 2);
    EXPECT_EQ(mSettings->UpAxisSign.Get(), 1);
    EXPECT_EQ(mSettings->FrontAxis.Get(), 1);
    EXPECT_EQ(mSettings->FrontAxisSign.Get(), -1);

    // Writing the property directly gets past the setter. An axis number outside 0 to 2 must still
    // yield a usable system, and 7 reads as the X axis.
    const int bad = 7;
    mSettings->UpAxis.Set(&bad, eOzmInt);
    int sign = 0;
    EXPECT_EQ(mSettings->GetAxisSystem().GetUpVector(sign), OzmAxisSystem::eXAxis);

    mSettings->SetOriginalUpAxis(OzmAxisSystem::VaskoZUp);
    EXPECT_EQ(mSettings->GetOriginalUpAxis(), 2);
}

TEST_F(GlobalSettingsTest, UnitsKeepOnlyTheirScaleFactor)
{
    // The multiplier 3.0 is not stored, so the unit that comes back has multiplier 1.0.
    mSettings->SetSystemUnit(OzmSystemUnit(2.54, 3.0));
    EXPECT_EQ(mSettings->GetSystemUnit().GetScaleFactor(), 2.54);
    EXPECT_EQ(mSettings->GetSystemUnit().GetMultiplier(), 1.0);
    mSettings->SetOriginalSystemUnit(OzmSystemUnit::m);
    EXPECT_EQ(mSettings->GetOriginalSystemUnit(), OzmSystemUnit::m);
    // The two units are stored apart: recording metres as the original unit leaves the system unit
    // at 2.54.
    EXPECT_EQ(mSettings->GetSystemUnit().GetScaleFactor(), 2.54);
}

TEST_F(GlobalSettingsTest, TimeModeAndProtocolResolveTheirDefaults)
{
    // The global mode outlives this test, so it is saved here and restored below. The checks
    // between use EXPECT because a failed ASSERT would return early and leave the global changed
    // for later tests.
    const OzmTime::EMode globalMode = OzmTime::GetGlobalTimeMode();
    OzmTime::SetGlobalTimeMode(OzmTime::eDefaultMode);
    // The settings still hold the default mode. With the global also at its default the answer is
    // eFrames30; once the global is ePAL they answer ePAL, so the lookup happens on reading. These
    // checks must precede SetTimeMode, after which the settings' own mode wins.
    EXPECT_EQ(mSettings->GetTimeMode(), OzmTime::eFrames30);
    OzmTime::SetGlobalTimeMode(OzmTime::ePAL);
    EXPECT_EQ(mSettings->GetTimeMode(), OzmTime::ePAL);
    OzmTime::SetGlobalTimeMode(globalMode);

    EXPECT_EQ(mSettings->GetCustomFrameRate(), -1.0);
    // The rate is stored although the getter keeps answering -1 until the mode becomes eCustom;
    // then the 12.5 appears without being set again.
    mSettings->SetCustomFrameRate(12.5);
    EXPECT_EQ(mSettings->GetCustomFrameRate(), -1.0);
    mSettings->SetTimeMode(OzmTime::eCustom);
    EXPECT_EQ(mSettings->GetTimeMode(), OzmTime::eCustom);
    EXPECT_EQ(mSettings->GetCustomFrameRate(), 12.5);

    const OzmTime::EProtocol globalProtocol = OzmTime::GetGlobalTimeProtocol();
    OzmTime::SetGlobalTimeProtocol(OzmTime::eDefaultProtocol);
    EXPECT_EQ(mSettings->GetTimeProtocol(), OzmTime::eFrameCount);
    mSettings->SetTimeProtocol(OzmTime::eSMPTE);
    EXPECT_EQ(mSettings->GetTimeProtocol(), OzmTime::eSMPTE);
    OzmTime::SetGlobalTimeProtocol(globalProtocol);

    mSettings->SetSnapOnFrameMode(3);
    EXPECT_EQ(mSettings->GetSnapOnFrameMode(), 3);
    // A negative start and a stop of 2 to the 40th, too large for 32 bits, show that sign and full
    // width survive.
    mSettings->SetTimelineDefaultTimeSpan(OzmTimeSpan(OzmTime(-5), OzmTime(INT64_C(1) << 40)));
    OzmTimeSpan span;
    mSettings->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span.GetStart().Get(), -5);
    EXPECT_EQ(span.GetStop().Get(), INT64_C(1) << 40);

    // A null name is refused with false and leaves the previous camera in place.
    EXPECT_FALSE(mSettings->SetDefaultCamera(nullptr));
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
    EXPECT_TRUE(mSettings->SetDefaultCamera("Producer Top"));
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Top");
}

TEST_F(GlobalSettingsTest, TimeMarkersAreStoredAsText)
{
    OzmStatus status;
    mSettings->AddTimeMarker(Marker("Start", 0, false), &status);
    // The name holds the separator itself and is stored unescaped. "a|b|5|1" still reads back
    // because the last two bars delimit time and loop flag: 1 is the flag, 5 the time, and what
    // remains, "a|b", is the name.
    mSettings->AddTimeMarker(Marker("a|b", 5, true), &status);
    EXPECT_FALSE(status.Error());
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 2);
    EXPECT_STREQ(MarkerText(0).Buffer(), "Start|0|0");
    EXPECT_STREQ(MarkerText(1).Buffer(), "a|b|5|1");

    const OzmGlobalSettings::TimeMarker second = mSettings->GetTimeMarker(1, &status);
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(second.mName.Buffer(), "a|b");
    EXPECT_EQ(second.mTime.Get(), 5);
    EXPECT_TRUE(second.mLoop);

    mSettings->GetTimeMarker(2, &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    mSettings->GetTimeMarker(-1, &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);

    // Replacing keeps the count; an index past the end is refused.
    status.Clear();
    mSettings->SetTimeMarker(0, Marker("Begin", 7, false), &status);
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(mSettings->GetTimeMarker(0).mName.Buffer(), "Begin");
    mSettings->SetTimeMarker(2, Marker("x", 1, false), &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 2);
}

TEST_F(GlobalSettingsTest, MarkerTimesKeepEverySixtyFourBitTick)
{
    // A double holds whole numbers exactly up to 2 to the 53rd, so 9007199254740993 would come
    // back as 9007199254740992 if ticks passed through one. The next two values lie at or beside
    // the ends of the 64-bit range.
    const OzmLongLong ticks[] = {(INT64_C(1) << 53) + 1, INT64_MAX, INT64_MIN + 1, -141120000};
    for (OzmLongLong tick : ticks) mSettings->AddTimeMarker(Marker("m", tick, false));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mSettings->GetTimeMarker(i).mTime.Get(), ticks[i]) << i;
}

TEST_F(GlobalSettingsTest, MalformedMarkerTextReadsAsTheDefaultMarker)
{
    mSettings->AddTimeMarker(Marker("m", 1, true));
    mSettings->AddTimeMarker(Marker("n", 2, true));
    // A marker needs two bars; the first text has one and the second has none.
    const struct
    {
        int mIndex;
        const char* mText;
    } cases[] = {{0, "a|1"}, {1, "nobar"}};
    for (const auto& c : cases)
    {
        const OzmString text(c.mText);
        char name[16];
        std::snprintf(name, sizeof(name), "TimeMarker|%d", c.mIndex);
        mSettings->FindPropertyHierarchical(name).Set(&text, eOzmString);
        OzmStatus status;
        // The index is valid, so the code is eFailure rather than eIndexOutOfRange. Nothing is
        // salvaged: "a|1" yields an empty name, not "a".
        const OzmGlobalSettings::TimeMarker marker = mSettings->GetTimeMarker(c.mIndex, &status);
        EXPECT_EQ(status.GetCode(), OzmStatus::eFailure) << c.mText;
        EXPECT_STREQ(marker.mName.Buffer(), "") << c.mText;
        EXPECT_EQ(marker.mTime.Get(), 0) << c.mText;
        EXPECT_FALSE(marker.mLoop) << c.mText;
    }
}

TEST_F(GlobalSettingsTest, CurrentMarkerStaysWithinTheMarkers)
{
    OzmStatus status;
    // -1 selects no marker and is accepted with an empty list, while 0 already lies past its end.
    EXPECT_TRUE(mSettings->SetCurrentTimeMarker(-1, &status));
    EXPECT_FALSE(mSettings->SetCurrentTimeMarker(0, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    mSettings->AddTimeMarker(Marker("a", 1, false));
    mSettings->AddTimeMarker(Marker("b", 2, false));
    // The status still carries the refusal above and is not cleared here, so the successful call
    // has to reset it for the next check to pass.
    EXPECT_TRUE(mSettings->SetCurrentTimeMarker(1, &status));
    EXPECT_FALSE(status.Error());
    EXPECT_FALSE(mSettings->SetCurrentTimeMarker(2));
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), 1);
    // Without the reset to -1, the current marker would still be 1 with no markers left to select.
    mSettings->RemoveAllTimeMarkers();
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
}

TEST_F(GlobalSettingsTest, CopyFromTakesEverySettingAndKeepsTheCurrentMarker)
{
    mSettings->SetAxisSystem(OzmAxisSystem::DirectX);
    mSettings->SetSystemUnit(OzmSystemUnit::Foot);
    mSettings->SetAmbientColor(OzmColor(0.25, 0.5, 0.75));
    mSettings->SetDefaultCamera("Producer Left");
    mSettings->SetTimeMode(OzmTime::eFrames48);
    mSettings->SetTimelineDefaultTimeSpan(OzmTimeSpan(OzmTime(10), OzmTime(20)));
    mSettings->AddTimeMarker(Marker("a", 1, false));
    // At 2 to the 60th a double steps by 256, so the added 3 would be lost if a copy passed the
    // time through one.
    mSettings->AddTimeMarker(Marker("b", (INT64_C(1) << 60) + 3, true));
    mSettings->SetCurrentTimeMarker(1);

    OzmGlobalSettings* copy = OzmGlobalSettings::Create(mManager, "copy");
    // Three old markers stand against two in the source: CopyFrom must drop them all, or "oldest"
    // would remain at index 2.
    copy->AddTimeMarker(Marker("old", 9, false));
    copy->AddTimeMarker(Marker("older", 9, false));
    copy->AddTimeMarker(Marker("oldest", 9, false));
    copy->CopyFrom(*mSettings);
    EXPECT_EQ(copy->GetAxisSystem(), OzmAxisSystem::DirectX);
    EXPECT_EQ(copy->GetSystemUnit(), OzmSystemUnit::Foot);
    EXPECT_EQ(copy->GetAmbientColor(), OzmColor(0.25, 0.5, 0.75));
    EXPECT_STREQ(copy->GetDefaultCamera().Buffer(), "Producer Left");
    EXPECT_EQ(copy->GetTimeMode(), OzmTime::eFrames48);
    OzmTimeSpan span;
    copy->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span.GetStop().Get(), 20);
    ASSERT_EQ(copy->GetTimeMarkerCount(), 2);
    EXPECT_STREQ(copy->GetTimeMarker(0).mName.Buffer(), "a");
    EXPECT_EQ(copy->GetTimeMarker(1).mTime.Get(), (INT64_C(1) << 60) + 3);
    EXPECT_EQ(copy->GetCurrentTimeMarker(), 1);

    // A new object made from another takes its axes and markers too. The
    // class makes it outside the manager's lists.
    OzmGlobalSettings* made =
        static_cast<OzmGlobalSettings*>(OzmGlobalSettings::ClassId.Create(mManager, "made", mSettings));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTimeMarkerCount(), 2);
    EXPECT_EQ(made->GetCurrentTimeMarker(), 1);
    EXPECT_EQ(made->GetAxisSystem(), OzmAxisSystem::DirectX);
    // Since the manager does not list this object, the test destroys it itself.
    made->Destroy();
}
