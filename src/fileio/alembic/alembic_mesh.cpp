#include <atomic>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/hook_new.h"
#include "base/ozm_task_pool.h"
#include "fileio/alembic/alembic_archive.h"
#include "geometry/layer_element.h"
#include "geometry/mesh.h"
#include "objects/document.h"

namespace {
enum EScope
{
    eConstant = 0,
    eUniform = 1,
    eVarying = 2,
    eVertex = 3,
    eFaceVarying = 4,
    eUnknownScope = 127
};

EScope Scope(std::string_view meta)
{
    const std::string_view scope = OzmAbcMetaValue(meta, "geoScope");
    if (scope.empty() || scope == "con") return eConstant;
    if (scope == "uni") return eUniform;
    if (scope == "var") return eVarying;
    if (scope == "vtx") return eVertex;
    if (scope == "fvr") return eFaceVarying;
    return eUnknownScope;
}

// The ".geom" compound of a poly mesh object; -1 for any other object.
int PolyMeshSchema(const OzmAbcFile& file, int object)
{
    if (object <= 0 || size_t(object) >= file.Objects().size()) return -1;
    const OzmAbcObject& o = file.Objects()[object];
    if (OzmAlembicSchemaKind(o) != OzmAlembicSchemaReader::ePolyMesh) return -1;
    return file.FindProperty(o.mProperties, ".geom");
}

// The sample of an array property nearest to time 0.
bool SampleAtZero(const OzmAbcFile& file, int property, OzmAbcSample& sample)
{
    if (property < 0) return false;
    const OzmAbcProperty& p = file.Properties()[property];
    if (p.mKind != OzmAbcProperty::eArray) return false;
    return file.ReadSample(property, file.TimeSampling(p.mTimeSampling).NearIndex(0.0, p.mSamples), sample);
}

bool IsArrayOf(const OzmAbcFile& file, int property, int pod, int extent)
{
    if (property < 0) return false;
    const OzmAbcProperty& p = file.Properties()[property];
    return p.mKind == OzmAbcProperty::eArray && p.mPod == pod && p.mExtent == extent;
}

// A geometry parameter: an array property, or a compound with ".vals" and
// optional ".indices". Scope from the outer property's metadata.
struct GeomParam
{
    int mVals = -1;
    int mIndices = -1;
    EScope mScope = eUnknownScope;
};

bool FindParam(const OzmAbcFile& file, int schema, const char* name, int extent, GeomParam& param)
{
    const int at = file.FindProperty(schema, name);
    if (at < 0) return false;
    const OzmAbcProperty& p = file.Properties()[at];
    param.mScope = Scope(p.mMeta);
    if (p.mKind == OzmAbcProperty::eArray)
        param.mVals = at;
    else if (p.mKind == OzmAbcProperty::eCompound)
    {
        param.mVals = file.FindProperty(at, ".vals");
        param.mIndices = file.FindProperty(at, ".indices");
    }
    if (!IsArrayOf(file, param.mVals, eOzmAbcFloat32, extent)) return false;
    if (param.mIndices >= 0 && !IsArrayOf(file, param.mIndices, eOzmAbcUint32, 1) &&
        !IsArrayOf(file, param.mIndices, eOzmAbcInt32, 1))
        return false;
    return true;
}

// The large conversions write fresh memory and are bound by its page
// faults, which separate threads take side by side: they run over slices
// of their items on the task pool. SliceCount is how many slices count
// items make (at most kMostSlices), SliceBegin where slice i begins.
constexpr int kMostSlices = 32;

int SliceCount(int count)
{
    constexpr int kSmallest = 1 << 17;
    int slices = count / kSmallest;
    if (slices > OzmTaskPool::WorkerCount() + 1) slices = OzmTaskPool::WorkerCount() + 1;
    if (slices > kMostSlices) slices = kMostSlices;
    return slices < 1 ? 1 : slices;
}

int SliceBegin(int count, int slices, int i)
{
    return int(int64_t(count) * i / slices);
}

// body(slice, begin, end) for each slice of [0, count); returns when all
// are done.
template <class Body>
void ForSlices(int count, const Body& body)
{
    struct Slice final : OzmTask
    {
        const Body* mBody = nullptr;
        int mSlice = 0, mBegin = 0, mEnd = 0;
        void Run() override { (*mBody)(mSlice, mBegin, mEnd); }
    };
    if (count <= 0) return;
    const int slices = SliceCount(count);
    if (slices == 1)
    {
        body(0, 0, count);
        return;
    }
    Slice tasks[kMostSlices];
    for (int i = 0; i < slices; ++i)
    {
        tasks[i].mBody = &body;
        tasks[i].mSlice = i;
        tasks[i].mBegin = SliceBegin(count, slices, i);
        tasks[i].mEnd = SliceBegin(count, slices, i + 1);
        if (i > 0) OzmTaskPool::Submit(tasks[i]);
    }
    tasks[0].Run();
    for (int i = 1; i < slices; ++i) OzmTaskPool::Wait(tasks[i]);
}

// Indices of a parameter checked against its value count.
bool ReadIndices(const OzmAbcFile& file, const GeomParam& param, uint64_t values, OzmAbcSample& indices)
{
    if (!SampleAtZero(file, param.mIndices, indices) || indices.mCount > uint64_t(INT32_MAX)) return false;
    // No 32-bit index reaches a count beyond them. Below, each slice ORs
    // together whether each index is past the values, which vectorises.
    if (values > UINT32_MAX) return true;
    const uint32_t limit = uint32_t(values);
    std::atomic<bool> outside{false};
    ForSlices(int(indices.mCount), [&](int, int begin, int end) {
        uint32_t past = 0;
        for (int i = begin; i < end; ++i)
        {
            uint32_t index = 0;
            std::memcpy(&index, indices.mData + 4 * size_t(i), 4);
            past |= uint32_t(index >= limit);
        }
        if (past) outside.store(true, std::memory_order_relaxed);
    });
    return !outside.load();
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
        float v[3];
        std::memcpy(v, from + 12 * size_t(i), 12);
        to[i] = OzmVector4(v[0], v[1], v[2], 1.0);
    }
}

uint32_t IndexAt(const OzmAbcSample& indices, uint64_t i)
{
    uint32_t index = 0;
    std::memcpy(&index, indices.mData + 4 * i, 4);
    return index;
}

// The normals' values, their indices when any and the count they give
// (that of the indices when any); false when missing, of a scope normals
// cannot take, or unreadable.
bool ReadNormals(const OzmAbcFile& file, int schema, GeomParam& param, OzmAbcSample& values, OzmAbcSample& indices,
                 int& count)
{
    count = 0;
    if (schema < 0 || !FindParam(file, schema, "N", 3, param)) return false;
    if (param.mScope != eVarying && param.mScope != eVertex && param.mScope != eFaceVarying) return false;
    if (!SampleAtZero(file, param.mVals, values)) return false;
    uint64_t n = values.mCount;
    if (param.mIndices >= 0)
    {
        if (!ReadIndices(file, param, values.mCount, indices)) return false;
        n = indices.mCount;
    }
    if (n > uint64_t(INT32_MAX)) return false;
    count = int(n);
    return true;
}

// The UV values and their count.
bool ReadUVValues(const OzmAbcFile& file, int schema, GeomParam& param, OzmAbcSample& values, int& count)
{
    count = 0;
    if (schema < 0 || !FindParam(file, schema, "uv", 2, param)) return false;
    if (!SampleAtZero(file, param.mVals, values) || values.mCount > uint64_t(INT32_MAX)) return false;
    count = int(values.mCount);
    return true;
}

// What a mesh's normals become, decided before its faces are built.
enum ENormals
{
    eGenerated,  // none readable, or not covering the mesh
    eLeftOut,    // none kept and none generated
    eByCorner,   // one per archive corner, indexed through the corner map
    eByPoint,    // one per control point
    eByPolygon,  // one per polygon, indexed by each corner's polygon
    eInCornerOrder
};

// Where the faces of a slice go. Each kept corner's position in the
// archive's list is written to the normal index as it is, and to the UV
// index through the UV indices when there are any.
struct FaceTargets
{
    const int32_t* mCounts = nullptr;
    const int32_t* mCorners = nullptr;
    const OzmVector4* mPoints = nullptr;
    int mPointCount = 0;
    int* mList = nullptr;
    OzmPolygonRecord* mRecords = nullptr;
    int* mNormalIndex = nullptr;
    int* mUVIndex = nullptr;
    const OzmAbcSample* mUVIndices = nullptr;
};

// Whether a face whose first corners are p0, p1 and last pl keeps its
// winding; false when it is to be reversed.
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

__m128i LoadFour(const void* from)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}

void StoreFour(int* to, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// PutQuad with the quad's corners q and UV indices uv in registers.
template <bool kNormal, bool kUV>
inline void PutQuad(int* list, int* normalIndex, int* uvIndex, __m128i q, __m128i uv, int32_t s, int at, bool keep)
{
    const __m128i first = _mm_set1_epi32(s);
    if (keep)
    {
        StoreFour(list + at, q);
        if constexpr (kNormal) StoreFour(normalIndex + at, _mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 3)));
        if constexpr (kUV) StoreFour(uvIndex + at, uv);
        return;
    }
    StoreFour(list + at, _mm_shuffle_epi32(q, 0x1b));
    if constexpr (kNormal) StoreFour(normalIndex + at, _mm_add_epi32(first, _mm_setr_epi32(3, 2, 1, 0)));
    if constexpr (kUV) StoreFour(uvIndex + at, _mm_shuffle_epi32(uv, 0x1b));
}
#endif

// Writes a quad whose archive corners q begin at s to corner at of the mesh,
// reversed unless keep; uv are the UV indices of its archive corners.
template <bool kNormal, bool kUV>
inline void PutQuad(int* list, int* normalIndex, int* uvIndex, const int32_t* q, const int32_t* uv, int32_t s, int at,
                    bool keep)
{
    if (keep)
    {
        std::memcpy(list + at, q, 16);
        if constexpr (kNormal)
            for (int32_t j = 0; j < 4; ++j) normalIndex[at + j] = s + j;
        if constexpr (kUV) std::memcpy(uvIndex + at, uv, 16);
        return;
    }
    const int32_t r[4] = {q[3], q[2], q[1], q[0]};
    std::memcpy(list + at, r, 16);
    if constexpr (kNormal)
        for (int32_t j = 0; j < 4; ++j) normalIndex[at + j] = s + 3 - j;
    if constexpr (kUV)
    {
        const int32_t ur[4] = {uv[3], uv[2], uv[1], uv[0]};
        std::memcpy(uvIndex + at, ur, 16);
    }
}

// The faces [begin, end), whose first corner is s in the archive's list,
// the first kept one polygon and corner at of the mesh. A face whose
// winding does not agree is reversed; one of fewer than two corners is left
// out, its corners with it. False at a corner that names no point.
template <bool kNormal, bool kUV, bool kUVIndexed>
bool BuildFaces(const FaceTargets& t, int begin, int end, int32_t s, int at, int polygon)
{
    // Locals: the stores below could otherwise alias the targets' fields.
    const uint32_t points = uint32_t(t.mPointCount);
    const int32_t* const counts = t.mCounts;
    const int32_t* const corners = t.mCorners;
    const OzmVector4* const cp = t.mPoints;
    int* const list = t.mList;
    OzmPolygonRecord* const records = t.mRecords;
    int* const normalIndex = t.mNormalIndex;
    int* const uvIndex = t.mUVIndex;
    const unsigned char* const uvIndices = kUVIndexed ? t.mUVIndices->mData : nullptr;
    for (int f = begin; f < end; ++f)
    {
        int32_t k = 0;
        std::memcpy(&k, counts + f, 4);
#if defined(__SSE2__)
        int32_t k1 = 0;
        if (k == 4 && f + 1 < end) std::memcpy(&k1, counts + f + 1, 4);
        if (k1 == 4)
        {
            // Two quads side by side: their corners checked together and
            // their windings found in the lanes of one register.
            const __m128i q0 = LoadFour(corners + s), q1 = LoadFour(corners + s + 4);
            if (!NamePoints(q0, q1, points)) return false;
            records[polygon] = OzmPolygonRecord{at, 4, -1};
            records[polygon + 1] = OzmPolygonRecord{at + 4, 4, -1};
            polygon += 2;
            __m128i uv0 = _mm_add_epi32(_mm_set1_epi32(s), _mm_setr_epi32(0, 1, 2, 3));
            __m128i uv1 = _mm_add_epi32(uv0, _mm_set1_epi32(4));
            if constexpr (kUVIndexed)
            {
                uv0 = LoadFour(uvIndices + 4 * size_t(s));
                uv1 = LoadFour(uvIndices + 4 * size_t(s) + 16);
            }
            int32_t q[8];
            std::memcpy(q, corners + s, 32);
            const int keep = KeepsWinding2(cp[q[0]], cp[q[1]], cp[q[3]], cp[q[4]], cp[q[5]], cp[q[7]]);
            PutQuad<kNormal, kUV>(list, normalIndex, uvIndex, q0, uv0, s, at, keep & 1);
            PutQuad<kNormal, kUV>(list, normalIndex, uvIndex, q1, uv1, s + 4, at + 4, keep & 2);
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
            std::memcpy(q, corners + s, 16);
            if ((uint32_t(q[0]) >= points) | (uint32_t(q[1]) >= points) | (uint32_t(q[2]) >= points) |
                (uint32_t(q[3]) >= points))
                return false;
            records[polygon++] = OzmPolygonRecord{at, 4, -1};
            int32_t uv[4] = {s, s + 1, s + 2, s + 3};
            if constexpr (kUVIndexed) std::memcpy(uv, uvIndices + 4 * size_t(s), 16);
            PutQuad<kNormal, kUV>(list, normalIndex, uvIndex, q, uv, s, at, KeepsWinding(cp[q[0]], cp[q[1]], cp[q[3]]));
            at += 4;
            s += 4;
            continue;
        }
        bool bad = false;
        for (int32_t j = 0; j < k; ++j)
        {
            int32_t c = 0;
            std::memcpy(&c, corners + s + j, 4);
            bad |= uint32_t(c) >= points;
        }
        if (bad) return false;
        if (k < 2)
        {
            s += k;
            continue;
        }
        int32_t c0 = 0, c1 = 0, cl = 0;
        std::memcpy(&c0, corners + s, 4);
        std::memcpy(&c1, corners + s + 1, 4);
        std::memcpy(&cl, corners + s + k - 1, 4);
        const bool keep = KeepsWinding(cp[c0], cp[c1], cp[cl]);
        records[polygon++] = OzmPolygonRecord{at, k, -1};
        const int32_t step = keep ? 1 : -1;
        for (int32_t j = 0, corner = keep ? s : s + k - 1; j < k; ++j, corner += step, ++at)
        {
            std::memcpy(list + at, corners + corner, 4);
            if constexpr (kNormal) normalIndex[at] = corner;
            if constexpr (kUV)
            {
                int value = corner;
                if constexpr (kUVIndexed) std::memcpy(&value, uvIndices + 4 * size_t(corner), 4);
                uvIndex[at] = value;
            }
        }
        s += k;
    }
    return true;
}

using FaceBuilder = bool (*)(const FaceTargets&, int, int, int32_t, int, int);

FaceBuilder PickFaceBuilder(bool normal, bool uv, bool uvIndexed)
{
    if (normal)
    {
        if (!uv) return &BuildFaces<true, false, false>;
        return uvIndexed ? &BuildFaces<true, true, true> : &BuildFaces<true, true, false>;
    }
    if (!uv) return &BuildFaces<false, false, false>;
    return uvIndexed ? &BuildFaces<false, true, true> : &BuildFaces<false, true, false>;
}

// An index array sized to count items unset and locked read-write, which
// hands out those items (a write-only lock would replace them with a new
// zeroed block); null when it cannot be locked.
int* LockUnsetIndex(OzmLayerElementArrayTemplate<int>& index, int count)
{
    index.Resize(count, true);
    return static_cast<int*>(index.GetLocked(OzmLayerElementArray::eReadWriteLock));
}

void ReleaseIndex(OzmLayerElementArrayTemplate<int>& index, int* locked)
{
    if (!locked) return;
    void* done = locked;
    index.Release(&done);
}
// The values of normals decided on, and their index by polygon, once the
// mesh has its faces.
void SetNormals(OzmMesh& mesh, OzmLayerElementNormal& element, ENormals how, const OzmAbcSample& values,
                const OzmAbcSample* indices, int n)
{
    auto& direct = element.GetDirectArray();
    // Sized unset and locked read-write, which hands out those items: a
    // write-only lock would replace them with a new zeroed block.
    direct.Resize(n, true);
    OzmVector4* out = static_cast<OzmVector4*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!out) return;
    // Expanded through the indices when there are any.
    if (indices)
        ForSlices(n, [&](int, int begin, int end) {
            for (int i = begin; i < end; ++i)
            {
                float v[3];
                std::memcpy(v, values.mData + 12 * size_t(IndexAt(*indices, uint64_t(i))), 12);
                out[i] = OzmVector4(v[0], v[1], v[2], 1.0);
            }
        });
    else
        ForSlices(n, [&](int, int begin, int end) { WidenTriples(values.mData, out, begin, end); });
    void* locked = out;
    direct.Release(&locked);
    element.SetMappingMode(how == eByPoint ? OzmLayerElement::eByControlPoint : OzmLayerElement::eByPolygonVertex);
    element.SetReferenceMode(how == eByCorner || how == eByPolygon ? OzmLayerElement::eIndexToDirect
                                                                   : OzmLayerElement::eDirect);
    if (how != eByPolygon) return;
    auto& index = element.GetIndexArray();
    const int pv = mesh.GetPolygonVertexCount(), pc = mesh.GetPolygonCount();
    index.Resize(pv);
    int at = 0;
    for (int p = 0; p < pc; ++p)
        for (int k = mesh.GetPolygonSize(p); k > 0; --k) index.SetAt(at++, p);
}

// The UV values; their index was written with the faces.
void SetUVs(OzmLayerElementUV& element, bool byCorner, const OzmAbcSample& values, int n)
{
    element.SetMappingMode(byCorner ? OzmLayerElement::eByPolygonVertex : OzmLayerElement::eByControlPoint);
    element.SetReferenceMode(byCorner ? OzmLayerElement::eIndexToDirect : OzmLayerElement::eDirect);
    auto& direct = element.GetDirectArray();
    direct.Resize(n, true);
    if (OzmVector2* out = static_cast<OzmVector2*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock)))
    {
        ForSlices(n, [&](int, int begin, int end) {
            // Locals: the stores could otherwise alias the captured pointers.
            const unsigned char* const from = values.mData;
            OzmVector2* const to = out;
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
                float uv[2];
                std::memcpy(uv, from + 8 * size_t(i), 8);
                to[i] = OzmVector2(uv[0], uv[1]);
            }
        });
        void* done = out;
        direct.Release(&done);
    }
}

}  // namespace

OzmAlembicMeshConverter::~OzmAlembicMeshConverter()
{
    std::free(mBuffer);
}

bool OzmAlembicMeshConverter::Reserve(size_t floats)
{
    if (floats <= mCapacity) return mBuffer != nullptr || floats == 0;
    if (floats > (size_t(1) << 40)) return false;
    // Nothing is kept in the buffer: a new block, not a moved one (realloc
    // would copy, and so fault in, the old bytes).
    float* grown = static_cast<float*>(std::malloc(floats * sizeof(float)));
    if (!grown) return false;
    std::free(mBuffer);
    mBuffer = grown;
    mCapacity = floats;
    return true;
}

bool OzmAlembicMeshConverter::GetPointCount(const OzmAbcFile& file, int object, int& count) const
{
    const int schema = PolyMeshSchema(file, object);
    if (schema < 0) return false;
    const int positions = file.FindProperty(schema, "P");
    OzmAbcSample sample;
    if (!IsArrayOf(file, positions, eOzmAbcFloat32, 3) || !SampleAtZero(file, positions, sample)) return false;
    if (sample.mCount > uint64_t(INT32_MAX)) return false;
    count = int(sample.mCount);
    return true;
}

bool OzmAlembicMeshConverter::GetNormalCount(const OzmAbcFile& file, int object, int& count) const
{
    GeomParam param;
    OzmAbcSample values, indices;
    return ReadNormals(file, PolyMeshSchema(file, object), param, values, indices, count);
}

bool OzmAlembicMeshConverter::GetUVCount(const OzmAbcFile& file, int object, int& count) const
{
    GeomParam param;
    OzmAbcSample values;
    return ReadUVValues(file, PolyMeshSchema(file, object), param, values, count);
}

OzmMesh* OzmAlembicMeshConverter::ConvertPolyMesh(const OzmAbcFile& file, int object, OzmDocument* document)
{
    const int schema = PolyMeshSchema(file, object);
    if (schema < 0 || !document) return nullptr;
    OzmMesh* mesh = OzmMesh::Create(document, "");
    if (!mesh) return nullptr;
    int points = 0;
    OzmAbcSample positions, faceIndices, faceCounts;
    const int indicesProperty = file.FindProperty(schema, ".faceIndices");
    const int countsProperty = file.FindProperty(schema, ".faceCounts");
    bool ok = GetPointCount(file, object, points) && Reserve(size_t(points) * 3) &&
              SampleAtZero(file, file.FindProperty(schema, "P"), positions) &&
              IsArrayOf(file, indicesProperty, eOzmAbcInt32, 1) && IsArrayOf(file, countsProperty, eOzmAbcInt32, 1) &&
              SampleAtZero(file, indicesProperty, faceIndices) && SampleAtZero(file, countsProperty, faceCounts);
    // Counts and indices must describe faces over the points: a negative
    // count, counts beyond the indices or an index beyond the points refuse
    // the mesh. Each slice of faces sums its corners, and those of the
    // faces the mesh keeps, so that the slices can then be built apart.
    const int32_t* counts = reinterpret_cast<const int32_t*>(faceCounts.mData);
    const int32_t* corners = reinterpret_cast<const int32_t*>(faceIndices.mData);
    const int faces = ok && faceCounts.mCount <= uint64_t(INT32_MAX) ? int(faceCounts.mCount) : 0;
    ok = ok && uint64_t(faces) == faceCounts.mCount;
    struct Sums
    {
        uint64_t mCorners = 0;  // from the archive's face-index list
        int64_t mListed = 0;    // of the kept faces
        int mPolygons = 0;
        int64_t mKeptEnd = -1;  // past the last kept face's corners, from the slice's first
        bool mNegative = false;
    };
    Sums sums[kMostSlices + 1];
    ForSlices(faces, [&](int slice, int begin, int end) {
        Sums& sum = sums[slice + 1];
        // Without branches, so that the loop vectorises; where the last kept
        // face ends is found from the slice's end afterwards.
        int64_t all = 0, listed = 0;
        int kept = 0;
        int32_t sign = 0;
        for (int f = begin; f < end; ++f)
        {
            int32_t k = 0;
            std::memcpy(&k, counts + f, 4);
            sign |= k;
            all += k;
            // A face of fewer than two corners has no winding and no edge:
            // it is left out, its corners with it.
            const bool keep = k >= 2;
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
            int32_t k = 0;
            std::memcpy(&k, counts + f, 4);
            if (k >= 2) break;
            keptEnd -= k;
        }
        sum.mKeptEnd = keptEnd;
    });
    const int slices = SliceCount(faces);
    // Past the corners of the last kept face in the archive's list: the
    // corner map names nothing beyond.
    int64_t cornerEnd = 0;
    for (int i = 1; ok && i <= slices; ++i)
    {
        ok = !sums[i].mNegative;
        if (sums[i].mKeptEnd >= 0) cornerEnd = int64_t(sums[i - 1].mCorners) + sums[i].mKeptEnd;
        sums[i].mCorners += sums[i - 1].mCorners;
        sums[i].mListed += sums[i - 1].mListed;
        sums[i].mPolygons += sums[i - 1].mPolygons;
    }
    const uint64_t total = faces > 0 ? sums[slices].mCorners : 0;
    ok = ok && total <= faceIndices.mCount && total <= uint64_t(INT32_MAX);
    if (!ok)
    {
        mesh->Destroy();
        return nullptr;
    }
    // Values go from the sample straight into the mesh: the work buffer
    // stays reserved (a conversion without room fails as before) but is
    // not written, and nothing is zero-filled first.
    mesh->InitControlPoints(points, true);
    OzmVector4* cp = mesh->GetControlPoints();
    if (cp) ForSlices(points, [&](int, int begin, int end) { WidenTriples(positions.mData, cp, begin, end); });
    const int pv = faces > 0 ? int(sums[slices].mListed) : 0;
    const int pc = faces > 0 ? sums[slices].mPolygons : 0;
    const int cpCount = mesh->GetControlPointsCount();

    // Normals: values fewer than the mapping needs ("other" scope rows)
    // would leave an element that does not cover the mesh, and by polygon
    // vertex the values must also reach the last corner the corner map
    // names, beyond the mesh's own when faces were left out: generated
    // normals instead.
    GeomParam normalParam;
    OzmAbcSample normalValues, normalIndices;
    int normalCount = 0;
    ENormals normals = eGenerated;
    if (ReadNormals(file, schema, normalParam, normalValues, normalIndices, normalCount))
    {
        const int n = normalCount;
        const EScope scope = normalParam.mScope;
        const bool shortOfCorners = n == pv && scope == eFaceVarying && n < cornerEnd;
        const bool byPv = n == pv && scope == eFaceVarying && !shortOfCorners;
        const bool byCp = n != pv && n == cpCount && (scope == eVarying || scope == eVertex);
        const bool byPolygon = n != pv && n != cpCount && n == pc && scope == eVarying;
        if (!Reserve(size_t(n) * 3) || n == 0)
            normals = eLeftOut;
        else if (shortOfCorners || (!byPv && !byCp && !byPolygon && n != pv))
            normals = eGenerated;
        else
            normals = byPv ? eByCorner : byCp ? eByPoint : byPolygon ? eByPolygon : eInCornerOrder;
    }
    OzmLayerElementNormal* normalElement = nullptr;
    if (normals != eGenerated && normals != eLeftOut)
    {
        normalElement = mesh->GetElementNormal(0);
        if (!normalElement) normalElement = mesh->CreateElementNormal();
        if (!normalElement) normals = eLeftOut;
    }

    // UVs: by polygon vertex when their indices (or values) match the
    // mesh's corners and reach the last corner the map names; by control
    // point when they match the points and the values cover them.
    GeomParam uvParam;
    OzmAbcSample uvValues, uvIndices;
    int uvCount = 0;
    bool uvs = ReadUVValues(file, schema, uvParam, uvValues, uvCount) &&
               (uvParam.mIndices < 0 || ReadIndices(file, uvParam, uvValues.mCount, uvIndices));
    const uint64_t m = uvParam.mIndices >= 0 ? uvIndices.mCount : uvValues.mCount;
    const bool uvByPv = m == uint64_t(pv);
    if (uvByPv && m < uint64_t(cornerEnd)) uvs = false;
    const bool uvByCp = !uvByPv && m == uint64_t(cpCount) && uint64_t(uvCount) >= uint64_t(cpCount);
    if (!uvByPv && !uvByCp) uvs = false;
    uvs = uvs && Reserve(size_t(uvCount) * 2);
    OzmLayerElementUV* uvElement = nullptr;
    if (uvs)
    {
        const std::string& name = file.Properties()[file.FindProperty(schema, "uv")].mName;
        uvElement = mesh->CreateElementUV(name.c_str(), OzmLayerElement::eTextureDiffuse);
    }

    // The faces' records and corners are written straight into the mesh,
    // and the index arrays of normals and UVs by polygon vertex beside them.
    FaceTargets targets;
    targets.mCounts = counts;
    targets.mCorners = corners;
    targets.mPoints = cp;
    targets.mPointCount = points;
    targets.mList = mesh->ExtendPolygonsUnset(pc, pv, targets.mRecords);
    if (normals == eByCorner) targets.mNormalIndex = LockUnsetIndex(normalElement->GetIndexArray(), pv);
    if (uvElement && uvByPv)
    {
        targets.mUVIndex = LockUnsetIndex(uvElement->GetIndexArray(), pv);
        if (uvParam.mIndices >= 0) targets.mUVIndices = &uvIndices;
    }
    const FaceBuilder build =
        PickFaceBuilder(targets.mNormalIndex != nullptr, targets.mUVIndex != nullptr, targets.mUVIndices != nullptr);
    std::atomic<bool> outside{false};
    ForSlices(faces, [&](int slice, int begin, int end) {
        const Sums& before = sums[slice];
        if (!build(targets, begin, end, int32_t(before.mCorners), int(before.mListed), before.mPolygons))
            outside.store(true, std::memory_order_relaxed);
    });
    if (targets.mNormalIndex) ReleaseIndex(normalElement->GetIndexArray(), targets.mNormalIndex);
    if (targets.mUVIndex) ReleaseIndex(uvElement->GetIndexArray(), targets.mUVIndex);
    if (outside.load())
    {
        mesh->Destroy();
        return nullptr;
    }

    if (normals == eGenerated)
        mesh->GenerateNormals(true, true, false);
    else if (normalElement)
        SetNormals(*mesh, *normalElement, normals, normalValues, normalParam.mIndices >= 0 ? &normalIndices : nullptr,
                   normalCount);
    if (uvElement) SetUVs(*uvElement, uvByPv, uvValues, uvCount);
    return mesh;
}
