#include <atomic>
#include <cstdlib>
#include <cstring>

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
    std::atomic<bool> outside{false};
    ForSlices(int(indices.mCount), [&](int, int begin, int end) {
        bool bad = false;
        for (int i = begin; i < end; ++i)
        {
            uint32_t index = 0;
            std::memcpy(&index, indices.mData + 4 * size_t(i), 4);
            bad |= index >= values;
        }
        if (bad) outside.store(true, std::memory_order_relaxed);
    });
    return !outside.load();
}

uint32_t IndexAt(const OzmAbcSample& indices, uint64_t i)
{
    uint32_t index = 0;
    std::memcpy(&index, indices.mData + 4 * i, 4);
    return index;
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
    float* grown = static_cast<float*>(std::realloc(mBuffer, floats * sizeof(float)));
    if (!grown) return false;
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
    count = 0;
    const int schema = PolyMeshSchema(file, object);
    GeomParam param;
    if (schema < 0 || !FindParam(file, schema, "N", 3, param)) return false;
    if (param.mScope != eVarying && param.mScope != eVertex && param.mScope != eFaceVarying) return false;
    OzmAbcSample values, indices;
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

bool OzmAlembicMeshConverter::GetUVCount(const OzmAbcFile& file, int object, int& count) const
{
    count = 0;
    const int schema = PolyMeshSchema(file, object);
    GeomParam param;
    if (schema < 0 || !FindParam(file, schema, "uv", 2, param)) return false;
    OzmAbcSample values;
    if (!SampleAtZero(file, param.mVals, values) || values.mCount > uint64_t(INT32_MAX)) return false;
    count = int(values.mCount);
    return true;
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
        bool mNegative = false;
    };
    Sums sums[kMostSlices + 1];
    ForSlices(faces, [&](int slice, int begin, int end) {
        Sums& sum = sums[slice + 1];
        for (int f = begin; f < end; ++f)
        {
            int32_t k = 0;
            std::memcpy(&k, counts + f, 4);
            sum.mNegative |= k < 0;
            sum.mCorners += uint64_t(int64_t(k));
            // A face of fewer than two corners has no winding and no edge:
            // it is left out, its corners with it.
            if (k >= 2)
            {
                sum.mListed += k;
                ++sum.mPolygons;
            }
        }
    });
    const int slices = SliceCount(faces);
    for (int i = 1; ok && i <= slices; ++i)
    {
        ok = !sums[i].mNegative;
        sums[i].mCorners += sums[i - 1].mCorners;
        sums[i].mListed += sums[i - 1].mListed;
        sums[i].mPolygons += sums[i - 1].mPolygons;
    }
    const uint64_t total = faces > 0 ? sums[slices].mCorners : 0;
    ok = ok && total <= faceIndices.mCount && total <= uint64_t(INT32_MAX);
    std::atomic<bool> outside{false};
    if (ok)
        ForSlices(int(total), [&](int, int begin, int end) {
            bool bad = false;
            for (int i = begin; i < end; ++i)
            {
                int32_t c = 0;
                std::memcpy(&c, corners + i, 4);
                bad |= c < 0 || c >= points;
            }
            if (bad) outside.store(true, std::memory_order_relaxed);
        });
    if (!ok || outside.load())
    {
        mesh->Destroy();
        return nullptr;
    }
    // Values go from the sample straight into the mesh: the work buffer
    // stays reserved (a conversion without room fails as before) but is
    // not written, and nothing is zero-filled first.
    mesh->InitControlPoints(points, true);
    OzmVector4* cp = mesh->GetControlPoints();
    if (cp)
        ForSlices(points, [&](int, int begin, int end) {
            for (int i = begin; i < end; ++i)
            {
                float p[3];
                std::memcpy(p, positions.mData + 12 * size_t(i), 12);
                cp[i] = OzmVector4(p[0], p[1], p[2], 1.0);
            }
        });

    // The corners go to the mesh as one block it adopts, with the start of
    // each face; mCornerMap keeps where each corner came from.
    const int listed = faces > 0 ? int(sums[slices].mListed) : 0;
    const int polygons = faces > 0 ? sums[slices].mPolygons : 0;
    OzmIntBuffer vertices, starts;
    mCornerMap.Clear();
    int* list = vertices.Extend(listed);
    int* from = mCornerMap.Extend(listed);
    int* first = starts.Extend(polygons);
    int ends[kMostSlices] = {};
    ForSlices(faces, [&](int slice, int begin, int end) {
        const Sums& before = sums[slice];
        int32_t s = int32_t(before.mCorners);
        int at = int(before.mListed), polygon = before.mPolygons;
        for (int f = begin; f < end; ++f)
        {
            int32_t k = 0;
            std::memcpy(&k, counts + f, 4);
            if (k < 2)
            {
                s += k;
                continue;
            }
            int32_t c0 = 0, c1 = 0, cl = 0;
            std::memcpy(&c0, corners + s, 4);
            std::memcpy(&c1, corners + s + 1, 4);
            std::memcpy(&cl, corners + s + k - 1, 4);
            const OzmVector4 &p0 = cp[c0], &p1 = cp[c1], &pl = cp[cl];
            const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double b[3] = {p0[0] - pl[0], p0[1] - pl[1], p0[2] - pl[2]};
            const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double d[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
            const bool keep = b[0] * d[0] + b[1] * d[1] + b[2] * d[2] >= 0.0;
            first[polygon++] = at;
            const int32_t step = keep ? 1 : -1;
            for (int32_t j = 0, corner = keep ? s : s + k - 1; j < k; ++j, corner += step)
            {
                std::memcpy(list + at, corners + corner, 4);
                from[at++] = corner;
            }
            s += k;
            ends[slice] = s;
        }
    });
    mCornerEnd = 0;
    for (int end : ends) mCornerEnd = end > mCornerEnd ? end : mCornerEnd;
    mesh->AdoptPolygons(vertices, first, polygons);

    int n = 0;
    if (GetNormalCount(file, object, n))
        SetNormals(*mesh, file, object, n);
    else
        mesh->GenerateNormals(true, true, false);
    if (GetUVCount(file, object, n)) SetUVs(*mesh, file, object, n);
    return mesh;
}

void OzmAlembicMeshConverter::SetNormals(OzmMesh& mesh, const OzmAbcFile& file, int object, int n)
{
    if (!Reserve(size_t(n) * 3)) return;
    const int schema = PolyMeshSchema(file, object);
    GeomParam param;
    OzmAbcSample values, indices;
    bool ok = FindParam(file, schema, "N", 3, param) && SampleAtZero(file, param.mVals, values);
    if (ok && param.mIndices >= 0)
        ok = ReadIndices(file, param, values.mCount, indices) && indices.mCount == uint64_t(n);
    if (ok && param.mIndices < 0) ok = values.mCount == uint64_t(n);
    if (!ok)
    {
        mesh.GenerateNormals(true, true, false);
        return;
    }
    const int pv = mesh.GetPolygonVertexCount(), cpCount = mesh.GetControlPointsCount(), pc = mesh.GetPolygonCount();
    // Values fewer than the mapping needs ("other" scope rows) would leave
    // an element that does not cover the mesh: generated normals instead.
    // Through the corner map, the values must also reach the last corner it
    // names, beyond the mesh's own when faces were left out.
    const bool shortOfCorners = n == pv && param.mScope == eFaceVarying && n < mCornerEnd;
    const bool byPv = n == pv && param.mScope == eFaceVarying && !shortOfCorners;
    const bool byCp = n != pv && n == cpCount && (param.mScope == eVarying || param.mScope == eVertex);
    const bool byPolygon = n != pv && n != cpCount && n == pc && param.mScope == eVarying;
    if (n == 0) return;
    if (shortOfCorners || (!byPv && !byCp && !byPolygon && n != pv))
    {
        mesh.GenerateNormals(true, true, false);
        return;
    }
    OzmLayerElementNormal* element = mesh.GetElementNormal(0);
    if (!element) element = mesh.CreateElementNormal();
    if (!element) return;
    auto& direct = element->GetDirectArray();
    // Sized unset and locked read-write, which hands out those items: a
    // write-only lock would replace them with a new zeroed block.
    direct.Resize(n, true);
    OzmVector4* out = static_cast<OzmVector4*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!out) return;
    // Expanded through the indices when there are any.
    ForSlices(n, [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i)
        {
            const uint64_t at = param.mIndices >= 0 ? IndexAt(indices, uint64_t(i)) : uint64_t(i);
            float v[3];
            std::memcpy(v, values.mData + 12 * at, 12);
            out[i] = OzmVector4(v[0], v[1], v[2], 1.0);
        }
    });
    void* locked = out;
    direct.Release(&locked);
    element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    element->SetReferenceMode(OzmLayerElement::eDirect);
    auto& index = element->GetIndexArray();
    if (byPv)
    {
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        index.Resize(pv, true);
        if (int* mapped = static_cast<int*>(index.GetLocked(OzmLayerElementArray::eReadWriteLock)))
        {
            const int* from = mCornerMap.GetArray();
            ForSlices(pv, [&](int, int begin, int end) {
                std::memcpy(mapped + begin, from + begin, size_t(end - begin) * sizeof(int));
            });
            void* done = mapped;
            index.Release(&done);
        }
    }
    else if (byCp)
        element->SetMappingMode(OzmLayerElement::eByControlPoint);
    else if (byPolygon)
    {
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        index.Resize(pv);
        int at = 0;
        for (int p = 0; p < pc; ++p)
            for (int k = mesh.GetPolygonSize(p); k > 0; --k) index.SetAt(at++, p);
    }
}

void OzmAlembicMeshConverter::SetUVs(OzmMesh& mesh, const OzmAbcFile& file, int object, int n)
{
    const int schema = PolyMeshSchema(file, object);
    GeomParam param;
    OzmAbcSample values, indices;
    if (!FindParam(file, schema, "uv", 2, param) || !SampleAtZero(file, param.mVals, values)) return;
    if (param.mIndices >= 0 && !ReadIndices(file, param, values.mCount, indices)) return;
    const uint64_t m = param.mIndices >= 0 ? indices.mCount : values.mCount;
    const int pv = mesh.GetPolygonVertexCount(), cpCount = mesh.GetControlPointsCount();
    const bool byPv = m == uint64_t(pv);
    // By polygon vertex, the indices (or values) must also reach the last
    // corner the corner map names.
    if (byPv && m < uint64_t(mCornerEnd)) return;
    // By control point, the values must cover every point.
    const bool byCp = !byPv && m == uint64_t(cpCount) && uint64_t(n) >= uint64_t(cpCount);
    if (!byPv && !byCp) return;
    if (!Reserve(size_t(n) * 2) || values.mCount != uint64_t(n)) return;
    const std::string& name = file.Properties()[file.FindProperty(schema, "uv")].mName;
    OzmLayerElementUV* element = mesh.CreateElementUV(name.c_str(), OzmLayerElement::eTextureDiffuse);
    if (!element) return;
    element->SetMappingMode(byPv ? OzmLayerElement::eByPolygonVertex : OzmLayerElement::eByControlPoint);
    element->SetReferenceMode(byPv ? OzmLayerElement::eIndexToDirect : OzmLayerElement::eDirect);
    auto& direct = element->GetDirectArray();
    direct.Resize(n, true);
    if (OzmVector2* out = static_cast<OzmVector2*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock)))
    {
        ForSlices(n, [&](int, int begin, int end) {
            for (int i = begin; i < end; ++i)
            {
                float uv[2];
                std::memcpy(uv, values.mData + 8 * size_t(i), 8);
                out[i] = OzmVector2(uv[0], uv[1]);
            }
        });
        void* done = out;
        direct.Release(&done);
    }
    if (!byPv) return;
    auto& index = element->GetIndexArray();
    index.Resize(pv, true);
    if (int* mapped = static_cast<int*>(index.GetLocked(OzmLayerElementArray::eReadWriteLock)))
    {
        const int* from = mCornerMap.GetArray();
        ForSlices(pv, [&](int, int begin, int end) {
            for (int i = begin; i < end; ++i)
                mapped[i] = param.mIndices >= 0 ? int(IndexAt(indices, uint64_t(from[i]))) : from[i];
        });
        void* done = mapped;
        index.Release(&done);
    }
}
