// OzmMesh: normal generation and the winding check.
//
// A corner's normal is (next - corner) x (previous - corner), negated for
// clockwise winding, and is summed unnormalised so that each corner weighs
// by the area its two sides span.

#include <cmath>

#include "geometry/mesh.h"
#include "geometry/mesh_algorithms.h"

namespace {
// Computes normals for layer 0 of a mesh and tests whether stored normals agree with
// counterclockwise winding. CornerNormal supplies the vector for one corner, an Accumulator adds
// such vectors up for one control point, and Finish turns the sum into a unit vector.
// GenerateNormals writes either one summed normal per control point or one normal per polygon
// vertex. In the second case it then replaces the corners marked by CollectSmooth with the summed
// normal of their control point, for which it must first build the table from polygon sides to
// edges. CheckIfVertexNormalsCCW repeats the summing without changing the mesh and compares the
// result with the stored values.
struct Accumulator
{
    double mX = 0.0;
    double mY = 0.0;
    double mZ = 0.0;
    int mCount = 0;
};

// With previous (0, 1, 0), corner (0, 0, 0) and next (1, 0, 0), v is (1, 0, 0) and u is (0, 1, 0),
// so the result is (0, 0, 1), or (0, 0, -1) when clockwise is set. Callers that sum must add this
// raw vector, because normalising it first would lose the weighting.
inline void CornerNormal(const OzmVector4& previous, const OzmVector4& corner, const OzmVector4& next, bool clockwise,
                         double& x, double& y, double& z)
{
    const double ux = previous.mData[0] - corner.mData[0];
    const double uy = previous.mData[1] - corner.mData[1];
    const double uz = previous.mData[2] - corner.mData[2];
    const double vx = next.mData[0] - corner.mData[0];
    const double vy = next.mData[1] - corner.mData[1];
    const double vz = next.mData[2] - corner.mData[2];
    x = vy * uz - vz * uy;
    y = vz * ux - vx * uz;
    z = vx * uy - vy * ux;
    if (clockwise)
    {
        x = -x;
        y = -y;
        z = -z;
    }
}

// x, y, z normalised (zero stays zero), w = 1; (0, 0, 0, 1) without corners.
inline OzmVector4 Finish(const Accumulator& a)
{
    if (a.mCount < 1) return OzmVector4(0.0, 0.0, 0.0, 1.0);
    const double length = std::sqrt(a.mX * a.mX + a.mY * a.mY + a.mZ * a.mZ);
    // A zero sum comes from corners whose sides are collinear or from normals that cancel out;
    // dividing by its length would give NaN.
    if (length == 0.0) return OzmVector4(0.0, 0.0, 0.0, 1.0);
    return OzmVector4(a.mX / length, a.mY / length, a.mZ / length, 1.0);
}

// Sums the corner normals of every polygon vertex per control point. The
// polygons must name existing control points only.
void AccumulatePoints(const OzmMesh& mesh, bool clockwise, OzmHookVector<Accumulator>& table)
{
    table.assign(size_t(mesh.GetControlPointsCount()), Accumulator());
    const OzmVector4* points = mesh.GetControlPoints();
    const int* corners = mesh.GetPolygonVertices();
    const OzmArray<OzmPolygonRecord>& polygons = mesh.GetPolygonRecords();
    for (int p = 0; p < polygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = polygons.GetAt(p);
        // An empty polygon has no last corner, so run[record.mSize - 1] below would read outside
        // its run.
        if (record.mSize <= 0) continue;
        const int* run = corners + record.mFirst;
        // The walk starts with the last corner as the predecessor of the first, which closes the
        // polygon; each step then hands its own corner on as the next predecessor.
        int previous = run[record.mSize - 1];
        for (int k = 0; k < record.mSize; ++k)
        {
            const int c = run[k];
            const int next = run[k + 1 < record.mSize ? k + 1 : 0];
            double x, y, z;
            CornerNormal(points[previous], points[c], points[next], clockwise, x, y, z);
            Accumulator& a = table[size_t(c)];
            a.mX += x;
            a.mY += y;
            a.mZ += z;
            ++a.mCount;
            previous = c;
        }
    }
}

// Marks the polygon vertices that the smoothing element makes smooth.
void CollectSmooth(const OzmMesh& mesh, OzmLayerElementSmoothing& smoothing, const OzmHookVector<int>& sideEdge,
                   OzmHookVector<uint8_t>& smooth)
{
    OzmLayerElementArrayTemplate<int>* direct = smoothing.GetDirectArrayPointer();
    if (!direct) return;
    const int valueCount = direct->GetCount();
    OzmLockedItems values(direct);
    // Without access to the values this element marks nothing, and flags set by other smoothing
    // elements stay as they are.
    if (!values.IsValid()) return;
    const int* value = values.As<int>();
    const OzmArray<OzmPolygonRecord>& polygons = mesh.GetPolygonRecords();
    if (smoothing.GetMappingMode() == OzmLayerElement::eByPolygon)
    {
        const bool indexed = smoothing.GetReferenceMode() != OzmLayerElement::eDirect;
        OzmLayerElementArrayTemplate<int>* indexArray = smoothing.GetIndexArrayPointer();
        // A missing index array counts as empty, so in indexed mode each polygon gets -1 below and
        // is skipped.
        const int indexCount = indexed && indexArray ? indexArray->GetCount() : 0;
        OzmLockedItems indices(indexed ? indexArray : nullptr);
        // Only a filled index array has to be readable. An empty one is never dereferenced,
        // because p < indexCount fails first.
        if (indexed && indexCount > 0 && !indices.IsValid()) return;
        for (int p = 0; p < polygons.GetCount(); ++p)
        {
            int at = p;
            if (indexed) at = p < indexCount ? indices.As<int>()[p] : -1;
            if (at < 0 || at >= valueCount || value[at] <= 0) continue;
            const OzmPolygonRecord record = polygons.GetAt(p);
            // Flags are only ever set, never reset, so several smoothing elements combine: a
            // corner is smooth if at least one of them says so.
            for (int k = 0; k < record.mSize; ++k) smooth[size_t(record.mFirst + k)] = 1;
        }
    }
    else if (smoothing.GetMappingMode() == OzmLayerElement::eByEdge)
    {
        for (int p = 0; p < polygons.GetCount(); ++p)
        {
            const OzmPolygonRecord record = polygons.GetAt(p);
            for (int k = 0; k < record.mSize; ++k)
            {
                const int h = record.mFirst + k;
                // Read only for smoothing by edge; the caller must then have sized sideEdge to one
                // entry per polygon vertex.
                const int edge = sideEdge[size_t(h)];
                if (edge < 0 || edge >= valueCount || value[edge] <= 0) continue;
                smooth[size_t(h)] = 1;
                // A smooth side affects both of its ends within this polygon. For a quad starting
                // at 8, side 11 marks 11 and wraps round to 8. A neighbouring polygon marks its
                // own corners when its side leads to the same edge.
                smooth[size_t(k + 1 < record.mSize ? h + 1 : record.mFirst)] = 1;
            }
        }
    }
}
}  // namespace

// True when polygon vertex i names control point i throughout, as in 0, 1, 2, 3 with four points;
// 0, 1, 2, 0 fails. An array with one entry per polygon vertex can then be read by control point
// as well.
bool OzmMesh::CornersNameOwnPoints() const
{
    const int count = mPolygonVertices.GetCount();
    if (count != GetControlPointsCount()) return false;
    const int* corners = mPolygonVertices.GetArray();
    for (int i = 0; i < count; ++i)
        if (corners[i] != i) return false;
    return true;
}

// Returns false only when layer 0 is missing or a corner names no control point. True therefore
// also covers normals that were kept because overwrite is off, and the early exits where the
// element has no arrays or they can't be accessed.
bool OzmMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise)
{
    OzmLayer* layer = GetLayer(0);
    if (!layer) return false;
    OzmLayerElementNormal* existing = layer->GetNormals();
    if (existing && !overwrite) return true;

    // Every corner must name a control point before anything is cleared.
    const int pointCount = GetControlPointsCount();
    const int cornerCount = mPolygonVertices.GetCount();
    const int* corners = mPolygonVertices.GetArray();
    for (int i = 0; i < cornerCount; ++i)
        if (corners[i] < 0 || corners[i] >= pointCount) return false;
    if (existing) existing->Clear();

    if (byControlPoint)
    {
        OzmHookVector<Accumulator> table;
        AccumulatePoints(*this, clockwise, table);
        InitNormals(0);
        // Fetched again after InitNormals, since the layer may have had no normal element before.
        OzmLayerElementNormal* normals = layer->GetNormals();
        if (!normals || !normals->HasArrays()) return true;
        // The array needs its full length before the loop writes pointCount entries through the
        // raw pointer.
        normals->GetDirectArray().SetCount(pointCount);
        OzmLockedItems out(normals->GetDirectArrayPointer());
        if (!out.IsValid()) return true;
        OzmVector4* values = out.As<OzmVector4>();
        // Control points used by no polygon still get an entry, so that values stay aligned with
        // the control points.
        for (int i = 0; i < pointCount; ++i) values[i] = Finish(table[size_t(i)]);
        return true;
    }

    InitNormals(cornerCount);
    OzmLayerElementNormal* normals = layer->GetNormals();
    if (!normals || !normals->HasArrays()) return true;
    // The mapping follows the corner layout: when both numberings coincide, the same values are
    // labelled by control point.
    normals->SetMappingMode(CornersNameOwnPoints() ? OzmLayerElement::eByControlPoint
                                                   : OzmLayerElement::eByPolygonVertex);
    normals->GetDirectArray().SetCount(cornerCount);
    OzmLockedItems out(normals->GetDirectArrayPointer());
    if (!out.IsValid()) return true;
    OzmVector4* result = out.As<OzmVector4>();

    // One normalised corner normal per polygon vertex; with smoothing, the
    // same pass sums them per control point.
    const bool smoothed = GetElementSmoothingCount() > 0;
    OzmHookVector<Accumulator> table;
    // The sums are needed only for smoothing, so the table stays empty otherwise and the loop
    // below must not touch it.
    if (smoothed) table.assign(size_t(pointCount), Accumulator());
    const OzmVector4* points = GetControlPoints();
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = mPolygons.GetAt(p);
        const int* run = corners + record.mFirst;
        for (int k = 0; k < record.mSize; ++k)
        {
            const int previous = run[k > 0 ? k - 1 : record.mSize - 1];
            const int next = run[k + 1 < record.mSize ? k + 1 : 0];
            Accumulator a;
            CornerNormal(points[previous], points[run[k]], points[next], clockwise, a.mX, a.mY, a.mZ);
            a.mCount = 1;
            // Finish leaves a unchanged, so the sum below still receives the raw, area-weighted
            // vector while result gets the unit one.
            result[record.mFirst + k] = Finish(a);
            if (smoothed)
            {
                Accumulator& sum = table[size_t(run[k])];
                sum.mX += a.mX;
                sum.mY += a.mY;
                sum.mZ += a.mZ;
                ++sum.mCount;
            }
        }
    }

    if (smoothed)
    {
        // The edge of every side, found by its control points in the edge
        // array (the first edge joining them); only meshes with smoothing by
        // edge need it.
        bool byEdge = false;
        for (int s = 0; s < GetElementSmoothingCount(); ++s)
        {
            const OzmLayerElementSmoothing* smoothing = GetElementSmoothing(s);
            byEdge = byEdge || (smoothing && smoothing->GetMappingMode() == OzmLayerElement::eByEdge);
        }
        OzmHookVector<int> sideEdge;
        if (byEdge)
        {
            // -1 stands for a side without an edge, which CollectSmooth skips.
            sideEdge.assign(size_t(cornerCount), -1);
            // Maps each polygon vertex to its successor within the polygon: a triangle starting at
            // 3 gives 3 to 4, 4 to 5 and 5 back to 3.
            OzmHookVector<int> next(static_cast<size_t>(cornerCount));
            for (int p = 0; p < mPolygons.GetCount(); ++p)
            {
                const OzmPolygonRecord record = mPolygons.GetAt(p);
                for (int k = 0; k < record.mSize; ++k)
                    next[size_t(record.mFirst + k)] = k + 1 < record.mSize ? record.mFirst + k + 1 : record.mFirst;
            }
            OzmKeyIndexMap edgeOf(mEdges.GetCount());
            for (int e = 0; e < mEdges.GetCount(); ++e)
            {
                // An edge is stored as the polygon vertex where it starts; its other end is that
                // vertex's successor.
                const int h = mEdges.GetAt(e);
                if (h < 0 || h >= cornerCount) continue;
                edgeOf.FindOrInsert(OzmKeyIndexMap::UnorderedPair(corners[h], corners[next[size_t(h)]]), e);
            }
            // The pair has to be unordered because neighbouring polygons can run along a shared
            // side in opposite directions: 2 to 5 in one and 5 to 2 in the other must find the
            // same edge.
            for (int h = 0; h < cornerCount; ++h)
                sideEdge[size_t(h)] = edgeOf.Find(OzmKeyIndexMap::UnorderedPair(corners[h], corners[next[size_t(h)]]));
        }

        OzmHookVector<uint8_t> smooth(size_t(cornerCount), 0);
        for (int s = 0; s < GetElementSmoothingCount(); ++s)
            if (OzmLayerElementSmoothing* smoothing = GetElementSmoothing(s))
                CollectSmooth(*this, *smoothing, sideEdge, smooth);
        OzmHookVector<OzmVector4> averaged(table.size());
        for (size_t i = 0; i < table.size(); ++i) averaged[i] = Finish(table[i]);
        // Only marked corners change; the others keep their own corner normal. The average itself
        // includes all corners at the control point, unmarked ones too.
        for (int h = 0; h < cornerCount; ++h)
            if (smooth[size_t(h)]) result[h] = averaged[size_t(corners[h])];
    }
    return true;
}

// Returns true at the first control point whose stored normal matches the counterclockwise one, so
// a single match decides. False also covers missing or empty normals.
bool OzmMesh::CheckIfVertexNormalsCCW() const
{
    const OzmLayer* layer = GetLayer(0);
    const OzmLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals || !normals->HasArrays() || normals->GetDirectArray().GetCount() == 0) return false;
    const int pointCount = GetControlPointsCount();
    const bool indexed = normals->GetReferenceMode() != OzmLayerElement::eDirect;
    // The comparison reads one index per control point, so an index array of another length can't
    // be used.
    if (indexed && normals->GetIndexArray().GetCount() != pointCount) return false;

    const int* corners = mPolygonVertices.GetArray();
    for (int i = 0; i < mPolygonVertices.GetCount(); ++i)
        if (corners[i] < 0) return false;
    // Corners naming no control point are left out of the sums.
    OzmHookVector<Accumulator> table(static_cast<size_t>(pointCount));
    const OzmVector4* points = GetControlPoints();
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = mPolygons.GetAt(p);
        const int* run = corners + record.mFirst;
        for (int k = 0; k < record.mSize; ++k)
        {
            const int c = run[k];
            const int previous = run[k > 0 ? k - 1 : record.mSize - 1];
            const int next = run[k + 1 < record.mSize ? k + 1 : 0];
            // A corner is also dropped when just one of its neighbours is out of range, since its
            // normal needs all three points.
            if (c >= pointCount || previous >= pointCount || next >= pointCount) continue;
            double x, y, z;
            CornerNormal(points[previous], points[c], points[next], false, x, y, z);
            Accumulator& a = table[size_t(c)];
            a.mX += x;
            a.mY += y;
            a.mZ += z;
            ++a.mCount;
        }
    }

    const OzmLayerElementArrayTemplate<OzmVector4>& direct = normals->GetDirectArray();
    const int directCount = direct.GetCount();
    for (int i = 0; i < pointCount; ++i)
    {
        // With indices 2, 0, 1, control point 0 is compared with direct entry 2; entries outside
        // the direct array are skipped.
        const int at = indexed ? normals->GetIndexArray().GetAt(i) : i;
        if (at < 0 || at >= directCount) continue;
        const OzmVector4 expected = Finish(table[size_t(i)]);
        const OzmVector4 stored = direct.GetAt(at);
        const double dx = expected.mData[0] - stored.mData[0];
        const double dy = expected.mData[1] - stored.mData[1];
        const double dz = expected.mData[2] - stored.mData[2];
        // Between unit vectors a distance of 0.01 is an angle of about 0.57 degrees. An exactly
        // reversed normal is at distance 2 and so never matches.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) return true;
    }
    return false;
}
