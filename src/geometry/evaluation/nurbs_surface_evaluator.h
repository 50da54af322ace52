#pragma once
// OzmNurbsSurfaceEvaluator: the surface evaluator for rational B-spline
// surfaces. Per direction a knot vector (count + order knots open, count +
// 2 x order - 1 closed) and an order of 2 to 4; one weight per control
// point. The knot spans longer than 1e-8 carry the grid, each sampled at
// steps points from its start by repeated addition of length / (steps +
// 1e-8), so the last sample of an open direction stays inside its
// half-open span.
//
// Evaluate also refuses knots that decrease, a direction without a
// non-degenerate span, a missing knot vector or weight array, and a weight
// that is not positive and finite. The rational sums use the weights
// present at each Evaluate.

#include "geometry/evaluation/surface_evaluator.h"

class OzmNurbsSurfaceEvaluator : public OzmSurfaceEvaluator
{
public:
    // The kinds of SetArray.
    enum EArray : int
    {
        eWeights = 0,
        eUKnots = 1,
        eVKnots = 2,
        eScratch = 5
    };

    OzmNurbsSurfaceEvaluator() = default;

    // eWeights: one double per control point; eUKnots, eVKnots: the knot
    // vectors, holding the counts above; eScratch and kinds 3, 4 are
    // accepted and not used (the evaluator keeps its own scratch). Returns 0.
    int SetArray(int kind, void* array) override;
    // Knot vectors with their lengths: a vector shorter than the direction
    // needs is refused by Evaluate instead of read past.
    void SetUKnotVector(const double* knots, int count);
    void SetVKnotVector(const double* knots, int count);

    // Cardinal bases play no part here.
    void SetUCardinalBasis(double) override {}
    void SetVCardinalBasis(double) override {}

    // Non-degenerate knot spans of the direction's carrying range: those
    // [knots[i], knots[i + 1]] longer than 1e-8, order - 1 <= i < count -
    // order.
    static int CountKnotSpans(const double* knots, int knotCount, int order);
    // Knots a direction needs: count + order open, count + 2 x order - 1
    // closed.
    static int KnotsNeeded(int count, int order, bool closed);

protected:
    bool DirectionValid(const Direction& direction) const override;
    bool InputsValid() const override;
    bool PrepareSamples(Direction& direction, bool isU) override;
    unsigned CountPoints(const Direction& direction) const override;
    void EvaluateGrid() override;
    void EvaluateMapping(OzmWeightedMapping* mapping) override;
    const double* MappingWeights() const override { return mWeights; }

private:
    struct Knots
    {
        const double* mValues = nullptr;
        int mCount = -1;  // -1: as many as the direction needs
    };
    const Knots& KnotsOf(const Direction& direction) const { return &direction == &mU ? mUKnots : mVKnots; }
    int KnotCount(const Direction& direction) const;

    Knots mUKnots;
    Knots mVKnots;
    const double* mWeights = nullptr;
    // Homogeneous control points (w x, w y, w z, w).
    OzmArray<double> mHomogeneous;
};
