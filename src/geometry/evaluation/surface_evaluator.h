#pragma once
// OzmSurfaceEvaluator: samples a tensor-product surface on a regular grid
// of parameter values, writing per grid point its position and normal (the
// derivative along V crossed with the one along U, not normalised), and on
// request the weight of every contributing control point into a weighted
// mapping. This class evaluates the patch kinds, whose basis per direction
// is a polynomial given by a 4 x 4 matrix; OzmNurbsSurfaceEvaluator derives
// from it for rational B-spline surfaces.
//
// Grid points are numbered row by row (v x U point count + u), control
// points likewise (row x U count + column). Every grid point blends a four
// by four neighbourhood of control points starting at its span's first
// control point; an index past the count wraps once.
//
// Evaluate checks its inputs and refuses, writing nothing, when a direction
// cannot be evaluated (see Evaluate). The sampling tables are built on the
// first Evaluate and again only after a setter that changes them, so a
// second Evaluate with other control points of the same counts (a blend
// shape's target) reuses them. The caller keeps the borrowed arrays alive.

#include <cstdint>

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector4.h"

class OzmNurbsSurfaceEvaluator;
class OzmWeightedMapping;

class OzmSurfaceEvaluator : public OzmHookAllocated
{
public:
    // A new evaluator with the patch kinds (OzmPatch::EType values) applied
    // to U and V; null when either kind is outside 0..4.
    static OzmSurfaceEvaluator* CreatePatchEvaluator(int uKind, int vKind);
    // A new NURBS evaluator with the two orders set.
    static OzmNurbsSurfaceEvaluator* CreateNurbsEvaluator(int uOrder, int vOrder);

    OzmSurfaceEvaluator();
    virtual ~OzmSurfaceEvaluator();
    OzmSurfaceEvaluator(const OzmSurfaceEvaluator&) = delete;
    OzmSurfaceEvaluator& operator=(const OzmSurfaceEvaluator&) = delete;

    // Writes x, y, z of every grid point and normal (w untouched), then the
    // relations (control point, grid point, weight) of every non-zero weight
    // into mapping when one is given. False, writing nothing, when a
    // direction has fewer control points than its order (open) or fewer
    // than 3 (closed), an order outside 2..4, no basis, a closed direction
    // whose count is not a multiple of its span stride, or when the control
    // points, points or normals are missing (and, for NURBS, see there).
    bool Evaluate(OzmWeightedMapping* mapping);
    // After Evaluate, what it relates to grid point g without a mapping:
    // the 16 control points of the neighbourhood and their weights, in the
    // order Evaluate adds them (V offset major), zero weights included.
    // False for g outside the grid.
    bool GetGridPointWeights(int g, int indices[16], double weights[16]) const;
    // After Evaluate, the samples those weights come from, per direction (U
    // when isU): grid points are GetGridSampleCount(false) rows of
    // GetGridSampleCount(true). Sample s gives its four neighbourhood
    // offsets (columns for U, row x U count for V; index kv x 4 + ku is
    // V offset kv + U offset ku) and basis values; false for s outside.
    // The weight of a neighbour is U basis x V basis, then times the
    // neighbour's factor when GetGridWeightFactors is not null.
    int GetGridSampleCount(bool isU) const { return (isU ? mU : mV).mSamples.GetCount(); }
    bool GetGridSample(bool isU, int s, int offsets[4], double basis[4]) const;
    const double* GetGridWeightFactors() const { return MappingWeights(); }

    // Where the processor has 256-bit registers a grid row is evaluated
    // four coordinates at a time, with the same bits; false keeps every
    // evaluator of the process on the two-lane code (to compare them).
    static void AllowWideRows(bool allow);

    // 1 closed (indices wrap, the last grid point is not repeated); any
    // other value open.
    void SetUClosed(int closed);
    void SetVClosed(int closed);
    bool IsUClosed() const { return mU.mClosed == 1; }
    bool IsVClosed() const { return mV.mClosed == 1; }
    // Subdivisions per span stride; 0 is stored as 1. Returns the value stored.
    unsigned SetUSteps(unsigned steps);
    unsigned SetVSteps(unsigned steps);
    void SetUOrder(int order);
    void SetVOrder(int order);
    void SetUSpanStride(unsigned stride);
    void SetVSpanStride(unsigned stride);

    // The collapsed-edge analysis of the current control points (run first
    // when they changed): a row or column whose consecutive points differ
    // by less than 1e-8 in x, y and z, summed, is collapsed; the start edge
    // checks lines 0 and 1, the end edge the last two.
    bool IsUStartCollapsed();
    bool IsUEndCollapsed();
    bool IsVStartCollapsed();
    bool IsVEndCollapsed();

    // Borrowed output arrays of U point count x V point count records.
    void SetPointArray(OzmVector4* points) { mPoints = points; }
    void SetNormalArray(OzmVector4* normals) { mNormals = normals; }
    // With it set, Evaluate also writes 1 as the w of every point and
    // normal, so that a caller filling a mesh need not pass over the
    // arrays again.
    void SetWriteUnitW(bool write) { mWriteUnitW = write; }
    // Grid points per direction: spans x samples per span, plus 1 when
    // open; 0 while the direction cannot be evaluated.
    virtual unsigned GetUPointCount();
    virtual unsigned GetVPointCount();

    // Borrowed, uCount x vCount records (x, y, z used; NURBS weights are
    // separate). Other counts than before rebuild the tables.
    int SetControlPoints(OzmVector4* points, int uCount, int vCount);
    // NURBS arrays (see OzmNurbsSurfaceEvaluator); nothing here. Returns 0.
    virtual int SetArray(int kind, void* array);

    // Basis matrices, row i the t^3, t^2, t, 1 coefficients of basis
    // function i.
    void SetUBasisMatrix(const double matrix[16]);
    void SetVBasisMatrix(const double matrix[16]);
    // Kind 0..4 (OzmPatch::EType): its matrix, order and span stride, and 4
    // steps. Another value changes nothing and answers false.
    bool SetUPatchType(int kind);
    bool SetVPatchType(int kind);
    // The cardinal basis with tension c (1 gives the eCardinal matrix),
    // order 4 and stride 1; the steps stay.
    virtual void SetUCardinalBasis(double c);
    virtual void SetVCardinalBasis(double c);

protected:
    // Per grid sample of a direction: the first control point of its span
    // (before wrapping), the neighbourhood's four wrapped offsets (columns
    // for U, row x U count for V), four basis values and four derivatives.
    struct Sample
    {
        int mFirst;
        int mIndex[4];
        double mBasis[4];
        double mDerivative[4];
    };

    struct Direction
    {
        int mClosed = 0;
        int mOrder = 4;
        unsigned mSteps = 4;
        unsigned mStride = 1;
        unsigned mPointCount = 0;  // cached; 0 not computed
        int mCount = 0;
        bool mHasBasis = false;
        double mBasis[4][4] = {};
        double mCardinal = 0.0;
        OzmArray<Sample> mSamples;
        bool Open() const { return mClosed != 1; }
    };

    // Whether the direction's inputs can be evaluated.
    virtual bool DirectionValid(const Direction& direction) const;
    // Everything Evaluate needs besides the directions.
    virtual bool InputsValid() const;
    // Fills the samples of the direction (P records); false when it has none.
    virtual bool PrepareSamples(Direction& direction, bool isU);
    virtual unsigned CountPoints(const Direction& direction) const;
    // Points, derivatives and normals of every grid point.
    virtual void EvaluateGrid();
    virtual void EvaluateMapping(OzmWeightedMapping* mapping);
    // Per control point, the factor of its mapping weights; null for none.
    virtual const double* MappingWeights() const { return nullptr; }

    // The shared separable sum over the neighbourhood: per grid point,
    // coordinates of a homogeneous control array of four doubles per point
    // (stride 4). Writes point, dP/du and dP/dv; rational divides by w.
    void EvaluateGridFrom(const double* control, bool rational);
    void EvaluateMappingFrom(OzmWeightedMapping* mapping, const double* weights);
    void AnalyseCollapsedEdges();
    void RepairCollapsedNormals();
    void MarkTablesStale() { mTablesStale = true; }

    Direction mU;
    Direction mV;
    OzmVector4* mControlPoints = nullptr;
    OzmVector4* mPoints = nullptr;
    OzmVector4* mNormals = nullptr;
    // dP/du and dP/dv per grid point (x, y, z).
    OzmArray<OzmVector4> mUDerivatives;
    OzmArray<OzmVector4> mVDerivatives;
    // Per control column, the current grid row's V blend and its V
    // derivative (eight doubles).
    OzmArray<double> mRowBlend;
    bool mTablesStale = true;
    bool mWriteUnitW = false;
    bool mControlPointsChanged = true;
    bool mUStartCollapsed = false;
    bool mUEndCollapsed = false;
    bool mVStartCollapsed = false;
    bool mVEndCollapsed = false;

private:
    static void SetBasisMatrix(Direction& direction, const double matrix[16]);
    static bool SetPatchType(Direction& direction, int kind);
    static void SetCardinal(Direction& direction, double c);
    bool Prepare();
};

// Inline: the skin transfer calls it once per grid point.
inline bool OzmSurfaceEvaluator::GetGridPointWeights(int g, int indices[16], double weights[16]) const
{
    const int pu = mU.mSamples.GetCount();
    const int pv = mV.mSamples.GetCount();
    if (g < 0 || pu <= 0 || g / pu >= pv) return false;
    const Sample& su = mU.mSamples.GetArray()[g % pu];
    const Sample& sv = mV.mSamples.GetArray()[g / pu];
    // The same products as EvaluateMappingFrom, bit for bit.
    const double* factors = MappingWeights();
    for (int kv = 0; kv < 4; ++kv)
        for (int ku = 0; ku < 4; ++ku)
        {
            const int index = sv.mIndex[kv] + su.mIndex[ku];
            const double weight = su.mBasis[ku] * sv.mBasis[kv];
            indices[4 * kv + ku] = index;
            weights[4 * kv + ku] = factors ? weight * factors[index] : weight;
        }
    return true;
}

inline bool OzmSurfaceEvaluator::GetGridSample(bool isU, int s, int offsets[4], double basis[4]) const
{
    const OzmArray<Sample>& samples = (isU ? mU : mV).mSamples;
    if (s < 0 || s >= samples.GetCount()) return false;
    const Sample& sample = samples.GetArray()[s];
    for (int k = 0; k < 4; ++k)
    {
        offsets[k] = sample.mIndex[k];
        basis[k] = sample.mBasis[k];
    }
    return true;
}
