/*
 * Turns the polygons of a mesh into triangles in a new mesh. One route projects each larger
 * polygon to 2D for a triangulator and falls back on a fixed zigzag pattern; the other uses the
 * pattern alone and can therefore compute where edges end up. Both copy the source, gather
 * triangles as corner positions in a TriangleLayout, and only then rebuild the copy's polygons and
 * remap its layer data. A direct material element of the source is indexed before the copy and
 * made direct again at the end, so those two steps belong together.
 */
#include <cmath>
#include <new>
#include <vector>

#include "base/alloc.h"

#include "geometry/converter.h"
#include "geometry/converter_remap.h"
#include "geometry/converter_scratch.h"
#include "geometry/layer.h"
#include "geometry/mesh.h"
#include "geometry/tessellation/polygon_triangulator.h"

namespace {
// The margin of every comparison in the choice of projection.
constexpr double kEpsilon = 2.220446049250313e-16;

// The triangles of one triangulation: per source polygon its triangle
// count, and three corners per triangle as positions in the polygon.
struct TriangleLayout
{
    // Holds an entry for every source polygon, 0 for one of fewer than three corners, because
    // BuildTriangles walks it with the source's polygon index.
    OzmIntBuffer mCounts;
    // Sized once from the polygon sizes; mUsed entries are written.
    OzmIntBuffer mCorners;
    // The corners are packed without gaps, so a polygon's first entry is three times the sum of
    // the counts before it.
    int mUsed = 0;
    // The sum of mCounts. Append does not update it; the callers add to it as they set each count,
    // and BuildTriangles sizes the result from it.
    int mTriangles = 0;

    // The caller must fill all the entries it asks for, and use the pointer before the next call,
    // as growing may move the array.
    int* Room(int count)
    {
        if (mUsed + count > mCorners.GetCount())
        {
            // The planar cut appends however many triangles it gets, so the first size is an
            // estimate and not a limit. With 6 entries, all used, and 9 more wanted, doubling
            // gives 12, which is less than the needed 15, so 15 is taken.
            const long long grown =
                2LL * mCorners.GetCount() > mUsed + count ? 2LL * mCorners.GetCount() : mUsed + count;
            if (grown > 0x7fffffff) throw std::bad_alloc();
            mCorners.Resize(int(grown));
        }
        int* room = mCorners.GetArray() + mUsed;
        mUsed += count;
        return room;
    }
    void Append(const int* corners, int count)
    {
        int* room = Room(count);
        for (int i = 0; i < count; ++i) room[i] = corners[i];
    }
};

// The number of triangles of a polygon of n corners.
int TrianglesOf(int n)
{
    // Fewer than three corners give 0 and not a negative number, which would spoil the sums and
    // array sizes built from it.
    return n >= 3 ? n - 2 : 0;
}

// The 2D projection of a polygon's plane that keeps its winding
// counter-clockwise when seen from its normal.
enum class Projection
{
    eXY,
    eXMinusY,
    eMinusXZ,
    eXZ,
    eYZ,
    eMinusYZ
};

// Drops the axis along which the normal is longest, so the polygon is not squashed to a line, then
// lets the sign pick the mirrored or plain form. The normal (0, 0, -1) gives eXMinusY: the flipped
// y turns a contour that runs clockwise in XY counter-clockwise.
Projection ChooseProjection(const double normal[3])
{
    const double ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    enum
    {
        eX,
        eY,
        eZ
    } axis;
    // The first three tests want one component above both others by the margin; the rest settle
    // ties. Equal x and z go to z, equal x and y to x, and y takes a tie with z or of all three.
    // So (0.7, 0, 0.7) drops z and (0.7, 0.7, 0) drops x.
    if (az - ay > kEpsilon && az - ax > kEpsilon)
        axis = eZ;
    else if (ay - ax > kEpsilon && ay - az > kEpsilon)
        axis = eY;
    else if (ax - ay > kEpsilon && ax - az > kEpsilon)
        axis = eX;
    else if (az - ay > kEpsilon)
        axis = eZ;
    else if (ax - az > kEpsilon)
        axis = eX;
    else
        axis = eY;
    if (axis == eZ && normal[2] > kEpsilon) return Projection::eXY;
    if (axis == eZ && -normal[2] > kEpsilon) return Projection::eXMinusY;
    if (axis == eY && normal[1] > kEpsilon) return Projection::eMinusXZ;
    if (axis == eY && -normal[1] > kEpsilon) return Projection::eXZ;
    if (axis == eX && normal[0] > kEpsilon) return Projection::eYZ;
    if (axis == eX && -normal[0] > kEpsilon) return Projection::eMinusYZ;
    // A zero normal, as from corners all on one line, passes none of the sign tests and ends here.
    return Projection::eMinusXZ;
}

// Seen from +Y, the plain pair (x, z) runs the wrong way round, so x is negated for a normal along
// +Y and kept for one along -Y.
OzmVector2 Project(const OzmVector4& p, Projection projection)
{
    switch (projection)
    {
    case Projection::eXY:
        return OzmVector2(p[0], p[1]);
    case Projection::eXMinusY:
        return OzmVector2(p[0], -p[1]);
    case Projection::eMinusXZ:
        return OzmVector2(-p[0], p[2]);
    case Projection::eXZ:
        return OzmVector2(p[0], p[2]);
    case Projection::eYZ:
        return OzmVector2(p[1], p[2]);
    case Projection::eMinusYZ:
        return OzmVector2(-p[1], p[2]);
    }
    return OzmVector2(-p[0], p[2]);
}

// The triangulator's work lists for the polygons of one call.
class PlanarCutter
{
public:
    PlanarCutter(const OzmVector4* points, int pointCount) : mPoints(points), mPointCount(pointCount) {}

    // Appends the triangles of the polygon of n corners (n >= 4) whose
    // control points are corners; false when the triangulator fails or
    // leaves a corner out (nothing appended then).
    bool Cut(const int* corners, int n, TriangleLayout& layout)
    {
        // Takes the place of a corner without a valid control point, so the polygon keeps its n
        // corners and the positions still line up.
        const OzmVector4 origin;
        double normal[3] = {0.0, 0.0, 0.0};
        // Sums over the sides, the last one closing back to corner 0, so concave and slightly bent
        // polygons also get a usable normal. For the unit square (0,0), (1,0), (1,1), (0,1) in XY
        // only the third side adds to z, (1 - 0) * (1 + 1) = 2: twice the area, pointing to +Z.
        for (int j = 0; j < n; ++j)
        {
            const OzmVector4& a = Point(corners[j], origin);
            const OzmVector4& b = Point(corners[j + 1 < n ? j + 1 : 0], origin);
            normal[0] += (a[2] + b[2]) * (a[1] - b[1]);
            normal[1] += (a[0] + b[0]) * (a[2] - b[2]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        // Makes the margin in ChooseProjection independent of the polygon's size: a square with
        // sides of 1e-9 sums to 2e-18, far below the margin, but to 1 after the division. A zero
        // length is left undivided.
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0)
            for (double& v : normal) v /= length;
        const Projection projection = ChooseProjection(normal);

        // The points are stored by position in the polygon and not by control point, so the
        // triangulator's output can go into the layout as it is.
        mProjected.resize(size_t(n));
        mContour.SetCount(n + 1);
        for (int j = 0; j < n; ++j)
        {
            mProjected[size_t(j)] = Project(Point(corners[j], origin), projection);
            mContour.SetAt(j, j);
        }
        // The contour is closed by naming its first point again: 0 1 2 3 0 for four corners, hence
        // the length n + 1.
        mContour.SetAt(n, 0);
        const int contourLength = n + 1;
        if (!mTriangulator.TriangulatePolygon(mProjected.data(), n, n, mContour.Data(), n + 1, &contourLength, 1, true,
                                              mOutput))
            return false;
        const int count = mOutput.GetCount();
        // An empty result would lose the polygon and a remainder would shift the corners of all
        // later ones; false sends the caller to the fixed pattern.
        if (count == 0 || count % 3 != 0) return false;
        mLocal.SetCount(count);
        for (int i = 0; i < count; ++i) mLocal.SetAt(i, mOutput.GetAt(i));
        if (!OzmPolygonCoversCorners(corners, n, mLocal.Data(), count)) return false;
        layout.Append(mLocal.Data(), count);
        return true;
    }

private:
    const OzmVector4& Point(int controlPoint, const OzmVector4& origin) const
    {
        return controlPoint >= 0 && controlPoint < mPointCount ? mPoints[controlPoint] : origin;
    }

    // Borrowed, not copied: the point array must stay in place as long as the cutter is used.
    const OzmVector4* mPoints;
    int mPointCount;
    OzmPolygonTriangulator mTriangulator;
    std::vector<OzmVector2, OzmHookAllocator<OzmVector2>> mProjected;
    OzmIntScratch mContour;
    OzmArray<int> mOutput;
    OzmIntScratch mLocal;
};

// The material of each source polygon: layer 0's by-polygon indices of the
// source, read under a lock for the whole run; -1 without them.
class MaterialSource
{
public:
    // Each early return leaves mData null, so At gives -1. Other mapping modes are refused because
    // their index arrays are not numbered by polygon.
    explicit MaterialSource(const OzmMesh* mesh)
    {
        OzmLayerElementArrayTemplate<int>* indices = nullptr;
        OzmLayer* layer = mesh->GetLayer(0);
        if (!mesh->GetMaterialIndices(&indices) || !indices || !layer || !layer->GetMaterials()) return;
        if (layer->GetMaterials()->GetMappingMode() != OzmLayerElement::eByPolygon) return;
        mCount = indices->GetCount();
        mData = mCount > 0 ? static_cast<int*>(indices->GetLocked(OzmLayerElementArray::eReadLock)) : nullptr;
        // Set only once the lock is held, so Release never gives back a lock that was not taken.
        if (mData) mArray = indices;
    }
    ~MaterialSource() { Release(); }
    MaterialSource(const MaterialSource&) = delete;
    MaterialSource& operator=(const MaterialSource&) = delete;

    int At(int polygon) const { return mData && polygon < mCount ? mData[polygon] : -1; }
    // Clearing both pointers makes a second call do nothing, which the destructor relies on after
    // an explicit release.
    void Release()
    {
        if (mArray) mArray->Release(reinterpret_cast<void**>(&mData));
        mArray = nullptr;
        mData = nullptr;
    }

private:
    OzmLayerElementArrayTemplate<int>* mArray = nullptr;
    int* mData = nullptr;
    int mCount = 0;
};

// The control point of a polygon vertex, -1 when it names none.
int CornerPoint(const int* vertices, int position, int pointCount)
{
    const int c = vertices[position];
    return c >= 0 && c < pointCount ? c : -1;
}

// The number of polygon vertices of the triangles of a mesh.
int TriangleCornerCount(const OzmMesh* mesh)
{
    const OzmArray<OzmPolygonRecord>& records = mesh->GetPolygonRecords();
    long long total = 0;
    // Summed in 64 bits so the total can be checked before it is narrowed. A triangle, a quad and
    // a pentagon give 3 + 6 + 9 = 18.
    for (int p = 0; p < records.GetCount(); ++p) total += 3LL * TrianglesOf(records.GetAt(p).mSize);
    if (total > 0x7fffffff) throw std::bad_alloc();
    return int(total);
}

// Builds the result's triangles from the layout and moves the layer data
// along; the result was copied from the source.
void BuildTriangles(OzmMesh* result, const OzmMesh* source, const TriangleLayout& layout)
{
    const OzmArray<OzmPolygonRecord>& records = source->GetPolygonRecords();
    const int* vertices = source->GetPolygonVertices();
    const int pointCount = source->GetControlPointsCount();
    const int triangles = layout.mTriangles;
    OzmTriangleRemap remap;
    // Runs while the result still has its copied polygons, which the next step clears.
    remap.KeepConvertedSmoothing(result, source);
    result->ClearPolygons();
    remap.ResizeElements(result, 3 * triangles, triangles);

    MaterialSource materials(source);
    const int* corners = layout.mCorners.GetArray();
    // Runs on across polygons and is not reset, matching the packed order of the layout.
    int k = 0;
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord record = records.GetAt(p);
        const int material = materials.At(p);
        for (int t = 0; t < layout.mCounts.GetAt(p); ++t)
        {
            result->BeginPolygon(material, -1, -1, false);
            for (int i = 0; i < 3; ++i, ++k)
                result->AddPolygon(CornerPoint(vertices, record.mFirst + corners[k], pointCount));
            result->EndPolygon();
        }
    }
    materials.Release();

    remap.Begin(result, source, 3 * triangles);
    // The first new polygon vertex and the first new triangle of the current polygon. For a quad
    // followed by a triangle, v goes 0, 6, 9 and t goes 0, 2, 3.
    int v = 0, t = 0;
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord record = records.GetAt(p);
        const int count = layout.mCounts.GetAt(p);
        remap.Remap(p, record.mFirst, record.mSize, corners + v, count, v, t);
        v += 3 * count;
        t += count;
    }
    remap.End();
}
}  // namespace

// Zigzags between the two ends of the polygon, without looking at its shape. The pattern needs
// room for 3 * (n - 2) entries; for n = 6 it becomes (0,1,2), (2,3,0), (0,3,5), (3,4,5).
void OzmGeometryConverter::BuildFixedTrianglePattern(int* pattern, int n)
{
    if (!pattern || n < 3) return;
    const int total = 3 * (n - 2);
    int w = 0;
    pattern[w++] = 0;
    pattern[w++] = 1;
    pattern[w++] = 2;
    int front = 3, back = n - 1, lastBack = 0, lastFront = 2;
    while (back >= front && w < total)
    {
        pattern[w++] = lastFront;
        pattern[w++] = front;
        pattern[w++] = lastBack;
        // With an even n the last pass has front equal to back and room for one triangle only; a
        // second would name the same corner twice and run past the array.
        if (w >= total) break;
        pattern[w++] = lastBack;
        pattern[w++] = front;
        pattern[w++] = back;
        lastFront = front;
        lastBack = back;
        ++front;
        --back;
    }
}

// Changes the first layer with a direct material element to indexed form and reports that layer,
// or -1 if there is none, for RestoreDirectMaterialIndices. Later layers are left alone.
bool OzmGeometryConverter::PrepareDirectMaterialIndices(OzmMesh* mesh, int* layerIndex)
{
    if (layerIndex) *layerIndex = -1;
    if (!mesh) return false;
    for (int i = 0; i < mesh->GetLayerCount(); ++i)
    {
        OzmLayerElementMaterial* element = mesh->GetLayer(i)->GetMaterials();
        if (!element || element->GetReferenceMode() != OzmLayerElement::eDirect) continue;
        int count = 0;
        switch (element->GetMappingMode())
        {
        case OzmLayerElement::eByControlPoint:
            count = mesh->GetControlPointsCount();
            break;
        case OzmLayerElement::eByPolygonVertex:
            count = mesh->GetPolygonVertexCount();
            break;
        case OzmLayerElement::eByPolygon:
            count = mesh->GetPolygonCount();
            break;
        case OzmLayerElement::eByEdge:
            count = mesh->GetMeshEdgeCount();
            break;
        case OzmLayerElement::eAllSame:
            count = 1;
            break;
        case OzmLayerElement::eNone:
            break;
        }
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        indices.Resize(count);
        if (int* data =
                count > 0 ? static_cast<int*>(indices.GetLocked(OzmLayerElementArray::eReadWriteLock)) : nullptr)
        {
            // Entry k points at value k, so the indexed form reads the same materials as the
            // direct one did.
            for (int k = 0; k < count; ++k) data[k] = k;
            indices.Release(reinterpret_cast<void**>(&data));
        }
        if (layerIndex) *layerIndex = i;
        return true;
    }
    return false;
}

// Undoes the preparation by dropping the index array; the direct values were never touched. The
// index -1 makes it a no-op.
void OzmGeometryConverter::RestoreDirectMaterialIndices(OzmMesh* mesh, int layerIndex)
{
    if (!mesh || layerIndex < 0 || layerIndex >= mesh->GetLayerCount()) return;
    OzmLayerElementMaterial* element = mesh->GetLayer(layerIndex)->GetMaterials();
    if (!element || element->GetReferenceMode() != OzmLayerElement::eIndexToDirect) return;
    element->GetIndexArray().Clear();
    element->SetReferenceMode(OzmLayerElement::eDirect);
}

OzmMesh* OzmGeometryConverter::StartTriangulatedCopy(OzmMesh* source, int* prepared)
{
    if (!source || !mManager) return nullptr;
    OzmMesh* result = OzmMesh::Create(mManager, "");
    if (!result) return nullptr;
    // Done after the result exists, so a failed creation leaves the source unchanged, and before
    // the copy, so the copy has the indices too.
    PrepareDirectMaterialIndices(source, prepared);
    {
        // The values that the triangles replace are not copied.
        OzmHiddenFollowingArrays hidden(source);
        result->CopyFrom(*source);
    }
    // Has to happen here, while the copy still has the polygons and edges of the source;
    // BuildTriangles clears the polygons.
    for (int i = 0; i < result->GetLayerCount(OzmLayerElement::eSmoothing); ++i)
        ComputePolygonSmoothingFromEdgeSmoothing(result, i);
    return result;
}

OzmMesh* OzmGeometryConverter::TriangulateMeshPlanar(OzmMesh* source)
{
    int prepared = -1;
    OzmMesh* result = StartTriangulatedCopy(source, &prepared);
    if (!result) return nullptr;

    const OzmArray<OzmPolygonRecord>& records = source->GetPolygonRecords();
    const int* vertices = source->GetPolygonVertices();
    const int pointCount = source->GetControlPointsCount();
    TriangleLayout layout;
    layout.mCounts.Resize(records.GetCount());
    layout.mCorners.Resize(TriangleCornerCount(source));
    PlanarCutter cutter(source->GetControlPoints(), pointCount);
    OzmIntScratch corners;
    OzmIntScratch pattern;
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord record = records.GetAt(p);
        const int n = record.mSize;
        int made = TrianglesOf(n);
        if (n == 3)
        {
            const int own[3] = {0, 1, 2};
            layout.Append(own, 3);
        }
        else if (n > 3)
        {
            corners.SetCount(n);
            for (int j = 0; j < n; ++j) corners.SetAt(j, CornerPoint(vertices, record.mFirst + j, pointCount));
            const int before = layout.mUsed;
            if (cutter.Cut(corners.Data(), n, layout))
            {
                // Counted from what was appended, since the triangulator may return a number other
                // than n - 2.
                made = (layout.mUsed - before) / 3;
            }
            else
            {
                pattern.SetCount(3 * (n - 2));
                BuildFixedTrianglePattern(pattern.Data(), n);
                layout.Append(pattern.Data(), pattern.GetCount());
            }
        }
        layout.mCounts.SetAt(p, made);
        layout.mTriangles += made;
    }
    BuildTriangles(result, source, layout);

    // The cut can place diagonals anywhere, so the edges are built anew from the triangles and not
    // mapped one by one.
    if (source->GetMeshEdgeCount() > 0)
        result->BuildMeshEdgeArray();
    else
        result->SetMeshEdgeCount(0);
    // Must follow BuildTriangles, which reads the material indices that this call clears.
    RestoreDirectMaterialIndices(source, prepared);
    return result;
}

OzmMesh* OzmGeometryConverter::TriangulateMeshFixedPattern(OzmMesh* source)
{
    int prepared = -1;
    OzmMesh* result = StartTriangulatedCopy(source, &prepared);
    if (!result) return nullptr;

    const OzmArray<OzmPolygonRecord>& records = source->GetPolygonRecords();
    const int sourceEdges = source->GetMeshEdgeCount();
    TriangleLayout layout;
    layout.mCounts.Resize(records.GetCount());
    layout.mCorners.Resize(TriangleCornerCount(source));
    // Per source polygon vertex, the new polygon vertex where its outgoing
    // side starts; and the diagonals each polygon adds.
    OzmIntBuffer cornerMap;
    OzmIntBuffer diagonals;
    if (sourceEdges > 0) cornerMap.Resize(source->GetPolygonVertexCount());
    OzmIntScratch pattern;
    int v = 0;
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord record = records.GetAt(p);
        const int n = record.mSize;
        const int made = TrianglesOf(n);
        if (n < 3)
        {
            layout.mCounts.SetAt(p, 0);
            continue;
        }
        pattern.SetCount(3 * made);
        BuildFixedTrianglePattern(pattern.Data(), n);
        layout.Append(pattern.Data(), pattern.GetCount());
        if (sourceEdges > 0)
        {
            if (n > 3)
            {
                // For n = 6 these are v + 2, v + 4 and v + 7, the sides 2-0, 3-0 and 3-5: n - 3
                // diagonals, each named by the polygon vertex where it starts in the earlier of
                // its two triangles.
                diagonals.Add(v + 2);
                for (int t = 1; t <= n - 4; ++t) diagonals.Add(v + 3 * t + 1);
            }
            // Each outer side (c, c + 1) starts once in the strip, at the
            // corner of its first triangle that reads c followed by c + 1.
            const int* q = pattern.Data();
            // For n = 6 the corners 0 to 5 map to v + 0, 1, 3, 9, 10 and 8. The step from j to j -
            // 2 closes a triangle, and the remainder by n lets the side 5-0 match.
            for (int j = 3 * made - 1; j >= 0; --j)
            {
                const int next = q[j % 3 == 2 ? j - 2 : j + 1];
                if (next == (q[j] + 1) % n) cornerMap.SetAt(record.mFirst + q[j], v + j);
            }
        }
        layout.mCounts.SetAt(p, made);
        layout.mTriangles += made;
        // Counts new polygon vertices in the order BuildTriangles creates them; edges would point
        // at wrong corners if the two orders differed.
        v += 3 * made;
    }
    BuildTriangles(result, source, layout);

    if (sourceEdges > 0)
    {
        // The copied edges follow their start corners; the diagonals follow.
        const OzmArray<int> copied = result->GetMeshEdgeArray();
        const int kept = copied.GetCount();
        // The copied edges keep their numbers and the diagonals come after them.
        result->SetMeshEdgeCount(kept + diagonals.GetCount());
        for (int e = 0; e < kept; ++e)
        {
            const int start = copied.GetAt(e);
            // A start outside the map is kept as it is.
            result->SetMeshEdge(e, start >= 0 && start < cornerMap.GetCount() ? cornerMap.GetAt(start) : start);
        }
        for (int d = 0; d < diagonals.GetCount(); ++d) result->SetMeshEdge(kept + d, diagonals.GetAt(d));
    }
    else
    {
        result->SetMeshEdgeCount(0);
    }
    RestoreDirectMaterialIndices(source, prepared);
    return result;
}
