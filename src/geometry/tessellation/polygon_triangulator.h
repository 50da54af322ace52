#pragma once
// OzmPolygonTriangulator: constrained Delaunay triangulation of one planar
// polygon given as 2D points. The points go one by one into an enclosing
// triangle with Delaunay flips, the polygon's sides are forced in, the
// triangles outside are dropped and the rest come out as index triples
// whose corners are the polygon's own points. The triangles and their order
// depend only on the input, so every run gives the same output.
//
// One triangulator can serve many polygons in turn: its mesh pools and
// work lists are emptied between calls, not freed.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "geometry/tessellation/tess_mesh.h"

class OzmPolygonTriangulator : public OzmHookAllocated
{
public:
    OzmPolygonTriangulator();
    ~OzmPolygonTriangulator();
    OzmPolygonTriangulator(const OzmPolygonTriangulator&) = delete;
    OzmPolygonTriangulator& operator=(const OzmPolygonTriangulator&) = delete;

    // points: pointCount points (at least 3, finite). splitIndex in
    // [0, pointCount] chooses the insertion order (pass pointCount).
    // cornerIndices: the contours one after the other, each closed contour
    // repeating its first index at its end; contourLengths: the entries of
    // each contour. counterClockwise: the winding of the closed contours
    // and of the triangles built.
    // triangles is cleared, then holds three point indices per triangle.
    // False, with no triangle, for bad input or when the polygon cannot be
    // triangulated (a clockwise contour while counterClockwise is set, for
    // one). Three points give the triangle 0, 1, 2 whatever their positions.
    bool TriangulatePolygon(const OzmVector2* points, int pointCount, int splitIndex, const int* cornerIndices,
                            int cornerIndexCount, const int* contourLengths, int contourCount, bool counterClockwise,
                            OzmArray<int>& triangles);

    // The order in which the points go in: splitIndex .. pointCount-1, then
    // the multiples of 5 below splitIndex, then the rest below it. Empty for
    // a split index outside [0, pointCount].
    static void GetInsertionOrder(int pointCount, int splitIndex, OzmArray<int>& order);

    // The mesh of the last call, null before the first.
    const OzmTessMesh* GetMesh() const { return mMesh; }
    // The vertex of point index of the last call; indices pointCount to
    // pointCount + 2 are the enclosing corners. Null outside.
    const OzmTessVertex* GetVertex(int index) const;

private:
    bool CheckInput(const OzmVector2* points, int pointCount, int splitIndex, const int* cornerIndices,
                    int cornerIndexCount, const int* contourLengths, int contourCount) const;
    bool SetUp(const OzmVector2* points);
    bool InsertPoints(const OzmVector2* points, int splitIndex);
    OzmTessFace* LocatePoint(const OzmVector2& p, OzmTessFace* start) const;
    bool LegalizeEdge(OzmTessVertex* v, OzmTessHalfEdge* e);
    bool IsLegal(const OzmTessHalfEdge* e) const;
    bool InsertConstraints(const int* cornerIndices, const int* contourLengths, int contourCount);
    bool InsertEdge(OzmTessVertex* a, OzmTessVertex* b);
    bool Crosses(const OzmTessHalfEdge* y, const OzmVector2& a, const OzmVector2& b) const;
    bool RetriangulateCavity(OzmTessHalfEdge* base);
    void RemoveExterior(const int* cornerIndices, const int* contourLengths, int contourCount);
    void Emit(OzmArray<int>& triangles) const;

    int mPointCount;
    bool mCounterClockwise;
    OzmTessMesh* mMesh;
    // Vertex of each point index, then the three enclosing corners.
    OzmArray<OzmTessVertex*> mVertices;
    // Work lists, kept between calls.
    OzmArray<int> mOrder;
    OzmArray<OzmTessHalfEdge*> mScratch;
    OzmArray<OzmTessHalfEdge*> mSpokes;
    OzmArray<OzmTessHalfEdge*> mEdgeStack;
    OzmArray<OzmTessHalfEdge*> mCavityStack;
    // Flips left to the current point's legalisation; running out fails the call.
    long long mFlipBudget;
    bool mOutOfFlips;
    // Marks faces met by the current walk (OzmTessFace::mMark).
    unsigned mStamp;
    // The mark of the faces outside the polygon; 0 before they are found.
    unsigned mExteriorStamp;
};

// Whether every corner id of a polygon is used by a triangle: index t of
// triangles stands for ids[t]. False for an index outside [0, idCount) or
// a negative count; true for an empty polygon.
bool OzmPolygonCoversCorners(const int* ids, int idCount, const int* triangles, int triangleIndexCount);
