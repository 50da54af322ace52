// The surface evaluators on a 200 x 200 bicubic rational NURBS surface
// (clamped uniform knots, 4 steps: 789 x 789 grid points) and on a
// 200 x 200 B-spline patch, next to a bare loop that runs Cox-de Boor for
// every grid point (positions, derivatives and normals, the same
// parameters). Targets: within 1.5x of the bare loop; a second Evaluate
// with new control points (a blend-shape target) reusing the tables.
// bench/surface_evaluator_bench.py sets the per-point figure beside an
// independent Python B-spline library evaluating the same surface.
//
// With --points it prints only the NURBS grid's ns per point (for the
// Python companion).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_timer.h"
#include "geometry/evaluation/nurbs_surface_evaluator.h"
#include "geometry/evaluation/surface_evaluator.h"
#include "geometry/patch.h"
#include "scenegraph/weighted_mapping.h"

namespace {
constexpr int kCount = 200;
constexpr int kOrder = 4;
constexpr unsigned kSteps = 4;

// Input shared by the evaluators and the bare loop. Points and weights are stored row by row with
// c, the u index, running fastest; BareLoop's index depends on that order. mTarget keeps the x and
// y of mControl and changes the heights, and the one knot vector serves both directions.
struct Surface
{
    std::vector<OzmVector4> mControl;
    std::vector<OzmVector4> mTarget;
    std::vector<double> mWeights;
    std::vector<double> mKnots;

    Surface()
    {
        for (int r = 0; r < kCount; ++r)
            for (int c = 0; c < kCount; ++c)
            {
                mControl.emplace_back(c, r, std::sin(0.1 * c) * std::cos(0.07 * r), 1);
                mTarget.emplace_back(c, r, std::cos(0.05 * c) * std::sin(0.09 * r), 1);
                // Weights cycle through 1, 1.25 and 1.5; r = 1, c = 2 gives 4 % 3 = 1, so 1.25.
                // All are positive, which keeps the rational divisor above zero.
                mWeights.push_back(1.0 + 0.25 * ((c + 2 * r) % 3));
            }
        // Clamped uniform: 4 zeros, 1 .. 196, 4 times 197.
        for (int i = 0; i < kCount + kOrder; ++i)
            mKnots.push_back(i < kOrder ? 0 : i >= kCount ? kCount - kOrder + 1 : i - kOrder + 1);
    }
};

// The caller deletes the result and must attach the point and normal arrays itself before
// evaluating.
OzmSurfaceEvaluator* NewNurbs(Surface& surface, const std::vector<OzmVector4>& control)
{
    OzmNurbsSurfaceEvaluator* evaluator = OzmSurfaceEvaluator::CreateNurbsEvaluator(kOrder, kOrder);
    evaluator->SetUSteps(kSteps);
    evaluator->SetVSteps(kSteps);
    // The cast drops a const that this function's parameter added: the callers pass vectors of a
    // Surface that is not const.
    evaluator->SetControlPoints(const_cast<OzmVector4*>(control.data()), kCount, kCount);
    evaluator->SetUKnotVector(surface.mKnots.data(), int(surface.mKnots.size()));
    evaluator->SetVKnotVector(surface.mKnots.data(), int(surface.mKnots.size()));
    evaluator->SetArray(OzmNurbsSurfaceEvaluator::eWeights, surface.mWeights.data());
    return evaluator;
}

// Cox-de Boor at t on knot interval i: order values and derivatives.
void Basis(const double* knots, int i, double t, double* values, double* derivatives)
{
    // One table holds two things: on and above the diagonal, column j has the basis values of
    // degree j; below it, row j has the knot differences they were divided by. The derivatives
    // need both, so the table is kept whole. The interval must not be empty, and t must lie on it.
    double ndu[kOrder][kOrder];
    double left[kOrder];
    double right[kOrder];
    ndu[0][0] = 1;
    for (int j = 1; j < kOrder; ++j)
    {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r)
        {
            // This sum is knots[i + r + 1] - knots[i + 1 - j + r]. The two knots lie on either
            // side of interval i, so the difference is above zero even among the repeated end
            // knots.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            // Each lower-degree value feeds two neighbours: one share goes into entry r, the other
            // is carried to entry r + 1. Halfway between unit-spaced knots, degree 1 gives 0.5 and
            // 0.5.
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    const int p = kOrder - 1;
    for (int r = 0; r <= p; ++r)
    {
        values[r] = ndu[r][p];
        double d = 0;
        // The derivative is p times the difference of two degree p - 1 values, each over its knot
        // difference. The first and last functions have one such neighbour, hence the two
        // conditions. Each quotient is added once and subtracted once over r, so the derivatives
        // sum to zero up to rounding.
        if (r >= 1) d += ndu[r - 1][p - 1] / ndu[p][r - 1];
        if (r <= p - 1) d -= ndu[r][p - 1] / ndu[p][r];
        derivatives[r] = d * p;
    }
}

// Every grid point from scratch: both bases, the rational sums, the
// quotient-rule derivatives and the normal.
void BareLoop(const Surface& surface, const std::vector<double>& parameters, const std::vector<int>& intervals,
              std::vector<OzmVector4>& points, std::vector<OzmVector4>& normals)
{
    // points and normals must already hold p * p entries; g fills them with the u parameter
    // running fastest.
    const int p = int(parameters.size());
    const double* knots = surface.mKnots.data();
    size_t g = 0;
    for (int b = 0; b < p; ++b)
        for (int a = 0; a < p; ++a, ++g)
        {
            double bu[kOrder], du[kOrder], bv[kOrder], dv[kOrder];
            Basis(knots, intervals[size_t(a)], parameters[size_t(a)], bu, du);
            // b is fixed in the inner loop, yet its basis is computed again for each point. Moving
            // this out would make the baseline cheaper than the per-point evaluation it stands
            // for.
            Basis(knots, intervals[size_t(b)], parameters[size_t(b)], bv, dv);
            // Interval i is shaped by control points i - 3 to i. Intervals run from 3 to 199, so
            // the first index runs from 0 to 196 and the block stays inside the 200 points.
            const int c0 = intervals[size_t(a)] - (kOrder - 1);
            const int r0 = intervals[size_t(b)] - (kOrder - 1);
            double s[4] = {}, su[4] = {}, sv[4] = {};
            for (int kv = 0; kv < kOrder; ++kv)
                for (int ku = 0; ku < kOrder; ++ku)
                {
                    const size_t index = size_t(r0 + kv) * kCount + size_t(c0 + ku);
                    const OzmVector4& q = surface.mControl[index];
                    const double w = surface.mWeights[index];
                    // Weighted coordinates make the sums linear; the division comes after them.
                    // The weight is taken from mWeights, and q[3] is not read.
                    const double h[4] = {w * q[0], w * q[1], w * q[2], w};
                    for (int c = 0; c < 4; ++c)
                    {
                        s[c] += bu[ku] * bv[kv] * h[c];
                        su[c] += du[ku] * bv[kv] * h[c];
                        sv[c] += bu[ku] * dv[kv] * h[c];
                    }
                }
            double pu[3], pv[3];
            for (int c = 0; c < 3; ++c)
            {
                // s[c] has to be divided first, because the next two lines use the finished point.
                // s[3] stays undivided, as the loop stops before it.
                s[c] /= s[3];
                pu[c] = (su[c] - s[c] * su[3]) / s[3];
                pv[c] = (sv[c] - s[c] * sv[3]) / s[3];
            }
            points[g] = OzmVector4(s[0], s[1], s[2]);
            // Cross product of the v tangent with the u tangent, not scaled to unit length.
            // Tangents (1, 0, 0) in u and (0, 1, 0) in v give (0, 0, -1).
            normals[g] =
                OzmVector4(pv[1] * pu[2] - pv[2] * pu[1], pv[2] * pu[0] - pv[0] * pu[2], pv[0] * pu[1] - pv[1] * pu[0]);
        }
}
}  // namespace

int main(int argc, char** argv)
{
    Surface surface;
    // 197 intervals of 4 steps and one closing point: 197 * 4 + 1 = 789, so 622,521 grid points.
    const unsigned perDirection = (kCount - kOrder + 1) * kSteps + 1;
    const double gridPoints = double(perDirection) * perDirection;
    std::vector<OzmVector4> points(static_cast<size_t>(gridPoints));
    std::vector<OzmVector4> normals(static_cast<size_t>(gridPoints));

    // The same sample parameters as the evaluator: per span, repeated
    // addition of 1 / (steps + 1e-8).
    std::vector<double> parameters;
    std::vector<int> intervals;
    // Starts at the last of the repeated zeros and stops before the repeated end knots, so every
    // interval visited has length 1.
    for (int i = kOrder - 1; i < kCount; ++i)
    {
        double t = surface.mKnots[size_t(i)];
        // The small addend makes the step slightly less than 0.25. Four steps end about 2.5e-9
        // short of the next knot, so even the closing sample at the surface's end still belongs to
        // interval 199.
        const double step = (surface.mKnots[size_t(i) + 1] - t) / (kSteps + 1e-8);
        // The last interval takes a fifth sample to close the grid: 196 * 4 + 5 = 789, matching
        // perDirection.
        for (unsigned s = 0; s < kSteps + (i + 1 == kCount ? 1 : 0); ++s, t += step)
        {
            parameters.push_back(t);
            intervals.push_back(i);
        }
    }

    if (argc > 1 && std::strcmp(argv[1], "--points") == 0)
    {
        OzmSurfaceEvaluator* evaluator = NewNurbs(surface, surface.mControl);
        evaluator->SetPointArray(points.data());
        evaluator->SetNormalArray(normals.data());
        // Creating the evaluator stays outside the measured body; handing over the control points
        // is part of it.
        const OzmBenchResult result = OzmBenchMeasure({.ops = gridPoints, .repeats = 5}, [&] {
            evaluator->SetControlPoints(surface.mControl.data(), kCount, kCount);
            evaluator->Evaluate(nullptr);
        });
        std::printf("%.3f\n", result.NsPerOp());
        delete evaluator;
        return 0;
    }

    std::printf("Surface evaluation, %u x %u grid points from %d x %d control points\n", perDirection, perDirection,
                kCount, kCount);
    OzmBenchCompare(
        "NURBS, first Evaluate (tables built)", {.ops = gridPoints, .unit = "point", .repeats = 5},
        [&] {
            OzmSurfaceEvaluator* evaluator;
            {
                // The inner block ends the untimed stretch before Evaluate, which is why the
                // pointer is declared outside it.
                OzmBenchUntimed untimed;
                evaluator = NewNurbs(surface, surface.mControl);
                evaluator->SetPointArray(points.data());
                evaluator->SetNormalArray(normals.data());
            }
            evaluator->Evaluate(nullptr);
            // Lasts to the end of the body, so the delete is not timed either.
            OzmBenchUntimed untimed;
            delete evaluator;
        },
        "bare Cox-de Boor per grid point", [&] { BareLoop(surface, parameters, intervals, points, normals); });

    OzmSurfaceEvaluator* evaluator = NewNurbs(surface, surface.mControl);
    evaluator->SetPointArray(points.data());
    evaluator->SetNormalArray(normals.data());
    // Builds the tables before the comparison starts; without this call the first repeat would
    // include that work.
    evaluator->Evaluate(nullptr);
    OzmBenchCompare(
        "NURBS, second Evaluate with a target's points", {.ops = gridPoints, .unit = "point", .repeats = 5},
        [&] {
            // Knots, weights, steps and output arrays stay as they were; new points are all that a
            // blend-shape target changes.
            evaluator->SetControlPoints(surface.mTarget.data(), kCount, kCount);
            evaluator->Evaluate(nullptr);
        },
        "first Evaluate",
        [&] {
            OzmSurfaceEvaluator* fresh;
            {
                OzmBenchUntimed untimed;
                fresh = NewNurbs(surface, surface.mControl);
                fresh->SetPointArray(points.data());
                fresh->SetNormalArray(normals.data());
            }
            fresh->Evaluate(nullptr);
            OzmBenchUntimed untimed;
            delete fresh;
        });

    OzmBenchCompare(
        "NURBS with the mapping", {.ops = gridPoints, .unit = "point", .repeats = 3},
        [&] {
            OzmWeightedMapping* mapping;
            {
                OzmBenchUntimed untimed;
                // Made anew for each call, for 40,000 control points and 622,521 grid points. The
                // evaluator still has the target's points from the comparison above.
                mapping = new OzmWeightedMapping(kCount * kCount, int(gridPoints));
            }
            evaluator->Evaluate(mapping);
            OzmBenchUntimed untimed;
            delete mapping;
        },
        "bare Cox-de Boor per grid point", [&] { BareLoop(surface, parameters, intervals, points, normals); });
    delete evaluator;

    OzmSurfaceEvaluator* patch = OzmSurfaceEvaluator::CreatePatchEvaluator(OzmPatch::eBSpline, OzmPatch::eBSpline);
    patch->SetControlPoints(surface.mControl.data(), kCount, kCount);
    // No steps are set for the patch, so the output arrays are sized from the counts it reports,
    // once it has its control points.
    const double patchPoints = double(patch->GetUPointCount()) * patch->GetVPointCount();
    std::vector<OzmVector4> patchOut(static_cast<size_t>(patchPoints));
    std::vector<OzmVector4> patchNormals(static_cast<size_t>(patchPoints));
    patch->SetPointArray(patchOut.data());
    patch->SetNormalArray(patchNormals.data());
    OzmBenchCompare(
        "B-spline patch, Evaluate", {.ops = patchPoints, .unit = "point", .repeats = 5},
        [&] { patch->Evaluate(nullptr); }, "bare Cox-de Boor per grid point (NURBS)",
        [&] { BareLoop(surface, parameters, intervals, points, normals); });
    delete patch;
    return 0;
}
