#pragma once
// The layer elements of a triangulated mesh following its new polygons:
// per-corner values repeated at every triangle corner standing for the
// source corner, per-polygon values on every triangle cut from the source
// polygon, and the per-corner normals of the blend-shape targets carried
// along. Used by the converter's triangulation only.

#include "base/ozm_array.h"
#include "base/vector4.h"
#include "geometry/layer_element_array.h"

class OzmLayerElement;
class OzmLayerElementNormal;
class OzmMesh;

// While it lives, the source's arrays that the triangles replace (those
// ResizeElements sizes on a copy) read as empty, so copying the source does
// not copy them; their items stay in place and come back whole, also when
// the copy throws.
class OzmHiddenFollowingArrays
{
public:
    explicit OzmHiddenFollowingArrays(OzmMesh* source);
    ~OzmHiddenFollowingArrays() { Restore(); }
    OzmHiddenFollowingArrays(const OzmHiddenFollowingArrays&) = delete;
    OzmHiddenFollowingArrays& operator=(const OzmHiddenFollowingArrays&) = delete;

    void Restore();

private:
    OzmArray<OzmLayerElementArray*> mArrays;
    OzmArray<int> mCounts;
};

// Every element of the mesh's layers mapped by control point (normals,
// UVs, colours, ..) except `keep` gets, in the array its reference mode
// names, count items: item i the old item at points[i] (zero when that is
// outside the old array).
void OzmExpandControlPointElements(OzmMesh* mesh, const int* points, int count, const OzmLayerElement* keep);

class OzmTriangleRemap
{
public:
    OzmTriangleRemap() = default;
    ~OzmTriangleRemap();
    OzmTriangleRemap(const OzmTriangleRemap&) = delete;
    OzmTriangleRemap& operator=(const OzmTriangleRemap&) = delete;

    // Every element of the kinds that follow the triangles, mapped by
    // polygon vertex or by polygon: the array its reference mode names is
    // sized to vertexCount or polygonCount items, whose values the run
    // overwrites (Begin zeroes an array that no pair fills).
    void ResizeElements(OzmMesh* mesh, int vertexCount, int polygonCount);

    // Keeps the values of the result's smoothing elements that were turned
    // into groups per source polygon (the source still holds edge values):
    // they, not the source's, follow the triangles. Runs before the resize.
    void KeepConvertedSmoothing(OzmMesh* result, const OzmMesh* source);

    // Pairs the result's elements with the source's (layer by layer, kind by
    // kind), collects the by-corner normals of the result's target shapes
    // and locks every array for the run. The result's polygons must be built.
    void Begin(OzmMesh* result, const OzmMesh* source, int vertexCount);
    // Source polygon p (first polygon vertex first, size n) became
    // `triangles` triangles at new polygon vertex v and new polygon t;
    // corners holds their 3 * triangles corners as positions in the polygon.
    void Remap(int p, int first, int n, const int* corners, int triangles, int v, int t);
    // Unlocks, gives the target shapes their new normals, frees the work
    // elements. Runs once; the destructor calls it.
    void End();

private:
    struct Pair
    {
        OzmLayerElementArray* mTarget;
        OzmLayerElementArray* mSource;
        char* mTargetData;
        const char* mSourceData;
        int mTargetCount;
        int mSourceCount;
        size_t mSize;
        bool mByPolygon;
    };

    void AddPair(OzmLayerElementArray* target, OzmLayerElementArray* source, bool byPolygon);

    OzmArray<Pair> mPairs;
    // The arrays ResizeElements left unset.
    OzmArray<OzmLayerElementArray*> mUnset;
    // Per result layer, the kept smoothing values (null where none).
    OzmArray<OzmLayerElementArrayTemplate<int>*> mKeptSmoothing;
    // Indexed target normals read out one per corner.
    OzmArray<OzmLayerElementArrayTemplate<OzmVector4>*> mResolvedNormals;
    OzmArray<OzmLayerElementNormal*> mShapeNormals;
    OzmArray<OzmLayerElementNormal*> mTemporaries;
    OzmMesh* mResult = nullptr;
};
