#pragma once
// OzmGeometryConverter: triangulation of meshes, smoothing conversions,
// merging and re-centring, bound to the manager through which every new
// geometry is created. A plain value: no class id, no properties; it keeps
// only the text of its last failure.
//
// Sources by topic: converter.cpp (attribute hand-over, blend shapes, scene
// pass), converter_triangulate.cpp (both triangulation paths and material
// preparation), converter_remap.cpp (layer elements following the
// triangles), converter_smoothing.cpp (edges, normals and smoothing groups),
// converter_merge.cpp (merging, re-centring), converter_surface.cpp (NURBS flips, per-point normals),
// converter_mapping.cpp (control-point mapping).

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "scenegraph/node_attribute.h"

class OzmCluster;
class OzmGeometry;
class OzmManager;
class OzmMesh;
class OzmNurbs;
class OzmNurbsCurve;
class OzmNurbsSurface;
class OzmPatch;
class OzmSurfaceEvaluator;
class OzmNode;
class OzmNodeAttribute;
class OzmScene;
class OzmShape;
class OzmWeightedMapping;

class OzmGeometryConverter : public OzmHookAllocated
{
public:
    explicit OzmGeometryConverter(OzmManager* manager) : mManager(manager) {}
    OzmGeometryConverter(const OzmGeometryConverter&) = default;
    OzmGeometryConverter& operator=(const OzmGeometryConverter&) = default;
    OzmManager* GetManager() const { return mManager; }

    // ---- Triangulation ---------------------------------------------------------------
    // Every node attribute of the scene; false when any of them failed (the
    // others are still done) or for a null scene.
    bool Triangulate(OzmScene* scene, bool replace, bool legacy = false);
    // A mesh made of triangles is answered as itself; a NURBS or a patch is
    // sampled into a new mesh (TriangulateNurbs, TriangulatePatch), a NURBS
    // surface as the NURBS it converts to; another attribute kind is
    // answered as itself. Null for a null attribute, a mesh with a repeated
    // or invalid corner, a mesh without control points, a surface that
    // cannot be converted or sampled, or without a manager. The new mesh
    // joins every node of the source as its default attribute; with
    // replace the source leaves those nodes and is destroyed.
    OzmNodeAttribute* Triangulate(OzmNodeAttribute* attribute, bool replace, bool legacy = false);
    // Projection and polygon triangulator, fixed pattern where it fails.
    // A new mesh, null for a null source or without a manager.
    OzmMesh* TriangulateMeshPlanar(OzmMesh* source);
    // The fixed pattern for every polygon; the source's edges are kept and
    // the diagonals appended.
    OzmMesh* TriangulateMeshFixedPattern(OzmMesh* source);
    // Writes the 3(n - 2) local corners of the strip pattern of an n-gon
    // into pattern (n >= 3); nothing for smaller n.
    static void BuildFixedTrianglePattern(int* pattern, int n);
    // The first eDirect material element becomes eIndexToDirect with the
    // indices 0, 1, 2, ..; its layer index goes to layerIndex (-1 when none
    // was converted). False when there was none.
    static bool PrepareDirectMaterialIndices(OzmMesh* mesh, int* layerIndex = nullptr);
    // Undoes the preparation of the material element of that layer only.
    static void RestoreDirectMaterialIndices(OzmMesh* mesh, int layerIndex);

    // A new mesh sampled on the evaluator's grid (layers and pivot copied
    // from the source, one normal per grid point, two triangles per cell
    // with their own diffuse UVs); its first skin and its blend shapes
    // follow, the targets re-sampled on the grid. Null for a null or
    // invalid source or a grid whose counts would not fit (checked before
    // anything is made); the reason is in GetLastErrorString.
    OzmMesh* TriangulateNurbs(OzmNurbs* nurbs);
    OzmMesh* TriangulatePatch(OzmPatch* patch);
    // The a x b grid points of the mesh (U fastest) become two triangles per
    // cell, with the wrap cells of the evaluator's closed directions; four
    // UVs per cell are appended to the first diffuse UV element (made in
    // layer 0 when there is none), which becomes indexed by polygon vertex.
    static bool BuildSurfaceGridTriangles(OzmMesh* mesh, OzmSurfaceEvaluator& evaluator, int a, int b);

    // ---- Smoothing -------------------------------------------------------------------
    // A new by-edge smoothing element from the first normal layer: smooth
    // where the two polygons of an edge have equal normals at both ends.
    bool ComputeEdgeSmoothingFromNormals(OzmMesh* mesh) const;
    // The index-th smoothing layer's by-polygon groups become edge values.
    bool ComputeEdgeSmoothingFromPolygonSmoothing(OzmMesh* mesh, int layerIndex = 0) const;
    // The index-th smoothing layer's edge values become smoothing groups.
    bool ComputePolygonSmoothingFromEdgeSmoothing(OzmMesh* mesh, int layerIndex = 0) const;

    // One mesh per material used, on every node of the source (see
    // converter_split.h); with replace the source goes. True without change
    // for a mesh whose materials are not by polygon or that uses one.
    bool SplitMeshesPerMaterial(OzmScene* scene, bool replace);
    bool SplitMeshPerMaterial(OzmMesh* mesh, bool replace);

    // ---- Merging and re-centring (converter_merge.cpp) --------------------------------
    // One new mesh on a new node named name, both made in scene (the node
    // under no parent): the nodes' meshes baked into world space (geometric
    // transform first) one after another, their first skins merged cluster
    // by cluster, their materials in one list, their first elements of each
    // kind concatenated where the sources agree on the mapping. Null,
    // creating nothing, for an empty array, a null scene or a node without
    // a mesh (GetLastErrorString says which). The sources are not changed.
    OzmNode* MergeMeshes(const OzmArray<OzmNode*>& nodes, const char* name, OzmScene* scene);
    // Inserts "Re-center Root Node", translated by minus the scene's
    // bounding-box centre, between the root node and its children. False,
    // changing nothing, for a null scene, a root without children, no box,
    // a centre that is not finite or one closer to the origin than
    // threshold.
    bool RecenterSceneToWorldCenter(OzmScene* scene, double threshold);
    // Why the last MergeMeshes or surface triangulation gave null; "" after
    // a success.
    const char* GetLastErrorString() const { return mError.Buffer(); }

    // ---- Surface steps (converter_surface.cpp) ----------------------------------------
    // A copy made through the manager (named "" for a NURBS, after the
    // source for a NURBS surface), U and V exchanged with swapUV, the first
    // skin's cluster indices renumbered with swapClusters, the target shapes
    // transposed and the 2D curves on surface mirrored when either is set.
    // Null for a null source, without a manager, or when the surface or a
    // target shape holds fewer than U count x V count points; a NURBS
    // surface also needs knot vectors in order. A flipped NURBS surface
    // joins the source's first node as a source object.
    OzmNurbs* FlipNurbs(OzmNurbs* source, bool swapUV, bool swapClusters);
    OzmNurbsSurface* FlipNurbsSurface(OzmNurbsSurface* source, bool swapUV, bool swapClusters);
    // Point i x uCount + j becomes old point i + j x vCount (i < vCount,
    // j < uCount); nothing when the shape holds fewer points.
    static void TransposeShapeControlPoints(OzmShape* shape, int uCount, int vCount);
    // x and y of every control point exchanged, for a 2D curve only.
    static void SwapCurveXY(OzmNurbsCurve* curve);
    // A control point per polygon vertex, so that normals map by point: the
    // first normal layer must hold one normal per polygon vertex (and so
    // must the blend-shape targets, with the mesh's point count). Elements
    // mapped by point follow the points; the polygon vertices become
    // 0, 1, 2, ...; the first skin's clusters are rebuilt so that each new
    // point keeps its old point's weights. False, changing nothing, when a
    // check fails.
    bool EmulateNormalsByPolygonVertex(OzmMesh* mesh);

    // ---- Control-point mapping (converter_mapping.cpp) --------------------------------
    // Relates the control points of a destination mesh to those of the
    // source into mapping (sized by the caller; nothing resizes it): a mesh
    // source by casting each destination point along its normal onto the
    // source's triangles, a NURBS surface through its basis at the point's
    // UV (stretched over the knot range with rescale); the source's skin
    // and blend shapes then follow through it (TransferSkin,
    // TransferBlendShapes). True when the mapping's counts are the two
    // geometries' point counts. False for a null argument, a destination
    // that is not a mesh, or another source kind.
    bool ComputeGeometryControlPointsWeightedMapping(OzmGeometry* source, OzmGeometry* destination,
                                                     OzmWeightedMapping* mapping, bool rescale = false);
    // Needs the destination's normals and a source made of triangles (else
    // false, nothing added). The first triangle hit in polygon order gives
    // its corners' barycentric weights (those above 1e-6); a point hitting
    // none borrows its polygon neighbours' relations, scaled by
    // 1 - (T - d) / T of their distances d (T the sum; equal shares when T
    // is 0).
    bool MeshToMeshWeightedMapping(OzmMesh* source, OzmMesh* destination, OzmWeightedMapping* mapping);
    // Needs the destination's diffuse UVs; each destination point is related
    // once, through its first polygon vertex with a UV index not seen
    // before. UVs outside the knot range relate nothing.
    bool NurbsSurfaceToMeshWeightedMapping(OzmNurbsSurface* source, OzmMesh* destination, OzmWeightedMapping* mapping,
                                           bool rescale);
    // As the NURBS surface the patch converts to, which only passes
    // through; false for a patch type that does not convert.
    bool PatchToMeshWeightedMapping(OzmPatch* source, OzmMesh* destination, OzmWeightedMapping* mapping, bool rescale);

    // ---- Patch and NURBS conversions (converter_conversions.cpp) ----------------------
    // New geometries made through the manager, attached to no node: a
    // patch whose types are Bezier, B-spline or linear becomes a NURBS of
    // either kind (orders 4, 4, 2; knots filled per type; weights 1; its
    // deformers, layers and pivot copied and target weights of 0 or less
    // made 1); a NURBS becomes a NURBS surface with U and V exchanged, and
    // back (weights reset to 1; a surface with the flip-normals flag keeps
    // its directions). Null for a null or unsupported source, or one that
    // fails the data checks; nothing made is left behind.
    OzmNurbs* ConvertPatchToNurbs(OzmPatch* patch);
    OzmNurbsSurface* ConvertPatchToNurbsSurface(OzmPatch* patch);
    OzmNurbsSurface* ConvertNurbsToNurbsSurface(OzmNurbs* nurbs);
    OzmNurbs* ConvertNurbsSurfaceToNurbs(OzmNurbsSurface* surface);
    // The node's geometry of the source kind converted, its blend-shape
    // animation handed over, and put on every node that shared it (the old
    // one destroyed). False, changing nothing, otherwise.
    bool ConvertPatchToNurbsInPlace(OzmNode* node);
    bool ConvertPatchToNurbsSurfaceInPlace(OzmNode* node);
    bool ConvertNurbsToNurbsSurfaceInPlace(OzmNode* node);
    bool ConvertNurbsSurfaceToNurbsInPlace(OzmNode* node);
    // Target-shape points and normals whose fourth component is 0 or less
    // get 1.
    static void FixShapeWeights(OzmGeometry* geometry);

    // ---- Deformer transfer (converter_deformers.cpp) ---------------------------------
    // Every skin of the destination goes; the source's first skin comes
    // back as a deep clone whose clusters are rebuilt through the mapping.
    // False, changing nothing, when the mapping's counts are not the two
    // geometries' control-point counts.
    bool TransferSkin(OzmGeometry* source, OzmGeometry* destination, OzmWeightedMapping& mapping);
    // TransferSkin through the mapping the evaluator's last Evaluate would
    // write (control points to grid points), composed grid point by grid
    // point without building it. False for a null argument or a
    // destination without a point per grid point.
    bool TransferSkinEvaluated(OzmGeometry* source, OzmMesh* destination, const OzmSurfaceEvaluator& evaluator);
    // New clusters, one per old one in order, whose weights are the old
    // ones carried through the mapping (normalised per destination point
    // first; per source point too under eNormalize, then eTotalOne).
    // Absolute values are summed; indices outside the source are dropped.
    void RebuildClusters(const OzmArray<OzmCluster*>& clusters, int sourceCount, OzmWeightedMapping& mapping,
                         OzmArray<OzmCluster*>& result);
    // Every target shape of the source is added to the destination's blend
    // shape and channel of the same indices (made when missing), each point
    // the mapping's weighted sum of the target's. False, changing nothing,
    // when the mapping does not fit the geometries.
    bool TransferBlendShapes(OzmGeometry* source, OzmGeometry* destination, const OzmWeightedMapping& mapping);
    // The same walk, each target re-sampled by the evaluator on its grid of
    // uCount x vCount control points.
    bool TransferBlendShapesEvaluated(OzmGeometry* source, OzmMesh* destination, OzmSurfaceEvaluator& evaluator,
                                      int uCount, int vCount);

    // ---- Shared steps of the conversions ---------------------------------------------
    // Puts attribute on every node sharing the node's current attribute,
    // then destroys the old one.
    void ReplaceNodeAttribute(OzmNode* node, OzmNodeAttribute* attribute);
    // Hands the blend-shape channel animation of the scene's layers from one
    // geometry to its replacement.
    void TransferBlendShapeAnimation(OzmScene* scene, OzmGeometry* from, OzmGeometry* to);
    // Destroys every blend shape of the geometry with its channels; their
    // curve nodes are disconnected, and with destroyCurves the curves used
    // nowhere else are destroyed.
    void DestroyBlendShapes(OzmGeometry* geometry, bool destroyCurves);

private:
    // The source copied without the values its triangles replace, direct
    // materials prepared and polygon smoothing taken from edge smoothing.
    OzmMesh* StartTriangulatedCopy(OzmMesh* source, int* prepared);
    // The surface's mesh through a set-up evaluator; null when it fails.
    OzmMesh* SampleSurface(OzmGeometry& source, OzmSurfaceEvaluator& evaluator, int uCount, int vCount);
    template <class Target>
    Target* PatchToGrid(OzmPatch* patch);
    template <class Convert>
    bool ConvertInPlace(OzmNode* node, OzmNodeAttribute::EType kind, Convert convert);
    // The new mesh takes the source's place on its nodes.
    void HandOver(OzmGeometry* source, OzmMesh* result, bool replace);
    OzmManager* mManager;
    OzmString mError;
};
