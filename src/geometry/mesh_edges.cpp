// OzmMesh: the edge array, edge lookups, the edge-vertices table and the
// edge-adding index.

#include <algorithm>
#include <cstdint>

#include "geometry/mesh.h"

// ---- Edge array ---------------------------------------------------------------------------

void OzmMesh::SetMeshEdgeCount(int count)
{
    if (count < 0) return;
    const int old = mEdges.GetCount();
    mEdges.Resize(count);
    // New entries name polygon vertex 0 until SetMeshEdge or SetMeshEdgeIndex gives them a side.
    // When the array shrinks, the loop does not run.
    for (int i = old; i < count; ++i) mEdges.SetAt(i, 0);
}

void OzmMesh::SetMeshEdge(int edge, int polygonVertex)
{
    if (edge < 0 || edge >= mEdges.GetCount()) return;
    // An edge is stored as the polygon vertex its side starts from, so the value must lie within
    // the polygon vertices; other values are ignored.
    if (polygonVertex < 0 || polygonVertex >= mPolygonVertices.GetCount()) return;
    mEdges.SetAt(edge, polygonVertex);
}

void OzmMesh::AppendEdgeCallback(int polygonVertex, int& counter, void* context)
{
    // Add answers the position of the new entry, so the counter ends up as the length of the
    // array.
    counter = static_cast<OzmArray<int>*>(context)->Add(polygonVertex) + 1;
}

void OzmMesh::CollectUniqueEdges(int& counter, EdgeCallback callback, void* context) const
{
    // A side is reported when it is the first, in walk order, to join its
    // pair of points. The sides are bucketed by their smaller point (a
    // counting sort, so points near each other stay near in memory), each
    // bucket is sorted by (larger point, side start), and the first side of
    // every larger point is marked; a last walk reports the marked sides in
    // order. Polygon vertices run in walk order, so the side start orders
    // the sides.
    const int points = GetControlPointsCount();
    const int corners = mPolygonVertices.GetCount();
    const int polygons = mPolygons.GetCount();
    // The counter is left as the caller set it and no callback is made.
    if (points == 0 || corners == 0) return;
    OzmIntBuffer offsets;
    // The extra entry holds the total, so the bucket of point c runs from offsets[c] to offsets[c
    // + 1]. The counts are raised without a first value being set, so this relies on Resize giving
    // zeros.
    offsets.Resize(points + 1);
    // Both the counting and the filling pass go through this walk, so they skip the same sides and
    // the buckets come out exactly full. Passing the smaller point first puts both directions of a
    // side into one bucket.
    auto forEachSide = [&](auto visit) {
        for (int p = 0; p < polygons; ++p)
        {
            const OzmPolygonRecord polygon = mPolygons.GetAt(p);
            for (int k = 0; k < polygon.mSize; ++k)
            {
                const int h = polygon.mFirst + k;
                const int s = ControlPointAt(h);
                const int e = ControlPointAt(k + 1 == polygon.mSize ? polygon.mFirst : h + 1);
                if (s >= 0 && e >= 0) visit(h, s < e ? s : e, s < e ? e : s);
            }
        }
    };
    // Counting one place higher lets the running sum below turn counts into start offsets in
    // place. For triangles 0 1 2 and 2 1 3 the smaller points occur 2, 3, 1 and 0 times, giving
    // offsets 0, 2, 5, 6, 6.
    forEachSide([&](int, int a, int) { offsets.SetAt(a + 1, offsets.GetAt(a + 1) + 1); });
    for (int c = 0; c < points; ++c) offsets.SetAt(c + 1, offsets.GetAt(c + 1) + offsets.GetAt(c));
    const int sides = offsets.GetAt(points);
    OzmPodBuffer<uint64_t> keys;
    keys.Resize(sides);
    OzmIntBuffer fill;
    fill.Resize(points);
    // The write positions are a copy, because the offsets are needed unchanged as bucket bounds
    // later.
    for (int c = 0; c < points; ++c) fill.SetAt(c, offsets.GetAt(c));
    forEachSide([&](int h, int a, int b) {
        const int at = fill.GetAt(a);
        // The larger point sits in the upper 32 bits and the side's polygon vertex in the lower,
        // so plain integer order sorts by point and then by walk order.
        keys.SetAt(at, OzmEdgePairSet::Directed(b, h));
        fill.SetAt(a, at + 1);
    });
    fill.Clear();
    OzmPodBuffer<unsigned char> first;
    first.Resize(corners);
    uint64_t* key = keys.GetArray();
    for (int c = 0; c < points; ++c)
    {
        const int begin = offsets.GetAt(c);
        const int end = offsets.GetAt(c + 1);
        if (end - begin > 1) std::sort(key + begin, key + end);
        // A change in the upper half starts a new pair, and the sort has put its earliest side in
        // front. In the example, bucket 1 holds (2, 1), (2, 3) and (3, 4), so sides 1 and 4 are
        // marked and side 3 is a repeat.
        for (int i = begin; i < end; ++i)
            if (i == begin || (key[i] >> 32) != (key[i - 1] >> 32)) first.SetAt(int(uint32_t(key[i])), 1);
    }
    keys.Clear();
    // Reporting from the marks brings back walk order, which the sort by point had lost: the
    // example reports 0, 1, 2, 4, 5.
    for (int h = 0; h < corners; ++h)
        if (first.GetAt(h)) callback(h, counter, context);
}

void OzmMesh::BuildMeshEdgeArray()
{
    mEdges.Clear();
    int counter = 0;
    // The callback appends to mEdges during the walk, which works because CollectUniqueEdges reads
    // only points, corners and polygons.
    CollectUniqueEdges(counter, &AppendEdgeCallback, &mEdges);
}

// ---- Lookups ------------------------------------------------------------------------------

int OzmMesh::GetEdgePolygon(int edge) const
{
    if (edge < 0 || edge >= mEdges.GetCount()) return -1;
    const int h = mEdges.GetAt(edge);
    // The last polygon whose first vertex is at or before h: polygons of
    // size 0 share their first with the next one and lose to it.
    int low = 0;
    // The search relies on mFirst never falling from one polygon to the next. With firsts 0, 3, 3
    // and sizes 3, 0, 4, vertex 3 drives low to 3 and so picks polygon 2.
    int high = mPolygons.GetCount();
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (mPolygons.GetAt(mid).mFirst <= h)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0) return -1;
    const OzmPolygonRecord polygon = mPolygons.GetAt(low - 1);
    // The search only bounds h from below; this test refuses a vertex past the end of the polygon
    // found, such as 7 in the example.
    return h >= polygon.mFirst && h < polygon.mFirst + polygon.mSize ? low - 1 : -1;
}

// Scans the edges in array order, and the first match in either direction wins. For an edge
// running from point 0 to point 1, asking for (0, 1) leaves reversed false and asking for (1, 0)
// sets it.
int OzmMesh::GetMeshEdgeIndex(int a, int b, bool& reversed, int limit) const
{
    reversed = false;
    const int points = GetControlPointsCount();
    if (a < 0 || a >= points || b < 0 || b >= points) return -1;
    // A limit of -1 searches all edges, and 0 searches none.
    if (limit != -1 && (limit < 0 || limit > mEdges.GetCount())) return -1;
    const int count = limit == -1 ? mEdges.GetCount() : limit;
    for (int i = 0; i < count; ++i)
    {
        const int h = mEdges.GetAt(i);
        const int g = ControlPointAt(h);
        // Comparing the start point first spares most edges the binary search in GetEdgePolygon.
        if (g != a && g != b) continue;
        const int p = GetEdgePolygon(i);
        if (p < 0) continue;
        const int t = ControlPointAt(NextPolygonVertex(mPolygons.GetAt(p), h));
        if (g == a && t == b) return i;
        if (g == b && t == a)
        {
            reversed = true;
            return i;
        }
    }
    return -1;
}

void OzmMesh::GetMeshEdgeVertices(int edge, int& start, int& end) const
{
    start = end = -1;
    if (edge < 0 || edge >= mEdges.GetCount()) return;
    const int h = mEdges.GetAt(edge);
    if (h < 0 || h >= mPolygonVertices.GetCount()) return;
    int next = -1;
    // The table has a value only at the last vertex of a polygon, where the side wraps round; -1
    // elsewhere means that the side ends at h + 1.
    if (mEdgeEndsBuilt && h < mEdgeEnds.GetCount() && mEdgeEnds.GetAt(h) != -1)
    {
        next = mEdgeEnds.GetAt(h);
        // The table holds control points copied without a check, so the range is tested on
        // reading.
        next = next >= 0 && next < GetControlPointsCount() ? next : -1;
    }
    else if (mEdgeEndsBuilt)
    {
        next = ControlPointAt(h + 1);
    }
    else
    {
        // Without the table the polygon must be searched for, which costs a binary search for each
        // call.
        const int p = GetEdgePolygon(edge);
        if (p < 0) return;
        next = ControlPointAt(NextPolygonVertex(mPolygons.GetAt(p), h));
    }
    const int first = ControlPointAt(h);
    // Both ends are set or neither is; a caller never gets one valid point beside a -1.
    if (first < 0 || next < 0) return;
    start = first;
    end = next;
}

void OzmMesh::BeginGetMeshEdgeVertices()
{
    // An open table is kept as it stands. It is a snapshot, so a change to the polygons calls for
    // EndGetMeshEdgeVertices first, as RemovePolygons does.
    if (mEdgeEndsBuilt) return;
    const int count = mPolygonVertices.GetCount();
    mEdgeEnds.Resize(count);
    for (int i = 0; i < count; ++i) mEdgeEnds.SetAt(i, -1);
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord polygon = mPolygons.GetAt(p);
        if (polygon.mSize <= 0) continue;
        const int last = polygon.mFirst + polygon.mSize - 1;
        // Stores the control point itself, not the polygon vertex. For a quad at vertices 4 to 7,
        // only entry 7 is set, to the point held by vertex 4.
        if (last >= 0 && last < count && polygon.mFirst >= 0)
            mEdgeEnds.SetAt(last, mPolygonVertices.GetAt(polygon.mFirst));
    }
    mEdgeEndsBuilt = true;
}

void OzmMesh::EndGetMeshEdgeVertices()
{
    mEdgeEnds.Clear();
    mEdgeEndsBuilt = false;
}

// ---- Edge-adding index --------------------------------------------------------------------

void OzmMesh::BuildCornerLists()
{
    const int points = GetControlPointsCount();
    // Counts, offsets, then the corners in polygon order.
    mCornerOffsets.Resize(points + 1);
    // For triangles 0 1 2 and 2 1 3 the offsets become 0, 1, 3, 5, 6, so the corners at point 1
    // take positions 1 and 2, which hold polygon vertices 1 and 4.
    for (int c = 0; c <= points; ++c) mCornerOffsets.SetAt(c, 0);
    const int polygons = mPolygons.GetCount();
    for (int p = 0; p < polygons; ++p)
    {
        const OzmPolygonRecord polygon = mPolygons.GetAt(p);
        for (int k = 0; k < polygon.mSize; ++k)
        {
            const int c = ControlPointAt(polygon.mFirst + k);
            if (c >= 0) mCornerOffsets.SetAt(c + 1, mCornerOffsets.GetAt(c + 1) + 1);
        }
    }
    for (int c = 0; c < points; ++c) mCornerOffsets.SetAt(c + 1, mCornerOffsets.GetAt(c + 1) + mCornerOffsets.GetAt(c));
    const int corners = points > 0 ? mCornerOffsets.GetAt(points) : 0;
    mCorners.Resize(corners);
    mCornerVertex.Resize(corners);
    mCornerNext.Resize(corners);
    mCornerPrevious.Resize(corners);
    if (corners == 0) return;
    // Fill positions run from each group's offset.
    OzmIntBuffer fill;
    fill.Resize(points);
    for (int c = 0; c < points; ++c) fill.SetAt(c, mCornerOffsets.GetAt(c));
    for (int p = 0; p < polygons; ++p)
    {
        const OzmPolygonRecord polygon = mPolygons.GetAt(p);
        for (int k = 0; k < polygon.mSize; ++k)
        {
            const int h = polygon.mFirst + k;
            const int c = ControlPointAt(h);
            if (c < 0) continue;
            const int at = fill.GetAt(c);
            // The four arrays share the position, so one index reads a corner, its polygon vertex
            // and both neighbours.
            mCorners.SetAt(at, OzmPolygonCorner{p, k});
            mCornerVertex.SetAt(at, h);
            // The neighbours are kept as control points, which lets FindSideByCorners compare them
            // without looking up polygon records.
            mCornerNext.SetAt(at, ControlPointAt(NextPolygonVertex(polygon, h)));
            mCornerPrevious.SetAt(at, ControlPointAt(PreviousPolygonVertex(polygon, h)));
            fill.SetAt(c, at + 1);
        }
    }
}

// The set is built on first use inside the bracket, from the edges present at that moment. After
// that it is not rebuilt until the bracket closes, so code that adds an edge must insert its pair
// too.
OzmEdgePairSet& OzmMesh::EdgePairs()
{
    if (mEdgePairsBuilt) return mEdgePairs;
    mEdgePairsBuilt = true;
    // The end of the edge at h: the next polygon vertex, or the first of
    // its polygon at a polygon's last vertex.
    const int corners = mPolygonVertices.GetCount();
    OzmIntBuffer wrap;
    wrap.Resize(corners);
    // A table of side ends replaces a polygon search for each edge: h + 1 is right except at the
    // last vertex of a polygon, which the next loop corrects.
    for (int h = 0; h < corners; ++h) wrap.SetAt(h, h + 1);
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord polygon = mPolygons.GetAt(p);
        const int last = polygon.mFirst + polygon.mSize - 1;
        if (polygon.mSize > 0 && last >= 0 && last < corners) wrap.SetAt(last, polygon.mFirst);
    }
    mEdgePairs.Reserve(mEdges.GetCount());
    for (int i = 0; i < mEdges.GetCount(); ++i)
    {
        const int h = mEdges.GetAt(i);
        if (h < 0 || h >= corners) continue;
        const int s = ControlPointAt(h);
        const int e = ControlPointAt(wrap.GetAt(h));
        if (s >= 0 && e >= 0) mEdgePairs.Insert(OzmEdgePairSet::Unordered(s, e));
    }
    return mEdgePairs;
}

void OzmMesh::BeginAddMeshEdgeIndex()
{
    // Calling this again inside an open bracket changes nothing, so the corner lists still
    // describe the polygons as they were when it was opened.
    if (mEdgeIndexBuilt) return;
    EndAddMeshEdgeIndex();
    BuildCornerLists();
    // Opening the bracket drops an open edge-vertices table.
    EndGetMeshEdgeVertices();
    mSideEdges.Clear();
    // Only BuildEdgesForNormals fills the side table; until then GetMeshEdgeIndexForPolygon uses
    // the plain search.
    mSideEdgesFilled = false;
    mEdgeIndexBuilt = true;
}

// Drops the corner lists, the pair set and the side table together, since all of them describe the
// same state of the mesh. It must run before polygons or edges are removed.
void OzmMesh::EndAddMeshEdgeIndex()
{
    mCornerOffsets.Clear();
    mCorners.Clear();
    mCornerVertex.Clear();
    mCornerNext.Clear();
    mCornerPrevious.Clear();
    mEdgePairs.Clear();
    mEdgePairsBuilt = false;
    mSideEdges.Clear();
    mSideEdgesFilled = false;
    mEdgeIndexBuilt = false;
}

// Needs s to be a valid control point, because its group is read up to the start of the next one.
// The cost depends on the corners at s, not on the size of the mesh.
int OzmMesh::FindSideByCorners(int s, int e) const
{
    for (int i = CornerBegin(s); i < CornerBegin(s + 1); ++i)
    {
        // A match on the previous corner means the side runs from e to s, so it starts one vertex
        // earlier. In a lone triangle 2 1 3, s = 1 and e = 2 give the vertex holding 2.
        if (mCornerPrevious.GetAt(i) == e)
        {
            const OzmPolygonCorner corner = mCorners.GetAt(i);
            return PreviousPolygonVertex(mPolygons.GetAt(corner.mPolygon), mCornerVertex.GetAt(i));
        }
        if (mCornerNext.GetAt(i) == e) return mCornerVertex.GetAt(i);
    }
    return -1;
}

// Answers the edge on success, -2 when the pair already has an edge, and -1 for a bad argument or
// when no polygon has such a side. On failure the edge array is unchanged.
int OzmMesh::SetMeshEdgeIndex(int edge, int start, int end, bool checkDuplicates, int existingCount)
{
    const int points = GetControlPointsCount();
    if (start < 0 || start >= points || end < 0 || end >= points) return -1;
    if (edge < 0 || edge >= mEdges.GetCount()) return -1;
    if (checkDuplicates)
    {
        if (mEdgeIndexBuilt)
        {
            if (EdgePairs().Contains(OzmEdgePairSet::Unordered(start, end))) return -2;
        }
        else
        {
            bool reversed;
            // existingCount confines the search to the first entries of the array; inside the
            // bracket the pair set is asked instead and the limit plays no part.
            if (GetMeshEdgeIndex(start, end, reversed, existingCount) != -1) return -2;
        }
    }
    int side = -1;
    if (mEdgeIndexBuilt)
    {
        side = FindSideByCorners(start, end);
    }
    else
    {
        // The break below leaves only the inner loop; the test on side ends the outer one, so the
        // first matching side in polygon order is taken, whichever way it runs.
        for (int p = 0; p < mPolygons.GetCount() && side < 0; ++p)
        {
            const OzmPolygonRecord polygon = mPolygons.GetAt(p);
            for (int k = 0; k < polygon.mSize; ++k)
            {
                const int h = polygon.mFirst + k;
                const int s = ControlPointAt(h);
                const int e = ControlPointAt(NextPolygonVertex(polygon, h));
                if ((s == start && e == end) || (s == end && e == start))
                {
                    side = h;
                    break;
                }
            }
        }
    }
    if (side < 0) return -1;
    mEdges.SetAt(edge, side);
    // Keeps the pair set in step for later duplicate tests in the same bracket.
    if (mEdgeIndexBuilt) EdgePairs().Insert(OzmEdgePairSet::Unordered(start, end));
    return edge;
}

// Stores the very side asked for, where the overload by control points takes the first one it
// finds. The duplicate test covers the whole array, so giving an edge the pair it already has
// answers false.
bool OzmMesh::SetMeshEdgeIndex(int edge, int polygon, int position)
{
    if (edge < 0 || edge >= mEdges.GetCount()) return false;
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return false;
    const OzmPolygonRecord record = mPolygons.GetAt(polygon);
    if (position < 0 || position >= record.mSize) return false;
    const int h = record.mFirst + position;
    const int s = ControlPointAt(h);
    const int e = ControlPointAt(NextPolygonVertex(record, h));
    if (s < 0 || e < 0) return false;
    if (mEdgeIndexBuilt)
    {
        if (EdgePairs().Contains(OzmEdgePairSet::Unordered(s, e))) return false;
    }
    else
    {
        bool reversed;
        if (GetMeshEdgeIndex(s, e, reversed) != -1) return false;
    }
    mEdges.SetAt(edge, h);
    if (mEdgeIndexBuilt) EdgePairs().Insert(OzmEdgePairSet::Unordered(s, e));
    return true;
}

int OzmMesh::AddMeshEdgeIndex(int start, int end, bool checkDuplicates)
{
    if (mEdgeIndexBuilt)
    {
        // Inside the bracket the pair set knows every edge: the side is
        // found through the corners, and one insertion both records the
        // pair and tells a duplicate.
        const int points = GetControlPointsCount();
        // The range test has to come before FindSideByCorners, which reads the offsets at start
        // and start + 1.
        if (start < 0 || start >= points || end < 0 || end >= points) return -1;
        const int side = FindSideByCorners(start, end);
        if (side < 0) return -1;
        // The insertion comes before mEdges.Add: if this call is the one that builds the set, an
        // edge added earlier would already be in it and would look like its own duplicate.
        if (!EdgePairs().Insert(OzmEdgePairSet::Unordered(start, end)) && checkDuplicates) return -1;
        return mEdges.Add(side);
    }
    if (checkDuplicates)
    {
        bool reversed;
        // Searched before the entry is appended, because the placeholder 0 below stands for the
        // side at polygon vertex 0 and could match the pair itself.
        if (GetMeshEdgeIndex(start, end, reversed) != -1) return -1;
    }
    const int edge = mEdges.Add(0);
    const int result = SetMeshEdgeIndex(edge, start, end, false);
    // Takes the placeholder back when no polygon has the side, so a failed call leaves the array
    // at its old length.
    if (result < 0) mEdges.RemoveLast();
    return result < 0 ? -1 : result;
}

int OzmMesh::AddMeshEdgeIndexForPolygon(int polygon, int position)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    const OzmPolygonRecord record = mPolygons.GetAt(polygon);
    if (position < 0 || position >= record.mSize) return -1;
    const int h = record.mFirst + position;
    // A corner without a valid control point needs no test here; AddMeshEdgeIndex answers -1 for a
    // negative point.
    return AddMeshEdgeIndex(ControlPointAt(h), ControlPointAt(NextPolygonVertex(record, h)), true);
}

int OzmMesh::GetMeshEdgeIndexForPolygon(int polygon, int position) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    const OzmPolygonRecord record = mPolygons.GetAt(polygon);
    if (position < 0 || position >= record.mSize) return -1;
    const int h = record.mFirst + position;
    const int s = ControlPointAt(h);
    const int e = ControlPointAt(NextPolygonVertex(record, h));
    if (s < 0 || e < 0) return -1;
    if (mEdgeIndexBuilt && mSideEdgesFilled)
    {
        // Two polygons sharing a side have one distinct side between them, and only that one can
        // carry an edge number. So all sides at s that lead to e are tried, in either direction,
        // until one has a number.
        for (int i = CornerBegin(s); i < CornerBegin(s + 1); ++i)
        {
            int candidate = -1;
            if (mCornerPrevious.GetAt(i) == e)
            {
                const OzmPolygonCorner corner = mCorners.GetAt(i);
                const int previous = PreviousPolygonVertex(mPolygons.GetAt(corner.mPolygon), mCornerVertex.GetAt(i));
                candidate = mSideEdges.GetAt(previous);
            }
            else if (mCornerNext.GetAt(i) == e)
            {
                candidate = mSideEdges.GetAt(mCornerVertex.GetAt(i));
            }
            if (candidate != -1) return candidate;
        }
        return -1;
    }
    bool reversed;
    // The direction is of no interest to this caller, so the flag is dropped.
    return GetMeshEdgeIndex(s, e, reversed);
}

namespace {
struct EdgePositions
{
    // For every polygon vertex, the first edge-array entry holding it.
    OzmIntBuffer mFirstEdge;
    // Not owned: BuildEdgesForNormals points it at mSideEdges for the length of one walk.
    OzmIntBuffer* mTable;
};

// Called once for each distinct side, it copies that side's edge number, or -1 when no edge is
// stored at this very vertex.
void MapEdge(int polygonVertex, int& counter, void* context)
{
    auto* positions = static_cast<EdgePositions*>(context);
    if (polygonVertex >= 0 && polygonVertex < positions->mTable->GetCount())
        positions->mTable->SetAt(polygonVertex, positions->mFirstEdge.GetAt(polygonVertex));
    ++counter;
}
}  // namespace

void OzmMesh::BuildEdgesForNormals()
{
    // Comes first because opening the bracket clears the side table. The bracket is still open on
    // return, since the lookups need its corner lists.
    BeginAddMeshEdgeIndex();
    // The positions come from one pass over the edge array and belong to
    // this call alone.
    const int count = mPolygonVertices.GetCount();
    EdgePositions positions;
    positions.mFirstEdge.Resize(count);
    for (int i = 0; i < count; ++i) positions.mFirstEdge.SetAt(i, -1);
    for (int i = 0; i < mEdges.GetCount(); ++i)
    {
        const int h = mEdges.GetAt(i);
        // When several edges name the same polygon vertex, the lowest one is kept: with edges 4,
        // 0, 4, vertex 4 maps to edge 0 and vertex 0 to edge 1.
        if (h >= 0 && h < count && positions.mFirstEdge.GetAt(h) == -1) positions.mFirstEdge.SetAt(h, i);
    }
    // Polygon vertices that start no distinct side keep -1.
    mSideEdges.Resize(count);
    for (int i = 0; i < count; ++i) mSideEdges.SetAt(i, -1);
    positions.mTable = &mSideEdges;
    int counter = 0;
    CollectUniqueEdges(counter, &MapEdge, &positions);
    // A mesh without polygon vertices has an empty table, so the flag stays false.
    mSideEdgesFilled = count > 0;
}
