#pragma once
// OzmArrayPair: one adjacency table of a mesh in two int arrays, offsets
// and items. Grouped layout: one offset per group (the first 0), group g
// running to the next offset, the last to the end of the items. Sentinel
// layout (the edge and polygon tables): one offset more than groups, entry
// g + 1 closing group g.

#include "base/ozm_array.h"

class OzmMesh;

class OzmArrayPair
{
public:
    OzmArray<int>& GetOffsets() { return mOffsets; }
    const OzmArray<int>& GetOffsets() const { return mOffsets; }
    OzmArray<int>& GetItems() { return mItems; }
    const OzmArray<int>& GetItems() const { return mItems; }

    // Grouped layout; 0 / -1 out of range.
    int GetGroupCount(int group) const;
    int GetGroupItem(int group, int position) const;
    bool HasGroups() const { return mOffsets.GetCount() > 0; }
    void Release();

    // The polygon vertices of each control point, in polygon-vertex order;
    // released for a mesh without control points.
    void BuildControlPointPolygonVertices(const OzmMesh& mesh);
    // The control points joined to each of the first count control points
    // by an edge, one entry per edge end, in edge order. False and nothing
    // changed for a null mesh or a count of 0; false and released when an
    // edge starts outside the polygon vertices.
    bool BuildControlPointNeighbours(OzmMesh* mesh, int count);

private:
    int GroupBegin(int group) const { return mOffsets.GetAt(group); }
    int GroupEnd(int group) const
    {
        return group + 1 < mOffsets.GetCount() ? mOffsets.GetAt(group + 1) : mItems.GetCount();
    }

    OzmArray<int> mOffsets;
    OzmArray<int> mItems;
};
