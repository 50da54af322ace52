// NURBS curves and both NURBS surface kinds: knot and span counts per form
// in both numberings, knot storage that follows the counts, the Bezier,
// rational and knot-vector tests, copies and curves on surface.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The manager outlives the test body and ends the objects created from it, so tests never free
// curves or surfaces. Those that need nodes in a scene create the scene themselves.
class NurbsTest : public ::testing::Test
{
protected:
    NurbsTest() : mManager(OzmManager::Create()) {}
    ~NurbsTest() override { mManager->Destroy(); }
    NurbsTest(const NurbsTest&) = delete;
    NurbsTest& operator=(const NurbsTest&) = delete;

    // Builds a curve ready for testing. Point i lies at (i, 0, 0) with weight 1, so the curve is
    // not rational until a test changes a weight. The order is set before the points, and the knot
    // storage then has its final size when the values are written.
    OzmNurbsCurve* Curve(int order, int points, OzmNurbsCurve::EType type, std::vector<double> knots = {})
    {
        OzmNurbsCurve* curve = OzmNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(order);
        curve->InitControlPoints(points, type);
        for (int i = 0; i < points; ++i) curve->SetControlPointAt(OzmVector4(i, 0, 0, 1), i);
        // Stops at the shorter of the two lengths: surplus values are dropped rather than written
        // past the storage, and a short list leaves the remaining knots as they were.
        for (size_t i = 0; i < knots.size() && int(i) < curve->GetKnotVectorSize(); ++i)
            curve->GetKnotVector()[i] = knots[i];
        return curve;
    }

    OzmManager* mManager;
};

// Null storage gives an empty vector whatever the count, so a missing knot vector fails a
// comparison instead of being read.
std::vector<double> Knots(const double* storage, int count)
{
    return storage ? std::vector<double>(storage, storage + count) : std::vector<double>();
}

// ---- Counts by form --------------------------------------------------------------

struct CountCase
{
    const char* mName;
    int mPoints;
    int mOrder;
    // Both type columns describe the same form in different numberings, so they must be changed
    // together: open is 0 here and 2 in the next column, closed is 1 in both, periodic is 2 here
    // and 0 there.
    int mCurveType;    // OzmNurbsCurve numbering
    int mSurfaceType;  // OzmNurbsSurface / OzmNurbs numbering
    // The rows follow points + order for open, one more for closed, and points + 2 * order - 1 for
    // periodic. With 6 points and order 4 that is 11 closed and 13 periodic. It may be negative,
    // as with no points and order -1.
    int mKnots;
    // With points present, open has points - order + 1 spans, closed one more, and periodic as
    // many as points. Seven open points of order 4 give 4, and six closed ones give 4. Without
    // points the answer is -1.
    int mSpans;
};

class NurbsCounts : public NurbsTest, public ::testing::WithParamInterface<CountCase>
{};

TEST_P(NurbsCounts, CurveAndBothSurfaceKindsAgree)
{
    const CountCase& c = GetParam();
    OzmNurbsCurve* curve = Curve(c.mOrder, c.mPoints, OzmNurbsCurve::EType(c.mCurveType));
    EXPECT_EQ(curve->GetKnotCount(), c.mKnots);
    // The count may be negative but a size may not: a count of -1 goes with a size of 0.
    EXPECT_EQ(curve->GetKnotVectorSize(), std::max(c.mKnots, 0));
    EXPECT_EQ(curve->GetSpanCount(), c.mSpans);

    OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "surface");
    // An order of -1 turns into the largest unsigned value here, and the surface must still count
    // 4 + -1 = 3 knots as the curve does. V stays at a plain two-point open form, so U alone
    // carries the case.
    surface->SetOrder(unsigned(c.mOrder), 2);
    surface->InitControlPoints(c.mPoints, OzmNurbsSurface::EType(c.mSurfaceType), 2, OzmNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetUKnotCount(), c.mKnots);
    EXPECT_EQ(surface->GetUKnotVectorSize(), std::max(c.mKnots, 0));
    EXPECT_EQ(surface->GetUSpanCount(), c.mPoints ? c.mSpans : -1);

    OzmNurbs* nurbs = OzmNurbs::Create(mManager, "nurbs");
    // The directions are swapped against the surface above: the case goes into V, so the two
    // objects together cover both directions.
    nurbs->SetOrder(2, unsigned(c.mOrder));
    nurbs->InitControlPoints(2, OzmNurbs::eOpen, c.mPoints, OzmNurbs::EType(c.mSurfaceType));
    EXPECT_EQ(nurbs->GetVKnotCount(), c.mKnots);
    EXPECT_EQ(nurbs->GetVKnotVectorSize(), std::max(c.mKnots, 0));
    EXPECT_EQ(nurbs->GetVSpanCount(), c.mPoints ? c.mSpans : -1);
    // Multiplicities follow the number of points, not the number of knots.
    EXPECT_EQ(nurbs->GetVMultiplicityCount(), c.mPoints);
}

// The same form is 0 for a curve but 2 for a surface (open) and the other
// way round (periodic).
INSTANTIATE_TEST_SUITE_P(Forms, NurbsCounts,
                         ::testing::Values(CountCase{"OpenOrder4FourPoints", 4, 4, 0, 2, 8, 1},
                                           CountCase{"OpenOrder4SevenPoints", 7, 4, 0, 2, 11, 4},
                                           CountCase{"ClosedOrder4SixPoints", 6, 4, 1, 1, 11, 4},
                                           CountCase{"PeriodicOrder4SixPoints", 6, 4, 2, 0, 13, 6},
                                           CountCase{"PeriodicOrder3SixPoints", 6, 3, 2, 0, 11, 6},
                                           CountCase{"ClosedOrder3SixPoints", 6, 3, 1, 1, 10, 5},
                                           // A curve whose order was never set: order -1.
                                           CountCase{"OpenWithoutOrder", 4, -1, 0, 2, 3, 6},
                                           CountCase{"NoPointsNegativeCount", 0, -1, 0, 2, -1, -1}),
                         [](const ::testing::TestParamInfo<CountCase>& param) {
                             // GoogleTest uses this as the test's suffix, so names in the table
                             // must be unique and made of letters, digits or underscores.
                             return std::string(param.param.mName);
                         });

TEST_F(NurbsTest, NewObjectsStartEmpty)
{
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(mManager, "c");
    // A curve marks an order that was never set with -1, while the surface kinds below start at 0.
    EXPECT_EQ(curve->GetOrder(), -1);
    EXPECT_EQ(curve->GetType(), OzmNurbsCurve::eOpen);
    EXPECT_EQ(curve->GetDimension(), OzmNurbsCurve::e3D);
    EXPECT_EQ(curve->GetKnotVector(), nullptr);
    EXPECT_EQ(curve->GetSpanCount(), -1);
    EXPECT_EQ(curve->GetAttributeType(), OzmNodeAttribute::eNurbsCurve);
    EXPECT_TRUE(curve->GetStoredRational());

    // Both surface kinds are reached through their common base, so one set of checks covers the
    // defaults they share.
    for (OzmNurbsGrid* grid : {static_cast<OzmNurbsGrid*>(OzmNurbsSurface::Create(mManager, "s")),
                               static_cast<OzmNurbsGrid*>(OzmNurbs::Create(mManager, "n"))})
    {
        EXPECT_EQ(grid->GetUOrder(), 0);
        EXPECT_EQ(grid->GetVCount(), 0);
        EXPECT_EQ(grid->GetUStep(), 0);
        // The base has its own name for the open form, which lets the check skip the numbering of
        // either derived class.
        EXPECT_EQ(grid->GetUTypeValue(), OzmNurbsGrid::kOpen);
        EXPECT_EQ(grid->GetSurfaceMode(), OzmGeometry::eHigh);
        EXPECT_FALSE(grid->GetApplyFlip());
        EXPECT_EQ(grid->GetUSpanCount(), -1);
        EXPECT_EQ(grid->GetUKnotVector(), nullptr);
    }
}

// ---- Knot storage follows the counts ---------------------------------------------

TEST_F(NurbsTest, SetOrderAfterInitControlPointsGrowsTheKnotsKeepingTheirValues)
{
    OzmNurbs* nurbs = OzmNurbs::Create(mManager, "n");
    nurbs->SetOrder(2, 2);
    // Three open points of order 2 need 3 + 2 = 5 knots.
    nurbs->InitControlPoints(3, OzmNurbs::eOpen, 2, OzmNurbs::eOpen);
    ASSERT_EQ(nurbs->GetUKnotVectorSize(), 5);
    // Starts at 1 so that kept values can be told from the zeros that new knots get.
    for (int i = 0; i < 5; ++i) nurbs->GetUKnotVector()[i] = i + 1;
    nurbs->SetOrder(4, 2);
    // Order 4 needs 3 + 4 = 7 knots, with no new call to InitControlPoints: SetOrder alone resizes
    // the storage, and the two added knots are 0.
    ASSERT_EQ(nurbs->GetUKnotCount(), 7);
    ASSERT_EQ(nurbs->GetUKnotVectorSize(), 7);
    EXPECT_EQ(Knots(nurbs->GetUKnotVector(), 7), (std::vector<double>{1, 2, 3, 4, 5, 0, 0}));
    // Shrinking keeps the first ones.
    nurbs->SetOrder(1, 2);
    // Order 1 needs 3 + 1 = 4, so the fifth value is cut off along with the zeros.
    EXPECT_EQ(Knots(nurbs->GetUKnotVector(), nurbs->GetUKnotVectorSize()), (std::vector<double>{1, 2, 3, 4}));
    // A count below 0 leaves no storage.
    nurbs->InitControlPoints(0, OzmNurbs::ePeriodic, 0, OzmNurbs::eOpen);
    // Periodic with no points and order 0 gives 0 + 2 * 0 - 1 = -1.
    nurbs->SetOrder(0, 0);
    EXPECT_EQ(nurbs->GetUKnotCount(), -1);
    EXPECT_EQ(nurbs->GetUKnotVector(), nullptr);

    // Order -1 with four open points still has 4 - 1 = 3 knots, just room for the three values.
    // Raising the order to 4 makes it 8, and the first three must survive.
    OzmNurbsCurve* curve = Curve(-1, 4, OzmNurbsCurve::eOpen, {7, 8, 9});
    curve->SetOrder(4);
    EXPECT_EQ(Knots(curve->GetKnotVector(), curve->GetKnotVectorSize()), (std::vector<double>{7, 8, 9, 0, 0, 0, 0, 0}));
}

TEST_F(NurbsTest, HostileCountsSizeNothing)
{
    OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "s");
    // One negative direction empties the whole grid, even though the other asks for 4 points.
    surface->InitControlPoints(-3, OzmNurbsSurface::eOpen, 4, OzmNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetControlPointsCount(), 0);
    EXPECT_EQ(surface->GetUKnotVector(), nullptr);
    // Both factors fit an int, but their product is 2 to the power of 40 and does not fit in 32
    // bits. The request must leave no points rather than a wrapped count.
    surface->InitControlPoints(1 << 20, OzmNurbsSurface::eOpen, 1 << 20, OzmNurbsSurface::eOpen);
    EXPECT_EQ(surface->GetControlPointsCount(), 0);
    // Knot counts saturate instead of wrapping, and an order no surface has
    // sizes no storage.
    surface->SetOrder(0x7fffffffu, 0);
    // The count is still answered, held at the largest int, while the storage stays null. Code
    // that walks the knots must therefore go by the storage and its size, not by the count.
    EXPECT_EQ(surface->GetUKnotCount(), INT_MAX);
    EXPECT_EQ(surface->GetUKnotVector(), nullptr);
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(mManager, "c");
    // The curve has no points at all, so the order alone would have to size the storage.
    curve->SetOrder(1 << 30);
    EXPECT_EQ(curve->GetKnotVectorSize(), 0);
}

// ---- Tests on the knots and weights -----------------------------------------------

TEST_F(NurbsTest, BezierNeedsRunsOfDegreeEqualKnots)
{
    struct Case
    {
        int order;
        int points;
        // Holds points + order values, as an open curve needs: 7 points of order 4 take 11.
        std::vector<double> knots;
        bool bezier;
    };
    // Read the knots in groups of the degree, starting at index 1. For order 4, {0, 0, 0} and {1,
    // 1, 1} pass, while 0.5 spoils the second group. For order 3 the last row has {0, 0} and then
    // {1, 2}, which fails.
    const Case cases[] = {
        {4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, true},
        {4, 4, {0, 0, 0, 0, 0.5, 1, 1, 1}, false},
        {4, 7, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, true},
        {2, 3, {0, 1, 2, 3, 4}, true},  // linear: nothing to compare
        {1, 3, {0, 1, 2, 3}, false},    // degree 0
        {3, 4, {0, 0, 0, 1, 2, 2, 2}, false},
    };
    for (const Case& c : cases)
    {
        OzmNurbsCurve* curve = Curve(c.order, c.points, OzmNurbsCurve::eOpen, c.knots);
        EXPECT_EQ(curve->IsBezier(), c.bezier) << "order " << c.order << ", " << c.points << " points";
        // Depends on the order alone, so the linear case is both a Bezier curve and a polyline.
        EXPECT_EQ(curve->IsPolyline(), c.order == 2);
    }
}

TEST_F(NurbsTest, RationalWhenSomeWeightLeavesOne)
{
    struct Case
    {
        double weight;
        bool rational;
    };
    // A weight 0.0000005 away from one still counts as one. NaN needs its own case because ordered
    // comparisons with it are false, so a plain test for a large difference would not notice it.
    for (const Case& c : {Case{1.0, false}, Case{1.5, true}, Case{1.0000005, false}, Case{NAN, true}})
    {
        OzmNurbsCurve* curve = Curve(2, 3, OzmNurbsCurve::eOpen);
        // Changes the middle of three points; the other two keep weight 1 from the helper, so one
        // odd weight must be enough.
        curve->SetControlPointAt(OzmVector4(1, 1, 0, c.weight), 1);
        EXPECT_EQ(curve->IsRational(), c.rational) << c.weight;
        OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "s");
        surface->InitControlPoints(2, OzmNurbsSurface::eOpen, 2, OzmNurbsSurface::eOpen);
        // The 2 by 2 grid is filled through one running index from 0 to 3, and the odd weight goes
        // to index 2.
        for (int i = 0; i < 4; ++i) surface->SetControlPointAt(OzmVector4(i, 0, 0, i == 2 ? c.weight : 1.0), i);
        EXPECT_EQ(surface->IsRational(), c.rational) << c.weight;
    }
    // With no control points there is no weight that could differ from one.
    EXPECT_FALSE(OzmNurbsCurve::Create(mManager, "empty")->IsRational());
}

TEST_F(NurbsTest, KnotVectorValidity)
{
    struct Case
    {
        const char* name;
        std::vector<double> knots;
        bool valid;
    };
    // The order is 4, so a value may occur four times but not five. A drop from index 3 to index 4
    // is rejected, whereas one between the last four knots, at index 6, is accepted. Values 1e-7
    // apart count as the same one, which makes five repeats in the last row.
    const Case cases[] = {
        {"clamped", {0, 0, 0, 0, 1, 1, 1, 1}, true},
        {"valueFiveTimes", {0, 0, 0, 0, 0, 1, 1, 1}, false},
        {"decreaseAtKnot4", {0, 0, 0, 1, 0.5, 1, 1, 1}, false},
        {"decreaseAmongTheLastFour", {0, 0, 0, 0, 1, 1, 0.5, 1}, true},
        {"nearlyEqualCountsAsRepeat", {0, 1e-7, 2e-7, 3e-7, 4e-7, 1, 1, 1}, false},
    };
    for (const Case& c : cases)
    {
        OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "s");
        // Must come before the knots are written: order 4 with 4 points gives the 8 U knots and
        // order 2 with 2 points the 4 V knots that the loops below fill.
        surface->SetOrder(4, 2);
        surface->InitControlPoints(4, OzmNurbsSurface::eOpen, 2, OzmNurbsSurface::eOpen);
        for (int i = 0; i < 8; ++i) surface->GetUKnotVector()[i] = c.knots[size_t(i)];
        // V gets 0, 0, 1, 1 in all cases, so that the answer depends on the U knots under test.
        for (int i = 0; i < 4; ++i) surface->GetVKnotVector()[i] = i < 2 ? 0 : 1;
        EXPECT_EQ(surface->IsKnotVectorValid(), c.valid) << c.name;
    }
    // Missing vectors.
    EXPECT_FALSE(OzmNurbsSurface::Create(mManager, "bare")->IsKnotVectorValid());
}

// ---- Copies ------------------------------------------------------------------------

TEST_F(NurbsTest, CopiesCarryEveryField)
{
    // A closed curve of order 3 with 4 points has 4 + 3 + 1 = 8 knots, so all eight values are
    // stored.
    OzmNurbsCurve* curve = Curve(3, 4, OzmNurbsCurve::eClosed, {0, 1, 2, 3, 4, 5, 6, 7});
    curve->SetDimension(OzmNurbsCurve::e2D);
    curve->SetStoredRational(false);
    OzmNurbsCurve* curveCopy = OzmNurbsCurve::Create(mManager, "copy");
    curveCopy->CopyFrom(*curve);
    EXPECT_EQ(curveCopy->GetOrder(), 3);
    EXPECT_EQ(curveCopy->GetType(), OzmNurbsCurve::eClosed);
    EXPECT_EQ(curveCopy->GetDimension(), OzmNurbsCurve::e2D);
    // The exception among the curve's fields: the source was set to false, yet the copy is
    // expected to answer true, which is also what a new curve starts with.
    EXPECT_TRUE(curveCopy->GetStoredRational());
    EXPECT_EQ(Knots(curveCopy->GetKnotVector(), 8), Knots(curve->GetKnotVector(), 8));
    EXPECT_EQ(curveCopy->GetControlPointAt(3), curve->GetControlPointAt(3));

    OzmNurbs* nurbs = OzmNurbs::Create(mManager, "n");
    // U and V get different orders, steps, forms and point counts, so a copy that swapped the
    // directions would show.
    nurbs->SetOrder(2, 3);
    nurbs->SetStep(5, 6);
    nurbs->SetSurfaceMode(OzmGeometry::eLow);
    nurbs->SetApplyFlipLinks(true);
    nurbs->InitControlPoints(3, OzmNurbs::eClosed, 4, OzmNurbs::ePeriodic);
    nurbs->GetUMultiplicityVector()[1] = 2;
    for (int i = 0; i < nurbs->GetVKnotVectorSize(); ++i) nurbs->GetVKnotVector()[i] = i * 0.5;
    OzmNurbs* nurbsCopy = OzmNurbs::Create(mManager, "nc");
    nurbsCopy->CopyFrom(*nurbs);
    EXPECT_EQ(nurbsCopy->GetVOrder(), 3);
    EXPECT_EQ(nurbsCopy->GetVStep(), 6);
    EXPECT_EQ(nurbsCopy->GetSurfaceMode(), OzmGeometry::eLow);
    EXPECT_TRUE(nurbsCopy->GetApplyFlipLinks());
    EXPECT_EQ(nurbsCopy->GetNurbsUType(), OzmNurbs::eClosed);
    EXPECT_EQ(nurbsCopy->GetUMultiplicityVector()[1], 2);
    // V is periodic with 4 points of order 3: 4 + 2 * 3 - 1 = 9 knots.
    EXPECT_EQ(Knots(nurbsCopy->GetVKnotVector(), 9), Knots(nurbs->GetVKnotVector(), 9));
    // The full grid, 3 points in U times 4 in V.
    EXPECT_EQ(nurbsCopy->GetControlPointsCount(), 12);
    // Another class changes nothing.
    nurbsCopy->CopyFrom(*curve);
    EXPECT_EQ(nurbsCopy->GetVOrder(), 3);
}

TEST_F(NurbsTest, CurvesOnSurfaceAreUniqueAndCopiedAsClones)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmNurbsSurface* source = OzmNurbsSurface::Create(scene, "source");
    std::vector<OzmNode*> nodes;
    // The three nodes share one name on purpose: all are accepted, so uniqueness goes by node and
    // not by name.
    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back(OzmNode::Create(scene, "curve"));
        source->AddCurveOnSurface(nodes.back());
    }
    source->AddCurveOnSurface(nodes[0]);
    source->AddCurveOnSurface(nullptr);
    // Neither the repeated node nor the null pointer was added.
    EXPECT_EQ(source->GetCurveOnSurfaceCount(), 3);
    EXPECT_EQ(source->GetCurveOnSurface(3), nullptr);
    EXPECT_EQ(source->GetCurveOnSurface(-1), nullptr);
    EXPECT_EQ(scene->GetCurveOnSurfaceCount(), 3);

    OzmNurbsSurface* target = OzmNurbsSurface::Create(scene, "target");
    // The target starts with two curves of its own. A count of 3 after the copy, not 5, shows that
    // copying replaces them.
    target->AddCurveOnSurface(OzmNode::Create(scene, "old"));
    target->AddCurveOnSurface(OzmNode::Create(scene, "old"));
    target->CopyFrom(*source);
    ASSERT_EQ(target->GetCurveOnSurfaceCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Clones carry the name of their source but are separate nodes, so source and target do
        // not share curves.
        EXPECT_NE(target->GetCurveOnSurface(i), nodes[size_t(i)]);
        EXPECT_STREQ(target->GetCurveOnSurface(i)->GetName(), "curve");
    }
    EXPECT_TRUE(source->RemoveCurveOnSurface(nodes[1]));
    // nodes[1] is no longer listed, so removing it again answers false and leaves the count at 2.
    EXPECT_FALSE(source->RemoveCurveOnSurface(nodes[1]));
    EXPECT_FALSE(source->RemoveCurveOnSurface(nullptr));
    EXPECT_EQ(source->GetCurveOnSurfaceCount(), 2);
}

// The three attributes sit on one node and are of different kinds, so at least two of the getters
// have to look past the default attribute to find theirs.
TEST_F(NurbsTest, NodesFindEveryKind)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmNode* node = OzmNode::Create(scene, "node");
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(scene, "c");
    OzmNurbsSurface* surface = OzmNurbsSurface::Create(scene, "s");
    OzmNurbs* nurbs = OzmNurbs::Create(scene, "n");
    node->SetNodeAttribute(curve);
    node->AddNodeAttribute(surface);
    node->AddNodeAttribute(nurbs);
    EXPECT_EQ(node->GetNurbsCurve(), curve);
    EXPECT_EQ(node->GetNurbsSurface(), surface);
    EXPECT_EQ(node->GetNurbs(), nurbs);
}
}  // namespace
