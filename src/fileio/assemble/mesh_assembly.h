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
#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/double_tuples.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/assemble/element_fill.h"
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
    // count corners appended to the open polygon (one is opened when none
    // is), as count AddCorner(point) calls would while no corner has given
    // an attribute index: answered unset, for the caller to write each
    // one's point. For a reader whose attributes all come from sources.
    int* AddPointCorners(int count)
    {
        if (mPolygonStarts.GetCount() == 0) BeginPolygon();
        return mCornerPoints.Extend(count);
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

    // ---- Values straight from the reader's lists ---------------------------
    // An attribute laid out one value per corner (eCornerValues or
    // eCornerValuesIndexed) may take its values from the reader's own lists
    // in place of AddNormal / AddUV / AddColor and the corners' indices
    // (which then give kUnmapped): corner c's value is values[index], index
    // the int at indices + c * stride bytes, zeros for kUnmapped. values are
    // OzmVector4 for normals, OzmVector2 for UVs, OzmDouble4 for colours.
    // Both lists must live until Build and name only values they hold:
    // Check does not look at them. Built on the task pool at Build.
    void SetCornerSource(EAttribute attribute, const void* values, const unsigned char* indices, size_t stride)
    {
        mSources[attribute] = Source{values, indices, stride};
    }

    // Makes the elements of the attributes given a source on mesh (the one
    // Build then fills, holding nothing yet) and starts filling them on the
    // task pool while the reader goes on adding points and corners; corners
    // is the corner count Build will find, uvSetName the name it is given.
    // Build waits for the fill (so does the destructor); a Build that
    // fails leaves these elements on the mesh.
    void StartCornerSources(OzmMesh& mesh, int corners, const char* uvSetName = "UVSet");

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

    // ---- Parallel slices ---------------------------------------------------
    // A reader whose file keeps a mesh as parallel arrays (little-endian
    // 32-bit floats and integers, read where they lie, unaligned) builds
    // it from them without a copy: MeasureSlices passes over the faces
    // once and gives the counts each element's mapping is chosen by,
    // AddSliceElement takes the elements that fit, and BuildSlices writes
    // points, faces and elements straight into the mesh, a large mesh in
    // slices on the task pool. Nothing is allocated per face or corner.
    // The arrays must live until BuildSlices.
    struct SliceFaces
    {
        const unsigned char* mPoints = nullptr;  // x, y, z floats a point
        int mPointCount = 0;
        const unsigned char* mCounts = nullptr;  // int32 corners a face
        int mFaceCount = 0;
        const unsigned char* mCorners = nullptr;  // int32 point a corner
        uint64_t mCornerCount = 0;
        // For a file wound the other way round: each face is reversed,
        // except one whose first corner makes no turn (the edges there
        // parallel or of no length), which keeps its order.
        bool mReverseTurning = false;
    };
    // Faces of fewer corners than this have no winding and no edge: they
    // are left out, their corners with them.
    static constexpr int kSliceMinimumCorners = 2;
    // False, told in status, when a count is negative or the counts need
    // more corners than the list holds (or than a mesh can).
    bool MeasureSlices(const SliceFaces& faces, OzmStatus& status);
    int GetSlicePolygonCount() const { return mSlicePolygons; }
    int GetSliceCornerCount() const { return mSliceCorners; }
    // Past the last kept face's corners in the file's corner list: values
    // by file corner must reach it, though faces left out end the mesh's
    // own corners earlier.
    int64_t GetSliceCornerEnd() const { return mSliceCornerEnd; }

    enum ESliceMapping
    {
        // By control point, direct: one value a point at least.
        eSliceByPoint,
        // By polygon vertex: each kept corner indexes the value of its
        // place in the file's corner list, or mCornerIndices there.
        eSliceByFileCorner,
        // By polygon vertex, direct: one value a kept corner.
        eSliceInCornerOrder,
        // By polygon vertex: each corner indexes its polygon's value.
        eSlicePolygonPerCorner,
    };
    struct SliceElement
    {
        // A normal, tangent, binormal, UV or colour. Items are mWidth
        // floats: a UV takes two, the others three (w or alpha 1) or four.
        EElement mKind = eElementNormal;
        ESliceMapping mMapping = eSliceByPoint;
        const unsigned char* mValues = nullptr;
        int mWidth = 3;
        int mValueCount = 0;  // items the element holds
        // When set, mValueCount uint32 indices into mValues (which holds
        // mValueListCount items): item i is the value mValueIndices[i]
        // names, the list expanded.
        const unsigned char* mValueIndices = nullptr;
        uint64_t mValueListCount = 0;
        // eSliceByFileCorner: uint32 indices into the items, one a file
        // corner; without them, a file corner's item is its own.
        const unsigned char* mCornerIndices = nullptr;
        uint64_t mCornerIndexCount = 0;
        const char* mName = "UVSet";  // of a UV set
    };
    // Takes element when it fits the measured faces: its indices name
    // items it has and its items cover its mapping. False, taking
    // nothing, otherwise (the reader may then fall back).
    bool AddSliceElement(const SliceElement& element);
    // Fills mesh, which must be empty: points, the kept faces, then the
    // elements in the order added. False, told in status, when a corner
    // names no point (the mesh may then hold part of the data) or the
    // faces were not measured.
    bool BuildSlices(OzmMesh& mesh, OzmStatus& status);
    // Whether each of count uint32 indices is below limit.
    static bool SliceIndicesBelow(const unsigned char* indices, uint64_t count, uint64_t limit);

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

    struct Source
    {
        const void* mValues = nullptr;
        const unsigned char* mIndices = nullptr;
        size_t mStride = 0;
    };
    Source mSources[eAttributeCount];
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

    // Elements StartCornerSources made, their arrays locked while filled.
    struct Started
    {
        OzmLayerElement* mElement = nullptr;
        void* mValues = nullptr;
        int* mIndices = nullptr;  // null for a direct element
    };
    static void FillStarted(const void* assembly, int begin, int end);
    // Waits for the fill and gives the arrays back.
    void FinishStarted();
    Started mStarted[eAttributeCount];
    int mStartedCorners = 0;

    // Each slice of faces' sums, measured once: the slices are then built
    // apart, each knowing where its faces go.
    static constexpr int kMostSlices = 32;
    struct SliceSums
    {
        uint64_t mCorners = 0;  // from the file's list
        int64_t mListed = 0;    // of the kept faces
        int mPolygons = 0;
        int64_t mKeptEnd = -1;  // past the last kept face's corners, from the slice's first
        bool mNegative = false;
    };
    SliceFaces mSliceFaces;
    SliceSums mSliceSums[kMostSlices + 1];
    int mSliceCount = 0;
    bool mSliceMeasured = false;
    int mSlicePolygons = 0;
    int mSliceCorners = 0;
    int64_t mSliceCornerEnd = 0;
    OzmPodBuffer<SliceElement> mSliceElements;
    // Last, so that it is destroyed first: its tasks read the members above.
    OzmBackgroundSlices mStartedFill;
};
