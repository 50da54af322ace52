/*
 * Tests the camera: declared defaults and property names, copying and resetting, conversion
 * between focal length and field of view, projection and world-to-screen matrices, in-view checks,
 * film and resolution presets, clip planes and producer cameras. Tables of cases drive the lens,
 * film, resolution and unusable-input tests, with expected values worked out here or given as
 * literals. Size and plane setters clamp their input, so a test that needs a bad value such as a
 * zero film height writes the property directly. The in-view tests share a screen matrix made once
 * in SetUp, which must be rebuilt if the camera changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "scene_fixture.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "support/param_names.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

using CameraTest = SceneFixture;

void SetDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void SetEnum(OzmProperty& property, int value)
{
    property.Set(&value, eOzmEnum);
}

// Film extent in millimetres the lens formulas use, worked out here.
double Extent(int mode, double width, double height, double squeeze)
{
    // Vertical mode measures the film height and ignores the squeeze; the other modes use the
    // squeezed width. For 0.864 x 0.732 with squeeze 2 that is 18.5928 or 43.8912 mm.
    return mode == OzmCamera::eVertical ? height * 25.4 : width * 25.4 * squeeze;
}

// Half the extent over the tangent of half the angle; dividing by 360 halves the angle and turns
// degrees into radians together. An extent of 15.5448 at 40 degrees gives about 21.354.
double ExpectedFocal(double extent, double angle)
{
    return extent / (2.0 * std::tan(angle * kPi / 360.0));
}

::testing::AssertionResult MatrixNear(const OzmMatrix& actual, const OzmMatrix& expected, double tolerance = 1e-9)
{
    // The comparison is negated so that NaN, which fails <=, counts as a mismatch. A tolerance of
    // 0 asks for exact equality.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual.Get(r, c) - expected.Get(r, c)) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] " << actual.Get(r, c) << " vs " << expected.Get(r, c);
    return ::testing::AssertionSuccess();
}

bool AllFinite(const OzmMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.Get(r, c))) return false;
    return true;
}
}  // namespace

// ---- Declaration -------------------------------------------------------------------------

TEST_F(CameraTest, NewCameraHasTheClassLensAndPlanes)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    ASSERT_NE(camera, nullptr);
    // This is 25.115 rounded to float and widened to double, so the literal must keep its digits.
    EXPECT_EQ(camera->FieldOfView.Get(), 25.114999771118164);
    EXPECT_EQ(camera->FieldOfViewX.Get(), 40.0);
    EXPECT_EQ(camera->FieldOfViewY.Get(), 40.0);
    EXPECT_NEAR(camera->FocalLength.Get(), 34.89327621672628, 1e-12);
    // The declared focal length belongs to 25.115 itself, not to the float-rounded angle above;
    // that angle would shift it by about 3e-7, far outside the tolerance.
    EXPECT_NEAR(camera->FocalLength.Get(), ExpectedFocal(0.612 * 25.4, 25.115), 1e-12);
    EXPECT_EQ(camera->FilmAspectRatio.Get(), 0.816 / 0.612);
    EXPECT_EQ(camera->GetApertureMode(), OzmCamera::eVertical);
    EXPECT_EQ(camera->GetNearPlane(), 10.0);
    EXPECT_EQ(camera->GetFarPlane(), 4000.0);
    EXPECT_EQ(camera->GetAttributeType(), OzmNodeAttribute::eCamera);
    EXPECT_EQ(camera->GetTypeFlags().GetCount(), 1);
    EXPECT_TRUE(camera->FieldOfView.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_FALSE(camera->NearPlane.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_EQ(camera->PixelAspectRatio.GetMaxLimit(), 20.0);
    EXPECT_EQ(camera->GetBackgroundFileName(), nullptr);
    EXPECT_EQ(camera->FrameSamplingCount.Get(), 7);
    EXPECT_EQ(camera->GetFormat(), OzmCamera::eCustomFormat);
    EXPECT_EQ(camera->GetAspectRatioMode(), OzmCamera::eWindowSize);
}

TEST_F(CameraTest, StoredNamesDifferFromMembersWhereDeclaredSo)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    const struct
    {
        const char* mStored;
        OzmProperty mMember;
    } cases[] = {{"AutoComputeClipPanes", camera->AutoComputeClipPlanes},
                 {"BackgroundAlphaTreshold", camera->BackgroundAlphaTreshold},
                 {"ShowBackplate", camera->ShowBackplate},
                 {"ShowFrontplate", camera->ShowFrontplate},
                 {"FilmFormatIndex", camera->FilmFormat},
                 {"CameraProjectionType", camera->ProjectionType},
                 {"Motion Blur Intensity", camera->MotionBlurIntensity},
                 {"2D Magnifier Zoom", camera->_2DMagnifierZoom},
                 {"Foreground Texture", camera->ForegroundTexture}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.mStored);
        // Lookup goes by the stored spelling, as in AutoComputeClipPanes for the member
        // AutoComputeClipPlanes. Changing a string in the table would look up another name.
        EXPECT_TRUE(camera->FindProperty(entry.mStored) == entry.mMember);
    }
}

TEST_F(CameraTest, SecondCameraAddsNoDuplicateLabels)
{
    OzmCamera* first = OzmCamera::Create(mManager, "a");
    OzmCamera* second = OzmCamera::Create(mManager, "b");
    // Custom at 0 and the presets 1 to 11 make 12 labels; a second camera that appended its own
    // would double that.
    EXPECT_EQ(first->FilmFormat.GetEnumCount(), 12);
    EXPECT_EQ(second->FilmFormat.GetEnumCount(), 12);
    EXPECT_EQ(second->CameraFormat.GetEnumCount(), 11);
    EXPECT_STREQ(second->FilmFormat.GetEnumValue(11), "IMax");
    EXPECT_STREQ(second->AspectRatioMode.GetEnumValue(2), "Fixed Resolution");
}

TEST_F(CameraTest, CopyTakesBackgroundNamesOnlyAndResetKeepsNames)
{
    OzmCamera* source = OzmCamera::Create(mManager, "source");
    OzmCamera* target = OzmCamera::Create(mManager, "target");
    source->SetBackgroundMediaName("bg media");
    source->SetBackgroundFileName("bg.png");
    source->SetForegroundFileName("fg.png");
    target->SetForegroundFileName("own.png");
    SetDouble(source->OrthoZoom, 3.0);

    target->CopyFrom(*source);
    EXPECT_STREQ(target->GetBackgroundMediaName(), "bg media");
    EXPECT_STREQ(target->GetBackgroundFileName(), "bg.png");
    // The foreground name is not copied, so the target keeps its own, while OrthoZoom comes over
    // with the properties.
    EXPECT_STREQ(target->GetForegroundFileName(), "own.png");
    EXPECT_EQ(target->OrthoZoom.Get(), 3.0);

    OzmNull* null = OzmNull::Create(mManager, "null");
    OzmCamera* untouched = OzmCamera::Create(mManager, "other");
    untouched->CopyFrom(*null);
    EXPECT_EQ(untouched->GetBackgroundFileName(), nullptr);

    target->SetNearPlane(50.0);
    target->Reset();
    EXPECT_EQ(target->GetNearPlane(), 10.0);
    EXPECT_EQ(target->OrthoZoom.Get(), 1.0);
    // Reset puts properties back to their defaults, but the file name is kept; passing null is
    // what clears it.
    EXPECT_STREQ(target->GetBackgroundFileName(), "bg.png");
    target->SetBackgroundFileName(nullptr);
    EXPECT_EQ(target->GetBackgroundFileName(), nullptr);
}

TEST_F(CameraTest, CreateInContainerNeedsAManager)
{
    // The cast picks the overload that takes a container object; with no object there is no
    // manager to create in, and the result is null.
    EXPECT_EQ(OzmCamera::Create(static_cast<OzmObject*>(nullptr), "cam"), nullptr);
    OzmNode* node = OzmNode::Create(mManager, "node");
    EXPECT_NE(OzmCamera::Create(node, "cam"), nullptr);
}

// ---- Lens conversions --------------------------------------------------------------------

struct LensCase
{
    const char* mName;
    OzmCamera::EApertureMode mMode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LensCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LensCase& c, std::ostream* os)
{
    *os << c.mName;
}

class CameraLensTest : public CameraTest, public ::testing::WithParamInterface<LensCase>
{};

TEST_P(CameraLensTest, FocalLengthAndFieldOfViewBothWays)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetApertureMode(GetParam().mMode);
    camera->SetApertureFormat(OzmCamera::e35mmAnamorphic);  // 0.864 x 0.732, squeeze 2
    const double extent = Extent(GetParam().mMode, 0.864, 0.732, 2.0);
    for (double angle : {1.0, 25.115, 40.0, 90.0, 179.0})
    {
        SCOPED_TRACE(angle);
        const double focal = camera->ComputeFocalLength(angle);
        // The tolerance scales with the result, which runs from about 2515 mm at 1 degree to 0.19
        // mm at 179 when the extent is 43.8912.
        EXPECT_NEAR(focal, ExpectedFocal(extent, angle), 1e-9 * focal);
        EXPECT_NEAR(camera->ComputeFieldOfView(focal), angle, 1e-9);
        EXPECT_NEAR(camera->ComputeFieldOfView(focal), 2.0 * std::atan(extent / (2.0 * focal)) * 180.0 / kPi, 1e-9);
    }
    // A zero input must give 0, not the infinity that dividing by tan(0) or by a zero focal length
    // would bring.
    EXPECT_EQ(camera->ComputeFocalLength(0.0), 0.0);
    EXPECT_EQ(camera->ComputeFieldOfView(0.0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(ApertureModes, CameraLensTest,
                         ::testing::Values(LensCase{"HorizAndVert", OzmCamera::eHorizAndVert},
                                           LensCase{"Horizontal", OzmCamera::eHorizontal},
                                           LensCase{"Vertical", OzmCamera::eVertical},
                                           LensCase{"FocalLength", OzmCamera::eFocalLength}),
                         OzmPrintedParamName());

TEST_F(CameraTest, DeclaredFilmGivesTheKnownFocalLengths)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    EXPECT_NEAR(camera->ComputeFocalLength(40.0), 21.354493494969105, 1e-12);
    EXPECT_NEAR(camera->ComputeFocalLength(25.115), 34.89327621672628, 1e-12);
    EXPECT_NEAR(camera->ComputeFieldOfView(34.89327621672628), 25.115, 1e-12);
}

// ---- Projection --------------------------------------------------------------------------

TEST_F(CameraTest, PerspectiveProjectionMatchesTheLens)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    const int w = 640, h = 480;
    const double n = 10.0, f = 4000.0;
    const double fw = 0.816 * 2.54;
    // Film width is in centimetres, so the focal length in millimetres is scaled by 0.1. With
    // 34.893 mm, p is about 1077.5 pixels; over the height of 480 the y scale is about 4.489 and
    // the x scale, divided by 4/3, about 3.367.
    const double p = (w / fw) * (camera->FocalLength.Get() * 0.1);  // focal length in pixels
    for (bool useHeight : {true, false})
    {
        SCOPED_TRACE(useHeight);
        // The flag chooses which picture side the pixels are measured against; x is divided by the
        // picture's aspect in both cases.
        const double s = useHeight ? h : w;
        OzmMatrix expected;
        expected.Set(1, 1, 2.0 * p / s);
        expected.Set(0, 0, 2.0 * p / s / (double(w) / h));
        expected.Set(2, 2, (f + n) / (n - f));
        expected.Set(2, 3, -1.0);
        expected.Set(3, 2, 2.0 * f * n / (n - f));
        EXPECT_TRUE(MatrixNear(camera->BuildProjectionMatrix(w, h, useHeight), expected));
    }
}

TEST_F(CameraTest, OrthogonalProjectionScalesByZoom)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    SetEnum(camera->ProjectionType, OzmCamera::eOrthogonal);
    SetDouble(camera->OrthoZoom, 2.0);
    OzmMatrix expected;
    expected.Set(0, 0, 2.0 / (2.0 * 640));
    expected.Set(1, 1, 2.0 / (2.0 * 480));
    // Depth maps to 0 at the near plane and 1 at the far plane: z = -10 gives (-10 + 10) / -3990 =
    // 0 and z = -4000 gives -3990 / -3990 = 1.
    expected.Set(2, 2, 1.0 / (10.0 - 4000.0));
    expected.Set(3, 2, 10.0 / (10.0 - 4000.0));
    EXPECT_TRUE(MatrixNear(camera->BuildProjectionMatrix(640, 480, true), expected));
}

TEST_F(CameraTest, FilmOffsetEntersOnlyWhenBothAreSet)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    const OzmMatrix plain = camera->BuildProjectionMatrix(640, 480, true);
    SetDouble(camera->FilmOffsetX, 0.1);
    // One offset alone has no effect at all, hence the zero tolerance.
    EXPECT_TRUE(MatrixNear(camera->BuildProjectionMatrix(640, 480, true), plain, 0.0));

    SetDouble(camera->FilmOffsetY, 0.1);
    // The offset is taken as a share of half the film side: 0.1 / 0.816 * 2 is about 0.245 and 0.1
    // / 0.612 * 2 about 0.327. Row 2 feeds w with -1, which turns the shift of -tx into tx there.
    const double tx = (0.1 * 2.54) / (0.816 * 2.54) * 2.0;
    const double ty = (0.1 * 2.54) / (0.612 * 2.54) * 2.0;
    OzmMatrix expected = plain;
    // The shift applies after the projection, to the rows that carry w.
    expected.Set(2, 0, tx);
    expected.Set(2, 1, ty);
    expected.Set(3, 0, -tx);
    expected.Set(3, 1, -ty);
    EXPECT_TRUE(MatrixNear(camera->BuildProjectionMatrix(640, 480, true), expected));

    SetEnum(camera->ProjectionType, OzmCamera::eOrthogonal);
    SetDouble(camera->OrthoZoom, 2.0);
    const OzmMatrix ortho = camera->BuildProjectionMatrix(640, 480, true);
    // The orthographic shift grows with the zoom, so it doubles here, while the scale on the
    // diagonal is unaffected by the offset.
    EXPECT_NEAR(ortho.Get(3, 0), -tx * 2.0, 1e-12);
    EXPECT_NEAR(ortho.Get(3, 1), -ty * 2.0, 1e-12);
    EXPECT_NEAR(ortho.Get(0, 0), 2.0 / (2.0 * 640), 1e-15);
}

struct UnusableCase
{
    const char* mName;
    int mWidth;
    int mHeight;
    const char* mProperty;  // null: none changed
    double mValue;
    int mProjection;
};

void PrintTo(const UnusableCase& c, std::ostream* os)
{
    *os << c.mName;
}

class CameraUnusableTest : public CameraTest, public ::testing::WithParamInterface<UnusableCase>
{};

TEST_P(CameraUnusableTest, GivesTheIdentityWithoutInfinities)
{
    const UnusableCase& c = GetParam();
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    SetEnum(camera->ProjectionType, c.mProjection);
    // Both offsets are set because the shift needs both; one that slipped past the fallback would
    // then show up in the matrix.
    SetDouble(camera->FilmOffsetX, 0.1);
    SetDouble(camera->FilmOffsetY, 0.1);
    if (c.mProperty)
    {
        OzmProperty property = camera->FindProperty(c.mProperty);
        // A misspelt name in the table would otherwise end up testing an unchanged camera.
        ASSERT_TRUE(property.IsValid());
        // Written to the property directly, since setters such as SetNearPlane would raise a zero
        // to their floor.
        SetDouble(property, c.mValue);
    }
    const OzmMatrix projection = camera->BuildProjectionMatrix(c.mWidth, c.mHeight, true);
    EXPECT_TRUE(MatrixNear(projection, OzmMatrix(), 0.0));
    OzmAMatrix worldToCamera;
    // A non-zero translation shows that ComputeWorldToScreen gives up the whole product;
    // multiplying by an identity projection would leave 5, 6 and 7 in the result.
    worldToCamera.SetT(OzmVector4(5.0, 6.0, 7.0));
    const OzmMatrix screen = camera->ComputeWorldToScreen(c.mWidth, c.mHeight, worldToCamera);
    EXPECT_TRUE(MatrixNear(screen, OzmMatrix(), 0.0));
    EXPECT_TRUE(AllFinite(screen));
}

// Near is 10 by default, so far values of 5 and 10 give reversed and zero depth ranges. NaN needs
// a row of its own because ordinary range comparisons with it are false.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraUnusableTest,
    ::testing::Values(UnusableCase{"ZeroWidth", 0, 480, nullptr, 0.0, OzmCamera::ePerspective},
                      UnusableCase{"ZeroHeight", 640, 0, nullptr, 0.0, OzmCamera::ePerspective},
                      UnusableCase{"ZeroFilmWidth", 640, 480, "FilmWidth", 0.0, OzmCamera::ePerspective},
                      UnusableCase{"ZeroFilmHeight", 640, 480, "FilmHeight", 0.0, OzmCamera::eOrthogonal},
                      UnusableCase{"ZeroNear", 640, 480, "NearPlane", 0.0, OzmCamera::ePerspective},
                      UnusableCase{"FarBeforeNear", 640, 480, "FarPlane", 5.0, OzmCamera::ePerspective},
                      UnusableCase{"FarAtNear", 640, 480, "FarPlane", 10.0, OzmCamera::eOrthogonal},
                      UnusableCase{"NaNNear", 640, 480, "NearPlane", std::numeric_limits<double>::quiet_NaN(),
                                   OzmCamera::ePerspective},
                      UnusableCase{"ZeroFocalLength", 640, 480, "FocalLength", 0.0, OzmCamera::ePerspective},
                      UnusableCase{"ZeroZoom", 640, 480, "OrthoZoom", 0.0, OzmCamera::eOrthogonal}),
    OzmPrintedParamName());

TEST_F(CameraTest, WorldToScreenTurnsTheCameraAxisOntoTheView)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    OzmAMatrix worldToCamera;
    worldToCamera.SetT(OzmVector4(1.0, 2.0, 3.0));
    const OzmMatrix projection = camera->BuildProjectionMatrix(640, 480, true);
    // Euler (0, 90, 0): x onto -z, z onto x.
    OzmMatrix turn;
    // Rows hold where the axes go. The camera looks along its x axis and the projection along -z,
    // so a point at (100, 0, 0) becomes (0, 0, -100) before projecting.
    turn.SetRow(0, OzmVector4(0.0, 0.0, -1.0, 0.0));
    turn.SetRow(2, OzmVector4(1.0, 0.0, 0.0, 0.0));
    // The rightmost matrix applies first: world to camera, then the turn, then the projection.
    const OzmMatrix expected = projection * turn * OzmMatrix(worldToCamera);
    EXPECT_TRUE(MatrixNear(camera->ComputeWorldToScreen(640, 480, worldToCamera), expected, 1e-12));
}

// ---- In-view tests -----------------------------------------------------------------------

// An orthographic camera on a 512 x 512 picture: screen x is world z / 256,
// screen y world y / 256, exactly; depth is world x.
struct ViewFixture : CameraTest
{
    void SetUp() override
    {
        mCamera = OzmCamera::Create(mManager, "cam");
        SetEnum(mCamera->ProjectionType, OzmCamera::eOrthogonal);
        mScreen = mCamera->ComputeWorldToScreen(512, 512, OzmAMatrix());
    }

    bool Box(double x0, double x1, double y0, double y1, double z0, double z1) const
    {
        OzmVector4 corners[8];
        // The bits of i pick the bound on x, y and z: i = 5 takes x1, y0 and z1.
        for (int i = 0; i < 8; ++i)
            corners[i] = OzmVector4((i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0, 1.0);
        return mCamera->IsBoundingBoxInView(mScreen, OzmMatrix(), corners);
    }

    OzmCamera* mCamera = nullptr;
    OzmMatrix mScreen;
};

TEST_F(ViewFixture, ScreenMapsAsTheFixtureAssumes)
{
    const OzmVector4 s = mScreen.MultNormalize(OzmVector4(100.0, 128.0, 256.0, 1.0));
    // Exact comparison works because the scale is 2 / 512, a power of two.
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[1], 0.5);
}

TEST_F(ViewFixture, PointBoundsAreInclusive)
{
    const OzmMatrix camera;  // world-to-camera: depth is world x
    // Depth sits on the near plane and screen x on 1, and both edges count as in view.
    EXPECT_TRUE(mCamera->IsPointInView(mScreen, camera, OzmVector4(10.0, 0.0, 256.0)));
    EXPECT_TRUE(mCamera->IsPointInView(mScreen, camera, OzmVector4(4000.0, -256.0, -256.0)));
    EXPECT_FALSE(mCamera->IsPointInView(mScreen, camera, OzmVector4(9.99, 0.0, 0.0)));
    EXPECT_FALSE(mCamera->IsPointInView(mScreen, camera, OzmVector4(4000.5, 0.0, 0.0)));
    EXPECT_FALSE(mCamera->IsPointInView(mScreen, camera, OzmVector4(100.0, 0.0, 256.5)));
    EXPECT_FALSE(mCamera->IsPointInView(mScreen, camera, OzmVector4(100.0, -257.0, 0.0)));
}

TEST_F(ViewFixture, BoxIsOutOnlyWhenAllCornersPassOneBound)
{
    EXPECT_TRUE(Box(0.0, 100.0, -10.0, 10.0, -10.0, 10.0));          // straddles the near plane
    // Corners lie outside on opposite sides, near -3.9 and 3.9 in y, so no single bound excludes
    // the whole box.
    EXPECT_TRUE(Box(100.0, 200.0, -1000.0, 1000.0, -900.0, 900.0));  // larger than the screen
    EXPECT_FALSE(Box(1.0, 5.0, -10.0, 10.0, -10.0, 10.0));           // before the near plane
    EXPECT_FALSE(Box(4001.0, 5000.0, -10.0, 10.0, -10.0, 10.0));     // beyond the far plane
    // Touching the edge counts as out for a box, though PointBoundsAreInclusive accepts a point at
    // the same screen x.
    EXPECT_FALSE(Box(100.0, 200.0, -10.0, 10.0, 256.0, 256.0));      // every corner at screen x 1
    EXPECT_FALSE(Box(100.0, 200.0, 300.0, 400.0, -10.0, 10.0));      // above the screen
    EXPECT_TRUE(Box(100.0, 200.0, 255.0, 400.0, 255.0, 300.0));      // one corner inside
}

TEST_F(ViewFixture, BoxFromPointsNeedsEightCorners)
{
    OzmVector4 corners[9];
    // The points lie in view, at depths 100 to 108, so the refusal at 7 comes from the count
    // alone.
    for (int i = 0; i < 9; ++i) corners[i] = OzmVector4(100.0 + i, 0.0, 0.0, 1.0);
    EXPECT_TRUE(mCamera->IsBoundingBoxInView(mScreen, OzmMatrix(), corners, 9));
    EXPECT_TRUE(mCamera->IsBoundingBoxInView(mScreen, OzmMatrix(), corners, 8));
    EXPECT_FALSE(mCamera->IsBoundingBoxInView(mScreen, OzmMatrix(), corners, 7));
    EXPECT_FALSE(mCamera->IsBoundingBoxInView(mScreen, OzmMatrix(), nullptr, 8));
}

// ---- Film presets ------------------------------------------------------------------------

struct FilmCase
{
    const char* mName;
    int mFormat;
    double mWidth;
    double mHeight;
    double mSqueeze;
    // The format read back afterwards; it differs from mFormat for the values outside 0 to 11,
    // which become 0.
    int mStored;
};

void PrintTo(const FilmCase& c, std::ostream* os)
{
    *os << c.mName;
}

class CameraFilmTest : public CameraTest, public ::testing::WithParamInterface<FilmCase>
{};

TEST_P(CameraFilmTest, PresetSetsFilmAndRatio)
{
    const FilmCase& c = GetParam();
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetApertureWidth(1.5);  // custom, so unchanged presets show
    camera->SetApertureFormat(OzmCamera::EApertureFormat(c.mFormat));
    EXPECT_EQ(camera->GetApertureFormat(), c.mStored);
    EXPECT_EQ(camera->GetApertureWidth(), c.mWidth);
    EXPECT_EQ(camera->GetApertureHeight(), c.mHeight);
    EXPECT_EQ(camera->GetSqueezeRatio(), c.mSqueeze);
    // The ratio leaves out the squeeze: 35mmAnamorphic gives 0.864 / 0.732, about 1.18.
    EXPECT_EQ(camera->FilmAspectRatio.Get(), c.mWidth / c.mHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CameraFilmTest,
    ::testing::Values(FilmCase{"16mmTheatrical", 1, 0.404, 0.295, 1.0, 1},
                      FilmCase{"Super16mm", 2, 0.493, 0.292, 1.0, 2}, FilmCase{"35mmAcademy", 3, 0.864, 0.630, 1.0, 3},
                      FilmCase{"35mmTV", 4, 0.816, 0.612, 1.0, 4}, FilmCase{"35mmFull", 5, 0.980, 0.735, 1.0, 5},
                      FilmCase{"35mm185", 6, 0.825, 0.446, 1.0, 6}, FilmCase{"35mmAnamorphic", 7, 0.864, 0.732, 2.0, 7},
                      FilmCase{"70mm", 8, 2.066, 0.906, 1.0, 8}, FilmCase{"VistaVision", 9, 1.485, 0.991, 1.0, 9},
                      FilmCase{"DynaVision", 10, 2.080, 1.480, 1.0, 10}, FilmCase{"IMAX", 11, 2.772, 2.072, 1.0, 11},
                      FilmCase{"Custom", 0, 1.5, 0.612, 1.0, 0}, FilmCase{"Twelve", 12, 1.5, 0.612, 1.0, 0},
                      FilmCase{"Negative", -1, 1.5, 0.612, 1.0, 0}),
    OzmPrintedParamName());

TEST_F(CameraTest, FilmSizeSettersFloorAndTurnCustom)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetApertureFormat(OzmCamera::eVistaVision);
    camera->SetApertureWidth(1.485);  // unchanged: the preset stays
    EXPECT_EQ(camera->GetApertureFormat(), OzmCamera::eVistaVision);

    // Zero is raised to the floor of 0.0001, and as the width really changes, the preset turns
    // custom. The ratio follows, with the height of the preset, 0.991.
    camera->SetApertureWidth(0.0);
    EXPECT_EQ(camera->GetApertureWidth(), 0.0001);
    EXPECT_EQ(camera->GetApertureFormat(), OzmCamera::eCustomAperture);
    EXPECT_EQ(camera->FilmAspectRatio.Get(), 0.0001 / 0.991);

    // NaN must end at the floor too, which a plain test for value < floor would miss.
    camera->SetApertureHeight(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(camera->GetApertureHeight(), 0.0001);
    camera->SetSqueezeRatio(-3.0);
    EXPECT_EQ(camera->GetSqueezeRatio(), 0.0001);
}

TEST_F(CameraTest, FilmWithoutHeightKeepsAFiniteRatio)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    // Going through the property gets a height of 0 past the setter's floor; choosing a format
    // must then not store an infinite ratio.
    SetDouble(camera->FilmHeight, 0.0);
    camera->SetApertureFormat(OzmCamera::eCustomAperture);
    EXPECT_TRUE(std::isfinite(camera->FilmAspectRatio.Get()));
}

// ---- Resolution presets ------------------------------------------------------------------

struct ResolutionCase
{
    const char* mName;
    int mFormat;
    double mWidth;
    double mHeight;
    double mScreenRatio;
};

void PrintTo(const ResolutionCase& c, std::ostream* os)
{
    *os << c.mName;
}

class CameraResolutionTest : public CameraTest, public ::testing::WithParamInterface<ResolutionCase>
{};

TEST_P(CameraResolutionTest, PresetSetsSizeAndPixelRatio)
{
    const ResolutionCase& c = GetParam();
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetFormat(OzmCamera::EFormat(c.mFormat));
    EXPECT_EQ(camera->AspectWidth.Get(), c.mWidth);
    EXPECT_EQ(camera->AspectHeight.Get(), c.mHeight);
    // The picture's ratio is spread over its pixels: D1NTSC gives 1.3333333333 * 486 / 720, about
    // 0.9.
    EXPECT_DOUBLE_EQ(camera->GetPixelRatio(), c.mScreenRatio * c.mHeight / c.mWidth);
    EXPECT_EQ(camera->GetFormat(), c.mFormat);
    EXPECT_EQ(camera->GetAspectRatioMode(), OzmCamera::eFixedResolution);
}

// The ratios are given to ten decimals. Writing 4.0 / 3.0 instead would differ by about 3e-11,
// more than EXPECT_DOUBLE_EQ allows.
INSTANTIATE_TEST_SUITE_P(Formats, CameraResolutionTest,
                         ::testing::Values(ResolutionCase{"D1NTSC", 1, 720, 486, 1.3333333333},
                                           ResolutionCase{"NTSC", 2, 640, 480, 1.3333333333},
                                           ResolutionCase{"PAL", 3, 570, 486, 1.3333333333},
                                           ResolutionCase{"D1PAL", 4, 720, 576, 1.3333333333},
                                           ResolutionCase{"HD", 5, 1920, 1080, 1.7777777777},
                                           ResolutionCase{"640x480", 6, 640, 480, 1.3333333333},
                                           ResolutionCase{"320x200", 7, 320, 200, 1.3333333333},
                                           ResolutionCase{"320x240", 8, 320, 240, 1.3333333333},
                                           ResolutionCase{"128x128", 9, 128, 128, 1.3333333333},
                                           ResolutionCase{"Fullscreen", 10, 1280, 1024, 1.3333333333}),
                         OzmPrintedParamName());

TEST_F(CameraTest, PresetKeepsARatioModeAsARatio)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetAspect(OzmCamera::eFixedRatio, 2.0, 0.0);
    camera->SetFormat(OzmCamera::eD1NTSC);
    // In ratio mode the width holds the picture ratio and the height is 1. The pixel ratio is
    // included: 720 / 486 * 0.9 is about 1.333.
    EXPECT_DOUBLE_EQ(camera->AspectWidth.Get(), 720.0 / 486.0 * (1.3333333333 * 486.0 / 720.0));
    EXPECT_EQ(camera->AspectHeight.Get(), 1.0);
    EXPECT_EQ(camera->GetAspectRatioMode(), OzmCamera::eFixedRatio);
    EXPECT_EQ(camera->GetFormat(), OzmCamera::eD1NTSC);

    camera->SetAspect(OzmCamera::eFixedWidth, 800.0, 0.5);
    camera->SetFormat(OzmCamera::eHD);
    EXPECT_EQ(camera->AspectWidth.Get(), 1920.0);
    // Fixed width keeps pixels for the width and stores the height as a fraction of it, 0.5625.
    // Fixed height does the reverse, with 570 / 486 for PAL.
    EXPECT_EQ(camera->AspectHeight.Get(), 1080.0 / 1920.0);
    EXPECT_EQ(camera->GetAspectRatioMode(), OzmCamera::eFixedWidth);

    camera->SetAspect(OzmCamera::eFixedHeight, 0.5, 600.0);
    camera->SetFormat(OzmCamera::ePAL);
    EXPECT_EQ(camera->AspectWidth.Get(), 570.0 / 486.0);
    EXPECT_EQ(camera->AspectHeight.Get(), 486.0);
}

TEST_F(CameraTest, AspectModesFloorTheirSizes)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetFormat(OzmCamera::eHD);
    camera->SetAspect(OzmCamera::eFixedResolution, 0.5, 0.0);
    EXPECT_EQ(camera->AspectWidth.Get(), 1.0);
    EXPECT_EQ(camera->AspectHeight.Get(), 1.0);
    // Setting the aspect by hand drops the HD preset.
    EXPECT_EQ(camera->GetFormat(), OzmCamera::eCustomFormat);

    camera->SetAspect(OzmCamera::eFixedRatio, 0.0, 50.0);
    // The ratio has a floor of 0.001, and the height passed in, 50, is replaced by 1.
    EXPECT_EQ(camera->AspectWidth.Get(), 0.001);
    EXPECT_EQ(camera->AspectHeight.Get(), 1.0);

    camera->SetAspect(OzmCamera::EAspectRatioMode(7), 100.0, 100.0);
    // An unknown mode is stored as given but leaves the sizes alone, so 100 does not arrive.
    EXPECT_EQ(camera->AspectWidth.Get(), 0.001);
    EXPECT_EQ(camera->GetAspectRatioMode(), 7);

    camera->SetFormat(OzmCamera::e640x480);
    camera->SetFormat(OzmCamera::eCustomFormat);
    // Choosing custom drops the preset but keeps its size.
    EXPECT_EQ(camera->AspectWidth.Get(), 640.0);
    EXPECT_EQ(camera->GetFormat(), OzmCamera::eCustomFormat);
}

TEST_F(CameraTest, PixelRatioIsClampedAndClearsThePreset)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    camera->SetFormat(OzmCamera::eHD);
    camera->SetPixelRatio(100.0);
    EXPECT_EQ(camera->GetPixelRatio(), 20.0);
    EXPECT_EQ(camera->GetFormat(), OzmCamera::eCustomFormat);
    camera->SetPixelRatio(0.0);
    EXPECT_EQ(camera->GetPixelRatio(), 0.05);
    // Zero sizes count as 1: 2.0 * 1 / 1 = 2 here, and 2.0 * 1 / 4 = 0.5 below.
    EXPECT_EQ(OzmCamera::PixelRatioFromResolution(0, 1, 2.0), 2.0);
    EXPECT_EQ(OzmCamera::PixelRatioFromResolution(4, 0, 2.0), 0.5);
}

TEST_F(CameraTest, ClipPlanesStayOrdered)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    // The plane being set wins and the other follows: near at 5000 lifts far from 4000, and far at
    // 5 then pulls near down.
    camera->SetNearPlane(5000.0);
    EXPECT_EQ(camera->GetNearPlane(), 5000.0);
    EXPECT_EQ(camera->GetFarPlane(), 5000.0);
    camera->SetFarPlane(5.0);
    EXPECT_EQ(camera->GetFarPlane(), 5.0);
    EXPECT_EQ(camera->GetNearPlane(), 5.0);
    camera->SetNearPlane(0.0);
    EXPECT_EQ(camera->GetNearPlane(), 0.001);
    camera->SetFarPlane(1e9);
    EXPECT_EQ(camera->GetFarPlane(), 600000.0);
}

// ---- Producer cameras --------------------------------------------------------------------

TEST_F(CameraTest, ProducerCameraSitsHiddenOnItsOwnNode)
{
    OzmCamera* camera = OzmCreateProducerCamera(mManager, "Producer Top", OzmCamera::eOrthogonal,
                                                OzmDouble3(0, 10000, 0), OzmDouble3(0, 0, -1));
    ASSERT_NE(camera, nullptr);
    OzmNode* node = camera->GetNode(0);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "Producer Top");
    // The name goes to the node; the camera attribute itself stays unnamed.
    EXPECT_STREQ(camera->GetName(), "");
    EXPECT_EQ(camera->ProjectionType.Get(), OzmCamera::eOrthogonal);
    EXPECT_EQ(camera->FieldOfView.Get(), 40.0);
    EXPECT_NEAR(camera->FocalLength.Get(), 21.354493494969105, 1e-12);
    EXPECT_EQ(camera->GetNearPlane(), 0.1);
    EXPECT_EQ(camera->GetFarPlane(), 10000.0);
    EXPECT_EQ(camera->Position.Get(), OzmDouble3(0, 10000, 0));
    EXPECT_EQ(camera->UpVector.Get(), OzmDouble3(0, 0, -1));
    EXPECT_FALSE(node->Show.Get());
    EXPECT_FALSE(node->GetVisibility());
    EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(0, 10000, 0));

    // A reset brings back the producer settings over user changes.
    camera->SetNearPlane(50.0);
    SetDouble(camera->OrthoZoom, 4.0);
    // The reset also takes a new projection, position and up vector, and the node's translation
    // follows the position.
    OzmResetProducerCamera(camera, OzmCamera::ePerspective, OzmDouble3(0, 75, 300), OzmDouble3(0, 1, 0));
    EXPECT_EQ(camera->GetNearPlane(), 0.1);
    EXPECT_EQ(camera->OrthoZoom.Get(), 1.0);
    EXPECT_EQ(camera->ProjectionType.Get(), OzmCamera::ePerspective);
    EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(0, 75, 300));
    // A null camera is accepted and ignored, and a null manager below gives a null camera.
    OzmResetProducerCamera(nullptr, OzmCamera::ePerspective, OzmDouble3(), OzmDouble3());
    EXPECT_EQ(OzmCreateProducerCamera(nullptr, "x", OzmCamera::ePerspective, OzmDouble3(), OzmDouble3()), nullptr);
}

TEST_F(CameraTest, ForegroundTextureIsOnlyATexture)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    OzmNull* notTexture = OzmNull::Create(mManager, "null");
    // The property itself accepts the null object; it is the getter that turns down a source of
    // the wrong type.
    ASSERT_TRUE(camera->ForegroundTexture.ConnectSrcObject(notTexture));
    EXPECT_EQ(camera->GetForegroundTexture(), nullptr);
    EXPECT_TRUE(camera->SetForegroundTexture(nullptr));
    // Setting null also removes a source that was not a texture.
    EXPECT_EQ(camera->ForegroundTexture.GetSrcObjectCount(), 0);
}

TEST_F(CameraTest, RedeclaringKeepsConnections)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "cam");
    OzmNull* source = OzmNull::Create(mManager, "null");
    ASSERT_TRUE(camera->BackgroundTexture.ConnectSrcObject(source));
    // Declaring again must find the existing properties; replacing them would lose the connection
    // made above.
    camera->DefineProperties(false);
    EXPECT_EQ(camera->BackgroundTexture.GetSrcObjectCount(), 1);
    EXPECT_EQ(camera->GetNearPlane(), 10.0);
}
