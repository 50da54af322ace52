#pragma once
// OzmMesh: the polygon mesh. On top of the geometry's control points and
// layers it keeps its topology: polygons in creation order, each a run of
// polygon vertices (one control-point index per corner), and the edge
// array, where an edge is named by the polygon vertex it starts at.
//
// A polygon vertex whose value is negative or not below the control-point
// count names no control point: the edge walks, tables, lookups and readers
// pass over it.
//
// Sources by topic: mesh.cpp (model, building, queries), mesh_polygon_vertex
// (per-corner layer data, layer-0 UV, material and texture helpers),
// mesh_edges (edge array, lookups, edge-adding index), mesh_adjacency
// (adjacency tables, normal unification), mesh_subdivision (creases, holes,
// subdivision settings), mesh_normals, mesh_tangents, mesh_cleanup
// (polygon and edge removal), mesh_split_merge (point splitting and
// merging); mesh_algorithms.h holds their internal helpers.

#include <cstdint>

#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/edge_pair_set.h"
#include "geometry/geometry.h"
#include "geometry/layer_elements.h"
#include "geometry/pod_buffer.h"

class OzmArrayPair;

struct OzmPolygonRecord
{
    int mFirst;
    int mSize;
    int mGroup;
};

// One corner of a control point: the polygon and the position in it.
struct OzmPolygonCorner
{
    int mPolygon;
    int mPosition;
};

class OzmMesh : public OzmGeometry
{
public:
    enum ESmoothness : int
    {
        eHull,
        eRough,
        eMedium,
        eFine
    };

    enum EBoundaryRule : int
    {
        eLegacy,
        eCreaseAll,
        eCreaseEdge
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmMesh* Create(OzmManager* manager, const char* name);
    static OzmMesh* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The geometry copy, then the polygons, polygon vertices, edges and
    // subdivision settings; the transient edge tables are not copied.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void CompactMemory() override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eMesh; }

    // ---- Building ----------------------------------------------------------------
    // Opens a new last polygon; records the material (and, legacy, the
    // diffuse texture) index into layer 0's elements mapped by polygon.
    void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool legacy = true);
    // As BeginPolygon, with one texture index per channel read from
    // textures[0..16] (diffuse first).
    void BeginPolygonExt(int material, const int* textures);
    // Appends a corner to the last polygon (a first polygon is begun with
    // BeginPolygon's defaults when there is none); a UV index other than -1
    // goes to layer 0's diffuse UV element when it is by polygon vertex,
    // index to direct.
    void AddPolygon(int controlPoint, int uvIndex = -1);
    // A polygon ends when the next begins.
    void EndPolygon() {}
    // For readers: appends the polygons of a list in which each polygon's
    // last index is stored complemented (~index), in one pass, as
    // BeginPolygon(-1, -1, -1, true) and AddPolygon for each corner would;
    // a trailing run without a complemented index is a polygon too.
    void AppendPolygonList(const int* values, int count);
    // For readers: takes vertices (every polygon's corners, one polygon
    // after another) as the mesh's polygons, polygon p starting at
    // starts[p] and holding one corner at least; vertices is left empty.
    // The result is what AppendPolygonList gives; a mesh without polygons
    // yet takes the block itself instead of a copy.
    void AdoptPolygons(OzmIntBuffer& vertices, const int* starts, int polygons);
    // AdoptPolygons on a mesh without polygons, the polygons records left
    // unset for the caller to write (as ExtendPolygonsUnset asks) before
    // anything reads them. Null (nothing taken) when the mesh has polygons
    // or either list is empty.
    OzmPolygonRecord* AdoptPolygonsUnset(OzmIntBuffer& vertices, int polygons);
    // For readers that build a mesh without polygons in one pass: room for
    // polygons records and corners polygon vertices, both left unset, the
    // records given in records. The caller writes every record (polygon p
    // as {first corner, size of at least 1, -1}, one after another over all
    // the corners) and every vertex before anything reads them: the result
    // is then what AdoptPolygons gives. Null (nothing added) when the mesh
    // has polygons or either count is below 1.
    int* ExtendPolygonsUnset(int polygons, int corners, OzmPolygonRecord*& records);
    // For builders that know their polygons: appends count polygons of size
    // corners each, as AppendPolygonList would, and answers their count x
    // size polygon vertices, left unset for the caller to write before
    // anything reads them. Null (nothing appended) for a count or size below
    // 1.
    int* AppendPolygonsOfSize(int count, int size);

    // ---- Polygon queries (-1 out of range) --------------------------------------
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    int GetPolygonSize(int polygon) const;
    int GetPolygonGroup(int polygon) const;
    void SetPolygonGroup(int polygon, int group);
    int GetPolygonVertex(int polygon, int position) const;
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    // Null when there are none.
    const int* GetPolygonVertices() const;
    int GetPolygonVertexIndex(int polygon) const;
    bool IsTriangleMesh() const;
    // Back to the created state: topology, points and edge tables freed,
    // layers emptied, subdivision settings at their defaults.
    void Reset();
    // Drops the polygons and polygon vertices only (layers, points and the
    // edge array stay).
    void ClearPolygons();
    // Polygon vertex i names control point i, for every i; the polygons and
    // the edge array stay as they are.
    void SetPolygonVerticesToIdentity();

    const OzmArray<OzmPolygonRecord>& GetPolygonRecords() const { return mPolygons; }
    const OzmIntBuffer& GetPolygonVertexArray() const { return mPolygonVertices; }
    // The control point a polygon vertex names, or -1 (none, or out of range).
    int ControlPointAt(int polygonVertex) const;

    // ---- Per-polygon-vertex data -------------------------------------------------
    // The index into the element's direct array for that corner; -1 and
    // false when the corner or the mapping gives none.
    template <class T>
    bool GetLayerElementDirectIndex(const OzmLayerElementTemplate<T>& element, int polygon, int position,
                                    int& index) const;
    // The value when the direct index lies in the direct array; an
    // unmapped corner (index -1) is true only when allowed, value untouched.
    template <class T>
    bool GetLayerElementValue(const OzmLayerElementTemplate<T>& element, int polygon, int position, T& value,
                              bool allowUnmapped) const;
    bool GetPolygonVertexNormal(int polygon, int position, OzmVector4& normal) const;
    bool GetPolygonVertexNormals(OzmArray<OzmVector4>& normals) const;
    bool GetPolygonVertexUV(int polygon, int position, const char* uvSet, OzmVector2& uv, bool& unmapped) const;
    bool GetPolygonVertexUVs(const char* uvSet, OzmArray<OzmVector2>& uvs, OzmArray<int>* unmapped = nullptr) const;

    // Layer 0's UV elements, per channel.
    void InitTextureUV(int count, OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    void AddTextureUV(const OzmVector2& uv, OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    bool GetTextureUV(OzmLayerElementArrayTemplate<OzmVector2>** uvs,
                      OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse) const;
    int GetTextureUVCount(OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse) const;
    void InitTextureUVIndices(OzmLayerElement::EMappingMode mode,
                              OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    int GetTextureUVIndex(int polygon, int position,
                          OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse) const;
    void SetTextureUVIndex(int polygon, int position, int index,
                           OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    int GetUVLayerCount() const;
    // Empty for an index that names no layer.
    OzmArray<OzmLayerElement::EType> GetAllChannelUV(int layer) const;

    // Layer 0's material and texture assignments.
    void InitMaterialIndices(OzmLayerElement::EMappingMode mode);
    bool GetMaterialIndices(OzmLayerElementArrayTemplate<int>** indices) const;
    void InitTextureIndices(OzmLayerElement::EMappingMode mode, OzmLayerElement::EType channel);
    bool GetTextureIndices(OzmLayerElementArrayTemplate<int>** indices, OzmLayerElement::EType channel) const;

    // ---- Edges ---------------------------------------------------------------------
    int GetMeshEdgeCount() const { return mEdges.GetCount(); }
    // New entries 0; a negative count changes nothing.
    void SetMeshEdgeCount(int count);
    void SetMeshEdge(int edge, int polygonVertex);
    const OzmArray<int>& GetMeshEdgeArray() const { return mEdges; }
    // One edge per distinct pair of control points joined by a side, at
    // its first side in polygon order.
    void BuildMeshEdgeArray();
    // The first edge (among the first limit, all for -1) joining a and b;
    // reversed when it runs from b to a. -1 when none.
    int GetMeshEdgeIndex(int a, int b, bool& reversed, int limit = -1) const;
    // Both -1 when the edge or one of its ends names no control point.
    void GetMeshEdgeVertices(int edge, int& start, int& end) const;
    void BeginGetMeshEdgeVertices();
    void EndGetMeshEdgeVertices();
    // The polygon holding the edge's start (binary search), or -1.
    int GetEdgePolygon(int edge) const;

    // Edge walk: for every side joining a pair of control points not met
    // before, callback(side's start, counter, context); the callback
    // leaves the counter one higher. State lives in the context, so walks
    // on different meshes never share anything.
    using EdgeCallback = void (*)(int polygonVertex, int& counter, void* context);
    void CollectUniqueEdges(int& counter, EdgeCallback callback, void* context) const;
    // Appends to the OzmArray<int> the context points at.
    static void AppendEdgeCallback(int polygonVertex, int& counter, void* context);

    // Edge-adding index: corner lists per control point and the set of
    // edge pairs, for creating edges one at a time.
    void BeginAddMeshEdgeIndex();
    void EndAddMeshEdgeIndex();
    bool IsAddMeshEdgeIndexBuilt() const { return mEdgeIndexBuilt; }
    // d, or -1 (bad argument, no side joins them), -2 (checking, an edge
    // joins them already).
    int SetMeshEdgeIndex(int edge, int start, int end, bool checkDuplicates, int existingCount = -1);
    bool SetMeshEdgeIndex(int edge, int polygon, int position);
    // The new edge's index, or -1.
    int AddMeshEdgeIndex(int start, int end, bool checkDuplicates);
    int AddMeshEdgeIndexForPolygon(int polygon, int position);
    int GetMeshEdgeIndexForPolygon(int polygon, int position) const;
    // Maps the start of every distinct side to the edge-array entry that
    // holds that polygon vertex (-1 when none); leaves the edge-adding
    // index open.
    void BuildEdgesForNormals();
    // Per polygon vertex, the edge BuildEdgesForNormals mapped its side to
    // (-1 for none); empty until it runs inside the bracket.
    const OzmIntBuffer& GetEdgesForNormals() const { return mSideEdges; }

    // ---- Adjacency -------------------------------------------------------------------
    // Edge -> polygons and polygon -> edges, both with a closing offset.
    void ComputeEdgePolygonTables(OzmArrayPair& edgePolygons, OzmArrayPair& polygonEdges);
    // Makes this mesh's normals share values where the reference's do.
    bool UnifySharedNormals(const OzmMesh* reference);

    // ---- Normals and tangents (mesh_normals, mesh_tangents) --------------------------
    // Layer 0's normals from the positions, by control point or by polygon
    // vertex (smoothing elements decide which corners share a point's
    // averaged normal). False without layer 0, or, with nothing changed,
    // when a polygon vertex names no control point; true when existing
    // normals were kept (overwrite false).
    bool GenerateNormals(bool overwrite = false, bool byControlPoint = false, bool clockwise = false);
    // True when layer 0's normals, read one per control point, agree with
    // counter-clockwise winding at some control point.
    bool CheckIfVertexNormalsCCW() const;
    // A tangent and binormal per polygon vertex for one UV set, written to
    // the layer holding it. False when the set, layer 0 or its normals are
    // missing, or a polygon vertex is negative; true without computing
    // when layer 0 has tangents and overwrite is false.
    bool GenerateTangentsData(const char* uvSetName = "", bool overwrite = false, bool ignoreTangentFlip = false);
    bool GenerateTangentsData(int uvSetLayerIndex, bool overwrite = false, bool ignoreTangentFlip = false);
    bool GenerateTangentsDataForAllUVSets(bool overwrite = false, bool ignoreTangentFlip = false);

    // ---- Clean-up (mesh_cleanup) -----------------------------------------------------
    // Removes the polygon, its polygon vertices and the edges no other
    // polygon has, keeping every polygon-, corner- and edge-mapped element
    // in step. The index, or -1 when out of range.
    int RemovePolygon(int polygon);
    // Removes every bad polygon (fewer than three corners, a corner naming
    // no control point, a control point twice) in one pass; how many.
    int RemoveBadPolygons();
    bool CheckSamePointTwice() const;
    // Bad polygons in order; with stopAtFirst, true at the first one that
    // repeats or misses a control point.
    bool FindBadPolygons(OzmArray<int>& polygons, bool stopAtFirst) const;
    // Removes the listed edges (ascending, no repeats, in range) and layer
    // 0's edge-mapped entries; the list's length, or -1 with nothing
    // changed for a bad list or no layer 0.
    int RemoveDuplicatedEdges(const OzmArray<int>& edges);

    // ---- Point splitting and merging (mesh_split_merge) --------------------------------
    // One control point per polygon vertex; normals, the channel's UV set,
    // other by-point data, edges, skin weights and blend-shape targets
    // follow. False without layer 0 or when a polygon vertex names no
    // control point (nothing changed).
    bool SplitPoints(OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    // Per control point the point it merges into (itself when it stays);
    // true when some point merges.
    bool BuildMergeList(OzmArray<int>& mergeList) const;
    // Merges as the list says, keeping the normals per polygon vertex. A
    // list that is not one valid target per control point changes nothing.
    void MergePointsForPolygonVerteNormals(const OzmArray<int>& mergeList);

    // ---- Creases, holes and subdivision -------------------------------------------
    double GetEdgeCreaseInfo(int edge) const;
    bool GetEdgeCreaseInfoArray(OzmLayerElementArrayTemplate<double>** values) const;
    bool SetEdgeCreaseInfo(int edge, double value);
    bool SetEdgeCreaseInfoArray(const OzmArray<double>* values);
    double GetVertexCreaseInfo(int controlPoint) const;
    bool GetVertexCreaseInfoArray(OzmLayerElementArrayTemplate<double>** values) const;
    bool SetVertexCreaseInfo(int controlPoint, double value);
    bool SetVertexCreaseInfoArray(const OzmArray<double>* values);
    bool GetPolyHoleInfo(int polygon) const;
    bool GetPolyHoleInfoArray(OzmLayerElementArrayTemplate<bool>** values) const;
    bool SetPolyHoleInfo(int polygon, bool hole);
    bool SetPolyHoleInfoArray(const OzmArray<bool>* values);

    // ---- Layout before triangulation -------------------------------------------------
    // Kept on the result of a triangulation: the source's polygons, polygon
    // vertices and control-point count. Empty and 0 otherwise.
    void SetPreTriangulation(const OzmArray<OzmPolygonRecord>& polygons, const OzmIntBuffer& vertices,
                             int controlPointCount);
    const OzmArray<OzmPolygonRecord>& GetPreTriangulationPolygons() const { return mPreTriangulationPolygons; }
    const OzmIntBuffer& GetPreTriangulationVertices() const { return mPreTriangulationVertices; }
    int GetPreTriangulationControlPointCount() const { return mPreTriangulationPointCount; }

    ESmoothness GetMeshSmoothness() const { return mSmoothness; }
    void SetMeshSmoothness(ESmoothness smoothness) { mSmoothness = smoothness; }
    int GetMeshPreviewDivisionLevels() const { return mPreviewLevels; }
    void SetMeshPreviewDivisionLevels(int levels) { mPreviewLevels = levels < 0 ? 0 : levels; }
    int GetMeshRenderDivisionLevels() const { return mRenderLevels; }
    void SetMeshRenderDivisionLevels(int levels) { mRenderLevels = levels < 0 ? 0 : levels; }
    bool GetDisplaySubdivisions() const { return mDisplaySubdivisions; }
    void SetDisplaySubdivisions(bool display) { mDisplaySubdivisions = display; }
    EBoundaryRule GetBoundaryRule() const { return mBoundaryRule; }
    void SetBoundaryRule(EBoundaryRule rule) { mBoundaryRule = rule; }
    bool GetPreserveBorders() const { return mPreserveBorders; }
    void SetPreserveBorders(bool preserve) { mPreserveBorders = preserve; }
    bool GetPreserveHardEdges() const { return mPreserveHardEdges; }
    void SetPreserveHardEdges(bool preserve) { mPreserveHardEdges = preserve; }
    bool GetPropagateEdgeHardness() const { return mPropagateEdgeHardness; }
    void SetPropagateEdgeHardness(bool propagate) { mPropagateEdgeHardness = propagate; }

protected:
    OzmMesh(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}
    ~OzmMesh() override;

private:
    OzmLayer* Layer0OrCreate();
    void ResetSettings();

    // The polygon vertex after / before h in polygon p (wrapping).
    int NextPolygonVertex(const OzmPolygonRecord& polygon, int h) const
    {
        return h + 1 < polygon.mFirst + polygon.mSize ? h + 1 : polygon.mFirst;
    }
    int PreviousPolygonVertex(const OzmPolygonRecord& polygon, int h) const
    {
        return h > polygon.mFirst ? h - 1 : polygon.mFirst + polygon.mSize - 1;
    }
    bool GenerateTangentsDataForUVElement(OzmLayerElementUV* uvs, int layer, bool overwrite, bool ignoreFlip);
    // Removes the polygons flagged in remove (one byte per polygon).
    void RemovePolygons(const uint8_t* remove);
    // Whether polygon vertex i names control point i for every i.
    bool CornersNameOwnPoints() const;

    // The start of a side joining s and e found through s's corners, or -1.
    int FindSideByCorners(int s, int e) const;
    // The corner lists of the edge-adding index.
    void BuildCornerLists();
    // The pair set of the edge-adding index, made from the edge array on
    // its first use inside the bracket (every bracket operation that
    // changes the edges uses it first, so it is what building it at once
    // would have been).
    OzmEdgePairSet& EdgePairs();
    int CornerBegin(int controlPoint) const { return mCornerOffsets.GetAt(controlPoint); }

    OzmArray<OzmPolygonRecord> mPolygons;
    OzmIntBuffer mPolygonVertices;
    OzmArray<int> mEdges;

    ESmoothness mSmoothness = eHull;
    int mPreviewLevels = 0;
    int mRenderLevels = 0;
    bool mDisplaySubdivisions = false;
    EBoundaryRule mBoundaryRule = eLegacy;
    bool mPreserveBorders = false;
    bool mPreserveHardEdges = false;
    bool mPropagateEdgeHardness = false;

    // Edge-adding index.
    OzmArray<int> mCornerOffsets;
    OzmArray<OzmPolygonCorner> mCorners;
    // Per corner, in corner-list order: its polygon vertex and the points
    // before and after it, so a point's corners are read in one run.
    OzmIntBuffer mCornerVertex;
    OzmIntBuffer mCornerNext;
    OzmIntBuffer mCornerPrevious;
    OzmEdgePairSet mEdgePairs;
    bool mEdgePairsBuilt = false;
    OzmIntBuffer mSideEdges;
    bool mSideEdgesFilled = false;
    bool mEdgeIndexBuilt = false;

    // Edge-vertices table.
    OzmArray<int> mEdgeEnds;
    bool mEdgeEndsBuilt = false;

    OzmArray<OzmPolygonRecord> mPreTriangulationPolygons;
    OzmIntBuffer mPreTriangulationVertices;
    int mPreTriangulationPointCount = 0;
};

template <class T>
bool OzmMesh::GetLayerElementDirectIndex(const OzmLayerElementTemplate<T>& element, int polygon, int position,
                                         int& index) const
{
    index = -1;
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return false;
    const OzmPolygonRecord record = mPolygons.GetAt(polygon);
    if (position < 0 || position >= record.mSize) return false;
    int candidate;
    switch (element.GetMappingMode())
    {
    case OzmLayerElement::eByControlPoint:
        candidate = ControlPointAt(record.mFirst + position);
        if (candidate < 0) return false;
        break;
    case OzmLayerElement::eByPolygonVertex:
        candidate = record.mFirst + position;
        break;
    case OzmLayerElement::eByPolygon:
        candidate = polygon;
        break;
    default:
        return false;
    }
    if (element.GetReferenceMode() != OzmLayerElement::eDirect)
    {
        const OzmLayerElementArrayTemplate<int>* indices = element.GetIndexArrayPointer();
        if (!indices || candidate < 0 || candidate >= indices->GetCount()) return false;
        candidate = indices->GetAt(candidate);
    }
    index = candidate;
    return true;
}

template <class T>
bool OzmMesh::GetLayerElementValue(const OzmLayerElementTemplate<T>& element, int polygon, int position, T& value,
                                   bool allowUnmapped) const
{
    int index;
    if (!GetLayerElementDirectIndex(element, polygon, position, index)) return false;
    const OzmLayerElementArrayTemplate<T>* direct = element.GetDirectArrayPointer();
    if (direct && index >= 0 && index < direct->GetCount())
    {
        value = direct->GetAt(index);
        return true;
    }
    return allowUnmapped && index == -1;
}
