// OzmMesh: polygon removal, bad polygons and duplicated edges.
//
// Removal works on a set of polygons in one pass over the polygon
// vertices, the edges and every layer element; removing one polygon is the
// set of one. The result is that of removing the polygons one at a time,
// highest first: an edge of a removed polygon moves to the first side of
// the first surviving polygon joining the same control points, else goes.

#include <algorithm>

#include "geometry/mesh.h"
#include "geometry/mesh_algorithms.h"

int OzmMesh::RemovePolygon(int polygon)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    OzmHookVector<uint8_t> remove(size_t(mPolygons.GetCount()), 0);
    remove[size_t(polygon)] = 1;
    RemovePolygons(remove.data());
    return polygon;
}

int OzmMesh::RemoveBadPolygons()
{
    OzmArray<int> bad;
    FindBadPolygons(bad, false);
    if (bad.GetCount() == 0) return 0;
    OzmHookVector<uint8_t> remove(size_t(mPolygons.GetCount()), 0);
    for (int i = 0; i < bad.GetCount(); ++i) remove[size_t(bad.GetAt(i))] = 1;
    RemovePolygons(remove.data());
    return bad.GetCount();
}

bool OzmMesh::CheckSamePointTwice() const
{
    OzmArray<int> bad;
    return FindBadPolygons(bad, true);
}

bool OzmMesh::FindBadPolygons(OzmArray<int>& polygons, bool stopAtFirst) const
{
    polygons.Clear();
    const int pointCount = GetControlPointsCount();
    const int* corners = mPolygonVertices.GetArray();
    // The last polygon (plus one) that used each control point.
    OzmHookVector<int> seen(size_t(pointCount), 0);
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = mPolygons.GetAt(p);
        if (record.mSize < 3)
        {
            polygons.Add(p);
            continue;
        }
        bool bad = false;
        for (int k = 0; k < record.mSize && !bad; ++k)
        {
            const int c = corners[record.mFirst + k];
            if (c < 0 || c >= pointCount || seen[size_t(c)] == p + 1)
                bad = true;
            else
                seen[size_t(c)] = p + 1;
        }
        if (!bad) continue;
        if (stopAtFirst) return true;
        polygons.Add(p);
    }
    return polygons.GetCount() > 0;
}

void OzmMesh::RemovePolygons(const uint8_t* remove)
{
    // The per-corner tables of the edge brackets would go stale.
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    for (int l = 0; l < GetLayerCount(); ++l) ConvertDirectToIndexToDirect(l);

    const int polygonCount = mPolygons.GetCount();
    const int cornerCount = mPolygonVertices.GetCount();
    const int* corners = mPolygonVertices.GetArray();

    OzmHookVector<uint8_t> keepPolygons(static_cast<size_t>(polygonCount));
    OzmHookVector<uint8_t> keepCorners(size_t(cornerCount), 1);
    OzmHookVector<int> next(static_cast<size_t>(cornerCount));
    for (int p = 0; p < polygonCount; ++p)
    {
        const OzmPolygonRecord record = mPolygons.GetAt(p);
        keepPolygons[size_t(p)] = remove[p] ? 0 : 1;
        for (int k = 0; k < record.mSize; ++k)
        {
            const int h = record.mFirst + k;
            next[size_t(h)] = k + 1 < record.mSize ? h + 1 : record.mFirst;
            if (remove[p]) keepCorners[size_t(h)] = 0;
        }
    }
    // removedBefore[h]: removed polygon vertices below h.
    OzmHookVector<int> removedBefore(size_t(cornerCount) + 1, 0);
    for (int h = 0; h < cornerCount; ++h)
        removedBefore[size_t(h) + 1] = removedBefore[size_t(h)] + !keepCorners[size_t(h)];

    // Edges of removed polygons: look for a surviving side with the same
    // end points (stored value: surviving side + 1, 0 while none).
    const int edgeCount = mEdges.GetCount();
    auto sideKey = [&](int h) { return OzmKeyIndexMap::UnorderedPair(corners[h], corners[next[size_t(h)]]); };
    int queries = 0;
    for (int e = 0; e < edgeCount; ++e)
    {
        const int h = mEdges.GetAt(e);
        if (h >= 0 && h < cornerCount && !keepCorners[size_t(h)]) ++queries;
    }
    OzmHookVector<uint8_t> keepEdges(size_t(edgeCount), 1);
    if (queries > 0)
    {
        OzmKeyIndexMap wanted(queries);
        for (int e = 0; e < edgeCount; ++e)
        {
            const int h = mEdges.GetAt(e);
            if (h >= 0 && h < cornerCount && !keepCorners[size_t(h)]) wanted.FindOrInsert(sideKey(h), 0);
        }
        for (int h = 0; h < cornerCount; ++h)
        {
            if (!keepCorners[size_t(h)]) continue;
            const uint64_t key = sideKey(h);
            if (wanted.Find(key) == 0) wanted.Set(key, h + 1);
        }
        for (int e = 0; e < edgeCount; ++e)
        {
            const int h = mEdges.GetAt(e);
            if (h < 0 || h >= cornerCount || keepCorners[size_t(h)]) continue;
            const int found = wanted.Find(sideKey(h));
            if (found > 0)
                mEdges.SetAt(e, found - 1);
            else
                keepEdges[size_t(e)] = 0;
        }
    }

    OzmFollowRemoval(OzmCollectLayerElements(*this), keepPolygons, keepCorners, keepEdges, false, false);

    // Polygon vertices and records.
    int* values = mPolygonVertices.GetArray();
    int kept = 0;
    for (int h = 0; h < cornerCount; ++h)
        if (keepCorners[size_t(h)]) values[kept++] = values[h];
    mPolygonVertices.Resize(kept);
    OzmArray<OzmPolygonRecord> records;
    records.Resize(int(std::count(keepPolygons.begin(), keepPolygons.end(), uint8_t(1))));
    int first = 0;
    int at = 0;
    for (int p = 0; p < polygonCount; ++p)
    {
        if (remove[p]) continue;
        OzmPolygonRecord record = mPolygons.GetAt(p);
        record.mFirst = first;
        first += record.mSize;
        records.SetAt(at++, record);
    }
    mPolygons = records;

    // Edges: drop the removed ones, move the rest down.
    OzmArray<int> edges;
    edges.Resize(int(std::count(keepEdges.begin(), keepEdges.end(), uint8_t(1))));
    const int removedCorners = removedBefore[size_t(cornerCount)];
    int edgeAt = 0;
    for (int e = 0; e < edgeCount; ++e)
    {
        if (!keepEdges[size_t(e)]) continue;
        const int h = mEdges.GetAt(e);
        edges.SetAt(edgeAt++, h < 0 ? h : h - (h < cornerCount ? removedBefore[size_t(h)] : removedCorners));
    }
    mEdges = edges;
}

int OzmMesh::RemoveDuplicatedEdges(const OzmArray<int>& list)
{
    const int count = list.GetCount();
    if (count == 0) return 0;
    if (!GetLayer(0)) return -1;
    const int edgeCount = mEdges.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const int e = list.GetAt(i);
        if (e < 0 || e >= edgeCount || (i > 0 && e <= list.GetAt(i - 1))) return -1;
    }
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    OzmHookVector<uint8_t> keepEdges(size_t(edgeCount), 1);
    for (int i = 0; i < count; ++i) keepEdges[size_t(list.GetAt(i))] = 0;
    int kept = 0;
    for (int e = 0; e < edgeCount; ++e)
        if (keepEdges[size_t(e)]) mEdges.SetAt(kept++, mEdges.GetAt(e));
    mEdges.Resize(kept);
    const OzmHookVector<uint8_t> none;
    OzmFollowRemoval(OzmCollectLayerElements(*this), none, none, keepEdges, true, true);
    return count;
}
