// The parallel-slices path of OzmMeshAssembly: a mesh built straight from
// the file's own arrays, large ones in slices on the task pool.

#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ozm_task_pool.h"
#include "fileio/assemble/element_fill.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/read/byte_cursor.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/status.h"

namespace {
// Elements a mesh built from slices takes.
constexpr int kMostElements = 64;

int32_t LoadInt(const unsigned char* at)
{
    return OzmLoad<int32_t>(at, false);
}

float LoadFloat(const unsigned char* at)
{
    return OzmLoad<float>(at, false);
}

// Items [begin, end) of an array of float triples as (x, y, z, 1).
void WidenTriples(const unsigned char* from, OzmVector4* to, int begin, int end)
{
    int i = begin;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0);
    // Four items as three 16-byte loads: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
    for (; i + 4 <= end; i += 4)
    {
        const float* f = reinterpret_cast<const float*>(from + 12 * size_t(i));
        const __m128 v0 = _mm_loadu_ps(f), v1 = _mm_loadu_ps(f + 4), v2 = _mm_loadu_ps(f + 8);
        const __m128d x0y0 = _mm_cvtps_pd(v0), z0x1 = _mm_cvtps_pd(_mm_movehl_ps(v0, v0));
        const __m128d y1z1 = _mm_cvtps_pd(v1), x2y2 = _mm_cvtps_pd(_mm_movehl_ps(v1, v1));
        const __m128d z2x3 = _mm_cvtps_pd(v2), y3z3 = _mm_cvtps_pd(_mm_movehl_ps(v2, v2));
        double* d = to[i].Buffer();
        _mm_storeu_pd(d, x0y0);
        _mm_storeu_pd(d + 2, _mm_unpacklo_pd(z0x1, one));
        _mm_storeu_pd(d + 4, _mm_shuffle_pd(z0x1, y1z1, 1));
        _mm_storeu_pd(d + 6, _mm_unpackhi_pd(y1z1, one));
        _mm_storeu_pd(d + 8, x2y2);
        _mm_storeu_pd(d + 10, _mm_unpacklo_pd(z2x3, one));
        _mm_storeu_pd(d + 12, _mm_shuffle_pd(z2x3, y3z3, 1));
        _mm_storeu_pd(d + 14, _mm_unpackhi_pd(y3z3, one));
    }
    // A 16-byte load takes the next item's first float too: the last item
    // is left to the loop below, which reads no further than it.
    for (; i + 1 < end; ++i)
    {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(from + 12 * size_t(i)));
        double* d = to[i].Buffer();
        _mm_storeu_pd(d, _mm_cvtps_pd(v));
        _mm_storeu_pd(d + 2, _mm_unpacklo_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), one));
    }
#endif
    for (; i < end; ++i)
    {
        const unsigned char* at = from + 12 * size_t(i);
        to[i] = OzmVector4(LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8), 1.0);
    }
}

// Items [begin, end) of an array of float pairs.
void WidenPairs(const unsigned char* from, OzmVector2* to, int begin, int end)
{
    int i = begin;
#if defined(__SSE2__)
    // Two pairs per 16-byte load.
    for (; i + 2 <= end; i += 2)
    {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(from + 8 * size_t(i)));
        _mm_storeu_pd(to[i].Buffer(), _mm_cvtps_pd(v));
        _mm_storeu_pd(to[i + 1].Buffer(), _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
#endif
    for (; i < end; ++i)
    {
        const unsigned char* at = from + 8 * size_t(i);
        to[i] = OzmVector2(LoadFloat(at), LoadFloat(at + 4));
    }
}

// Whether a face whose first corners are p0, p1 and last pl keeps its
// order when faces turning at their first corner are reversed:
// b.(a x (a x b)) is (a.b)^2 - |a|^2 |b|^2, below zero unless the edges
// are parallel.
inline bool KeepsWinding(const OzmVector4& p0, const OzmVector4& p1, const OzmVector4& pl)
{
    const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double b[3] = {p0[0] - pl[0], p0[1] - pl[1], p0[2] - pl[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double d[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
    return b[0] * d[0] + b[1] * d[1] + b[2] * d[2] >= 0.0;
}

#if defined(__SSE2__)
// KeepsWinding of two faces at once, one in each lane: the same operations
// in the same order, so the same answers. Bit 0 is the first face's, bit 1
// the second's.
inline int KeepsWinding2(const OzmVector4& p0, const OzmVector4& p1, const OzmVector4& pl, const OzmVector4& r0,
                         const OzmVector4& r1, const OzmVector4& rl)
{
    const auto lanes = [](const OzmVector4& p, const OzmVector4& r, __m128d& x, __m128d& y, __m128d& z) {
        const __m128d pxy = _mm_loadu_pd(p.Buffer()), rxy = _mm_loadu_pd(r.Buffer());
        x = _mm_unpacklo_pd(pxy, rxy);
        y = _mm_unpackhi_pd(pxy, rxy);
        z = _mm_loadh_pd(_mm_load_sd(p.Buffer() + 2), r.Buffer() + 2);
    };
    __m128d x0, y0, z0, x1, y1, z1, xl, yl, zl;
    lanes(p0, r0, x0, y0, z0);
    lanes(p1, r1, x1, y1, z1);
    lanes(pl, rl, xl, yl, zl);
    const __m128d a0 = _mm_sub_pd(x1, x0), a1 = _mm_sub_pd(y1, y0), a2 = _mm_sub_pd(z1, z0);
    const __m128d b0 = _mm_sub_pd(x0, xl), b1 = _mm_sub_pd(y0, yl), b2 = _mm_sub_pd(z0, zl);
    const __m128d c0 = _mm_sub_pd(_mm_mul_pd(a1, b2), _mm_mul_pd(a2, b1));
    const __m128d c1 = _mm_sub_pd(_mm_mul_pd(a2, b0), _mm_mul_pd(a0, b2));
    const __m128d c2 = _mm_sub_pd(_mm_mul_pd(a0, b1), _mm_mul_pd(a1, b0));
    const __m128d d0 = _mm_sub_pd(_mm_mul_pd(a1, c2), _mm_mul_pd(a2, c1));
    const __m128d d1 = _mm_sub_pd(_mm_mul_pd(a2, c0), _mm_mul_pd(a0, c2));
    const __m128d d2 = _mm_sub_pd(_mm_mul_pd(a0, c1), _mm_mul_pd(a1, c0));
    const __m128d dot = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, d0), _mm_mul_pd(b1, d1)), _mm_mul_pd(b2, d2));
    return _mm_movemask_pd(_mm_cmpge_pd(dot, _mm_setzero_pd()));
}

// Whether the corners in q0 and q1 all name one of points points: compared
// as signed after flipping the sign bit, which orders them as unsigned.
inline bool NamePoints(__m128i q0, __m128i q1, uint32_t points)
{
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i limit = _mm_xor_si128(_mm_set1_epi32(int32_t(points)), flip);
    const __m128i below =
        _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(q0, flip), limit), _mm_cmplt_epi32(_mm_xor_si128(q1, flip), limit));
    return _mm_movemask_epi8(below) == 0xffff;
}

__m128i LoadFour(const unsigned char* from)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

void StoreFour(int* to, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// PutQuad with the quad's corners q and mapped indices m in registers.
template <bool kMap, bool kThrough>
inline void PutQuad(int* list, int* map, int* through, __m128i q, __m128i m, int32_t s, int at, bool keep)
{
    const __m128i first = _mm_set1_epi32(s);
    if (keep)
    {
        StoreFour(list + at, q);
        if constexpr (kMap) StoreFour(map + at, _mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 3)));
        if constexpr (kThrough) StoreFour(through + at, m);
        return;
    }
    StoreFour(list + at, _mm_shuffle_epi32(q, 0x1b));
    if constexpr (kMap) StoreFour(map + at, _mm_add_epi32(first, _mm_setr_epi32(3, 2, 1, 0)));
    if constexpr (kThrough) StoreFour(through + at, _mm_shuffle_epi32(m, 0x1b));
}
#endif

// Where the faces of a slice go. Each kept corner's place in the file's
// list goes to map as it is, and to through by way of the indices there.
struct FaceTargets
{
    const unsigned char* mCounts = nullptr;
    const unsigned char* mCorners = nullptr;
    const OzmVector4* mPoints = nullptr;
    int mPointCount = 0;
    bool mReverseTurning = false;
    int* mList = nullptr;
    OzmPolygonRecord* mRecords = nullptr;
    int* mMap = nullptr;
    int* mThrough = nullptr;
    const unsigned char* mThroughIndices = nullptr;
};

// Writes a quad whose file corners q begin at s to corner at of the mesh,
// reversed unless keep; m are the indices at its file corners.
template <bool kMap, bool kThrough>
inline void PutQuad(int* list, int* map, int* through, const int32_t* q, const int32_t* m, int32_t s, int at, bool keep)
{
    if (keep)
    {
        std::memcpy(list + at, q, 16);
        if constexpr (kMap)
            for (int32_t j = 0; j < 4; ++j) map[at + j] = s + j;
        if constexpr (kThrough) std::memcpy(through + at, m, 16);
        return;
    }
    const int32_t r[4] = {q[3], q[2], q[1], q[0]};
    std::memcpy(list + at, r, 16);
    if constexpr (kMap)
        for (int32_t j = 0; j < 4; ++j) map[at + j] = s + 3 - j;
    if constexpr (kThrough)
    {
        const int32_t mr[4] = {m[3], m[2], m[1], m[0]};
        std::memcpy(through + at, mr, 16);
    }
}

// The faces [begin, end), whose first corner is s in the file's list, the
// first kept one polygon and corner at of the mesh. A face of fewer than
// the minimum corners is left out, its corners with it. False at a corner
// that names no point.
template <bool kMap, bool kThrough, bool kReverse>
bool BuildFaces(const FaceTargets& t, int begin, int end, int32_t s, int at, int polygon)
{
    // Locals: the stores below could otherwise alias the targets' fields.
    const uint32_t points = uint32_t(t.mPointCount);
    const unsigned char* const counts = t.mCounts;
    const unsigned char* const corners = t.mCorners;
    const OzmVector4* const cp = t.mPoints;
    int* const list = t.mList;
    OzmPolygonRecord* const records = t.mRecords;
    int* const map = t.mMap;
    int* const through = t.mThrough;
    const unsigned char* const indices = kThrough ? t.mThroughIndices : nullptr;
    for (int f = begin; f < end; ++f)
    {
        const int32_t k = LoadInt(counts + 4 * size_t(f));
#if defined(__SSE2__)
        const int32_t k1 = k == 4 && f + 1 < end ? LoadInt(counts + 4 * size_t(f) + 4) : 0;
        if (k1 == 4)
        {
            // Two quads side by side: their corners checked together and
            // their windings found in the lanes of one register.
            const __m128i q0 = LoadFour(corners + 4 * size_t(s)), q1 = LoadFour(corners + 4 * size_t(s) + 16);
            if (!NamePoints(q0, q1, points)) return false;
            records[polygon] = OzmPolygonRecord{at, 4, -1};
            records[polygon + 1] = OzmPolygonRecord{at + 4, 4, -1};
            polygon += 2;
            __m128i m0 = _mm_setzero_si128(), m1 = _mm_setzero_si128();
            if constexpr (kThrough)
            {
                m0 = LoadFour(indices + 4 * size_t(s));
                m1 = LoadFour(indices + 4 * size_t(s) + 16);
            }
            int keep = 3;
            if constexpr (kReverse)
            {
                int32_t q[8];
                std::memcpy(q, corners + 4 * size_t(s), 32);
                keep = KeepsWinding2(cp[q[0]], cp[q[1]], cp[q[3]], cp[q[4]], cp[q[5]], cp[q[7]]);
            }
            PutQuad<kMap, kThrough>(list, map, through, q0, m0, s, at, keep & 1);
            PutQuad<kMap, kThrough>(list, map, through, q1, m1, s + 4, at + 4, keep & 2);
            at += 8;
            s += 8;
            ++f;
            continue;
        }
#endif
        if (k == 4)
        {
            // Quads, the common face, as whole groups of four.
            int32_t q[4];
            std::memcpy(q, corners + 4 * size_t(s), 16);
            if ((uint32_t(q[0]) >= points) | (uint32_t(q[1]) >= points) | (uint32_t(q[2]) >= points) |
                (uint32_t(q[3]) >= points))
                return false;
            records[polygon++] = OzmPolygonRecord{at, 4, -1};
            int32_t m[4] = {0, 0, 0, 0};
            if constexpr (kThrough) std::memcpy(m, indices + 4 * size_t(s), 16);
            const bool keep = !kReverse || KeepsWinding(cp[q[0]], cp[q[1]], cp[q[3]]);
            PutQuad<kMap, kThrough>(list, map, through, q, m, s, at, keep);
            at += 4;
            s += 4;
            continue;
        }
        bool bad = false;
        for (int32_t j = 0; j < k; ++j) bad |= uint32_t(LoadInt(corners + 4 * size_t(s + j))) >= points;
        if (bad) return false;
        if (k < OzmMeshAssembly::kSliceMinimumCorners)
        {
            s += k;
            continue;
        }
        const int32_t c0 = LoadInt(corners + 4 * size_t(s));
        const int32_t c1 = LoadInt(corners + 4 * size_t(s + 1));
        const int32_t cl = LoadInt(corners + 4 * size_t(s + k - 1));
        const bool keep = !kReverse || KeepsWinding(cp[c0], cp[c1], cp[cl]);
        records[polygon++] = OzmPolygonRecord{at, k, -1};
        const int32_t step = keep ? 1 : -1;
        for (int32_t j = 0, corner = keep ? s : s + k - 1; j < k; ++j, corner += step, ++at)
        {
            list[at] = LoadInt(corners + 4 * size_t(corner));
            if constexpr (kMap) map[at] = corner;
            if constexpr (kThrough) through[at] = LoadInt(indices + 4 * size_t(corner));
        }
        s += k;
    }
    return true;
}

using FaceBuilder = bool (*)(const FaceTargets&, int, int, int32_t, int, int);

template <bool kReverse>
FaceBuilder PickFaceBuilder(bool map, bool through)
{
    if (map) return through ? &BuildFaces<true, true, kReverse> : &BuildFaces<true, false, kReverse>;
    return through ? &BuildFaces<false, true, kReverse> : &BuildFaces<false, false, kReverse>;
}

bool VectorKind(OzmMeshAssembly::EElement kind)
{
    return kind == OzmMeshAssembly::eElementNormal || kind == OzmMeshAssembly::eElementTangent ||
           kind == OzmMeshAssembly::eElementBinormal;
}

// The element's index array; null for a kind the slices do not take.
OzmLayerElementArrayTemplate<int>* IndexArray(OzmLayerElement& element, OzmMeshAssembly::EElement kind)
{
    if (VectorKind(kind)) return &static_cast<OzmLayerElementTemplate<OzmVector4>&>(element).GetIndexArray();
    if (kind == OzmMeshAssembly::eElementUV) return &static_cast<OzmLayerElementUV&>(element).GetIndexArray();
    if (kind == OzmMeshAssembly::eElementColor)
        return &static_cast<OzmLayerElementVertexColor&>(element).GetIndexArray();
    return nullptr;
}

OzmLayerElement* CreateElement(OzmMesh& mesh, const OzmMeshAssembly::SliceElement& data)
{
    switch (data.mKind)
    {
    case OzmMeshAssembly::eElementNormal:
        if (OzmLayerElementNormal* held = mesh.GetElementNormal(0)) return held;
        return mesh.CreateElementNormal();
    case OzmMeshAssembly::eElementTangent:
        return mesh.CreateElementTangent();
    case OzmMeshAssembly::eElementBinormal:
        return mesh.CreateElementBinormal();
    case OzmMeshAssembly::eElementUV:
        return mesh.CreateElementUV(data.mName ? data.mName : "", OzmLayerElement::eTextureDiffuse);
    case OzmMeshAssembly::eElementColor:
        return mesh.CreateElementVertexColor();
    default:
        return nullptr;
    }
}

// Item i's first float, its place in the values expanded through the
// element's value indices.
const unsigned char* ItemAt(const OzmMeshAssembly::SliceElement& data, int i)
{
    const uint64_t at = data.mValueIndices ? uint32_t(LoadInt(data.mValueIndices + 4 * size_t(i))) : uint64_t(i);
    return data.mValues + 4 * size_t(data.mWidth) * at;
}

// The element's items, widened from the file's floats.
void FillValues(OzmLayerElement& element, const OzmMeshAssembly::SliceElement& data)
{
    const int n = data.mValueCount;
    const int width = data.mWidth;
    const auto fourth = [&](const unsigned char* at) { return width > 3 ? double(LoadFloat(at + 12)) : 1.0; };
    if (VectorKind(data.mKind))
    {
        auto& direct = static_cast<OzmLayerElementTemplate<OzmVector4>&>(element).GetDirectArray();
        OzmVector4* out = OzmLockUnset(direct, n);
        if (!out) return;
        if (width == 3 && !data.mValueIndices)
            OzmForSlices(n, [&](int, int begin, int end) { WidenTriples(data.mValues, out, begin, end); });
        else
            OzmForSlices(n, [&](int, int begin, int end) {
                for (int i = begin; i < end; ++i)
                {
                    const unsigned char* at = ItemAt(data, i);
                    out[i] = OzmVector4(LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8), fourth(at));
                }
            });
        OzmUnlock(direct, out);
    }
    else if (data.mKind == OzmMeshAssembly::eElementUV)
    {
        auto& direct = static_cast<OzmLayerElementUV&>(element).GetDirectArray();
        OzmVector2* out = OzmLockUnset(direct, n);
        if (!out) return;
        if (width == 2 && !data.mValueIndices)
            OzmForSlices(n, [&](int, int begin, int end) { WidenPairs(data.mValues, out, begin, end); });
        else
            OzmForSlices(n, [&](int, int begin, int end) {
                for (int i = begin; i < end; ++i)
                {
                    const unsigned char* at = ItemAt(data, i);
                    out[i] = OzmVector2(LoadFloat(at), LoadFloat(at + 4));
                }
            });
        OzmUnlock(direct, out);
    }
    else if (data.mKind == OzmMeshAssembly::eElementColor)
    {
        auto& direct = static_cast<OzmLayerElementVertexColor&>(element).GetDirectArray();
        OzmColor* out = OzmLockUnset(direct, n);
        if (!out) return;
        OzmForSlices(n, [&](int, int begin, int end) {
            for (int i = begin; i < end; ++i)
            {
                const unsigned char* at = ItemAt(data, i);
                out[i] = OzmColor(LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8), fourth(at));
            }
        });
        OzmUnlock(direct, out);
    }
}
}  // namespace

bool OzmMeshAssembly::SliceIndicesBelow(const unsigned char* indices, uint64_t count, uint64_t limit)
{
    // No 32-bit index reaches a limit beyond them.
    if (limit > UINT32_MAX || count == 0) return true;
    if (count > uint64_t(INT32_MAX)) return false;
    const uint32_t below = uint32_t(limit);
    std::atomic<bool> outside{false};
    // Each slice ORs together whether each index is past the limit, which
    // vectorises.
    OzmForSlices(int(count), [&](int, int begin, int end) {
        uint32_t past = 0;
        for (int i = begin; i < end; ++i) past |= uint32_t(OzmLoad<uint32_t>(indices + 4 * size_t(i), false) >= below);
        if (past) outside.store(true, std::memory_order_relaxed);
    });
    return !outside.load();
}

bool OzmMeshAssembly::MeasureSlices(const SliceFaces& faces, OzmStatus& status)
{
    mSliceFaces = faces;
    mSliceMeasured = false;
    mSliceElements.Clear();
    mSlicePolygons = mSliceCorners = 0;
    mSliceCornerEnd = 0;
    for (SliceSums& sum : mSliceSums) sum = SliceSums();
    const int count = faces.mFaceCount > 0 ? faces.mFaceCount : 0;
    // The faces are built in the same slices, each knowing its sums.
    static_assert(kMostSlices <= kOzmMostFillSlices);
    mSliceCount = OzmFillSliceCount(count, kMostSlices);
    OzmForSlices(count, mSliceCount, [&](int slice, int begin, int end) {
        SliceSums& sum = mSliceSums[slice + 1];
        // Without branches, so that the loop vectorises; where the last
        // kept face ends is found from the slice's end afterwards.
        const unsigned char* const counts = faces.mCounts;
        int64_t all = 0, listed = 0;
        int kept = 0;
        int32_t sign = 0;
        for (int f = begin; f < end; ++f)
        {
            const int32_t k = LoadInt(counts + 4 * size_t(f));
            sign |= k;
            all += k;
            const bool keep = k >= kSliceMinimumCorners;
            listed += keep ? k : 0;
            kept += keep;
        }
        sum.mNegative = sign < 0;
        sum.mCorners = uint64_t(all);
        sum.mListed = listed;
        sum.mPolygons = kept;
        if (kept == 0) return;
        int64_t keptEnd = all;
        for (int f = end - 1;; --f)
        {
            const int32_t k = LoadInt(counts + 4 * size_t(f));
            if (k >= kSliceMinimumCorners) break;
            keptEnd -= k;
        }
        sum.mKeptEnd = keptEnd;
    });
    // Past the corners of the last kept face in the file's list.
    int64_t cornerEnd = 0;
    for (int i = 1; i <= mSliceCount; ++i)
    {
        if (mSliceSums[i].mNegative)
        {
            for (int f = OzmFillSliceBegin(count, mSliceCount, i - 1); f < OzmFillSliceBegin(count, mSliceCount, i);
                 ++f)
            {
                const int32_t k = LoadInt(faces.mCounts + 4 * size_t(f));
                if (k >= 0) continue;
                status.SetCode(OzmStatus::eIndexOutOfRange, "face %d has %d corners", f, k);
                break;
            }
            return false;
        }
        if (mSliceSums[i].mKeptEnd >= 0) cornerEnd = int64_t(mSliceSums[i - 1].mCorners) + mSliceSums[i].mKeptEnd;
        mSliceSums[i].mCorners += mSliceSums[i - 1].mCorners;
        mSliceSums[i].mListed += mSliceSums[i - 1].mListed;
        mSliceSums[i].mPolygons += mSliceSums[i - 1].mPolygons;
    }
    const uint64_t total = count > 0 ? mSliceSums[mSliceCount].mCorners : 0;
    if (total > faces.mCornerCount || total > uint64_t(INT32_MAX))
    {
        status.SetCode(OzmStatus::eIndexOutOfRange, "faces of %llu corners over a list of %llu",
                       static_cast<unsigned long long>(total), static_cast<unsigned long long>(faces.mCornerCount));
        return false;
    }
    mSliceCornerEnd = cornerEnd;
    mSliceCorners = count > 0 ? int(mSliceSums[mSliceCount].mListed) : 0;
    mSlicePolygons = count > 0 ? mSliceSums[mSliceCount].mPolygons : 0;
    mSliceMeasured = true;
    return true;
}

bool OzmMeshAssembly::AddSliceElement(const SliceElement& element)
{
    if (!mSliceMeasured) return false;
    if (mSliceElements.GetCount() >= kMostElements) return false;
    const bool vector = VectorKind(element.mKind) || element.mKind == eElementColor;
    if (!vector && element.mKind != eElementUV) return false;
    if (element.mWidth < (vector ? 3 : 2) || element.mWidth > 4 || element.mValueCount < 0 || !element.mValues)
        return false;
    if (element.mValueIndices &&
        !SliceIndicesBelow(element.mValueIndices, uint64_t(element.mValueCount), element.mValueListCount))
        return false;
    const uint64_t n = uint64_t(element.mValueCount);
    switch (element.mMapping)
    {
    case eSliceByPoint:
        if (n < uint64_t(mSliceFaces.mPointCount)) return false;
        break;
    case eSliceByFileCorner:
        if (!element.mCornerIndices)
        {
            if (int64_t(n) < mSliceCornerEnd) return false;
        }
        else if (int64_t(element.mCornerIndexCount) < mSliceCornerEnd ||
                 !SliceIndicesBelow(element.mCornerIndices, element.mCornerIndexCount, n))
            return false;
        break;
    case eSliceInCornerOrder:
        if (n < uint64_t(mSliceCorners)) return false;
        break;
    case eSlicePolygonPerCorner:
        if (n < uint64_t(mSlicePolygons)) return false;
        break;
    default:
        return false;
    }
    mSliceElements.Add(element);
    return true;
}

bool OzmMeshAssembly::BuildSlices(OzmMesh& mesh, OzmStatus& status)
{
    if (!mSliceMeasured)
    {
        status.SetCode(OzmStatus::eInvalidParameter, "faces not measured");
        return false;
    }
    const SliceFaces& faces = mSliceFaces;
    const int points = faces.mPointCount > 0 ? faces.mPointCount : 0;
    // Values go from the file straight into the mesh, nothing zero-filled
    // first.
    mesh.InitControlPoints(points, true);
    OzmVector4* cp = mesh.GetControlPoints();
    if (cp) OzmForSlices(points, [&](int, int begin, int end) { WidenTriples(faces.mPoints, cp, begin, end); });

    // The elements, before the faces: those by file corner get their index
    // written beside the corners. The first without corner indices takes
    // the corner map itself, the first with them the map through them;
    // any other is filled from the map afterwards (a list of its own when
    // no element takes the map).
    const int count = mSliceElements.GetCount();
    const SliceElement* elements = mSliceElements.GetArray();
    OzmLayerElement* made[kMostElements] = {};
    const int kept = count < kMostElements ? count : kMostElements;
    FaceTargets targets;
    int mapOwner = -1, throughOwner = -1;
    bool laterByCorner = false;
    for (int e = 0; e < kept; ++e)
    {
        const SliceElement& data = elements[e];
        made[e] = CreateElement(mesh, data);
        if (!made[e]) continue;
        const bool byCorner = data.mMapping == eSliceByFileCorner;
        const bool indexed = byCorner || data.mMapping == eSlicePolygonPerCorner;
        made[e]->SetMappingMode(data.mMapping == eSliceByPoint ? OzmLayerElement::eByControlPoint
                                                               : OzmLayerElement::eByPolygonVertex);
        made[e]->SetReferenceMode(indexed ? OzmLayerElement::eIndexToDirect : OzmLayerElement::eDirect);
        if (!byCorner) continue;
        if (!data.mCornerIndices && mapOwner < 0)
            mapOwner = e;
        else if (data.mCornerIndices && throughOwner < 0)
            throughOwner = e;
        else
            laterByCorner = true;
    }
    const int pc = mSlicePolygons, pv = mSliceCorners;
    OzmIntBuffer ownMap;
    if (mapOwner >= 0)
        targets.mMap = OzmLockUnset(*IndexArray(*made[mapOwner], elements[mapOwner].mKind), pv);
    else if (laterByCorner)
    {
        ownMap.Resize(pv);
        targets.mMap = ownMap.GetArray();
    }
    if (throughOwner >= 0)
    {
        targets.mThrough = OzmLockUnset(*IndexArray(*made[throughOwner], elements[throughOwner].mKind), pv);
        targets.mThroughIndices = elements[throughOwner].mCornerIndices;
    }

    // The faces' records and corners are written straight into the mesh.
    targets.mCounts = faces.mCounts;
    targets.mCorners = faces.mCorners;
    targets.mPoints = cp;
    targets.mPointCount = points;
    targets.mReverseTurning = faces.mReverseTurning;
    targets.mList = mesh.ExtendPolygonsUnset(pc, pv, targets.mRecords);
    const bool hasMap = targets.mMap != nullptr, hasThrough = targets.mThrough != nullptr;
    const FaceBuilder build =
        faces.mReverseTurning ? PickFaceBuilder<true>(hasMap, hasThrough) : PickFaceBuilder<false>(hasMap, hasThrough);
    std::atomic<bool> outside{false};
    OzmForSlices(faces.mFaceCount, mSliceCount, [&](int slice, int begin, int end) {
        const SliceSums& before = mSliceSums[slice];
        if (!build(targets, begin, end, int32_t(before.mCorners), int(before.mListed), before.mPolygons))
            outside.store(true, std::memory_order_relaxed);
    });
    // The elements by file corner that took no place beside the faces
    // follow the map while it is still locked.
    for (int e = 0; e < kept && laterByCorner && targets.mMap && !outside.load(); ++e)
    {
        const SliceElement& data = elements[e];
        if (!made[e] || e == mapOwner || e == throughOwner || data.mMapping != eSliceByFileCorner) continue;
        OzmLayerElementArrayTemplate<int>& index = *IndexArray(*made[e], data.mKind);
        int* out = OzmLockUnset(index, pv);
        if (!out) continue;
        const int* map = targets.mMap;
        if (!data.mCornerIndices)
            std::memcpy(out, map, size_t(pv) * sizeof(int));
        else
            OzmForSlices(pv, [&](int, int begin, int end) {
                for (int i = begin; i < end; ++i) out[i] = LoadInt(data.mCornerIndices + 4 * size_t(map[i]));
            });
        OzmUnlock(index, out);
    }
    if (mapOwner >= 0) OzmUnlock(*IndexArray(*made[mapOwner], elements[mapOwner].mKind), targets.mMap);
    if (throughOwner >= 0) OzmUnlock(*IndexArray(*made[throughOwner], elements[throughOwner].mKind), targets.mThrough);
    if (outside.load())
    {
        const uint64_t total = mSliceSums[mSliceCount].mCorners;
        for (uint64_t c = 0; c < total; ++c)
        {
            const int32_t point = LoadInt(faces.mCorners + 4 * size_t(c));
            if (uint32_t(point) < uint32_t(points)) continue;
            status.SetCode(OzmStatus::eIndexOutOfRange, "corner %d: point index %d outside 0..%d", int(c), point,
                           points - 1);
            break;
        }
        mSliceElements.Clear();
        return false;
    }

    for (int e = 0; e < kept; ++e)
    {
        if (!made[e]) continue;
        const SliceElement& data = elements[e];
        FillValues(*made[e], data);
        if (data.mMapping != eSlicePolygonPerCorner) continue;
        OzmLayerElementArrayTemplate<int>& index = *IndexArray(*made[e], data.mKind);
        int* out = OzmLockUnset(index, pv);
        if (!out) continue;
        const OzmPolygonRecord* records = targets.mRecords;
        for (int p = 0; p < pc; ++p)
            for (int k = 0; k < records[p].mSize; ++k) out[records[p].mFirst + k] = p;
        OzmUnlock(index, out);
    }
    mSliceElements.Clear();
    return true;
}
