// OzmMesh: edge and polygon adjacency tables, and normal unification.

#include <cmath>

#include "geometry/array_pair.h"
#include "geometry/mesh.h"

void OzmMesh::ComputeEdgePolygonTables(OzmArrayPair& edgePolygons, OzmArrayPair& polygonEdges)
{
    // Only the corner lists of the edge-adding index are read; the index
    // ends with the call, whoever opened it.
    BeginAddMeshEdgeIndex();
    const int polygons = mPolygons.GetCount();
    const int edges = mEdges.GetCount();
    const int corners = mPolygonVertices.GetCount();

    // Polygon -> edges: room for size(p) edges per polygon, 0 where unfilled.
    OzmArray<int>& pOffsets = polygonEdges.GetOffsets();
    OzmArray<int>& pItems = polygonEdges.GetItems();
    pOffsets.Resize(polygons + 1);
    pOffsets.SetAt(0, 0);
    // The polygon of every polygon vertex, in place of a search per edge.
    OzmIntBuffer polygonOf;
    polygonOf.Resize(corners);
    for (int h = 0; h < corners; ++h) polygonOf.SetAt(h, -1);
    for (int p = 0; p < polygons; ++p)
    {
        const OzmPolygonRecord polygon = mPolygons.GetAt(p);
        const int size = polygon.mSize > 0 ? polygon.mSize : 0;
        pOffsets.SetAt(p + 1, pOffsets.GetAt(p) + size);
        for (int h = polygon.mFirst; h < polygon.mFirst + size; ++h)
            if (h >= 0 && h < corners) polygonOf.SetAt(h, p);
    }
    pItems.Resize(pOffsets.GetAt(polygons));
    for (int i = 0; i < pItems.GetCount(); ++i) pItems.SetAt(i, 0);
    // Edges written so far into each polygon's group.
    OzmIntBuffer filled;
    filled.Resize(polygons);
    // Per polygon vertex: the pairs (its point, the next point) and (its
    // point, the previous point) were walked for an earlier edge. Every
    // corner matching a walked pair is marked, so the first matching corner
    // tells whether an edge's directed pair was seen before.
    constexpr unsigned char kNextSeen = 1;
    constexpr unsigned char kPreviousSeen = 2;
    OzmArray<unsigned char> seen;
    seen.Resize(corners);
    for (int h = 0; h < corners; ++h) seen.SetAt(h, 0);

    OzmArray<int>& eOffsets = edgePolygons.GetOffsets();
    OzmArray<int>& eItems = edgePolygons.GetItems();
    eOffsets.Resize(edges + 1);
    eOffsets.SetAt(0, 0);
    eItems.Clear();
    int k = 0;
    for (int m = 0; m < edges; ++m)
    {
        const int o = mEdges.GetAt(m);
        const int polygon = o >= 0 && o < corners ? polygonOf.GetAt(o) : -1;
        const int a = polygon >= 0 ? ControlPointAt(o) : -1;
        const int b = a >= 0 ? ControlPointAt(NextPolygonVertex(mPolygons.GetAt(polygon), o)) : -1;
        bool first = true;
        for (int i = a >= 0 && b >= 0 ? CornerBegin(a) : 0; a >= 0 && b >= 0 && i < CornerBegin(a + 1); ++i)
        {
            const bool next = mCornerNext.GetAt(i) == b;
            const bool previous = mCornerPrevious.GetAt(i) == b;
            if (!next && !previous) continue;
            const int h = mCornerVertex.GetAt(i);
            const int q = mCorners.GetAt(i).mPolygon;
            const unsigned char marks = seen.GetAt(h);
            if (first && (marks & (next ? kNextSeen : kPreviousSeen))) break;
            first = false;
            seen.SetAt(h, marks | (next ? kNextSeen : 0) | (previous ? kPreviousSeen : 0));
            eItems.Add(q);
            ++k;
            // A polygon meeting the pair more often than it has sides keeps
            // only its first size(p) edges.
            const int used = filled.GetAt(q);
            if (used < pOffsets.GetAt(q + 1) - pOffsets.GetAt(q))
            {
                pItems.SetAt(pOffsets.GetAt(q) + used, m);
                filled.SetAt(q, used + 1);
            }
        }
        eOffsets.SetAt(m + 1, k);
    }
    EndAddMeshEdgeIndex();
}

namespace {
bool SameTopology(const OzmMesh& a, const OzmMesh& b)
{
    if (a.GetControlPointsCount() != b.GetControlPointsCount() || a.GetPolygonCount() != b.GetPolygonCount() ||
        a.GetPolygonVertexCount() != b.GetPolygonVertexCount())
        return false;
    for (int p = 0; p < a.GetPolygonCount(); ++p)
        if (a.GetPolygonSize(p) != b.GetPolygonSize(p)) return false;
    const OzmIntBuffer& av = a.GetPolygonVertexArray();
    const OzmIntBuffer& bv = b.GetPolygonVertexArray();
    for (int h = 0; h < a.GetPolygonVertexCount(); ++h)
        if (av.GetAt(h) != bv.GetAt(h)) return false;
    return true;
}

bool SameModes(const OzmLayerElementNormal* t, const OzmLayerElementNormal* q)
{
    if (!t || !q || !t->HasArrays() || !q->HasArrays()) return false;
    if (t->GetMappingMode() != q->GetMappingMode() || t->GetReferenceMode() != q->GetReferenceMode()) return false;
    if (t->GetDirectArray().GetCount() != q->GetDirectArray().GetCount()) return false;
    return t->GetReferenceMode() == OzmLayerElement::eDirect ||
           t->GetIndexArray().GetCount() == q->GetIndexArray().GetCount();
}

bool Equal4(const OzmVector4& a, const OzmVector4& b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6) return false;
    return true;
}

int FindRoot(OzmArray<int>& parent, int i)
{
    while (parent.GetAt(i) != i)
    {
        parent.SetAt(i, parent.GetAt(parent.GetAt(i)));
        i = parent.GetAt(i);
    }
    return i;
}
}  // namespace

bool OzmMesh::UnifySharedNormals(const OzmMesh* reference)
{
    if (!reference || !SameTopology(*this, *reference)) return false;
    const int elements = GetElementNormalCount();
    if (elements != reference->GetElementNormalCount()) return false;
    for (int e = 0; e < elements; ++e)
        if (!SameModes(GetElementNormal(e), reference->GetElementNormal(e))) return false;
    OzmArrayPair table;
    table.BuildControlPointPolygonVertices(*this);
    if (!table.HasGroups()) return false;

    // Per control point: the direct index of each corner, and a union of
    // the corners whose reference normals are equal. Sized to the largest
    // valence once.
    int valence = 0;
    for (int c = 0; c < GetControlPointsCount(); ++c)
        if (table.GetGroupCount(c) > valence) valence = table.GetGroupCount(c);
    OzmArray<int> direct;
    OzmArray<int> parent;
    OzmArray<int> members;
    direct.Resize(valence > 0 ? valence : 1);
    parent.Resize(valence > 0 ? valence : 1);
    members.Resize(valence > 0 ? valence : 1);

    for (int e = 0; e < elements; ++e)
    {
        OzmLayerElementNormal* t = GetElementNormal(e);
        const OzmLayerElementNormal* q = reference->GetElementNormal(e);
        const OzmLayerElement::EMappingMode mapping = t->GetMappingMode();
        // A by-control-point element already holds one value per point.
        if (mapping != OzmLayerElement::eByPolygonVertex) continue;
        OzmLayerElementArrayTemplate<OzmVector4>& tValues = t->GetDirectArray();
        OzmLayerElementArrayTemplate<OzmVector4>& qValues = q->GetDirectArray();
        const bool indexed = t->GetReferenceMode() != OzmLayerElement::eDirect;
        const int values = tValues.GetCount();
        for (int c = 0; c < GetControlPointsCount(); ++c)
        {
            const int n = table.GetGroupCount(c);
            if (n <= 2) continue;
            for (int i = 0; i < n; ++i)
            {
                const int h = table.GetGroupItem(c, i);
                int index = h;
                if (indexed) index = h < t->GetIndexArray().GetCount() ? t->GetIndexArray().GetAt(h) : -1;
                direct.SetAt(i, index >= 0 && index < values ? index : -1);
                parent.SetAt(i, i);
            }
            bool any = false;
            for (int x = 0; x < n; ++x)
            {
                if (direct.GetAt(x) < 0) continue;
                const OzmVector4 qx = qValues.GetAt(direct.GetAt(x));
                for (int y = x + 1; y < n; ++y)
                {
                    if (direct.GetAt(y) < 0 || !Equal4(qx, qValues.GetAt(direct.GetAt(y)))) continue;
                    const int rx = FindRoot(parent, x);
                    const int ry = FindRoot(parent, y);
                    if (rx != ry) parent.SetAt(ry, rx);
                    any = true;
                }
            }
            if (!any) continue;
            // Each group of equal reference normals is averaged on its own,
            // so a hard edge through the point stays hard.
            for (int root = 0; root < n; ++root)
            {
                if (direct.GetAt(root) < 0 || FindRoot(parent, root) != root) continue;
                int count = 0;
                for (int i = 0; i < n; ++i)
                {
                    if (direct.GetAt(i) < 0 || FindRoot(parent, i) != root) continue;
                    // Distinct direct indices only.
                    bool seen = false;
                    for (int j = 0; j < count && !seen; ++j) seen = members.GetAt(j) == direct.GetAt(i);
                    if (!seen) members.SetAt(count++, direct.GetAt(i));
                }
                if (count < 2) continue;
                OzmVector4 sum(0.0, 0.0, 0.0, 0.0);
                for (int j = 0; j < count; ++j) sum += tValues.GetAt(members.GetAt(j));
                sum /= double(count);
                sum.Normalize();
                for (int j = 0; j < count; ++j) tValues.SetAt(members.GetAt(j), sum);
            }
        }
    }
    return true;
}
