// The surface evaluators: patch kinds and the cardinal basis, NURBS grids
// against closed forms and an independent B-spline evaluation, the state
// kept between evaluations, collapsed edges, the mapping output and the
// inputs Evaluate refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/evaluation/nurbs_surface_evaluator.h"
#include "geometry/evaluation/surface_evaluator.h"
#include "geometry/patch.h"
#include "scenegraph/weighted_mapping.h"

namespace {
// Lets one pointer type own the result of either factory. A NURBS evaluator is also deleted here
// through a base class pointer, which the language allows only if the base destructor is virtual.
struct EvaluatorDeleter
{
    void operator()(OzmSurfaceEvaluator* evaluator) const { delete evaluator; }
};
using Evaluator = std::unique_ptr<OzmSurfaceEvaluator, EvaluatorDeleter>;

// A surface's control points and the evaluator's outputs, with room past
// the grid that must stay untouched.
struct Grid
{
    // Stored row by row with the column running fastest, as Points builds them. The tests pass
    // data() to SetControlPoints, so the vector must not be resized or reallocated between that
    // call and the evaluation.
    std::vector<OzmVector4> mControl;
    std::vector<OzmVector4> mPoints;
    std::vector<OzmVector4> mNormals;
    // Both counts are 0 until Run fills them, so At, NormalAt and TailUntouched mean something
    // only after Run. A test that calls Evaluate itself can rely on Untouched alone.
    unsigned mU = 0;
    unsigned mV = 0;

    // Compared exactly, so it has to be a value that no evaluated coordinate takes. The control
    // coordinates in these tests stay below 50 in size, far from it.
    static constexpr double kSentinel = -12345.0;

    // Sizes the outputs from the evaluator's counts and evaluates.
    bool Run(OzmSurfaceEvaluator& evaluator, OzmWeightedMapping* mapping = nullptr)
    {
        // The counts follow from the steps, the closed flags and the control point counts, so all
        // of these must be set on the evaluator before Run is called.
        mU = evaluator.GetUPointCount();
        mV = evaluator.GetVPointCount();
        // Four guard entries follow the grid. A 5 by 2 grid gets 14 entries, and 10 to 13 must
        // still hold the sentinel afterwards.
        const size_t size = size_t(mU) * mV + 4;
        // The 7 in w differs from the sentinel so that a test can tell separately whether the
        // evaluator wrote the fourth component.
        mPoints.assign(size, OzmVector4(kSentinel, kSentinel, kSentinel, 7));
        mNormals.assign(size, OzmVector4(kSentinel, kSentinel, kSentinel, 7));
        // The pointers are handed over again on each run because assign may have moved the
        // storage, which would leave the evaluator with the addresses of an earlier run.
        evaluator.SetPointArray(mPoints.data());
        evaluator.SetNormalArray(mNormals.data());
        return evaluator.Evaluate(mapping);
    }
    // Rows of U points lie one after another: with mU = 5, At(2, 1) is entry 7. There is no range
    // check.
    const OzmVector4& At(unsigned u, unsigned v) const { return mPoints[v * mU + u]; }
    const OzmVector4& NormalAt(unsigned u, unsigned v) const { return mNormals[v * mU + u]; }
    // Looks at the x of the point entries only, over the whole vector and not just the grid. A NaN
    // written there also counts as a change, since NaN differs from the sentinel.
    bool Untouched() const
    {
        for (const OzmVector4& p : mPoints)
            if (p[0] != kSentinel) return false;
        return true;
    }
    // The scan begins at the first entry past the grid and covers points and normals, so a row
    // that runs too long in either output is noticed.
    bool TailUntouched() const
    {
        for (size_t i = size_t(mU) * mV; i < mPoints.size(); ++i)
            if (mPoints[i][0] != kSentinel || mNormals[i][0] != kSentinel) return false;
        return true;
    }
};

// Leaves w out, because the outputs still hold there whatever they were filled with, while the
// expected vectors are built for their first three components.
void ExpectNear(const OzmVector4& actual, const OzmVector4& expected, double tolerance, const char* what = "")
{
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " component " << c;
}

// Control point (column, row) of a grid of nu columns.
std::vector<OzmVector4> Points(int nu, int nv, const std::function<OzmVector4(int, int)>& at)
{
    std::vector<OzmVector4> points;
    // Rows form the outer loop, which gives the layout SetControlPoints is used with throughout:
    // for two columns the order is (0,0), (1,0), (0,1), (1,1).
    for (int r = 0; r < nv; ++r)
        for (int c = 0; c < nu; ++c) points.push_back(at(c, r));
    return points;
}

// Cubic Bernstein weight i at t, used as the closed form for expected values. The index must be 0
// to 3. At t = 0.5 the four weights are 1/8, 3/8, 3/8, 1/8, and they sum to 1 for any t.
double Bernstein3(int i, double t)
{
    const double s = 1 - t;
    const double c[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    return c[i];
}

// ---- Patch kinds -----------------------------------------------------------------------------

// U varies by kind; V is linear over two rows (y 0 and 1), one step, so
// the grid has two rows: v = 0 is control row 0.
struct PatchCase
{
    // Becomes part of the generated test name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* mName;
    int mKind;
    // Number of control columns. Together with the kind and mClosed it decides how many spans the
    // row has.
    int mCount;
    int mClosed;
    unsigned mSteps;
    // Expected U count, worked out by hand. An open row has one extra point for its end: 4 steps
    // on one linear span give 5. A Bezier span takes three times the steps, so one span gives 4 *
    // 3 + 1 = 13 and two give 25. A closed row has no extra point, as its end is its start.
    unsigned mPoints;
    // Checks row 0 of the grid against the control points (x = column
    // value xs[c], z = zs[c]).
    std::function<void(const Grid&, const std::vector<double>&)> mCheck;
};

// Needs no state of its own; the class only ties the parameter type to the suite name.
class PatchKinds : public ::testing::TestWithParam<PatchCase>
{};

TEST_P(PatchKinds, SampleTheRowAsTheBasisSays)
{
    const PatchCase& param = GetParam();
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(param.mKind, OzmPatch::eLinear));
    ASSERT_TRUE(evaluator);
    std::vector<double> xs;
    // Gives 0, 1.5, 5, 10.5, 18, 27.5, 39. The uneven spacing means that a sample blended from the
    // wrong neighbours lands on a visibly different x.
    for (int c = 0; c < param.mCount; ++c) xs.push_back(c * c + 0.5 * c);
    Grid grid;
    grid.mControl = Points(param.mCount, 2, [&](int c, int r) { return OzmVector4(xs[size_t(c)], r, 0, 1); });
    evaluator->SetUClosed(param.mClosed);
    // The setter returns the step count it took, which may differ from the request: a request of 0
    // yields 1.
    EXPECT_EQ(evaluator->SetUSteps(param.mSteps), param.mSteps);
    evaluator->SetVSteps(1);
    evaluator->SetControlPoints(grid.mControl.data(), param.mCount, 2);
    ASSERT_TRUE(grid.Run(*evaluator));
    EXPECT_EQ(grid.mU, param.mPoints);
    EXPECT_EQ(grid.mV, 2u);
    EXPECT_TRUE(grid.TailUntouched());
    EXPECT_EQ(grid.mPoints[0][3], 7.0) << "w is left alone";
    EXPECT_NEAR(grid.At(0, 1)[1], 1.0, 1e-15);
    param.mCheck(grid, xs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchKinds,
    ::testing::Values(PatchCase{"LinearFivePoints", OzmPatch::eLinear, 2, 0, 4, 5,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    // With xs of 0 and 1.5 the five samples are 0, 0.375, 0.75,
                                    // 1.125 and 1.5.
                                    for (unsigned i = 0; i < 5; ++i)
                                        EXPECT_NEAR(grid.At(i, 0)[0], xs[0] + (xs[1] - xs[0]) * 0.25 * i, 1e-12) << i;
                                }},
                      PatchCase{"BezierOneSpan", OzmPatch::eBezier, 4, 0, 4, 13,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    EXPECT_NEAR(grid.At(0, 0)[0], xs[0], 1e-12);
                                    EXPECT_NEAR(grid.At(12, 0)[0], xs[3], 1e-9);
                                    // Thirteen samples over one span put sample 5 at t = 5/12. The
                                    // weights are 343, 735, 525 and 125 over 1728, which gives x =
                                    // 5040 / 1728, about 2.9167.
                                    double expected = 0;
                                    for (int i = 0; i < 4; ++i) expected += Bernstein3(i, 5.0 / 12) * xs[size_t(i)];
                                    EXPECT_NEAR(grid.At(5, 0)[0], expected, 1e-12);
                                }},
                      PatchCase{"BezierTwoSpans", OzmPatch::eBezier, 7, 0, 4, 25,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    // Each span takes 12 samples, so sample 12 is the joint of the
                                    // two spans. A Bezier curve passes through its end control
                                    // points, hence exactly xs[3] = 10.5 there.
                                    EXPECT_NEAR(grid.At(12, 0)[0], xs[3], 1e-12);
                                    EXPECT_NEAR(grid.At(24, 0)[0], xs[6], 1e-9);
                                }},
                      PatchCase{"ClosedBSplineWraps", OzmPatch::eBSpline, 5, 1, 2, 10,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    // Span 4 starts at control point 4 and wraps to 0, 1, 2.
                                    const double expected = (xs[4] + 4 * xs[0] + xs[1]) / 6;
                                    // Sample 8 is the start of span 4 at 2 steps per span. The
                                    // value is (18 + 0 + 1.5) / 6 = 3.25; the fourth member has
                                    // weight 0 at t = 0 and so does not appear.
                                    EXPECT_NEAR(grid.At(8, 0)[0], expected, 1e-12);
                                    EXPECT_NEAR(grid.At(0, 0)[0], (xs[0] + 4 * xs[1] + xs[2]) / 6, 1e-12);
                                }},
                      PatchCase{"ClosedBezierFitsItsRing", OzmPatch::eBezier, 6, 1, 2, 12,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    // Two spans of stride 3: the second runs 3, 4, 5 and back to 0.
                                    EXPECT_NEAR(grid.At(6, 0)[0], xs[3], 1e-12);
                                    // A span has 2 * 3 = 6 samples, so sample 9 is the middle of
                                    // the second span, t = 0.5. The result is (10.5 + 3 * 18 + 3 *
                                    // 27.5 + 0) / 8 = 18.375.
                                    double expected = 0;
                                    const double members[4] = {xs[3], xs[4], xs[5], xs[0]};
                                    for (int i = 0; i < 4; ++i) expected += Bernstein3(i, 0.5) * members[i];
                                    EXPECT_NEAR(grid.At(9, 0)[0], expected, 1e-12);
                                }},
                      PatchCase{"CardinalStartsOnTheSecondPoint", OzmPatch::eCardinal, 4, 0, 4, 5,
                                [](const Grid& grid, const std::vector<double>& xs) {
                                    // A cardinal span runs between its two inner control points,
                                    // here from 1.5 to 5. The outer two only shape the tangents,
                                    // so four points give a single span.
                                    EXPECT_NEAR(grid.At(0, 0)[0], xs[1], 1e-12);
                                    EXPECT_NEAR(grid.At(4, 0)[0], xs[2], 1e-12);
                                }}),
    [](const ::testing::TestParamInfo<PatchCase>& param) { return param.param.mName; });

TEST(SurfaceEvaluator, CardinalBasisOfTensionOneIsTheCardinalKind)
{
    Evaluator kind(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eCardinal, OzmPatch::eCardinal));
    Evaluator tension(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eLinear, OzmPatch::eLinear));
    // Replaces the linear basis the evaluator was created with. Four control points now take part
    // in a span instead of two, which also changes the point counts.
    tension->SetUCardinalBasis(1);
    tension->SetVCardinalBasis(1);
    // Steps are set on this evaluator only. The other one keeps its defaults, so the size
    // comparison below also requires those defaults to give as many points as 4 steps do.
    tension->SetUSteps(4);
    tension->SetVSteps(4);
    Grid a;
    Grid b;
    a.mControl = Points(5, 4, [](int c, int r) { return OzmVector4(c, r, std::sin(c + 2 * r)); });
    b.mControl = a.mControl;
    kind->SetControlPoints(a.mControl.data(), 5, 4);
    tension->SetControlPoints(b.mControl.data(), 5, 4);
    ASSERT_TRUE(a.Run(*kind));
    ASSERT_TRUE(b.Run(*tension));
    ASSERT_EQ(a.mPoints.size(), b.mPoints.size());
    for (size_t i = 0; i < a.mPoints.size(); ++i)
    {
        // Exact equality rather than a tolerance: both routes must arrive at the same basis
        // coefficients. The loop includes the guard entries, which hold the same fill in both
        // grids.
        EXPECT_EQ(a.mPoints[i], b.mPoints[i]) << i;
        EXPECT_EQ(a.mNormals[i], b.mNormals[i]) << i;
    }
}

TEST(SurfaceEvaluator, FlatPatchHasNormalsAlongMinusZ)
{
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBezier));
    Grid grid;
    // The shear in x keeps the two derivatives from being perpendicular. All z are 0, so the cross
    // product has only a z component, and since the normal is dP/dv crossed with dP/du it points
    // down.
    grid.mControl = Points(5, 4, [](int c, int r) { return OzmVector4(c + 0.1 * r * r, r, 0); });
    evaluator->SetControlPoints(grid.mControl.data(), 5, 4);
    ASSERT_TRUE(grid.Run(*evaluator));
    // Stops at the end of the grid; the guard entries behind it hold the sentinel in x and y and
    // would fail the zero checks.
    for (unsigned i = 0; i < grid.mU * grid.mV; ++i)
    {
        EXPECT_EQ(grid.mNormals[i][0], 0.0) << i;
        EXPECT_EQ(grid.mNormals[i][1], 0.0) << i;
        EXPECT_LT(grid.mNormals[i][2], 0.0) << i;
    }
}

TEST(SurfaceEvaluator, KindsOutsideTheTableGiveNoEvaluator)
{
    EXPECT_EQ(OzmSurfaceEvaluator::CreatePatchEvaluator(5, 0), nullptr);
    EXPECT_EQ(OzmSurfaceEvaluator::CreatePatchEvaluator(0, -1), nullptr);
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eLinear, OzmPatch::eLinear));
    // A setter given an unknown kind reports false on an evaluator that already exists, whereas
    // the factory returns null.
    EXPECT_FALSE(evaluator->SetUPatchType(7));
    EXPECT_EQ(evaluator->SetUSteps(0), 1u);
}

// ---- NURBS -------------------------------------------------------------------------------------

// A NURBS surface with its knots and weights, evaluated through the
// converter's calling order.
struct NurbsSurface
{
    // Orders are degree plus one: 4 is cubic in U, 2 is linear in V. With the default V knots and
    // two rows, v runs straight from row 0 to row 1, so a test that only cares about U can leave V
    // alone.
    int mUOrder = 4;
    int mVOrder = 2;
    int mUClosed = 0;
    int mVClosed = 0;
    // Steps for each knot interval that has a length; empty intervals add no points.
    unsigned mUSteps = 4;
    unsigned mVSteps = 1;
    // Has no usable default: each test sets it to match the columns it puts in mGrid.mControl.
    int mNU = 0;
    int mNV = 2;
    // An open direction takes count plus order knots, for example 4 + 4 = 8. The closed cubic
    // below passes 12 knots for its 5 points.
    std::vector<double> mUKnots;
    std::vector<double> mVKnots{0, 0, 1, 1};
    // One weight per control point in the same row by row order. Left empty it stands for weights
    // of 1, which Make fills in.
    std::vector<double> mWeights;
    Grid mGrid;

    // Passes raw pointers to this object's vectors along with their current sizes. Changes to
    // knots, weights or control points therefore belong before Make, and the surface has to
    // outlive the evaluations.
    Evaluator Make()
    {
        Evaluator evaluator(OzmSurfaceEvaluator::CreateNurbsEvaluator(mUOrder, mVOrder));
        // The cast is valid because CreateNurbsEvaluator creates exactly this type; the owning
        // pointer only knows the base class, which lacks the knot and weight setters used here.
        auto* nurbs = static_cast<OzmNurbsSurfaceEvaluator*>(evaluator.get());
        nurbs->SetUClosed(mUClosed);
        nurbs->SetVClosed(mVClosed);
        nurbs->SetUSteps(mUSteps);
        nurbs->SetVSteps(mVSteps);
        nurbs->SetControlPoints(mGrid.mControl.data(), mNU, mNV);
        nurbs->SetUKnotVector(mUKnots.data(), int(mUKnots.size()));
        nurbs->SetVKnotVector(mVKnots.data(), int(mVKnots.size()));
        // Filled in the member and not in a local, so that the pointer passed on the next line is
        // still good when Make has returned.
        if (mWeights.empty()) mWeights.assign(size_t(mNU) * size_t(mNV), 1.0);
        nurbs->SetArray(OzmNurbsSurfaceEvaluator::eWeights, mWeights.data());
        return evaluator;
    }
};

TEST(NurbsEvaluator, ClampedCubicIsTheBernsteinCurve)
{
    NurbsSurface surface;
    surface.mNU = 4;
    surface.mUKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    // With x = c * c the curve has the closed form x(t) = 3t + 6t * t, and z = 2c - 1 becomes 6t -
    // 1, so the end lies at (9, 0, 5).
    surface.mGrid.mControl = Points(4, 2, [](int c, int r) { return OzmVector4(c * c, r, 2 * c - 1); });
    Evaluator evaluator = surface.Make();
    ASSERT_TRUE(surface.mGrid.Run(*evaluator));
    ASSERT_EQ(surface.mGrid.mU, 5u);
    // Follows the evaluator's step, which is a touch shorter than 1/4 so that the last sample
    // stays inside the span. Sample 4 sits at about 1 - 2.5e-9; with a slope of 15 there, x falls
    // short of 9 by about 4e-8, hence the looser 1e-7 for the end check.
    double t = 0;
    for (unsigned i = 0; i < 5; ++i, t += 1 / (4 + 1e-8))
    {
        double x = 0;
        for (int k = 0; k < 4; ++k) x += Bernstein3(k, t) * k * k;
        EXPECT_NEAR(surface.mGrid.At(i, 0)[0], x, 1e-12) << i;
    }
    ExpectNear(surface.mGrid.At(4, 0), OzmVector4(9, 0, 5), 1e-7, "the end");
}

TEST(NurbsEvaluator, UniformWeightsAndKnotsGiveTheBSplinePatch)
{
    // Weights all 2 cancel; uniform knots make the polynomial B-spline.
    NurbsSurface surface;
    surface.mNU = 6;
    surface.mNV = 5;
    surface.mVOrder = 4;
    surface.mVSteps = 3;
    // Ten knots for 6 + 4 and nine for 5 + 4. That leaves 3 spans in U and 2 in V, so the grid is
    // 3 * 4 + 1 = 13 by 2 * 3 + 1 = 7.
    surface.mUKnots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    surface.mVKnots = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    surface.mWeights.assign(30, 2.0);
    surface.mGrid.mControl = Points(6, 5, [](int c, int r) { return OzmVector4(c, r, std::cos(c * r)); });
    Evaluator nurbs = surface.Make();
    ASSERT_TRUE(surface.mGrid.Run(*nurbs));

    Evaluator patch(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBSpline));
    patch->SetUSteps(4);
    patch->SetVSteps(3);
    Grid grid;
    grid.mControl = surface.mGrid.mControl;
    patch->SetControlPoints(grid.mControl.data(), 6, 5);
    ASSERT_TRUE(grid.Run(*patch));
    ASSERT_EQ(grid.mU, surface.mGrid.mU);
    ASSERT_EQ(grid.mV, surface.mGrid.mV);
    for (unsigned i = 0; i < grid.mU * grid.mV; ++i)
    {
        ExpectNear(surface.mGrid.mPoints[i], grid.mPoints[i], 1e-7, "point");
        // The patch's derivatives are scaled by 0.5 / n per direction.
        const double scale = 0.25 / (4 * 3);
        // A normal is a product of one U and one V derivative, so the two factors multiply: (0.5 /
        // 4) * (0.5 / 3) = 1/48. The knots are one apart, so no further factor for the span length
        // comes in.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(surface.mGrid.mNormals[i][c] * scale, grid.mNormals[i][c], 1e-6) << i << " " << c;
    }
}

TEST(NurbsEvaluator, RationalQuarterCircleKeepsRadiusOne)
{
    NurbsSurface surface;
    surface.mUOrder = 3;
    surface.mNU = 3;
    surface.mUSteps = 8;
    surface.mUKnots = {0, 0, 0, 1, 1, 1};
    const double xy[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    surface.mGrid.mControl = Points(3, 2, [&](int c, int r) { return OzmVector4(xy[c][0], xy[c][1], r); });
    // The middle weight of sqrt(0.5) is what turns the parabola into an arc. At t = 0.5 x is (0.25
    // + 0.3536) / (0.5 + 0.3536) = 0.7071; with equal weights it would be 0.75 and the radius
    // about 1.06. The three weights are repeated for the second row.
    surface.mWeights = {1, std::sqrt(0.5), 1, 1, std::sqrt(0.5), 1};
    Evaluator evaluator = surface.Make();
    ASSERT_TRUE(surface.mGrid.Run(*evaluator));
    for (unsigned v = 0; v < 2; ++v)
        for (unsigned u = 0; u < 9; ++u)
        {
            const OzmVector4& p = surface.mGrid.At(u, v);
            // The radius is 1 at any parameter, so this holds to 1e-12 even for the last sample,
            // although that one stops short of the end.
            EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12) << u;
            EXPECT_NEAR(p[2], double(v), 2e-8);  // the open end stops just inside its span
        }
    EXPECT_NEAR(surface.mGrid.At(4, 0)[0], std::sqrt(0.5), 1e-9);
}

TEST(NurbsEvaluator, DegenerateKnotIntervalIsSkipped)
{
    NurbsSurface surface;
    surface.mNU = 6;
    // Ten knots for 6 columns of order 4. The interval between the two knots at 1 is empty, which
    // leaves two intervals of 4 steps and 2 * 4 + 1 = 9 points.
    surface.mUKnots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
    surface.mGrid.mControl = Points(6, 2, [](int c, int r) { return OzmVector4(c, r, 0); });
    Evaluator evaluator = surface.Make();
    // Sized as control points by grid points: 6 * 2 = 12 sources and 9 * 2 = 18 destinations.
    OzmWeightedMapping mapping(12, 18);
    ASSERT_TRUE(surface.mGrid.Run(*evaluator, &mapping));
    EXPECT_EQ(surface.mGrid.mU, 9u);
    // The second span's first sample, at t = 1, blends control points 2
    // and 3 (the knot of multiplicity 2 leaves C1 continuity).
    std::vector<int> sources;
    double sum = 0;
    for (int r = 0; r < mapping.GetRelationCount(OzmWeightedMapping::eDestination, 4); ++r)
    {
        sources.push_back(mapping.GetRelation(OzmWeightedMapping::eDestination, 4, r)->mIndex);
        sum += mapping.GetRelation(OzmWeightedMapping::eDestination, 4, r)->mWeight;
    }
    // Both intervals have length 1, so points 2 and 3 each weigh one half. Their partners in row 1
    // are missing from the list because the V weight of that row is 0 at v = 0.
    EXPECT_EQ(sources, (std::vector<int>{2, 3}));
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST(NurbsEvaluator, ClosedCubicGivesStepsTimesCountPoints)
{
    NurbsSurface surface;
    surface.mNU = 5;
    surface.mUClosed = 1;
    surface.mUSteps = 3;
    // Uniform knots 0 to 11, which give each of the five spans the same basis.
    for (int i = 0; i < 12; ++i) surface.mUKnots.push_back(i);
    surface.mGrid.mControl =
        Points(5, 2, [](int c, int r) { return OzmVector4(std::cos(c * 1.2566), std::sin(c * 1.2566), r); });
    Evaluator evaluator = surface.Make();
    ASSERT_TRUE(surface.mGrid.Run(*evaluator));
    // Five spans of 3 steps and no end point, because the point after the last one would be sample
    // 0 again.
    EXPECT_EQ(surface.mGrid.mU, 15u);
    EXPECT_TRUE(surface.mGrid.TailUntouched());
    // Span 4 wraps to control points 4, 0, 1, 2: its start is (P4 + 4 P0 + P1) / 6.
    const auto& q = surface.mGrid.mControl;
    // Sample 12 is the start of span 4 at 3 steps per span. Control point 2 is the fourth member
    // and has weight 0 there.
    ExpectNear(surface.mGrid.At(12, 0),
               OzmVector4((q[4][0] + 4 * q[0][0] + q[1][0]) / 6, (q[4][1] + 4 * q[0][1] + q[1][1]) / 6, 0), 1e-12);
}

TEST(NurbsEvaluator, AgreesWithAnIndependentEvaluation)
{
    // Orders 4 and 3, non-uniform knots, varied weights; the expected
    // points come from an independent B-spline library evaluating the same
    // surface at the same parameters.
    NurbsSurface surface;
    surface.mNU = 5;
    surface.mNV = 4;
    surface.mVOrder = 3;
    surface.mUSteps = 2;
    surface.mVSteps = 1;
    surface.mUKnots = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};
    surface.mVKnots = {0, 0, 0, 0.6, 1, 1, 1};
    surface.mGrid.mControl = Points(
        5, 4, [](int u, int v) { return OzmVector4(u + 0.1 * v * v, v + 0.2 * u, 0.3 * u * v - 0.5 * (u % 2)); });
    // The weights cycle through 1, 1.25 and 1.5. They are appended with u innermost so that they
    // line up with the control points.
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 5; ++u) surface.mWeights.push_back(1.0 + 0.25 * ((u + 2 * v) % 3));
    // Three rows of five, v = 0 first: two U intervals of 2 steps and two V intervals of 1. The
    // ends show the slightly shortened parameter, such as 3.999999988 instead of 4; values
    // computed at the exact ends would miss the 1e-9 tolerance.
    const double expected[15][3] = {
        {0, 0, 0},
        {1.115336810022868, 0.22306736200457364, -0.35185185182147094},
        {1.6078799249530957, 0.32157598499061912, -0.2636022514071294},
        {2.6101738842672195, 0.52203477685344402, -0.23890474938685236},
        {3.9999999880000003, 0.79999999759999996, -6.0000000827943306e-09},
        {0.26666666666666666, 1.5555555555555556, 0},
        {1.329345955932568, 1.8584073394010086, 0.14833913810839472},
        {1.864563703400246, 1.9386317083162639, 0.4446128635804999},
        {3.0017037235832302, 2.1246198788487178, 0.9967955990587406},
        {4.3076922914763314, 2.4923076870621301, 2.0307692131553252},
        {0.89999998750000065, 2.9999999750000015, 0},
        {2.0153367970668854, 3.223067339605771, 0.65195126795880076},
        {2.507879913557407, 3.3215759655895303, 1.1834896693985268},
        {3.5101738768685831, 3.5220347571681629, 2.1102517311349276},
        {4.8999999760000001, 3.7999999736000007, 3.5999999544000003},
    };
    Evaluator evaluator = surface.Make();
    ASSERT_TRUE(surface.mGrid.Run(*evaluator));
    ASSERT_EQ(surface.mGrid.mU * surface.mGrid.mV, 15u);
    for (int i = 0; i < 15; ++i)
        ExpectNear(surface.mGrid.mPoints[size_t(i)], OzmVector4(expected[i][0], expected[i][1], expected[i][2]), 1e-9,
                   "point");
}

// ---- State, collapsed edges and mapping ---------------------------------------------------------

TEST(SurfaceEvaluator, SecondEvaluationReusesTheTablesAndMatches)
{
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBezier));
    Grid first;
    first.mControl = Points(5, 4, [](int c, int r) { return OzmVector4(c, r, c * r); });
    evaluator->SetControlPoints(first.mControl.data(), 5, 4);
    ASSERT_TRUE(first.Run(*evaluator));
    Grid second;
    second.mControl = first.mControl;
    ASSERT_TRUE(second.Run(*evaluator));
    EXPECT_EQ(first.mPoints.size(), second.mPoints.size());
    for (size_t i = 0; i < first.mPoints.size(); ++i) EXPECT_EQ(first.mPoints[i], second.mPoints[i]) << i;
    // A target of the same counts: its own shape through the same tables.
    Grid target;
    target.mControl = Points(5, 4, [](int c, int r) { return OzmVector4(c, r, c * r + 1); });
    evaluator->SetControlPoints(target.mControl.data(), 5, 4);
    ASSERT_TRUE(target.Run(*evaluator));
    // The basis values sum to 1, so raising all control points by 1 raises each sample by 1. Only
    // the grid is compared: the guard entries are equal in both vectors and would fail the + 1.
    for (size_t i = 0; i < size_t(first.mU * first.mV); ++i)
        EXPECT_NEAR(target.mPoints[i][2], first.mPoints[i][2] + 1, 1e-12) << i;
}

TEST(SurfaceEvaluator, CollapsedRowGetsOneRepairedNormal)
{
    // A bilinear cone: row 0 is the apex twice.
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eLinear, OzmPatch::eLinear));
    Grid grid;
    const OzmVector4 apex(0, 0, 1);
    const OzmVector4 b(-1, 1, 0);
    const OzmVector4 c(1, 2, 0);
    // Two columns by three rows. Along row 0 the U derivative is zero, so the plain cross product
    // vanishes there and a normal has to be built from a neighbouring row's U derivative.
    grid.mControl = {apex, apex, b, c, OzmVector4(-2, 3, -1), OzmVector4(2, 3, -1)};
    evaluator->SetControlPoints(grid.mControl.data(), 2, 3);
    EXPECT_TRUE(evaluator->IsVStartCollapsed());
    // The last row has two distinct points and the first column runs from the apex to b, so only
    // the V start counts as collapsed.
    EXPECT_FALSE(evaluator->IsVEndCollapsed());
    EXPECT_FALSE(evaluator->IsUStartCollapsed());
    ASSERT_TRUE(grid.Run(*evaluator));
    // dP/dv at (0, 0) is (b - apex) / 8; dP/du at (0, 1) is v (c - b) / 8
    // with v = 1/4; the normal is the first crossed with the second.
    const OzmVector4 dv = (b - apex) * (0.5 / 4);
    const OzmVector4 du = (c - b) * (0.25 * 0.5 / 4);
    // In numbers dv is (-1, 1, -1) / 8 and du is (2, 1, 0) / 32, which gives (0.00390625,
    // -0.0078125, -0.01171875).
    const OzmVector4 expected(dv[1] * du[2] - dv[2] * du[1], dv[2] * du[0] - dv[0] * du[2],
                              dv[0] * du[1] - dv[1] * du[0]);
    // All five samples of the row are the same point in space, so they must share a single normal
    // even though dP/dv varies with u.
    for (unsigned u = 0; u < 5; ++u) ExpectNear(grid.NormalAt(u, 0), expected, 1e-15, "row 0");
    // Makes sure the expected normal is not itself zero, in which case a row left without repair
    // would pass.
    EXPECT_GT(std::fabs(expected[2]), 0.0);
}

// A row evaluated four coordinates at a time must give the two-lane code's
// bits: rational and closed NURBS, the patch kinds (cardinal with negative
// bases) and a collapsed edge, whose repair reads the derivatives.
TEST(SurfaceEvaluator, WideRowsGiveTheTwoLaneBits)
{
    struct Case
    {
        const char* name;
        bool nurbs;
        // Read only when nurbs is false; the NURBS cases fill them with 0.
        int uKind, vKind;  // patch kinds
        bool uClosed, vClosed;
        bool collapsed;  // control row 0 one point
    };
    const Case cases[] = {
        {"open rational nurbs", true, 0, 0, false, false, false},
        {"closed rational nurbs", true, 0, 0, true, true, false},
        {"nurbs, collapsed row", true, 0, 0, false, false, true},
        {"bezier x cardinal patch", false, OzmPatch::eBezier, OzmPatch::eCardinal, false, false, false},
        {"closed b-spline patch", false, OzmPatch::eBSpline, OzmPatch::eBSpline, true, false, false},
        {"linear patch, collapsed row", false, OzmPatch::eLinear, OzmPatch::eBezierQuadric, false, false, true},
    };
    const int nu = 7, nv = 7;  // fits every kind's stride, open and closed
    std::vector<double> knots(32), weights;
    // Strictly increasing and uneven: 0, 0.5, 2, 4.5. No interval is empty, and the 32 entries are
    // more than the 7 + 4 = 11 an open cubic needs.
    for (size_t k = 0; k < knots.size(); ++k) knots[k] = 0.5 * double(k * k);
    // Positive weights from 0.5 to 1.98. The cycle of 5 does not divide the row length of 7, so
    // neighbouring rows get different weights.
    for (int i = 0; i < nu * nv; ++i) weights.push_back(0.5 + 0.37 * (i % 5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.mControl = Points(nu, nv, [&](int u, int v) {
            if (c.collapsed && v == 0) return OzmVector4(0.25, 0.5, 1.5, 1);
            return OzmVector4(u + 0.1 * v * v, v - 0.3 * u, 0.7 * ((u * 3 + v * 5) % 4), 1);
        });
        Evaluator evaluator;
        if (c.nurbs)
        {
            // Kept as the derived type until the knots and weights are set, then handed to the
            // owning pointer, which exposes only the base class.
            OzmNurbsSurfaceEvaluator* nurbs = OzmSurfaceEvaluator::CreateNurbsEvaluator(4, 3);
            nurbs->SetUKnotVector(knots.data(), int(knots.size()));
            nurbs->SetVKnotVector(knots.data(), int(knots.size()));
            nurbs->SetArray(OzmNurbsSurfaceEvaluator::eWeights, weights.data());
            evaluator.reset(nurbs);
        }
        else
        {
            evaluator.reset(OzmSurfaceEvaluator::CreatePatchEvaluator(c.uKind, c.vKind));
        }
        evaluator->SetUClosed(c.uClosed ? 1 : 0);
        evaluator->SetVClosed(c.vClosed ? 1 : 0);
        // With 5 steps the U rows have 21, 31 or 35 points, none of them a multiple of four.
        evaluator->SetUSteps(5);
        evaluator->SetVSteps(3);
        evaluator->SetControlPoints(grid.mControl.data(), nu, nv);
        EXPECT_EQ(evaluator->IsVStartCollapsed(), c.collapsed);
        ASSERT_TRUE(grid.Run(*evaluator));
        // Copies are needed because the second Run refills the same vectors.
        const std::vector<OzmVector4> points = grid.mPoints, normals = grid.mNormals;
        // A static switch that affects all evaluators. The second result is kept in a variable and
        // the switch turned back on before the assertion, since a failing ASSERT returns at once
        // and would leave later tests running without wide rows.
        OzmSurfaceEvaluator::AllowWideRows(false);
        const bool twoLane = grid.Run(*evaluator);
        OzmSurfaceEvaluator::AllowWideRows(true);
        ASSERT_TRUE(twoLane);
        ASSERT_EQ(points.size(), grid.mPoints.size());
        // Compares bytes, so 0.0 and -0.0 count as different, which operator== on doubles would
        // not report. The guard entries and w take part as well.
        EXPECT_EQ(std::memcmp(points.data(), grid.mPoints.data(), points.size() * sizeof(OzmVector4)), 0);
        EXPECT_EQ(std::memcmp(normals.data(), grid.mNormals.data(), normals.size() * sizeof(OzmVector4)), 0);
        // Two runs that both wrote nothing would match too; this shows that the grid was really
        // filled.
        EXPECT_NE(points[1][0], Grid::kSentinel);
    }
}

TEST(SurfaceEvaluator, MappingKeepsNonZeroProductsAndRepeatedPoints)
{
    // A closed B-spline ring of 3 points: every neighbourhood names one of
    // them twice, and each occurrence is its own relation.
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eLinear));
    Grid grid;
    grid.mControl = Points(3, 2, [](int c, int r) { return OzmVector4(c, r, 0); });
    evaluator->SetUClosed(1);
    evaluator->SetUSteps(1);
    evaluator->SetVSteps(1);
    evaluator->SetControlPoints(grid.mControl.data(), 3, 2);
    // Six control points, and 3 spans of 1 step by 2 rows give six grid points.
    OzmWeightedMapping mapping(6, 6);
    ASSERT_TRUE(grid.Run(*evaluator, &mapping));
    ASSERT_EQ(grid.mU * grid.mV, 6u);
    // Grid point 0 (t = 0 in U and V): basis 1/6, 2/3, 1/6, 0 in U, 1, 0 in
    // V: control points 0, 1, 2 (the zero product adds nothing).
    ASSERT_EQ(mapping.GetRelationCount(OzmWeightedMapping::eDestination, 0), 3);
    EXPECT_NEAR(mapping.GetRelationSum(OzmWeightedMapping::eDestination, 0, false), 1.0, 1e-15);
    // Grid point 1 starts span 1: members 1, 2, 0, 1 -- point 1 twice, the
    // second with weight 0 and so absent; point 2 starts span 2: 2, 0, 1, 2.
    EXPECT_EQ(mapping.GetRelationCount(OzmWeightedMapping::eDestination, 1), 3);
    // Asks where control point 1 stands in the list of grid point 1. It leads the members of span
    // 1, so the answer is position 0.
    EXPECT_EQ(mapping.GetRelationIndex(OzmWeightedMapping::eDestination, 1, 1), 0);

    // A linear ring: weights (1, 0) at t = 0 give a single relation.
    Evaluator linear(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eLinear, OzmPatch::eLinear));
    Grid flat;
    flat.mControl = Points(2, 2, [](int c, int r) { return OzmVector4(c, r, 0); });
    linear->SetControlPoints(flat.mControl.data(), 2, 2);
    OzmWeightedMapping single(4, 25);
    ASSERT_TRUE(flat.Run(*linear, &single));
    EXPECT_EQ(single.GetRelationCount(OzmWeightedMapping::eDestination, 0), 1);
    // Grid point 2 is halfway along the first row, u = 2/4 and v = 0, so the two points of row 0
    // weigh one half each and row 1 adds nothing.
    EXPECT_EQ(single.GetRelationCount(OzmWeightedMapping::eDestination, 2), 2);
    EXPECT_NEAR(single.GetRelation(OzmWeightedMapping::eDestination, 2, 1)->mWeight, 0.5, 1e-15);
    // A null mapping still writes the grid.
    Grid again;
    again.mControl = flat.mControl;
    linear->SetControlPoints(again.mControl.data(), 2, 2);
    ASSERT_TRUE(again.Run(*linear, nullptr));
    EXPECT_EQ(again.At(4, 4)[0], 1.0);
}

TEST(SurfaceEvaluator, RepeatedControlPointYieldsTwoRelations)
{
    // Closed B-spline ring of 3: span 0's neighbourhood is 0, 1, 2, 0; at
    // t = 0.5 all four basis values are non-zero, so point 0 is related twice.
    Evaluator evaluator(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eLinear));
    Grid grid;
    grid.mControl = Points(3, 2, [](int c, int r) { return OzmVector4(c, r, 0); });
    evaluator->SetUClosed(1);
    evaluator->SetUSteps(2);
    evaluator->SetVSteps(1);
    evaluator->SetControlPoints(grid.mControl.data(), 3, 2);
    // Twelve destinations: 3 spans of 2 steps make 6 columns, by 2 rows. Grid point 1 is therefore
    // the middle of span 0.
    OzmWeightedMapping mapping(6, 12);
    ASSERT_TRUE(grid.Run(*evaluator, &mapping));
    int toZero = 0;
    for (int r = 0; r < mapping.GetRelationCount(OzmWeightedMapping::eDestination, 1); ++r)
        toZero += mapping.GetRelation(OzmWeightedMapping::eDestination, 1, r)->mIndex == 0;
    // The cubic weights at t = 0.5 are 1/48, 23/48, 23/48 and 1/48. Point 0 holds the first and
    // the last of them as separate relations and not as one summed weight.
    EXPECT_EQ(toZero, 2);
    EXPECT_EQ(mapping.GetRelationCount(OzmWeightedMapping::eDestination, 1), 4);
}

// ---- Refused inputs ------------------------------------------------------------------------------

struct RefusedCase
{
    const char* mName;
    // Alters the valid surface set up in the test body, one fault per case. It runs before Make,
    // which takes the vectors' sizes and pointers as they then stand.
    std::function<void(NurbsSurface&)> mSpoil;
    // A separate flag because the output arrays are set on the evaluator after Make and are not
    // part of what mSpoil can reach.
    bool mDropOutputs = false;
};

class RefusedNurbs : public ::testing::TestWithParam<RefusedCase>
{};

TEST_P(RefusedNurbs, WritesNothing)
{
    NurbsSurface surface;
    surface.mNU = 4;
    surface.mUKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    surface.mGrid.mControl = Points(4, 2, [](int c, int r) { return OzmVector4(c, r, 0); });
    GetParam().mSpoil(surface);
    Evaluator evaluator = surface.Make();
    // Filled by hand and not through Run, which sizes the outputs from the evaluator's counts.
    // With 64 entries, a grid of the unspoiled size (5 by 2) would land inside the buffer and be
    // seen by Untouched.
    surface.mGrid.mPoints.assign(64, OzmVector4(Grid::kSentinel, 0, 0));
    surface.mGrid.mNormals.assign(64, OzmVector4(Grid::kSentinel, 0, 0));
    evaluator->SetPointArray(GetParam().mDropOutputs ? nullptr : surface.mGrid.mPoints.data());
    evaluator->SetNormalArray(surface.mGrid.mNormals.data());
    OzmWeightedMapping mapping(16, 64);
    EXPECT_FALSE(evaluator->Evaluate(&mapping));
    EXPECT_TRUE(surface.mGrid.Untouched());
    // The mapping must stay empty too, so the inputs have to be checked before the first relation
    // is added.
    EXPECT_EQ(mapping.GetRelationCount(OzmWeightedMapping::eDestination, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNurbs,
    ::testing::Values(RefusedCase{"FewerPointsThanTheOrder", [](NurbsSurface& s) { s.mUOrder = 5; }},
                      RefusedCase{"OrderOne",
                                  [](NurbsSurface& s) {
                                      s.mVOrder = 1;
                                      // Two rows of order 1 call for 2 + 1 = 3 knots, so the
                                      // vector length is right and only the order is at fault.
                                      s.mVKnots = {0, 1, 2};
                                  }},
                      RefusedCase{"OpenCountBelowOrder",
                                  [](NurbsSurface& s) {
                                      s.mNU = 3;
                                      // Three columns by two rows. The 8 knots are more than the 7
                                      // such a row needs, which leaves the column count below the
                                      // order as the only reason to refuse.
                                      s.mGrid.mControl.resize(6);
                                  }},
                      RefusedCase{"ClosedWithTwoPoints",
                                  [](NurbsSurface& s) {
                                      s.mVClosed = 1;
                                      // Five knots for two rows of order 2 fit the same count plus
                                      // 2 * order - 1 as the closed cubic's 12 for five points, so
                                      // the knot length is not what gets refused.
                                      s.mVKnots = {0, 1, 2, 3, 4};
                                  }},
                      RefusedCase{"NoSpanLongerThanTheTolerance",
                                  [](NurbsSurface& s) { s.mUKnots = {0, 0, 0, 0, 1e-9, 1e-9, 1e-9, 1e-9}; }},
                      RefusedCase{"DecreasingKnots", [](NurbsSurface& s) { s.mUKnots = {0, 0, 0, 0, 1, 1, 1, 0.5}; }},
                      RefusedCase{"ShortKnotVector", [](NurbsSurface& s) { s.mUKnots.resize(7); }},
                      RefusedCase{"ZeroWeight", [](NurbsSurface& s) { s.mWeights = {1, 1, 0, 1, 1, 1, 1, 1}; }},
                      RefusedCase{"NegativeWeight", [](NurbsSurface& s) { s.mWeights = {1, 1, 1, 1, 1, 1, 1, -2}; }},
                      RefusedCase{"NaNWeight",
                                  [](NurbsSurface& s) {
                                      s.mWeights.assign(8, 1.0);
                                      // Comparisons with NaN are false, so a test written as
                                      // weight <= 0 would let it through.
                                      s.mWeights[3] = std::numeric_limits<double>::quiet_NaN();
                                  }},
                      RefusedCase{"InfiniteWeight",
                                  [](NurbsSurface& s) {
                                      s.mWeights.assign(8, 1.0);
                                      // Infinity passes a test for positive weights, yet dividing
                                      // by an infinite weight sum gives NaN.
                                      s.mWeights[5] = std::numeric_limits<double>::infinity();
                                  }},
                      RefusedCase{"NoPointArray", [](NurbsSurface&) {}, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.mName; });

TEST(SurfaceEvaluator, RefusesPatchesItCannotEvaluate)
{
    // Sets control points and both outputs afresh on each call, since the Grid they point into
    // ends with the call. This lets one evaluator be used for several refusals in a row.
    auto refused = [](OzmSurfaceEvaluator& evaluator, std::vector<OzmVector4> control, int nu, int nv) {
        Grid grid;
        grid.mControl = std::move(control);
        // An empty vector may return a non-null data(), so null is passed explicitly to test that
        // case.
        evaluator.SetControlPoints(grid.mControl.empty() ? nullptr : grid.mControl.data(), nu, nv);
        grid.mPoints.assign(64, OzmVector4(Grid::kSentinel, 0, 0));
        grid.mNormals.assign(64, OzmVector4(Grid::kSentinel, 0, 0));
        evaluator.SetPointArray(grid.mPoints.data());
        evaluator.SetNormalArray(grid.mNormals.data());
        // The operand order matters: Evaluate has to run before Untouched looks at the buffer.
        return !evaluator.Evaluate(nullptr) && grid.Untouched();
    };
    const auto control = Points(5, 4, [](int c, int r) { return OzmVector4(c, r, 0); });
    // A closed Bezier ring of 5 points does not divide into spans of 3.
    Evaluator bezier(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBezier, OzmPatch::eBezier));
    bezier->SetUClosed(1);
    EXPECT_TRUE(refused(*bezier, control, 5, 4));
    // Dividing 5 points by a stride of 3 leaves 2 over, so there is no valid grid, and the count
    // reports that as 0.
    EXPECT_EQ(bezier->GetUPointCount(), 0u);
    // Fewer points than the order in an open direction.
    Evaluator open(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBSpline));
    EXPECT_TRUE(refused(*open, Points(3, 4, [](int c, int r) { return OzmVector4(c, r, 0); }), 3, 4));
    // No control points.
    EXPECT_TRUE(refused(*open, {}, 5, 4));
    // A direction without a basis.
    Evaluator bare(new OzmSurfaceEvaluator());
    // Built directly, because the factory would already have given both directions a basis.
    EXPECT_TRUE(refused(*bare, control, 5, 4));
    // An order outside 2..4.
    Evaluator ordered(OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBSpline));
    ordered->SetVOrder(5);
    EXPECT_TRUE(refused(*ordered, control, 5, 4));
}

TEST(NurbsEvaluator, LowOrdersReadOnlyTheirKnots)
{
    // Orders 2 and 3 on knot vectors of exactly their length (a read past
    // them shows under the address sanitizer).
    for (int order : {2, 3})
    {
        SCOPED_TRACE(order);
        NurbsSurface surface;
        surface.mUOrder = order;
        surface.mVOrder = order;
        surface.mNU = 4;
        surface.mNV = 3;
        surface.mUKnots.clear();
        // Removes the default V knots, which would otherwise stay in front of the new ones.
        surface.mVKnots.clear();
        for (int i = 0; i < 4 + order; ++i) surface.mUKnots.push_back(i);
        for (int i = 0; i < 3 + order; ++i) surface.mVKnots.push_back(i);
        // Asks for a capacity equal to the size, so that a read past the last knot leaves the
        // allocation instead of landing in spare room.
        surface.mUKnots.shrink_to_fit();
        surface.mVKnots.shrink_to_fit();
        surface.mGrid.mControl = Points(4, 3, [](int c, int r) { return OzmVector4(c, r, c * r); });
        Evaluator evaluator = surface.Make();
        OzmWeightedMapping mapping(12, 200);
        ASSERT_TRUE(surface.mGrid.Run(*evaluator, &mapping));
        // Order 2 gives 3 spans and 4 * 3 + 1 = 13 points, order 3 gives 2 spans and 9.
        EXPECT_EQ(surface.mGrid.mU, unsigned(4 * (4 - order + 1) + 1));
        // Every grid point's relations sum to 1 (weights 1) and name at most
        // order x order control points.
        for (unsigned g = 0; g < surface.mGrid.mU * surface.mGrid.mV; ++g)
        {
            EXPECT_NEAR(mapping.GetRelationSum(OzmWeightedMapping::eDestination, int(g), false), 1.0, 1e-12) << g;
            EXPECT_LE(mapping.GetRelationCount(OzmWeightedMapping::eDestination, int(g)), order * order) << g;
        }
    }
}
}  // namespace
