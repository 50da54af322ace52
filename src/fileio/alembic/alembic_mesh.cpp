#include <cstdlib>

#include "fileio/alembic/alembic_archive.h"
#include "fileio/assemble/mesh_assembly.h"
#include "geometry/mesh.h"
#include "objects/document.h"
#include "objects/status.h"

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

// A parameter's indices, read whole; with check, also each within its
// values.
bool ReadIndices(const OzmAbcFile& file, const GeomParam& param, uint64_t values, OzmAbcSample& indices, bool check)
{
    if (!SampleAtZero(file, param.mIndices, indices) || indices.mCount > uint64_t(INT32_MAX)) return false;
    return !check || OzmMeshAssembly::SliceIndicesBelow(indices.mData, indices.mCount, values);
}

// The normals' values, their indices when any and the count they give
// (that of the indices when any); false when missing, of a scope normals
// cannot take, or unreadable. Indices within their values are checked
// only with checkIndices.
bool ReadNormals(const OzmAbcFile& file, int schema, GeomParam& param, OzmAbcSample& values, OzmAbcSample& indices,
                 int& count, bool checkIndices)
{
    count = 0;
    if (schema < 0 || !FindParam(file, schema, "N", 3, param)) return false;
    if (param.mScope != eVarying && param.mScope != eVertex && param.mScope != eFaceVarying) return false;
    if (!SampleAtZero(file, param.mVals, values)) return false;
    uint64_t n = values.mCount;
    if (param.mIndices >= 0)
    {
        if (!ReadIndices(file, param, values.mCount, indices, checkIndices)) return false;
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

// What a mesh's normals become, decided once its faces are measured.
enum ENormals
{
    eGenerated,  // none readable, or not covering the mesh
    eLeftOut,    // none kept and none generated
    eKept,       // the archive's, by the mapping chosen
};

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
    return ReadNormals(file, PolyMeshSchema(file, object), param, values, indices, count, true);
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
    // the mesh. The archive winds its faces the other way round.
    const int faces = ok && faceCounts.mCount <= uint64_t(INT32_MAX) ? int(faceCounts.mCount) : 0;
    ok = ok && uint64_t(faces) == faceCounts.mCount;
    OzmMeshAssembly assembly;
    OzmMeshAssembly::SliceFaces slices;
    slices.mPoints = positions.mData;
    slices.mPointCount = points;
    slices.mCounts = faceCounts.mData;
    slices.mFaceCount = faces;
    slices.mCorners = faceIndices.mData;
    slices.mCornerCount = faceIndices.mCount;
    slices.mReverseTurning = true;
    OzmStatus status;
    if (!ok || !assembly.MeasureSlices(slices, status))
    {
        mesh->Destroy();
        return nullptr;
    }
    // Values go from the sample straight into the mesh: the work buffer
    // stays reserved (a conversion without room fails as before) but is
    // not written.
    const int pv = assembly.GetSliceCornerCount();
    const int pc = assembly.GetSlicePolygonCount();
    const int64_t cornerEnd = assembly.GetSliceCornerEnd();

    // Normals: values fewer than the mapping needs ("other" scope rows)
    // would leave an element that does not cover the mesh, and by polygon
    // vertex the values must also reach the last corner the corner map
    // names, beyond the mesh's own when faces were left out: generated
    // normals instead, as for indices outside their values.
    GeomParam normalParam;
    OzmAbcSample normalValues, normalIndices;
    int n = 0;
    ENormals normals = eGenerated;
    if (ReadNormals(file, schema, normalParam, normalValues, normalIndices, n, false))
    {
        const bool indexed = normalParam.mIndices >= 0;
        const EScope scope = normalParam.mScope;
        const bool shortOfCorners = n == pv && scope == eFaceVarying && n < cornerEnd;
        const bool byPv = n == pv && scope == eFaceVarying && !shortOfCorners;
        const bool byCp = n != pv && n == points && (scope == eVarying || scope == eVertex);
        const bool byPolygon = n != pv && n != points && n == pc && scope == eVarying;
        if (n == 0)
            normals = eLeftOut;
        else if (!Reserve(size_t(n) * 3))
            normals = indexed && !OzmMeshAssembly::SliceIndicesBelow(normalIndices.mData, normalIndices.mCount,
                                                                     normalValues.mCount)
                          ? eGenerated
                          : eLeftOut;
        else if (!shortOfCorners && (byPv || byCp || byPolygon || n == pv))
        {
            OzmMeshAssembly::SliceElement element;
            element.mKind = OzmMeshAssembly::eElementNormal;
            element.mMapping = byPv        ? OzmMeshAssembly::eSliceByFileCorner
                               : byCp      ? OzmMeshAssembly::eSliceByPoint
                               : byPolygon ? OzmMeshAssembly::eSlicePolygonPerCorner
                                           : OzmMeshAssembly::eSliceInCornerOrder;
            element.mValues = normalValues.mData;
            element.mWidth = 3;
            element.mValueCount = n;
            if (indexed)
            {
                element.mValueIndices = normalIndices.mData;
                element.mValueListCount = normalValues.mCount;
            }
            if (assembly.AddSliceElement(element)) normals = eKept;
        }
    }

    // UVs: by polygon vertex when their indices (or values) match the
    // mesh's corners and reach the last corner the map names; by control
    // point when they match the points and the values cover them.
    GeomParam uvParam;
    OzmAbcSample uvValues, uvIndices;
    int uvCount = 0;
    const bool uvRead = ReadUVValues(file, schema, uvParam, uvValues, uvCount);
    const bool uvIndexed = uvParam.mIndices >= 0;
    // Indices within their values are checked where they are used.
    bool uvs = uvRead && (!uvIndexed || ReadIndices(file, uvParam, uvValues.mCount, uvIndices, false));
    const uint64_t m = uvIndexed ? uvIndices.mCount : uvValues.mCount;
    const bool uvByPv = m == uint64_t(pv);
    if (uvByPv && m < uint64_t(cornerEnd)) uvs = false;
    const bool uvByCp = !uvByPv && m == uint64_t(points) && uint64_t(uvCount) >= uint64_t(points);
    if (!uvByPv && !uvByCp) uvs = false;
    uvs = uvs && Reserve(size_t(uvCount) * 2);
    // By control point the indices are not used, but must still lie
    // within the values.
    if (uvs && uvByCp && uvIndexed)
        uvs = OzmMeshAssembly::SliceIndicesBelow(uvIndices.mData, uvIndices.mCount, uvValues.mCount);
    if (uvs)
    {
        OzmMeshAssembly::SliceElement element;
        element.mKind = OzmMeshAssembly::eElementUV;
        element.mMapping = uvByPv ? OzmMeshAssembly::eSliceByFileCorner : OzmMeshAssembly::eSliceByPoint;
        element.mValues = uvValues.mData;
        element.mWidth = 2;
        element.mValueCount = uvCount;
        if (uvByPv && uvIndexed)
        {
            element.mCornerIndices = uvIndices.mData;
            element.mCornerIndexCount = uvIndices.mCount;
        }
        element.mName = file.Properties()[file.FindProperty(schema, "uv")].mName.c_str();
        assembly.AddSliceElement(element);
    }

    if (!assembly.BuildSlices(*mesh, status))
    {
        mesh->Destroy();
        return nullptr;
    }
    if (normals == eGenerated) mesh->GenerateNormals(true, true, false);
    return mesh;
}
