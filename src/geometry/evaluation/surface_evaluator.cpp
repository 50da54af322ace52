#include "geometry/evaluation/surface_evaluator.h"

#include <climits>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "geometry/evaluation/lanes.h"
#include "geometry/evaluation/nurbs_surface_evaluator.h"
#include "scenegraph/weighted_mapping.h"

namespace {
struct PatchKind
{
    int mOrder;
    unsigned mStride;
    double mMatrix[16];
};

// Indexed by OzmPatch::EType: Bezier, quadric Bezier, cardinal, B-spline,
// linear.
const PatchKind kPatchKinds[5] = {
    {4, 3, {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0}},
    {3, 2, {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {4, 1, {-0.5, 1, -0.5, 0, 1.5, -2.5, 0, 1, -1.5, 2, 0.5, 0, 0.5, -0.5, 0, 0}},
    {4, 1, {-1.0 / 6, 0.5, -0.5, 1.0 / 6, 0.5, -1, 0, 2.0 / 3, -0.5, 0.5, 0.5, 1.0 / 6, 1.0 / 6, 0, 0, 0}},
    {2, 1, {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// A grid point's position, derivatives and normal (the cross product of
// the derivatives) from its x, y, z sums.
inline void StoreGridSample(const double* p, const double* pU, const double* pV, bool writeUnitW, OzmVector4& point,
                            OzmVector4& normal, OzmVector4* du, OzmVector4* dv)
{
    point[0] = p[0];
    point[1] = p[1];
    point[2] = p[2];
    if (du)
    {
        *du = OzmVector4(pU[0], pU[1], pU[2], 0);
        *dv = OzmVector4(pV[0], pV[1], pV[2], 0);
    }
    normal[0] = pV[1] * pU[2] - pV[2] * pU[1];
    normal[1] = pV[2] * pU[0] - pV[0] * pU[2];
    normal[2] = pV[0] * pU[1] - pV[1] * pU[0];
    if (writeUnitW)
    {
        point[3] = 1.0;
        normal[3] = 1.0;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OZM_WIDE_ROWS 1
// One grid row's points, derivatives and normals from the row blend with
// x, y, z and w in one 256-bit register: each lane takes the two-lane
// code's operations in its order (products and sums rounded one by one),
// so the results are its bits.
template <class Sample>
__attribute__((target("avx2"))) void EvaluateRowWide(const Sample* us, int pu, const double* blend, bool rational,
                                                     bool writeUnitW, OzmVector4* points, OzmVector4* normals,
                                                     OzmVector4* du, OzmVector4* dv)
{
    for (int a = 0; a < pu; ++a)
    {
        const Sample& su = us[a];
        __m256d p = _mm256_setzero_pd(), pU = p, pV = p;
        for (int ku = 0; ku < 4; ++ku)
        {
            const double* q = blend + 8 * su.mIndex[ku];
            const __m256d bu = _mm256_set1_pd(su.mBasis[ku]);
            const __m256d bd = _mm256_set1_pd(su.mDerivative[ku]);
            const __m256d value = _mm256_loadu_pd(q);
            const __m256d along = _mm256_loadu_pd(q + 4);
            p = _mm256_add_pd(p, _mm256_mul_pd(bu, value));
            pU = _mm256_add_pd(pU, _mm256_mul_pd(bd, value));
            pV = _mm256_add_pd(pV, _mm256_mul_pd(bu, along));
        }
        if (rational)
        {
            // Quotient rule: P = A / W, P' = (A' - P W') / W.
            const __m256d w = _mm256_permute4x64_pd(p, 0xff);
            const __m256d wU = _mm256_permute4x64_pd(pU, 0xff);
            const __m256d wV = _mm256_permute4x64_pd(pV, 0xff);
            p = _mm256_div_pd(p, w);
            pU = _mm256_div_pd(_mm256_sub_pd(pU, _mm256_mul_pd(p, wU)), w);
            pV = _mm256_div_pd(_mm256_sub_pd(pV, _mm256_mul_pd(p, wV)), w);
        }
        alignas(32) double point[4], u[4], v[4];
        _mm256_store_pd(point, p);
        _mm256_store_pd(u, pU);
        _mm256_store_pd(v, pV);
        StoreGridSample(point, u, v, writeUnitW, points[a], normals[a], du ? du + a : nullptr, du ? dv + a : nullptr);
    }
}

bool gWideRowsAllowed = true;

bool WideRows()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && gWideRowsAllowed;
}
#endif

// One subtraction brings every neighbourhood index into range (the checks
// before evaluation guarantee it).
inline int Wrap(int index, int count)
{
    return index >= count ? index - count : index;
}
}  // namespace

// ---- Factories and set-up -------------------------------------------------------------------

OzmSurfaceEvaluator* OzmSurfaceEvaluator::CreatePatchEvaluator(int uKind, int vKind)
{
    if (uKind < 0 || uKind > 4 || vKind < 0 || vKind > 4) return nullptr;
    auto* evaluator = new OzmSurfaceEvaluator();
    evaluator->SetUPatchType(uKind);
    evaluator->SetVPatchType(vKind);
    return evaluator;
}

OzmNurbsSurfaceEvaluator* OzmSurfaceEvaluator::CreateNurbsEvaluator(int uOrder, int vOrder)
{
    auto* evaluator = new OzmNurbsSurfaceEvaluator();
    evaluator->SetUOrder(uOrder);
    evaluator->SetVOrder(vOrder);
    return evaluator;
}

OzmSurfaceEvaluator::OzmSurfaceEvaluator() = default;
OzmSurfaceEvaluator::~OzmSurfaceEvaluator() = default;

// Every setter that changes the sampling clears the cached counts and
// marks the tables stale; the converter never changes a live evaluator's
// layout, so rebuilding on such a change costs nothing in practice.
void OzmSurfaceEvaluator::SetUClosed(int closed)
{
    mU.mClosed = closed;
    mU.mPointCount = 0;
    mTablesStale = true;
}

void OzmSurfaceEvaluator::SetVClosed(int closed)
{
    mV.mClosed = closed;
    mV.mPointCount = 0;
    mTablesStale = true;
}

unsigned OzmSurfaceEvaluator::SetUSteps(unsigned steps)
{
    mU.mSteps = steps ? steps : 1;
    mU.mPointCount = 0;
    mTablesStale = true;
    return mU.mSteps;
}

unsigned OzmSurfaceEvaluator::SetVSteps(unsigned steps)
{
    mV.mSteps = steps ? steps : 1;
    mV.mPointCount = 0;
    mTablesStale = true;
    return mV.mSteps;
}

void OzmSurfaceEvaluator::SetUOrder(int order)
{
    mU.mOrder = order;
    mU.mPointCount = 0;
    mTablesStale = true;
}

void OzmSurfaceEvaluator::SetVOrder(int order)
{
    mV.mOrder = order;
    mV.mPointCount = 0;
    mTablesStale = true;
}

void OzmSurfaceEvaluator::SetUSpanStride(unsigned stride)
{
    mU.mStride = stride;
    mU.mPointCount = 0;
    mTablesStale = true;
}

void OzmSurfaceEvaluator::SetVSpanStride(unsigned stride)
{
    mV.mStride = stride;
    mV.mPointCount = 0;
    mTablesStale = true;
}

int OzmSurfaceEvaluator::SetControlPoints(OzmVector4* points, int uCount, int vCount)
{
    mControlPoints = points;
    // The same counts keep the tables: a blend-shape target reuses them.
    if (uCount != mU.mCount || vCount != mV.mCount) mTablesStale = true;
    mU.mCount = uCount;
    mV.mCount = vCount;
    mU.mPointCount = 0;
    mV.mPointCount = 0;
    mControlPointsChanged = true;
    return 0;
}

int OzmSurfaceEvaluator::SetArray(int, void*)
{
    return 0;
}

void OzmSurfaceEvaluator::SetBasisMatrix(Direction& direction, const double matrix[16])
{
    for (int i = 0; i < 16; ++i) direction.mBasis[i / 4][i % 4] = matrix[i];
    direction.mHasBasis = true;
}

void OzmSurfaceEvaluator::SetUBasisMatrix(const double matrix[16])
{
    SetBasisMatrix(mU, matrix);
    mTablesStale = true;
}

void OzmSurfaceEvaluator::SetVBasisMatrix(const double matrix[16])
{
    SetBasisMatrix(mV, matrix);
    mTablesStale = true;
}

bool OzmSurfaceEvaluator::SetUPatchType(int kind)
{
    if (kind < 0 || kind > 4) return false;
    SetUBasisMatrix(kPatchKinds[kind].mMatrix);
    SetUOrder(kPatchKinds[kind].mOrder);
    SetUSpanStride(kPatchKinds[kind].mStride);
    SetUSteps(4);
    return true;
}

bool OzmSurfaceEvaluator::SetVPatchType(int kind)
{
    if (kind < 0 || kind > 4) return false;
    SetVBasisMatrix(kPatchKinds[kind].mMatrix);
    SetVOrder(kPatchKinds[kind].mOrder);
    SetVSpanStride(kPatchKinds[kind].mStride);
    SetVSteps(4);
    return true;
}

void OzmSurfaceEvaluator::SetCardinal(Direction& direction, double c)
{
    const double s = c / 2;
    const double matrix[16] = {-s, 2 * s, -s, 0, 2 - s, s - 3, 0, 1, s - 2, 3 - 2 * s, s, 0, s, -s, 0, 0};
    direction.mCardinal = c;
    SetBasisMatrix(direction, matrix);
}

void OzmSurfaceEvaluator::SetUCardinalBasis(double c)
{
    SetCardinal(mU, c);
    SetUOrder(4);
    SetUSpanStride(1);
}

void OzmSurfaceEvaluator::SetVCardinalBasis(double c)
{
    SetCardinal(mV, c);
    SetVOrder(4);
    SetVSpanStride(1);
}

// ---- Counts and checks ----------------------------------------------------------------------

bool OzmSurfaceEvaluator::DirectionValid(const Direction& direction) const
{
    const int n = direction.mCount;
    if (!direction.mHasBasis || direction.mOrder < 2 || direction.mOrder > 4 || direction.mStride < 1) return false;
    if (direction.Open()) return n >= direction.mOrder;
    // A closed direction fits n / stride spans around its ring.
    return n >= 3 && unsigned(n) % direction.mStride == 0;
}

bool OzmSurfaceEvaluator::InputsValid() const
{
    // The homogeneous copy of a NURBS holds four doubles per control point.
    return mControlPoints && mPoints && mNormals && int64_t(mU.mCount) * mV.mCount <= INT_MAX / 4;
}

unsigned OzmSurfaceEvaluator::CountPoints(const Direction& direction) const
{
    if (!DirectionValid(direction)) return 0;
    const uint64_t n = unsigned(direction.mCount);
    const uint64_t spans =
        direction.Open() ? (n - unsigned(direction.mOrder)) / direction.mStride + 1 : n / direction.mStride;
    const uint64_t points = spans * direction.mStride * direction.mSteps + (direction.Open() ? 1 : 0);
    return points > INT_MAX ? 0 : unsigned(points);
}

unsigned OzmSurfaceEvaluator::GetUPointCount()
{
    if (mU.mPointCount == 0) mU.mPointCount = CountPoints(mU);
    return mU.mPointCount;
}

unsigned OzmSurfaceEvaluator::GetVPointCount()
{
    if (mV.mPointCount == 0) mV.mPointCount = CountPoints(mV);
    return mV.mPointCount;
}

// ---- Sampling tables --------------------------------------------------------------------------

bool OzmSurfaceEvaluator::PrepareSamples(Direction& direction, bool isU)
{
    const unsigned points = CountPoints(direction);
    if (points == 0) return false;
    const unsigned perSpan = direction.mStride * direction.mSteps;
    // The basis at every sample position of a span, t advancing by repeated
    // addition of 1 / n; one record serves that position in every span.
    // The derivatives are scaled by 0.5 / n.
    const double step = 1.0 / perSpan;
    const double scale = 0.5 / perSpan;
    OzmArray<Sample> positions;
    positions.Resize(int(perSpan + 1));
    double t = 0;
    for (unsigned s = 0; s <= perSpan; ++s, t += step)
    {
        const auto& m = direction.mBasis;
        Sample& position = positions.GetArray()[s];
        for (int i = 0; i < 4; ++i)
        {
            position.mBasis[i] = ((m[i][0] * t + m[i][1]) * t + m[i][2]) * t + m[i][3];
            position.mDerivative[i] = ((3 * m[i][0] * t + 2 * m[i][1]) * t + m[i][2]) * scale;
        }
    }
    // Span j starts at control point j x stride; the last span of an open
    // direction also takes the sample at its end.
    const unsigned spans = (points - (direction.Open() ? 1 : 0)) / perSpan;
    direction.mSamples.Resize(int(points));
    Sample* sample = direction.mSamples.GetArray();
    const int rowScale = isU ? 1 : mU.mCount;
    for (unsigned j = 0; j < spans; ++j)
    {
        const unsigned count = perSpan + (direction.Open() && j + 1 == spans ? 1 : 0);
        for (unsigned s = 0; s < count; ++s, ++sample)
        {
            *sample = positions.GetAt(int(s));
            sample->mFirst = int(j * direction.mStride);
            for (int k = 0; k < 4; ++k) sample->mIndex[k] = Wrap(sample->mFirst + k, direction.mCount) * rowScale;
        }
    }
    return true;
}

void OzmSurfaceEvaluator::AllowWideRows(bool allow)
{
#ifdef OZM_WIDE_ROWS
    gWideRowsAllowed = allow;
#else
    (void)allow;
#endif
}

bool OzmSurfaceEvaluator::Prepare()
{
    if (!mTablesStale) return true;
    if (!PrepareSamples(mU, true) || !PrepareSamples(mV, false)) return false;
    const int64_t total = int64_t(mU.mSamples.GetCount()) * mV.mSamples.GetCount();
    if (total > INT_MAX) return false;
    mTablesStale = false;
    return true;
}

// ---- Evaluation -------------------------------------------------------------------------------

bool OzmSurfaceEvaluator::Evaluate(OzmWeightedMapping* mapping)
{
    if (!DirectionValid(mU) || !DirectionValid(mV) || !InputsValid()) return false;
    const int64_t total = int64_t(CountPoints(mU)) * CountPoints(mV);
    if (total <= 0 || total > INT_MAX) return false;
    if (!Prepare()) return false;
    if (mControlPointsChanged) AnalyseCollapsedEdges();
    EvaluateGrid();
    mU.mPointCount = unsigned(mU.mSamples.GetCount());
    mV.mPointCount = unsigned(mV.mSamples.GetCount());
    if (mapping) EvaluateMapping(mapping);
    return true;
}

void OzmSurfaceEvaluator::EvaluateGrid()
{
    static_assert(sizeof(OzmVector4) == 4 * sizeof(double), "control points are read as four doubles");
    EvaluateGridFrom(mControlPoints[0].Buffer(), false);
}

void OzmSurfaceEvaluator::EvaluateMapping(OzmWeightedMapping* mapping)
{
    EvaluateMappingFrom(mapping, nullptr);
}

void OzmSurfaceEvaluator::EvaluateGridFrom(const double* control, bool rational)
{
    const int pu = mU.mSamples.GetCount();
    const int pv = mV.mSamples.GetCount();
    const Sample* us = mU.mSamples.GetArray();
    const Sample* vs = mV.mSamples.GetArray();
    // Only the repair of a collapsed edge reads the derivatives: without
    // one they are neither kept nor written (a new page per grid point).
    const bool keepDerivatives = mUStartCollapsed || mUEndCollapsed || mVStartCollapsed || mVEndCollapsed;
    if (keepDerivatives)
    {
        mUDerivatives.Resize(pu * pv);
        mVDerivatives.Resize(pu * pv);
    }
    else
    {
        mUDerivatives.Clear();
        mVDerivatives.Clear();
    }
    OzmVector4* du = mUDerivatives.GetArray();
    OzmVector4* dv = mVDerivatives.GetArray();
    // Per grid row, every control column blended along V first (value and V
    // derivative); each grid point then blends four of those along U.
    const int nu = mU.mCount;
    mRowBlend.Resize(8 * nu, true);
    double* blend = mRowBlend.GetArray();
    int g = 0;
    for (int b = 0; b < pv; ++b)
    {
        const Sample& sv = vs[b];
        for (int column = 0; column < nu; ++column)
        {
            double r[4] = {0, 0, 0, 0};
            double d[4] = {0, 0, 0, 0};
            for (int kv = 0; kv < 4; ++kv)
            {
                const double* q = control + 4 * (sv.mIndex[kv] + column);
                const double bv = sv.mBasis[kv];
                const double bd = sv.mDerivative[kv];
                for (int c = 0; c < 4; ++c)
                {
                    r[c] += bv * q[c];
                    d[c] += bd * q[c];
                }
            }
            double* out = blend + 8 * column;
            for (int c = 0; c < 4; ++c)
            {
                out[c] = r[c];
                out[4 + c] = d[c];
            }
        }
#ifdef OZM_WIDE_ROWS
        if (WideRows())
        {
            EvaluateRowWide(us, pu, blend, rational, mWriteUnitW, mPoints + g, mNormals + g,
                            keepDerivatives ? du + g : nullptr, keepDerivatives ? dv + g : nullptr);
            g += pu;
            continue;
        }
#endif
        for (int a = 0; a < pu; ++a, ++g)
        {
            const Sample& su = us[a];
            // Coordinates x, y and z, w as pairs of lanes (each lane the
            // scalar sum, operation for operation).
            OzmLanes p01 = {0, 0}, p23 = {0, 0}, pU01 = {0, 0}, pU23 = {0, 0}, pV01 = {0, 0}, pV23 = {0, 0};
            for (int ku = 0; ku < 4; ++ku)
            {
                const double* q = blend + 8 * su.mIndex[ku];
                const double bu = su.mBasis[ku];
                const double bd = su.mDerivative[ku];
                const OzmLanes q01 = OzmLoadLanes(q), q23 = OzmLoadLanes(q + 2);
                const OzmLanes d01 = OzmLoadLanes(q + 4), d23 = OzmLoadLanes(q + 6);
                p01 += bu * q01;
                p23 += bu * q23;
                pU01 += bd * q01;
                pU23 += bd * q23;
                pV01 += bu * d01;
                pV23 += bu * d23;
            }
            if (rational)
            {
                // Quotient rule: P = A / W, P' = (A' - P W') / W (what the
                // w lanes become is not used).
                const double w = p23[1], wU = pU23[1], wV = pV23[1];
                p01 /= w;
                p23 /= w;
                pU01 = (pU01 - p01 * wU) / w;
                pU23 = (pU23 - p23 * wU) / w;
                pV01 = (pV01 - p01 * wV) / w;
                pV23 = (pV23 - p23 * wV) / w;
            }
            const double p[3] = {p01[0], p01[1], p23[0]};
            const double pU[3] = {pU01[0], pU01[1], pU23[0]};
            const double pV[3] = {pV01[0], pV01[1], pV23[0]};
            StoreGridSample(p, pU, pV, mWriteUnitW, mPoints[g], mNormals[g], keepDerivatives ? du + g : nullptr,
                            keepDerivatives ? dv + g : nullptr);
        }
    }
    RepairCollapsedNormals();
}

void OzmSurfaceEvaluator::EvaluateMappingFrom(OzmWeightedMapping* mapping, const double* weights)
{
    const int pu = mU.mSamples.GetCount();
    const int pv = mV.mSamples.GetCount();
    const Sample* us = mU.mSamples.GetArray();
    const Sample* vs = mV.mSamples.GetArray();
    int g = 0;
    for (int b = 0; b < pv; ++b)
        for (int a = 0; a < pu; ++a, ++g)
            for (int kv = 0; kv < 4; ++kv)
                for (int ku = 0; ku < 4; ++ku)
                {
                    const int index = vs[b].mIndex[kv] + us[a].mIndex[ku];
                    double weight = us[a].mBasis[ku] * vs[b].mBasis[kv];
                    if (weights) weight *= weights[index];
                    // A NaN weight is not equal to 0 and is kept.
                    if (weight != 0) mapping->Add(index, g, weight);
                }
}

// ---- Collapsed edges ----------------------------------------------------------------------------

void OzmSurfaceEvaluator::AnalyseCollapsedEdges()
{
    const int nu = mU.mCount;
    const int nv = mV.mCount;
    // Points first to first + count x stride along a line, summed per axis.
    auto collapsed = [&](int first, int count, int stride) {
        double sum[3] = {0, 0, 0};
        for (int i = 1; i < count; ++i)
        {
            const OzmVector4& a = mControlPoints[first + (i - 1) * stride];
            const OzmVector4& b = mControlPoints[first + i * stride];
            for (int c = 0; c < 3; ++c) sum[c] += std::fabs(b[c] - a[c]);
        }
        return sum[0] < 1e-8 && sum[1] < 1e-8 && sum[2] < 1e-8;
    };
    auto row = [&](int r) { return collapsed(r * nu, nu, 1); };
    auto column = [&](int c) { return collapsed(c, nv, nu); };
    mVStartCollapsed = row(0) || row(1);
    mVEndCollapsed = row(nv - 2) || row(nv - 1);
    mUStartCollapsed = column(0) || column(1);
    mUEndCollapsed = column(nu - 2) || column(nu - 1);
    mControlPointsChanged = false;
}

bool OzmSurfaceEvaluator::IsUStartCollapsed()
{
    if (mControlPointsChanged && mControlPoints && mU.mCount >= 2 && mV.mCount >= 2) AnalyseCollapsedEdges();
    return mUStartCollapsed;
}

bool OzmSurfaceEvaluator::IsUEndCollapsed()
{
    IsUStartCollapsed();
    return mUEndCollapsed;
}

bool OzmSurfaceEvaluator::IsVStartCollapsed()
{
    IsUStartCollapsed();
    return mVStartCollapsed;
}

bool OzmSurfaceEvaluator::IsVEndCollapsed()
{
    IsUStartCollapsed();
    return mVEndCollapsed;
}

// On a collapsed edge the derivative along the edge vanishes: it is taken
// from the neighbouring grid line and one normal serves the whole edge.
// Later steps overwrite the corners.
void OzmSurfaceEvaluator::RepairCollapsedNormals()
{
    const int pu = mU.mSamples.GetCount();
    const int pv = mV.mSamples.GetCount();
    // One grid line only: no neighbouring line to take a derivative from.
    if (pu < 2 || pv < 2) return;
    const OzmVector4* du = mUDerivatives.GetArray();
    const OzmVector4* dv = mVDerivatives.GetArray();
    auto at = [pu](int u, int v) { return v * pu + u; };
    auto cross = [](const OzmVector4& a, const OzmVector4& b) {
        return OzmVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
    };
    auto write = [&](int index, const OzmVector4& n) {
        for (int c = 0; c < 3; ++c) mNormals[index][c] = n[c];
    };
    if (mUStartCollapsed)
    {
        const OzmVector4 n = cross(dv[at(1, 0)], du[at(0, 0)]);
        for (int v = 0; v < pv; ++v) write(at(0, v), n);
    }
    if (mUEndCollapsed)
    {
        const OzmVector4 n = cross(dv[at(pu - 2, 0)], du[at(pu - 1, 0)]);
        for (int v = 0; v < pv; ++v) write(at(pu - 1, v), n);
    }
    if (mVStartCollapsed)
    {
        const OzmVector4 n = cross(dv[at(0, 0)], du[at(0, 1)]);
        for (int u = 0; u < pu; ++u) write(at(u, 0), n);
    }
    if (mVEndCollapsed)
    {
        const OzmVector4 n = cross(dv[at(0, pv - 1)], du[at(0, pv - 2)]);
        for (int u = 0; u < pu; ++u) write(at(u, pv - 1), n);
    }
}
