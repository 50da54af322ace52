#pragma once
// Polygons read from a file, gathered and then built into a mesh in one go.
// Each corner names a point and, for each attribute the file gives, an
// index into that attribute's own value list (a "v/vt/vn" face corner, a
// corner of a polygon list with several inputs): the reader hands over what
// it parsed without working out layer elements.
//
// Build makes the control points, the polygons with their materials and one
// layer element per attribute some corner uses. By default the element is
// mapped by control point, straight into the values, when every corner's
// index is its point's and the list holds one value per point; otherwise by
// polygon vertex, with an index array into the values (kUnmapped, -1, for a
// corner without one). A format whose readers give an attribute one fixed
// form sets that attribute's layout instead.
//
// Everything lives in flat arrays grown by doubling: nothing is allocated
// per polygon or corner. Build hands the points and the corner list over
// to the mesh instead of copying them, and frees each other list once it
// is copied: an assembly builds one mesh.

#include "base/color.h"
#include "base/double_tuples.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/pod_buffer.h"

class OzmMesh;
class OzmStatus;

class OzmMeshAssembly
{
public:
    enum EAttribute
    {
        eNormal,
        eUV,
        eColor,
        eAttributeCount
    };
    static constexpr int kUnmapped = -1;
    enum ELayout
    {
        // By control point when the values follow the points, else by
        // polygon vertex with the corners' indices.
        eFollowPointsWhenAble,
        // By polygon vertex with the corners' indices into the values.
        eCornerIndices,
        // By polygon vertex, one value per corner (a corner without one
        // gets zeros), no index array.
        eCornerValues,
        // One value per corner as above, with the index array 0, 1, 2, ...
        eCornerValuesIndexed,
    };

    // ---- Values ------------------------------------------------------------
    void ReservePoints(int count);
    void AddPoint(const OzmVector4& point) { mPoints.Add(point); }
    int GetPointCount() const { return mPoints.GetCount(); }
    void AddNormal(const OzmVector4& normal) { mNormals.Add(normal); }
    void AddUV(const OzmVector2& uv) { mUVs.Add(uv); }
    void AddColor(const OzmColor& color)
    {
        mColors.Add(OzmDouble4(color.mRed, color.mGreen, color.mBlue, color.mAlpha));
    }
    int GetValueCount(EAttribute attribute) const;

    // ---- Polygons ----------------------------------------------------------
    void ReservePolygons(int polygons, int corners);
    // Opens a polygon; a material of -1 means none.
    void BeginPolygon(int material = -1)
    {
        mPolygonStarts.Add(mCornerPoints.GetCount());
        if (mAnyMaterial)
            mPolygonMaterials.Add(material);
        else if (material >= 0)
            StartMaterials(material);
    }
    // Appends a corner to the open polygon (one is opened when none is).
    void AddCorner(int point, int normal = kUnmapped, int uv = kUnmapped, int color = kUnmapped)
    {
        if (mPolygonStarts.GetCount() == 0) BeginPolygon();
        AddIndex(eNormal, normal, point);
        AddIndex(eUV, uv, point);
        AddIndex(eColor, color, point);
        mCornerPoints.Add(point);
    }
    int GetPolygonCount() const { return mPolygonStarts.GetCount(); }
    int GetCornerCount() const { return mCornerPoints.GetCount(); }

    // The first index outside its list, as "polygon P corner C: <what> index
    // I outside 0..N-1" in status with eIndexOutOfRange; true when none.
    // A polygon of fewer corners than the minimum is refused the same way.
    bool Check(OzmStatus& status) const;
    void SetLayout(EAttribute attribute, ELayout layout) { mLayouts[attribute] = layout; }
    // Three unless set: formats whose faces may keep one or two corners
    // (their other corners naming nothing) lower it.
    void SetMinimumCorners(int corners) { mMinimumCorners = corners; }
    // Fills mesh, which must hold no points or polygons yet; the UV element
    // is named uvSetName. False, with the reason in status and the mesh
    // left as it was, when Check fails.
    bool Build(OzmMesh& mesh, OzmStatus& status, const char* uvSetName = "UVSet");

private:
    // An attribute whose indices are the corners' points from the first
    // corner on keeps no list of its own until a corner differs: most files
    // give their values in the order of the points, and the list would be
    // dropped at Build.
    void AddIndex(EAttribute attribute, int index, int point)
    {
        if (mListed[attribute])
            mCornerIndices[attribute].Add(index);
        else if (mUsed[attribute])
        {
            if (index != point) ListIndices(attribute, index);
        }
        else if (index != kUnmapped)
            StartIndices(attribute, index, point);
    }
    // The first corner to give an index: the attribute follows the points
    // when it is the first corner and names its own point; otherwise its
    // list starts, kUnmapped for the corners before.
    void StartIndices(EAttribute attribute, int index, int point);
    // The first polygon with a material starts the materials' list, -1
    // for the polygons before: a mesh without any keeps none.
    void StartMaterials(int material);
    // The list of an attribute that followed the points up to a corner
    // whose index differs.
    void ListIndices(EAttribute attribute, int index);
    // The indices of a used attribute, one per corner.
    const int* Indices(EAttribute attribute) const
    {
        return mListed[attribute] ? mCornerIndices[attribute].GetArray() : mCornerPoints.GetArray();
    }
    // Whether corner i's attribute index is its point's for every corner,
    // and the list holds one value per point.
    bool FollowsPoints(EAttribute attribute) const;
    // Whether Check finds nothing to refuse.
    bool AllInside() const;

    OzmPodBuffer<OzmVector4> mPoints;
    OzmPodBuffer<OzmVector4> mNormals;
    OzmPodBuffer<OzmVector2> mUVs;
    OzmPodBuffer<OzmDouble4> mColors;  // red, green, blue, alpha
    OzmIntBuffer mPolygonStarts;
    OzmIntBuffer mPolygonMaterials;  // once mAnyMaterial
    OzmIntBuffer mCornerPoints;
    OzmIntBuffer mCornerIndices[eAttributeCount];
    bool mUsed[eAttributeCount] = {false, false, false};
    // Used attributes with a list of their own; the others follow the
    // points.
    bool mListed[eAttributeCount] = {false, false, false};
    ELayout mLayouts[eAttributeCount] = {eFollowPointsWhenAble, eFollowPointsWhenAble, eFollowPointsWhenAble};
    bool mAnyMaterial = false;
    int mMinimumCorners = 3;
};
