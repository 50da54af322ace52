// Settings that a derived class constructs without the class's set-up (a
// script's OzmGlobalSettings(manager, name)) have no properties: every
// getter answers what fresh created settings answer, and every setter
// leaves them as they are.

#include <gtest/gtest.h>

#include "objects/status.h"
#include "scene_fixture.h"
#include "scenegraph/global_settings.h"

namespace {
// Calls the two-argument constructor directly instead of going through Create, which leaves
// RootProperty invalid; SetUp asserts exactly that.
struct BareSettings : OzmGlobalSettings
{
    BareSettings(OzmManager* manager) : OzmGlobalSettings(manager, "bare") {}
};

struct GlobalSettingsBareTest : SceneFixture
{
    // Uses mManager without calling a base SetUp, so the base fixture must have it ready by
    // construction.
    void SetUp() override
    {
        mCreated = OzmGlobalSettings::Create(mManager, "created");
        ASSERT_NE(mCreated, nullptr);
        mBare = new BareSettings(mManager);
        ASSERT_FALSE(mBare->RootProperty.IsValid());
    }
    // mBare came from plain new, so the fixture has to delete it. Googletest runs TearDown even
    // when an assertion in SetUp failed; mBare may then still be null, which delete accepts.
    void TearDown() override { delete mBare; }

    // Every reading the two should share.
    void ExpectReadsAsCreated()
    {
        // The expected values come from mCreated rather than from literals, so a test that calls
        // this must leave mCreated unchanged.
        EXPECT_EQ(mBare->GetAxisSystem(), mCreated->GetAxisSystem());
        EXPECT_EQ(mBare->GetOriginalUpAxis(), mCreated->GetOriginalUpAxis());
        EXPECT_EQ(mBare->GetSystemUnit(), mCreated->GetSystemUnit());
        EXPECT_EQ(mBare->GetOriginalSystemUnit(), mCreated->GetOriginalSystemUnit());
        EXPECT_EQ(mBare->GetAmbientColor(), mCreated->GetAmbientColor());
        EXPECT_EQ(mBare->GetDefaultCamera(), mCreated->GetDefaultCamera());
        EXPECT_EQ(mBare->GetTimeMode(), mCreated->GetTimeMode());
        EXPECT_EQ(mBare->GetTimeProtocol(), mCreated->GetTimeProtocol());
        EXPECT_EQ(mBare->GetSnapOnFrameMode(), mCreated->GetSnapOnFrameMode());
        EXPECT_EQ(mBare->GetCustomFrameRate(), mCreated->GetCustomFrameRate());
        OzmTimeSpan bare;
        OzmTimeSpan created;
        mBare->GetTimelineDefaultTimeSpan(bare);
        mCreated->GetTimelineDefaultTimeSpan(created);
        EXPECT_EQ(bare.GetStart(), created.GetStart());
        EXPECT_EQ(bare.GetStop(), created.GetStop());
        EXPECT_EQ(mBare->GetTimeMarkerCount(), 0);
        EXPECT_EQ(mBare->GetCurrentTimeMarker(), mCreated->GetCurrentTimeMarker());
    }

    OzmGlobalSettings* mCreated = nullptr;
    BareSettings* mBare = nullptr;
};
}  // namespace

TEST_F(GlobalSettingsBareTest, ReadsAsFreshCreatedSettings)
{
    ExpectReadsAsCreated();
}

TEST_F(GlobalSettingsBareTest, WritesChangeNothing)
{
    // The camera, the unit and the time span written here, among others, differ from the class
    // defaults, so a write that got through would show when everything is read again. The void
    // setters give no other sign of being ignored.
    mBare->SetAxisSystem(OzmAxisSystem::VaskoZUp);
    mBare->SetOriginalUpAxis(OzmAxisSystem::VaskoZUp);
    mBare->SetSystemUnit(OzmSystemUnit::m);
    mBare->SetOriginalSystemUnit(OzmSystemUnit::Inch);
    mBare->SetAmbientColor(OzmColor(0.5, 0.25, 1.0));
    EXPECT_FALSE(mBare->SetDefaultCamera("Producer Top"));
    // A custom rate can be read back only while the mode is eCustom, so both are written;
    // otherwise a stored rate would stay hidden behind -1.
    mBare->SetTimeMode(OzmTime::eCustom);
    mBare->SetTimeProtocol(OzmTime::eSMPTE);
    mBare->SetSnapOnFrameMode(2);
    mBare->SetCustomFrameRate(12.0);
    mBare->SetTimelineDefaultTimeSpan(OzmTimeSpan(OzmTime(5), OzmTime(7)));
    // Created settings accept -1 even with no markers, but here there is no property to hold it,
    // so the call reports false.
    EXPECT_FALSE(mBare->SetCurrentTimeMarker(-1));
    mBare->RemoveAllTimeMarkers();
    ExpectReadsAsCreated();
}

TEST_F(GlobalSettingsBareTest, TimeMarkersFailThroughTheStatus)
{
    OzmGlobalSettings::TimeMarker marker;
    marker.mName = "start";
    OzmStatus status;
    // The code is eFailure, not the eIndexOutOfRange that created settings give for a bad index:
    // bare settings have no marker list to index.
    mBare->AddTimeMarker(marker, &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    // AddTimeMarker's failure is wiped so that it cannot satisfy the check after SetTimeMarker.
    status.Clear();
    mBare->SetTimeMarker(0, marker, &status, true);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    const OzmGlobalSettings::TimeMarker read = mBare->GetTimeMarker(0, &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_TRUE(read.mName.IsEmpty());
    EXPECT_EQ(mBare->GetTimeMarkerCount(), 0);
}

// Copying from bare settings gives the class defaults, as copying from
// fresh created settings does.
TEST_F(GlobalSettingsBareTest, CopiesAsFreshSettings)
{
    // Moving the camera off its default first makes the later match with fresh proof that CopyFrom
    // overwrote it.
    mCreated->SetDefaultCamera("Producer Top");
    mCreated->SetSystemUnit(OzmSystemUnit::m);
    mCreated->CopyFrom(*mBare);
    OzmGlobalSettings* fresh = OzmGlobalSettings::Create(mManager, "fresh");
    EXPECT_EQ(mCreated->GetDefaultCamera(), fresh->GetDefaultCamera());
    OzmTimeSpan copied;
    OzmTimeSpan expected;
    mCreated->GetTimelineDefaultTimeSpan(copied);
    fresh->GetTimelineDefaultTimeSpan(expected);
    EXPECT_EQ(copied.GetStop(), expected.GetStop());
    EXPECT_EQ(mCreated->GetCurrentTimeMarker(), -1);
}

// Clones are made through the manager, so they are whole settings; a
// reference clone has no properties to share and starts fresh.
TEST_F(GlobalSettingsBareTest, ClonesAreWholeSettings)
{
    for (OzmObject::ECloneType type : {OzmObject::eDeepClone, OzmObject::eReferenceClone})
    {
        OzmObject* clone = mBare->Clone(type);
        ASSERT_NE(clone, nullptr);
        ASSERT_TRUE(clone->Is(OzmGlobalSettings::ClassId));
        EXPECT_TRUE(clone->RootProperty.IsValid()) << type;
        EXPECT_FALSE(clone->IsAReferenceTo()) << type;
        auto* settings = static_cast<OzmGlobalSettings*>(clone);
        EXPECT_EQ(settings->GetDefaultCamera(), mCreated->GetDefaultCamera());
        // Success here is what tells whole settings from bare ones, whose SetDefaultCamera returns
        // false.
        EXPECT_TRUE(settings->SetDefaultCamera("Producer Top"));
        EXPECT_EQ(settings->GetDefaultCamera(), "Producer Top");
    }
}
