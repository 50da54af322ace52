/*
 * Builds and reads grouped adjacency tables by counting sort. One pass counts the entries of each
 * group, a running sum turns the counts into start offsets, and a second pass writes each item at
 * its group's fill position and moves that on by one. Both passes must skip the same entries, or
 * items would land in another group's range.
 */
#include "geometry/array_pair.h"

#include "geometry/mesh.h"

int OzmArrayPair::GetGroupCount(int group) const
{
    if (group < 0 || group >= mOffsets.GetCount()) return 0;
    return GroupEnd(group) - GroupBegin(group);
}

int OzmArrayPair::GetGroupItem(int group, int position) const
{
    if (group < 0 || group >= mOffsets.GetCount()) return -1;
    // Checked against the group's own length: a larger position would read the next group's items.
    if (position < 0 || position >= GroupEnd(group) - GroupBegin(group)) return -1;
    return mItems.GetAt(GroupBegin(group) + position);
}

void OzmArrayPair::Release()
{
    mOffsets.Clear();
    mItems.Clear();
}

namespace {
// Offsets from counts held in offsets[1..n] (offsets[0] = 0), made running
// sums in place; the fill positions start as a copy of the offsets.
void PrefixSums(OzmArray<int>& offsets, int n)
{
    for (int c = 1; c < n; ++c) offsets.SetAt(c, offsets.GetAt(c) + offsets.GetAt(c - 1));
}
}  // namespace

void OzmArrayPair::BuildControlPointPolygonVertices(const OzmMesh& mesh)
{
    Release();
    const int n = mesh.GetControlPointsCount();
    if (n <= 0) return;
    const int corners = mesh.GetPolygonVertexCount();
    // counts[c + 1] = corners of c; a corner naming no control point is
    // left out.
    OzmArray<int> fill;
    fill.Resize(n + 1);
    for (int c = 0; c <= n; ++c) fill.SetAt(c, 0);
    for (int h = 0; h < corners; ++h)
    {
        const int c = mesh.ControlPointAt(h);
        if (c >= 0) fill.SetAt(c + 1, fill.GetAt(c + 1) + 1);
    }
    // Counts 2, 0, 3 are held as 0, 2, 0, 3 and become 0, 2, 2, 5: the groups start at 0, 2 and 2,
    // and the extra last slot gives the 5 items in all.
    PrefixSums(fill, n + 1);
    const int items = fill.GetAt(n);
    mOffsets.Resize(n);
    // The starts are copied out before the second pass, which moves the fill positions on.
    for (int c = 0; c < n; ++c) mOffsets.SetAt(c, fill.GetAt(c));
    mItems.Resize(items);
    for (int h = 0; h < corners; ++h)
    {
        const int c = mesh.ControlPointAt(h);
        if (c < 0) continue;
        const int at = fill.GetAt(c);
        mItems.SetAt(at, h);
        fill.SetAt(c, at + 1);
    }
}

bool OzmArrayPair::BuildControlPointNeighbours(OzmMesh* mesh, int count)
{
    if (!mesh || count <= 0) return false;
    const OzmArray<int>& edges = mesh->GetMeshEdgeArray();
    const int edgeCount = edges.GetCount();
    // Checked before BeginGetMeshEdgeVertices, so this early return leaves no Begin without its
    // End.
    for (int i = 0; i < edgeCount; ++i)
    {
        const int h = edges.GetAt(i);
        if (h < 0 || h >= mesh->GetPolygonVertexCount())
        {
            Release();
            return false;
        }
    }
    mesh->BeginGetMeshEdgeVertices();
    OzmArray<int> fill;
    fill.Resize(count + 1);
    for (int c = 0; c <= count; ++c) fill.SetAt(c, 0);
    // Edges with an end that names no control point, or one not below
    // count, are skipped.
    for (int i = 0; i < edgeCount; ++i)
    {
        int a;
        int b;
        mesh->GetMeshEdgeVertices(i, a, b);
        if (a < 0 || b < 0 || a >= count || b >= count) continue;
        // An edge counts once at each end. Edges 0-1 and 1-2 with count 3 give offsets 0, 1, 3 and
        // items 1, 0, 2, 1.
        fill.SetAt(a + 1, fill.GetAt(a + 1) + 1);
        fill.SetAt(b + 1, fill.GetAt(b + 1) + 1);
    }
    PrefixSums(fill, count + 1);
    mOffsets.Resize(count);
    for (int c = 0; c < count; ++c) mOffsets.SetAt(c, fill.GetAt(c));
    mItems.Resize(fill.GetAt(count));
    for (int i = 0; i < edgeCount; ++i)
    {
        int a;
        int b;
        mesh->GetMeshEdgeVertices(i, a, b);
        if (a < 0 || b < 0 || a >= count || b >= count) continue;
        mItems.SetAt(fill.GetAt(a), b);
        fill.SetAt(a, fill.GetAt(a) + 1);
        mItems.SetAt(fill.GetAt(b), a);
        fill.SetAt(b, fill.GetAt(b) + 1);
    }
    mesh->EndGetMeshEdgeVertices();
    return true;
}
