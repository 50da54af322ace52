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

#include <cstddef>
#include <vector>

#include "base/color.h"
#include "base/double_tuples.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/layer_element.h"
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
    const OzmVector4& GetPoint(int index) const { return mPoints.GetArray()[index]; }
    void AddNormal(const OzmVector4& normal) { mNormals.Add(normal); }
    void AddUV(const OzmVector2& uv) { mUVs.Add(uv); }
    void AddColor(const OzmColor& color)
    {
        mColors.Add(OzmDouble4(color.mRed, color.mGreen, color.mBlue, color.mAlpha));
    }
    int GetValueCount(EAttribute attribute) const;

    // ---- Welded points -----------------------------------------------------
    // Formats that give every face its own corner positions weld equal
    // ones: positions are equal when their coordinates rounded to
    // multiples of tolerance are (NaN is equal to nothing). The first point
    // added at a rounded position is the one later welded points take.
    // Welding is off (every point its own) until a tolerance is set.
    void SetWeldTolerance(double tolerance);
    // The point already at point's rounded position, else point added.
    int AddWeldedPoint(const OzmVector4& point);
    // Adds point, which welds nothing to itself but becomes the point of
    // its rounded position when none was added there yet.
    int AddWeldTarget(const OzmVector4& point);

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

    // ---- Whole lists -------------------------------------------------------
    // A reader that parsed its lists whole (a layer element per input, in
    // any layer) hands each over in one call instead of corner by corner.

    // count points of three doubles each.
    void AddPoints(const double* xyz, int count);
    // polygons polygons, polygon p's corners from starts[p] to the next
    // start (or cornerCount) in corners. With materials, polygon p takes
    // materials[p] and the mesh gets materials by polygon even where every
    // index is -1.
    void AddPolygons(const int* starts, int polygons, const int* corners, int cornerCount,
                     const int* materials = nullptr);

    enum EElement
    {
        eElementNormal,
        eElementTangent,
        eElementBinormal,
        eElementUV,
        eElementColor,
        eElementMaterial,   // indices only, into the node's materials
        eElementSmoothing,  // one value an item, rounded to an integer
        eElementCount
    };
    // A layer element as the reader holds it. Values are mWidth doubles an
    // item, of which a UV takes two, a smoothing one and the others four.
    // The lists are read at Build and must live until then.
    struct Element
    {
        EElement mKind = eElementNormal;
        int mLayer = 0;
        OzmLayerElement::EMappingMode mMapping = OzmLayerElement::eByPolygonVertex;
        OzmLayerElement::EReferenceMode mReference = OzmLayerElement::eIndexToDirect;
        const double* mValues = nullptr;
        int mWidth = 0;
        int mValueCount = 0;  // items
        const int* mIndices = nullptr;
        int mIndexCount = 0;
    };
    // Built after the per-corner attributes, in the order added; an
    // element of a kind the layer holds already refills it. Check refuses
    // an index outside the values (materials: a negative index other
    // than -1).
    void AddElement(const Element& element) { mElements.Add(element); }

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
    // The first element index outside its values, told in status; true
    // when none.
    bool CheckElements(OzmStatus& status) const;
    void BuildElements(OzmMesh& mesh) const;

    // Open addressing over the points' rounded positions, grown by
    // doubling: the point held there, -1 for a free slot.
    struct WeldSlot
    {
        double mKey[3] = {0, 0, 0};
        int mPoint = -1;
    };
    // The point held at key's slot, or -1 after noting candidate there.
    int FindOrAddWeld(const double key[3], int candidate);
    void GrowWeld();
    bool WeldKey(const OzmVector4& point, double key[3]) const;

    OzmPodBuffer<OzmVector4> mPoints;
    double mWeldScale = 0.0;  // 1 / tolerance; 0: no welding
    std::vector<WeldSlot> mWeldSlots;
    size_t mWeldUsed = 0;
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
    OzmPodBuffer<Element> mElements;
};
