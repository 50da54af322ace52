// Boundaries (hull test and point inside) and trimmed surfaces (regions,
// forwarding to the surface, reset and rebuild).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/boundary.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
// Each test gets its own manager, and the helpers create curves and boundaries in it, so
// destroying the manager ends the test's objects. Copying is disabled because a second fixture
// would destroy the same manager again.
class TrimTest : public ::testing::Test
{
protected:
    TrimTest() : mManager(OzmManager::Create()) {}
    ~TrimTest() override { mManager->Destroy(); }
    TrimTest(const TrimTest&) = delete;
    TrimTest& operator=(const TrimTest&) = delete;

    // Makes a 2D curve of order 2, that is degree 1, so the curve is the line through its control
    // points and expected results can be worked out by hand. The points are allocated before they
    // are written one by one, and an empty list gives a curve without points.
    OzmNurbsCurve* Curve(std::vector<std::pair<double, double>> points)
    {
        OzmNurbsCurve* curve = OzmNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(2);
        curve->SetDimension(OzmNurbsCurve::e2D);
        curve->InitControlPoints(int(points.size()), OzmNurbsCurve::eOpen);
        for (size_t i = 0; i < points.size(); ++i)
            curve->SetControlPointAt(OzmVector4(points[i].first, points[i].second, 0, 1), int(i));
        return curve;
    }
    OzmBoundary* Boundary(std::vector<OzmNurbsCurve*> curves)
    {
        OzmBoundary* boundary = OzmBoundary::Create(mManager, "boundary");
        for (OzmNurbsCurve* curve : curves) boundary->AddCurve(curve);
        return boundary;
    }
    // Runs counter-clockwise round the unit square. The curve type is open, so the first corner is
    // repeated at the end to close the loop.
    OzmBoundary* Square() { return Boundary({Curve({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})}); }
    // The manager's objects still alive (destroyed ones leave empty slots).
    int LiveObjects() const
    {
        int live = 0;
        // Adds 1 for each slot that still holds an object, so a destroyed object lowers the result
        // by one.
        for (int i = 0; i < mManager->GetObjectCount(); ++i) live += mManager->GetObject(i) != nullptr;
        return live;
    }

    OzmManager* mManager;
};

TEST_F(TrimTest, PointsAgainstTheUnitSquare)
{
    OzmBoundary* square = Square();
    struct Case
    {
        double x, y;
        bool inside;
    };
    // Whether a point is inside depends on the edges met going up from it: an odd number is
    // inside. From (0.5, 0.5) only the top edge is met, from (0.5, -1) both the bottom and the
    // top, and from (0.5, 2) none.
    for (const Case& c : {Case{0.5, 0.5, true}, Case{2, 0.5, false}, Case{0.5, 2, false}, Case{0.5, -1, false},
                          // On the right edge the upward segment also meets the top corner.
                          Case{1, 0.5, false}})
        EXPECT_EQ(square->IsPointInControlHull(OzmVector4(c.x, c.y, 0)), c.inside) << c.x << ", " << c.y;
    // A point on a vertical edge between its ends counts that edge once.
    EXPECT_TRUE(Boundary({Curve({{0, 0}, {0, 1}})})->IsPointInControlHull(OzmVector4(0, 0.5, 0)));
    EXPECT_FALSE(Boundary({Curve({{0, 0}, {0, 1}})})->IsPointInControlHull(OzmVector4(0, 1.5, 0)));
    // The same loop cut into two curves.
    OzmBoundary* split = Boundary({Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1, 1}, {0, 1}, {0, 0}})});
    // The join between the two curves must neither lose nor double an edge, so the centre is still
    // inside.
    EXPECT_TRUE(split->IsPointInControlHull(OzmVector4(0.5, 0.5, 0)));
    EXPECT_FALSE(Boundary({})->IsPointInControlHull(OzmVector4(0.5, 0.5, 0)));
}

TEST_F(TrimTest, PointInBoundaryStepsIntoTheSquare)
{
    const OzmVector4 point = Square()->ComputePointInBoundary();
    // The point lies 0.01 from the corner (0, 0) along the diagonal into the square, which makes
    // each coordinate 0.01 / sqrt(2), about 0.00707.
    EXPECT_NEAR(point[0], 0.01 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(point[1], 0.01 / std::sqrt(2.0), 1e-12);
    // Walked the other way round the inside is still found.
    const OzmVector4 reversed = Boundary({Curve({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}})})->ComputePointInBoundary();
    EXPECT_NEAR(reversed[0], 0.00707, 1e-5);
    EXPECT_NEAR(reversed[1], 0.00707, 1e-5);
}

TEST_F(TrimTest, PointInBoundaryWithoutEnoughPointsIsZero)
{
    // True only when all four components are zero, the answer given when no inside point can be
    // worked out.
    auto same = [&](const OzmVector4& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0; };
    EXPECT_TRUE(same(Boundary({})->ComputePointInBoundary()));
    EXPECT_TRUE(same(Boundary({Curve({{0, 0}})})->ComputePointInBoundary()));
    // There are three points in all, but the second curve has only one, and that is still not
    // enough.
    EXPECT_TRUE(same(Boundary({Curve({{0, 0}, {1, 0}}), Curve({{1, 1}})})->ComputePointInBoundary()));
    EXPECT_TRUE(same(Boundary({Curve({})})->ComputePointInBoundary()));
}

TEST_F(TrimTest, RegionsFromBeginEndAndAdd)
{
    OzmTrimNurbsSurface* trimmed = OzmTrimNurbsSurface::Create(mManager, "t");
    EXPECT_EQ(trimmed->GetTrimRegionCount(), 0);
    // With no region yet the count is -1, which tells a missing region from an empty one.
    EXPECT_EQ(trimmed->GetBoundaryCount(), -1);
    EXPECT_EQ(trimmed->GetBoundary(0), nullptr);
    OzmBoundary* b1 = Square();
    OzmBoundary* b2 = Square();
    OzmBoundary* b3 = Square();
    // Marks b2 as outer beforehand, so the test shows that adding it as the second boundary of a
    // region clears the flag.
    OzmSetOuterFlag(*b2, true);
    // A refused null must not open a region as a side effect.
    EXPECT_FALSE(trimmed->AddBoundary(nullptr));
    EXPECT_EQ(trimmed->GetTrimRegionCount(), 0);
    trimmed->BeginTrimRegion();
    ASSERT_TRUE(trimmed->AddBoundary(b1));
    ASSERT_TRUE(trimmed->AddBoundary(b2));
    trimmed->EndTrimRegion();
    // Ending region 0 makes this boundary start region 1 without another BeginTrimRegion, and as
    // the first of its region it becomes the outer one.
    ASSERT_TRUE(trimmed->AddBoundary(b3));
    EXPECT_EQ(trimmed->GetTrimRegionCount(), 2);
    EXPECT_EQ(trimmed->GetBoundaryCount(0), 2);
    EXPECT_EQ(trimmed->GetBoundaryCount(1), 1);
    EXPECT_EQ(trimmed->GetBoundaryCount(-1), -1);
    EXPECT_EQ(trimmed->GetBoundaryCount(2), -1);
    EXPECT_TRUE(b1->OuterFlag.Get());
    EXPECT_FALSE(b2->OuterFlag.Get());
    EXPECT_TRUE(b3->OuterFlag.Get());
    // The boundary's index within the region comes first and the region second. Region 1 starts
    // after the two boundaries of region 0, so (0, 1) is the third boundary overall.
    EXPECT_EQ(trimmed->GetBoundary(0, 1), b3);
    EXPECT_EQ(trimmed->GetBoundary(1, 0), b2);
    EXPECT_EQ(trimmed->GetBoundary(2, 0), b3);  // not checked against the region
    // Index 1 in region 1 would be the fourth of three boundaries.
    EXPECT_EQ(trimmed->GetBoundary(1, 1), nullptr);
    EXPECT_EQ(trimmed->GetBoundary(0, 2), nullptr);
    EXPECT_EQ(trimmed->GetBoundary(-1, 0), nullptr);

    // A new surface opens region 0 without being asked.
    OzmTrimNurbsSurface* other = OzmTrimNurbsSurface::Create(mManager, "o");
    OzmBoundary* lone = Square();
    ASSERT_TRUE(other->AddBoundary(lone));
    EXPECT_TRUE(lone->OuterFlag.Get());
    EXPECT_EQ(other->GetTrimRegionCount(), 1);

    trimmed->Reset();
    EXPECT_EQ(trimmed->GetTrimRegionCount(), 0);
    EXPECT_EQ(trimmed->GetSrcObjectCount(), 0);
}

TEST_F(TrimTest, RebuildFromOuterFlags)
{
    OzmTrimNurbsSurface* trimmed = OzmTrimNurbsSurface::Create(mManager, "t");
    std::vector<OzmBoundary*> boundaries;
    for (bool outer : {false, false, true, false})
    {
        boundaries.push_back(Square());
        // Connecting directly goes round AddBoundary, so the regions have to be worked out
        // afterwards from the outer flags.
        trimmed->ConnectSrcObject(boundaries.back());
        OzmSetOuterFlag(*boundaries.back(), outer);
    }
    trimmed->RebuildTrimRegions();
    ASSERT_EQ(trimmed->GetTrimRegionCount(), 2);
    // A region is recorded by the index of its last boundary. The outer flag at index 2 starts the
    // second region, so the first ends at 1 and the second at 3.
    EXPECT_EQ(trimmed->GetRegionEnds().GetAt(0), 1);
    EXPECT_EQ(trimmed->GetRegionEnds().GetAt(1), 3);
    // The first boundary was connected as not outer, but it begins a region, so the rebuild sets
    // its flag.
    EXPECT_TRUE(boundaries[0]->OuterFlag.Get());
    EXPECT_EQ(trimmed->GetBoundary(0, 1), boundaries[2]);
}

TEST_F(TrimTest, ControlPointsAreTheSurfaces)
{
    OzmTrimNurbsSurface* trimmed = OzmTrimNurbsSurface::Create(mManager, "t");
    OzmStatus status;
    // Starts from a different error code, so the check below proves that the call wrote the
    // status.
    status.SetCode(OzmStatus::eIndexOutOfRange);
    EXPECT_EQ(trimmed->GetControlPoints(&status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_EQ(trimmed->GetControlPointsCount(), 0);
    // No surface is connected to take the point; the test only needs this call to return.
    trimmed->SetControlPointAt(OzmVector4(1, 2, 3), OzmVector4(0, 0, 1), 0);

    OzmNurbsSurface* s1 = OzmNurbsSurface::Create(mManager, "s1");
    OzmNurbsSurface* s2 = OzmNurbsSurface::Create(mManager, "s2");
    // Four by four control points give the 16 expected below. Normals are set up as well because a
    // later call passes one along with its point.
    s2->InitControlPoints(4, OzmNurbsSurface::eOpen, 4, OzmNurbsSurface::eOpen);
    s2->InitNormals();
    trimmed->SetNurbsSurface(s1);
    trimmed->SetNurbsSurface(s2);
    EXPECT_EQ(trimmed->GetNurbsSurface(), s2);
    EXPECT_FALSE(trimmed->IsConnectedSrcObject(s1));
    EXPECT_EQ(trimmed->GetControlPointsCount(), 16);
    OzmVector4* points = trimmed->GetControlPoints(&status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    // The same pointer, not a copy, so writing through the trimmed surface changes s2.
    ASSERT_EQ(points, s2->GetControlPoints());
    trimmed->SetControlPointAt(OzmVector4(1, 2, 3), OzmVector4(0, 0, 1), 5, true);
    EXPECT_EQ(s2->GetControlPointAt(5), OzmVector4(1, 2, 3));
    // The two-argument form stays on the trimmed surface's own points.
    trimmed->SetControlPointAt(OzmVector4(9, 9, 9), 2);
    // The qualified name calls the base class's version, since the trimmed surface's own would
    // report the 16 points of s2. Writing index 2 leaves three points there.
    EXPECT_EQ(trimmed->OzmGeometryBase::GetControlPointsCount(), 3);
    trimmed->SetNurbsSurface(nullptr);
    EXPECT_EQ(trimmed->GetNurbsSurface(), nullptr);
}

TEST_F(TrimTest, CopiesKeepRegionsButNotObjects)
{
    OzmTrimNurbsSurface* source = OzmTrimNurbsSurface::Create(mManager, "s");
    source->AddBoundary(Square());
    source->AddBoundary(Square());
    source->SetFlipNormals(true);
    OzmTrimNurbsSurface* copy = OzmTrimNurbsSurface::Create(mManager, "c");
    OzmBoundary* old = Square();
    copy->AddBoundary(old);
    // Counted after all the objects are made, so the drop of one can only come from the copy: its
    // old boundary is destroyed and none of the source's are duplicated. From then on old must not
    // be used.
    const int before = LiveObjects();
    copy->CopyFrom(*source);
    EXPECT_EQ(LiveObjects(), before - 1);  // its boundary destroyed
    EXPECT_TRUE(copy->GetFlipNormals());
    // Both source boundaries were added to one region. The region is copied but no boundary is
    // connected, so the count is 1 while the lookup gives null.
    EXPECT_EQ(copy->GetTrimRegionCount(), 1);
    EXPECT_EQ(copy->GetBoundary(0), nullptr);

    OzmBoundary* target = Square();
    OzmBoundary* other = Square();
    const int objects = LiveObjects();
    target->CopyFrom(*other);
    // A boundary behaves the same way: the target loses its own curve and does not take over the
    // other's, which stays connected where it was.
    EXPECT_EQ(target->GetCurveCount(), 0);
    EXPECT_EQ(other->GetCurveCount(), 1);
    EXPECT_EQ(LiveObjects(), objects - 1);  // its curve destroyed
}
}  // namespace
