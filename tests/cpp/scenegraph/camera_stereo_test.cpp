/*
 * Tests a stereo camera rig: how its mode turns separation, parallax distance and toe-in into eye
 * matrices and film offsets, and how eye connections, refused writes and copies behave. The
 * fixture builds one rig and two cameras but leaves them unconnected, so a test that needs eyes
 * calls Connect first. Settings go straight to the rig's properties, and the getters follow their
 * current values, so a test may change a setting between reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/stereo_camera.h"

namespace {
constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;

void SetDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void SetStereo(OzmCameraStereo* rig, OzmCameraStereo::EStereoType type)
{
    const int value = type;
    rig->Stereo.Set(&value, eOzmEnum);
}

// A rig whose owner refuses writes while asked to.
class RefusingRig : public OzmCameraStereo
{
public:
    static RefusingRig* Make(OzmManager* manager)
    {
        return static_cast<RefusingRig*>(FinishAllocate(new RefusingRig(manager), nullptr));
    }

    // While mRefuse is set, a false answer to eBeforeSetValue vetoes the write; other events, and
    // writes while it is clear, go on to the base class.
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        if (kind == eBeforeSetValue && mRefuse) return false;
        return OzmCameraStereo::OnPropertyEvent(kind, property);
    }

    bool mRefuse = false;

private:
    explicit RefusingRig(OzmManager* manager) : OzmCameraStereo(manager, "rig") {}
};

struct StereoTest : SceneFixture
{
    void SetUp() override
    {
        mRig = OzmCameraStereo::Create(mManager, "rig");
        mLeft = OzmCamera::Create(mManager, "left");
        mRight = OzmCamera::Create(mManager, "right");
        // The eyes get film offsets of their own, 0.25 and 0.5, unlike the rig's 0.01 and 0.02, so
        // a result read from the wrong object cannot pass.
        SetDouble(mLeft->FilmOffsetX, 0.25);
        SetDouble(mRight->FilmOffsetX, 0.5);
        SetDouble(mRig->FilmOffsetLeftCam, 0.01);
        SetDouble(mRig->FilmOffsetRightCam, 0.02);
    }

    void Connect()
    {
        ASSERT_TRUE(mRig->SetLeftCamera(mLeft));
        ASSERT_TRUE(mRig->SetRightCamera(mRight));
    }

    OzmCameraStereo* mRig = nullptr;
    OzmCamera* mLeft = nullptr;
    OzmCamera* mRight = nullptr;
};

::testing::AssertionResult IsFinite(const OzmAMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.Get(r, c))) return ::testing::AssertionFailure() << "[" << r << "][" << c << "]";
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(StereoTest, NewRigDoesNothing)
{
    EXPECT_EQ(mRig->Stereo.Get(), OzmCameraStereo::eNone);
    EXPECT_EQ(mRig->GetAttributeType(), OzmNodeAttribute::eCameraStereo);
    EXPECT_TRUE(mRig->Is(OzmCamera::ClassId));
    EXPECT_EQ(mRig->FindProperty("Stereo").GetEnumCount(), 4);
    EXPECT_EQ(mRig->FieldOfViewX.Get(), 40.0);
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    // The matrices are default ones because the mode is eNone, not because the eyes are missing:
    // GlobalMatrixPlacesTheEyeUnderTheRigNode gets an offset with no eye connected.
    EXPECT_TRUE(mRig->GetLeftCameraLocalMatrix() == OzmAMatrix());
    EXPECT_TRUE(mRig->GetRightCameraGlobalMatrix() == OzmAMatrix());
    Connect();
    EXPECT_EQ(mRig->GetLeftCamera(), mLeft);
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.0);
    EXPECT_EQ(mRig->ReevaluateRightCameraFilmOffsetX(), 0.0);
}

TEST_F(StereoTest, ParallelOnlySeparatesTheEyes)
{
    Connect();
    SetStereo(mRig, OzmCameraStereo::eParallel);
    SetDouble(mRig->InteraxialSeparation, 6.5);
    SetDouble(mRig->ToeInAdjust, 3.0);
    // Half of 6.5 goes to either side, the left eye towards negative x.
    EXPECT_EQ(mRig->GetLeftCameraLocalMatrix().GetT()[0], -3.25);
    EXPECT_EQ(mRig->GetRightCameraLocalMatrix().GetT()[0], 3.25);
    EXPECT_NEAR(mRig->GetRightCameraLocalMatrix().GetR()[1], 0.0, 1e-12);
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.0);
}

TEST_F(StereoTest, ConvergedTurnsTheEyesInward)
{
    Connect();
    SetStereo(mRig, OzmCameraStereo::eConverged);
    SetDouble(mRig->InteraxialSeparation, 6.5);
    SetDouble(mRig->ZeroParallax, 100.0);
    SetDouble(mRig->ToeInAdjust, 0.5);
    // Half the separation over the parallax distance: 3.25 / 100 = 0.0325, whose arctangent is
    // about 1.86 degrees. Toe-in adds to it, so the right eye turns by about 2.36 and the left by
    // the negative of that.
    const double angle = std::atan(6.5 / 200.0) * kDegPerRad;
    EXPECT_NEAR(angle, 1.8614576, 1e-6);
    EXPECT_NEAR(mRig->GetRightCameraLocalMatrix().GetR()[1], angle + 0.5, 1e-9);
    EXPECT_NEAR(mRig->GetLeftCameraLocalMatrix().GetR()[1], -angle - 0.5, 1e-9);
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.01);
    EXPECT_EQ(mRig->ReevaluateRightCameraFilmOffsetX(), 0.02);
}

TEST_F(StereoTest, OffAxisShiftsTheFilm)
{
    Connect();
    SetStereo(mRig, OzmCameraStereo::eOffAxis);
    SetDouble(mRig->InteraxialSeparation, 6.5);
    SetDouble(mRig->ZeroParallax, 100.0);
    SetDouble(mRig->ToeInAdjust, 1.0);
    SetDouble(mRig->FocalLength, 35.0);
    EXPECT_NEAR(mRig->GetLeftCameraLocalMatrix().GetR()[1], -1.0, 1e-9);
    EXPECT_NEAR(mRig->GetRightCameraLocalMatrix().GetR()[1], 1.0, 1e-9);
    // The shift is half the separation times focal length over parallax distance, with 25.4
    // turning millimetres into inches: 2 * 25.4 * 100 = 5080, and 35 * 6.5 / 5080 is about 0.0448.
    // The left eye adds it, giving 0.0548, and the right subtracts it, giving -0.0248.
    EXPECT_NEAR(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.01 + 35.0 * 6.5 / 5080.0, 1e-15);
    EXPECT_NEAR(mRig->ReevaluateRightCameraFilmOffsetX(), 0.02 - 35.0 * 6.5 / 5080.0, 1e-15);

    // One eye alone still computes; the other gives 0.
    ASSERT_TRUE(mRig->SetLeftCamera(nullptr));
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.0);
    EXPECT_NEAR(mRig->ReevaluateRightCameraFilmOffsetX(), 0.02 - 35.0 * 6.5 / 5080.0, 1e-15);
}

TEST_F(StereoTest, ZeroParallaxNeverGivesInfinities)
{
    Connect();
    SetDouble(mRig->ZeroParallax, 0.0);
    SetDouble(mRig->ToeInAdjust, 1.0);
    // With a parallax distance of 0, a separation of 0 would divide to NaN and 6.5 to infinity, so
    // both are tried.
    for (double separation : {0.0, 6.5})
    {
        SetDouble(mRig->InteraxialSeparation, separation);
        for (auto type : {OzmCameraStereo::eConverged, OzmCameraStereo::eOffAxis})
        {
            SCOPED_TRACE(::testing::Message() << separation << " " << int(type));
            SetStereo(mRig, type);
            EXPECT_TRUE(IsFinite(mRig->GetLeftCameraLocalMatrix()));
            EXPECT_TRUE(IsFinite(mRig->GetRightCameraLocalMatrix()));
            EXPECT_TRUE(std::isfinite(mRig->ReevaluateLeftCameraFilmOffsetX()));
            EXPECT_TRUE(std::isfinite(mRig->ReevaluateRightCameraFilmOffsetX()));
            // No parallax distance: only the toe-in turns the eyes.
            EXPECT_NEAR(mRig->GetRightCameraLocalMatrix().GetR()[1], 1.0, 1e-9);
        }
    }
    SetStereo(mRig, OzmCameraStereo::eOffAxis);
    // Separation is still 6.5 from the loop, yet the film shift is dropped and the rig's own
    // offset remains.
    EXPECT_EQ(mRig->ReevaluateLeftCameraFilmOffsetX(), 0.01);
}

TEST_F(StereoTest, GlobalMatrixPlacesTheEyeUnderTheRigNode)
{
    SetStereo(mRig, OzmCameraStereo::eParallel);
    SetDouble(mRig->InteraxialSeparation, 6.5);
    OzmNode* node = OzmNode::Create(mManager, "rigNode");
    node->SetNodeAttribute(mRig);
    const OzmDouble3 translation(10.0, 20.0, 30.0);
    node->LclTranslation.Set(&translation, eOzmDouble3);
    const OzmAMatrix global = node->EvaluateGlobalTransform(OzmTime(0));
    // The rig node's transform stands on the left, so the eye offset applies first, in the node's
    // space; with no rotation the right eye lands at 10 + 3.25.
    const OzmAMatrix expected = global * mRig->GetLeftCameraLocalMatrix();
    EXPECT_TRUE(mRig->GetLeftCameraGlobalMatrix() == expected);
    EXPECT_EQ(mRig->GetRightCameraGlobalMatrix().GetT()[0], 13.25);
}

TEST_F(StereoTest, EyeMustBeACamera)
{
    OzmNull* null = OzmNull::Create(mManager, "null");
    ASSERT_TRUE(mRig->LeftCamera.ConnectSrcObject(null));
    // Connecting straight to the property skips SetLeftCamera. The null object comes first and
    // hides the camera behind it, since the getter does not search on for a camera.
    ASSERT_TRUE(mRig->LeftCamera.ConnectSrcObject(mLeft));
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    // The setter replaces both earlier sources, hence a count of 1.
    ASSERT_TRUE(mRig->SetLeftCamera(mLeft));
    EXPECT_EQ(mRig->LeftCamera.GetSrcObjectCount(), 1);
    EXPECT_EQ(mRig->GetLeftCamera(), mLeft);
}

TEST_F(StereoTest, RefusedWriteReportsFailure)
{
    RefusingRig* rig = RefusingRig::Make(mManager);
    ASSERT_TRUE(rig->SetLeftCamera(mLeft));
    rig->mRefuse = true;
    EXPECT_FALSE(rig->SetLeftCamera(mRight));
    // The right eye is empty, yet clearing it is still a write and reports the refusal.
    EXPECT_FALSE(rig->SetRightCamera(nullptr));
    EXPECT_EQ(rig->GetLeftCamera(), mLeft);
    rig->mRefuse = false;
    EXPECT_TRUE(rig->SetRightCamera(mRight));
    EXPECT_EQ(rig->GetRightCamera(), mRight);
    rig->Destroy();
}

TEST_F(StereoTest, CopyKeepsTheStereoSettings)
{
    SetStereo(mRig, OzmCameraStereo::eOffAxis);
    SetDouble(mRig->InteraxialSeparation, 6.5);
    mRig->SetBackgroundFileName("plate.png");
    OzmCameraStereo* copy = OzmCameraStereo::Create(mManager, "copy");
    copy->CopyFrom(*mRig);
    EXPECT_EQ(copy->Stereo.Get(), OzmCameraStereo::eOffAxis);
    EXPECT_EQ(copy->InteraxialSeparation.Get(), 6.5);
    EXPECT_STREQ(copy->GetBackgroundFileName(), "plate.png");
    copy->Reset();
    EXPECT_EQ(copy->Stereo.Get(), OzmCameraStereo::eNone);
}
