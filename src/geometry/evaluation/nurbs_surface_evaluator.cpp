/*
 * Supplies the rational B-spline steps that the base class's Evaluate runs: checking the inputs,
 * sampling the basis per direction, and summing weighted control points. Evaluate validates first,
 * has PrepareSamples fill stale tables, then lets EvaluateGrid and EvaluateMapping read them.
 * Knots and weights are borrowed pointers that must stay alive until Evaluate is done. Knot values
 * are baked into the tables, so after changing them in place the knot setter must be called again.
 */
#include "geometry/evaluation/nurbs_surface_evaluator.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {
constexpr double kKnotTolerance = 1e-8;

// The order nonzero basis functions of knot interval i (those of control
// points i - order + 1 .. i) and their first derivatives at t, by the
// triangular Cox-de Boor scheme. The interval is non-degenerate and the
// knots non-decreasing, so no denominator is 0; only knots i - order + 2 ..
// i + order - 1 are read.
void BasisAt(const double* knots, int i, int order, double t, double* values, double* derivatives)
{
    const int p = order - 1;
    // Column j holds the basis values of degree j on and above the diagonal. The size is why
    // DirectionValid admits no order above 4.
    double ndu[4][4];
    double left[4];
    double right[4];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j)
    {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r)
        {
            ndu[j][r] = right[r + 1] + left[j - r];  // knot differences below the diagonal
            const double temp = ndu[r][j - 1] / ndu[j][r];
            // For order 2 on the interval from 0 to 1 at t = 0.25, left is 0.25 and right 0.75,
            // giving the values 0.75 and 0.25 and, further down, the derivatives -1 and 1.
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int r = 0; r <= p; ++r)
    {
        values[r] = ndu[r][p];
        double d = 0.0;
        // The first and the last function have only one lower-degree neighbour, so each term has
        // its own guard.
        if (r >= 1) d += ndu[r - 1][p - 1] / ndu[p][r - 1];
        if (r <= p - 1) d -= ndu[r][p - 1] / ndu[p][r];
        derivatives[r] = d * p;
    }
}
}  // namespace

int OzmNurbsSurfaceEvaluator::KnotsNeeded(int count, int order, bool closed)
{
    // Five control points of order 4 need 9 knots open and 12 closed; the 64-bit sum lets a result
    // too large for int become -1.
    const int64_t needed = closed ? int64_t(count) + 2 * int64_t(order) - 1 : int64_t(count) + order;
    return needed > INT_MAX || needed < 0 ? -1 : int(needed);
}

int OzmNurbsSurfaceEvaluator::CountKnotSpans(const double* knots, int knotCount, int order)
{
    int spans = 0;
    // The open knots 0 0 0 0 1 2 2 2 2 at order 4 are visited at i = 3 and 4 only, giving 2 spans;
    // null knots give 0.
    for (int i = order - 1; knots && i < knotCount - order; ++i)
        if (knots[i + 1] - knots[i] > kKnotTolerance) ++spans;
    return spans;
}

int OzmNurbsSurfaceEvaluator::SetArray(int kind, void* array)
{
    switch (kind)
    {
    case eWeights:
        // The tables stay valid here, since the samples hold the plain basis without weights.
        mWeights = static_cast<const double*>(array);
        break;
    case eUKnots:
        // A length of -1 means unknown: DirectionValid then cannot compare it and reads as many
        // knots as the direction needs.
        SetUKnotVector(static_cast<const double*>(array), -1);
        break;
    case eVKnots:
        SetVKnotVector(static_cast<const double*>(array), -1);
        break;
    default:
        break;
    }
    mU.mPointCount = 0;
    mV.mPointCount = 0;
    return 0;
}

void OzmNurbsSurfaceEvaluator::SetUKnotVector(const double* knots, int count)
{
    mUKnots = Knots{knots, count};
    mU.mPointCount = 0;
    MarkTablesStale();
}

void OzmNurbsSurfaceEvaluator::SetVKnotVector(const double* knots, int count)
{
    mVKnots = Knots{knots, count};
    mV.mPointCount = 0;
    MarkTablesStale();
}

int OzmNurbsSurfaceEvaluator::KnotCount(const Direction& direction) const
{
    return KnotsNeeded(direction.mCount, direction.mOrder, !direction.Open());
}

bool OzmNurbsSurfaceEvaluator::DirectionValid(const Direction& direction) const
{
    const int n = direction.mCount;
    const int order = direction.mOrder;
    // A closed direction may have fewer points than its order, but at least 3, so that one
    // subtraction wraps every index: with 3 points the largest is 2 + 3 = 5, which becomes 2.
    if (order < 2 || order > 4 || n < (direction.Open() ? order : 3)) return false;
    const Knots& knots = KnotsOf(direction);
    const int needed = KnotCount(direction);
    if (!knots.mValues || needed < 0 || (knots.mCount >= 0 && knots.mCount < needed)) return false;
    for (int i = 1; i < needed; ++i)
        if (!(knots.mValues[i] >= knots.mValues[i - 1])) return false;  // decreasing, or NaN
    return CountKnotSpans(knots.mValues, needed, order) > 0;
}

bool OzmNurbsSurfaceEvaluator::InputsValid() const
{
    if (!OzmSurfaceEvaluator::InputsValid() || !mWeights) return false;
    const int64_t total = int64_t(mU.mCount) * mV.mCount;
    // Positive weights keep the divisor W of the rational sums above 0, as the basis values are
    // not negative.
    for (int64_t i = 0; i < total; ++i)
        if (!(mWeights[i] > 0) || !std::isfinite(mWeights[i])) return false;
    return true;
}

unsigned OzmNurbsSurfaceEvaluator::CountPoints(const Direction& direction) const
{
    if (!DirectionValid(direction)) return 0;
    const uint64_t spans = unsigned(CountKnotSpans(KnotsOf(direction).mValues, KnotCount(direction), direction.mOrder));
    // Two spans at 4 steps give 9 points open and 8 closed, where the end coincides with the
    // start.
    const uint64_t points = spans * direction.mSteps + (direction.Open() ? 1 : 0);
    return points > INT_MAX ? 0 : unsigned(points);
}

bool OzmNurbsSurfaceEvaluator::PrepareSamples(Direction& direction, bool isU)
{
    const unsigned points = CountPoints(direction);
    if (points == 0) return false;
    const double* knots = KnotsOf(direction).mValues;
    const int needed = KnotCount(direction);
    const int order = direction.mOrder;
    const int spans = CountKnotSpans(knots, needed, order);
    // V indices are stored as row offsets, so that a U and a V index simply add up: with 5
    // columns, row 2 and column 3 give 10 + 3 = 13.
    const int rowScale = isU ? 1 : mU.mCount;
    // CountPoints must skip the same spans as the loop below, or the sample pointer would not end
    // exactly at the array's end.
    direction.mSamples.Resize(int(points));
    Sample* sample = direction.mSamples.GetArray();
    int span = 0;
    for (int i = order - 1; i < needed - order; ++i)
    {
        const double start = knots[i];
        const double length = knots[i + 1] - start;
        if (!(length > kKnotTolerance)) continue;  // degenerate: skipped
        ++span;
        const unsigned count = direction.mSteps + (direction.Open() && span == spans ? 1 : 0);
        // The divisor keeps the open end's last sample inside the
        // half-open span.
        const double step = length / (double(direction.mSteps) + 1e-8);
        double t = start;
        for (unsigned s = 0; s < count; ++s, ++sample, t += step)
        {
            sample->mFirst = i - (order - 1);
            for (int k = 0; k < 4; ++k)
            {
                sample->mBasis[k] = 0.0;
                sample->mDerivative[k] = 0.0;
                // Below order 4 the surplus entries keep a zero basis but still need an index in
                // range, because the grid sums read all four.
                sample->mIndex[k] = (sample->mFirst + k >= direction.mCount ? sample->mFirst + k - direction.mCount
                                                                            : sample->mFirst + k) *
                                    rowScale;
            }
            BasisAt(knots, i, order, t, sample->mBasis, sample->mDerivative);
        }
    }
    return true;
}

void OzmNurbsSurfaceEvaluator::EvaluateGrid()
{
    // Homogeneous control points, so that one sum gives A and W together.
    const int total = mU.mCount * mV.mCount;
    // InputsValid has limited the control points to INT_MAX / 4, so this product fits an int.
    mHomogeneous.Resize(4 * total, true);
    double* h = mHomogeneous.GetArray();
    for (int i = 0; i < total; ++i)
    {
        const double w = mWeights[i];
        const OzmVector4& q = mControlPoints[i];
        h[4 * i] = w * q[0];
        h[4 * i + 1] = w * q[1];
        h[4 * i + 2] = w * q[2];
        h[4 * i + 3] = w;
    }
    EvaluateGridFrom(h, true);
}

// The relations are not divided by W, so those of one grid point add up to its W rather than to 1.
void OzmNurbsSurfaceEvaluator::EvaluateMapping(OzmWeightedMapping* mapping)
{
    // Each relation is the basis product times the control point's weight.
    EvaluateMappingFrom(mapping, mWeights);
}
