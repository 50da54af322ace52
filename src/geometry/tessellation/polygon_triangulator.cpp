/*
 * Triangulates a polygon with optional extra points and returns index triples into the caller's
 * point array. A call runs in fixed stages: check the input, build an enclosing triangle, insert
 * the points with Delaunay edge flips, force the contour sides in, mark faces outside closed
 * contours, and emit what remains. Each stage works on the mesh left by the one before, and a
 * failed stage ends the call with an empty list. The mesh, vertex table and scratch arrays are
 * members reused between calls, so one object can serve only one call at a time. A free function
 * checks afterwards that a triangulation uses every corner.
 */
#include "geometry/tessellation/polygon_triangulator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/alloc.h"
#include "geometry/tessellation/tess_geometry.h"

namespace {
// The enclosing triangle's corners lie this many radii off the centre.
constexpr double kSqrt3 = 1.732050807568;
// Tolerance of the crossing test of a forced side.
constexpr double kCrossingEpsilon = 1e-6;

// Empties an array and keeps its storage.
template <class T>
void Empty(OzmArray<T>& array)
{
    array.RemoveArray(array);
}

OzmVector2 At(const OzmTessVertex* v)
{
    return OzmVector2(v->mX, v->mY);
}

double Dot(const OzmVector2& a, const OzmVector2& b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// Positive when b lies counter-clockwise of a: (1,0) with (0,1) gives 1, the reverse order -1.
double Cross(const OzmVector2& a, const OzmVector2& b)
{
    return a[0] * b[1] - a[1] * b[0];
}

bool HasCorner(const OzmTessFace* face, const OzmTessVertex* v)
{
    return OzmTessMesh::FindHalfEdgeInFace(face, v) != nullptr;
}
}  // namespace

OzmPolygonTriangulator::OzmPolygonTriangulator()
    : mPointCount(0), mCounterClockwise(true), mMesh(nullptr), mFlipBudget(0), mOutOfFlips(false), mStamp(0),
      mExteriorStamp(0)
{}

OzmPolygonTriangulator::~OzmPolygonTriangulator()
{
    delete mMesh;
}

// Indices from the point count up to point count + 2 reach the enclosing triangle's corners, which
// are null after a three-point call. The vertex belongs to the mesh, and the next call that passes
// the input check clears that mesh.
const OzmTessVertex* OzmPolygonTriangulator::GetVertex(int index) const
{
    if (!mMesh || index < 0 || index >= mVertices.GetCount()) return nullptr;
    return mVertices.GetAt(index);
}

void OzmPolygonTriangulator::GetInsertionOrder(int pointCount, int splitIndex, OzmArray<int>& order)
{
    Empty(order);
    if (pointCount < 0 || splitIndex < 0 || splitIndex > pointCount) return;
    // Growing to full size and emptying again leaves the storage in place for the Adds below.
    order.Resize(pointCount, true);
    Empty(order);
    for (int i = splitIndex; i < pointCount; ++i) order.Add(i);
    for (int i = 0; i < splitIndex; i += 5) order.Add(i);
    for (int i = 0; i < splitIndex; ++i)
    {
        if (i % 5 != 0) order.Add(i);
    }
}

bool OzmPolygonTriangulator::CheckInput(const OzmVector2* points, int pointCount, int splitIndex,
                                        const int* cornerIndices, int cornerIndexCount, const int* contourLengths,
                                        int contourCount) const
{
    // The upper bound leaves room for the three enclosing corners, so pointCount + 3 still fits an
    // int.
    if (!points || pointCount < 3 || pointCount > INT_MAX - 3) return false;
    if (splitIndex < 0 || splitIndex > pointCount) return false;
    if (cornerIndexCount < 0 || contourCount < 0) return false;
    if ((cornerIndexCount > 0 && !cornerIndices) || (contourCount > 0 && !contourLengths)) return false;
    for (int i = 0; i < pointCount; ++i)
    {
        // A NaN or infinite coordinate would make the orientation and circle tests meaningless.
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1])) return false;
    }
    // Summed in 64 bits, as two large int lengths could overflow an int. Contours may use fewer
    // entries than cornerIndexCount, and the surplus belongs to none of them.
    long long used = 0;
    for (int k = 0; k < contourCount; ++k)
    {
        if (contourLengths[k] < 0) return false;
        used += contourLengths[k];
        if (used > cornerIndexCount) return false;
    }
    // Bounding by pointCount also keeps a contour from naming an enclosing corner, whose index
    // starts there.
    for (int i = 0; i < cornerIndexCount; ++i)
    {
        if (cornerIndices[i] < 0 || cornerIndices[i] >= pointCount) return false;
    }
    return true;
}

bool OzmPolygonTriangulator::TriangulatePolygon(const OzmVector2* points, int pointCount, int splitIndex,
                                                const int* cornerIndices, int cornerIndexCount,
                                                const int* contourLengths, int contourCount, bool counterClockwise,
                                                OzmArray<int>& triangles)
{
    // Emptied before the check, so that rejected input doesn't leave the previous result behind.
    Empty(triangles);
    if (!CheckInput(points, pointCount, splitIndex, cornerIndices, cornerIndexCount, contourLengths, contourCount))
        return false;
    mPointCount = pointCount;
    mCounterClockwise = counterClockwise;
    mStamp = 0;
    mExteriorStamp = 0;
    mOutOfFlips = false;
    if (mMesh)
        mMesh->Clear();
    else
        mMesh = new OzmTessMesh();
    mVertices.Resize(pointCount + 3, true);
    // Old entries would point into the mesh that was just cleared, so every slot starts null.
    for (int i = 0; i < pointCount + 3; ++i) mVertices.SetAt(i, nullptr);

    // Three points give a single triangle in the caller's order; contours, split index and winding
    // play no part.
    if (pointCount == 3)
    {
        for (int i = 0; i < 3; ++i)
        {
            OzmTessVertex* v = mMesh->AddVertex(points[i][0], points[i][1], 0.0);
            v->mIndex = i;
            mVertices.SetAt(i, v);
        }
        mMesh->AddTriangle(mVertices.GetAt(0), mVertices.GetAt(1), mVertices.GetAt(2));
    }
    else
    {
        // The order is fixed: points need the enclosing triangle to fall into, and sides need both
        // their end vertices in the table.
        if (!SetUp(points) || !InsertPoints(points, splitIndex) ||
            !InsertConstraints(cornerIndices, contourLengths, contourCount))
            return false;
        RemoveExterior(cornerIndices, contourLengths, contourCount);
    }
    Emit(triangles);
    return triangles.GetCount() > 0;
}

bool OzmPolygonTriangulator::SetUp(const OzmVector2* points)
{
    int n = mPointCount;
    OzmTessBox box = OzmTessBox::OfPoints(points, n);
    OzmVector2 centre = box.GetCentre();
    double dx = box.mMaxX - centre[0];
    double dy = box.mMaxY - centre[1];
    // The radius is twice the half diagonal of the points' box, and the triangle built from it has
    // an inscribed circle of just that radius, so every point lies well inside. For a box from
    // (0,0) to (2,2) the centre is (1,1) and the radius about 2.83, giving corners near (1, 6.66),
    // (-3.90, -1.83) and (5.90, -1.83).
    double radius = 2.0 * std::sqrt(dx * dx + dy * dy);
    // Swaps the two lower corners for clockwise input, so the first face, and with it the mesh,
    // has the requested winding.
    double side = mCounterClockwise ? 1.0 : -1.0;
    double corners[3][2] = {{centre[0], centre[1] + radius * 2.0},
                            {centre[0] - side * radius * kSqrt3, centre[1] - radius},
                            {centre[0] + side * radius * kSqrt3, centre[1] - radius}};
    for (int i = 0; i < 3; ++i)
    {
        // Coordinates near the largest doubles leave no room around them.
        if (!std::isfinite(corners[i][0]) || !std::isfinite(corners[i][1])) return false;
        OzmTessVertex* v = mMesh->AddVertex(corners[i][0], corners[i][1], 0.0);
        // Numbered after the caller's points, which is how Emit recognises and drops triangles
        // that touch these corners.
        v->mIndex = n + i;
        mVertices.SetAt(n + i, v);
    }
    mMesh->AddTriangle(mVertices.GetAt(n), mVertices.GetAt(n + 1), mVertices.GetAt(n + 2));
    return true;
}

// Walks from face to face, each time crossing the side that the point lies beyond, and falls back
// to scanning the whole face list when the walk gets nowhere. Null means that no face holds the
// point.
OzmTessFace* OzmPolygonTriangulator::LocatePoint(const OzmVector2& p, OzmTessFace* start) const
{
    OzmTessFace* face = start;
    int steps = 0;
    while (face)
    {
        OzmTessHalfEdge* h = face->mFirst;
        int where = OzmPointInTriangle(p, At(h->mOrigin), At(h->mNext->mOrigin), At(h->mNext->mNext->mOrigin),
                                       mCounterClockwise);
        if (where == 1) return face;
        if (where == -1) break;
        // The test's answer picks the side to cross: 2 the face's first side, 3 the second, and
        // any other value left here the third.
        OzmTessHalfEdge* across = where == 2 ? h : (where == 3 ? h->mNext : h->mNext->mNext);
        // A side without a twin is the mesh border. More steps than there are faces means the walk
        // is going in circles.
        if (!across->mTwin || ++steps > mMesh->GetFaceCount()) break;
        face = across->mTwin->mFace;
    }
    // The walk gave up: take the first face that holds the point.
    for (OzmTessFace* f = mMesh->GetFirstFace(); f; f = f->mNext)
    {
        OzmTessHalfEdge* h = f->mFirst;
        if (OzmPointInTriangle(p, At(h->mOrigin), At(h->mNext->mOrigin), At(h->mNext->mNext->mOrigin),
                               mCounterClockwise) == 1)
            return f;
    }
    return nullptr;
}

bool OzmPolygonTriangulator::InsertPoints(const OzmVector2* points, int splitIndex)
{
    if (mMesh->GetFaceCount() != 1) return false;
    GetInsertionOrder(mPointCount, splitIndex, mOrder);
    OzmTessFace* walkStart = mMesh->GetFirstFace();
    for (int k = 0; k < mOrder.GetCount(); ++k)
    {
        int index = mOrder.GetAt(k);
        const OzmVector2& p = points[index];
        // The first point needs no search, since the enclosing triangle is the only face.
        OzmTessFace* face = k == 0 ? walkStart : LocatePoint(p, walkStart);
        if (!face) return false;
        OzmTessVertex* v = mMesh->InsertVertexInFace(face, p[0], p[1], 0.0);
        v->mIndex = index;
        mVertices.SetAt(index, v);
        // The next search starts beside the point just placed, which keeps walks short when
        // neighbours in the order lie close together.
        walkStart = v->mOut->mFace;
        // After the first point, the sides opposite it are the enclosing triangle's own, which
        // have no twin and can't be flipped.
        if (k == 0) continue;

        Empty(mSpokes);
        // Collected before any flip, because flips give v new spokes while the loop below is
        // running.
        for (OzmTessVertexIterator it(v, v->mOut); it.Get(); it.Next()) mSpokes.Add(it.Get());
        // A point's flips are bounded by its final degree; a budget of twice
        // the faces stops rounding that would flip for ever.
        mFlipBudget = 2LL * mMesh->GetFaceCount() + 16;
        bool inserted = true;
        // The edge after a spoke is the side opposite v in that face, the one whose circle test
        // the new point may have broken. The variable keeps the last spoke's answer, while running
        // out of flips is remembered in mOutOfFlips whichever spoke caused it.
        for (int i = 0; i < mSpokes.GetCount(); ++i) inserted = LegalizeEdge(v, mSpokes.GetAt(i)->mNext);
        if (!inserted || mOutOfFlips) return false;
    }
    return true;
}

// Delaunay test without a circle: the edge stays when the angles facing it from both sides add up
// to at most 180 degrees. It needs a twin and a triangle on each side, since the far corners are
// taken from mPrev.
bool OzmPolygonTriangulator::IsLegal(const OzmTessHalfEdge* e) const
{
    const OzmTessHalfEdge* twin = e->mTwin;
    OzmVector2 a = At(e->mOrigin);
    OzmVector2 b = At(twin->mOrigin);
    const OzmTessVertex* own = e->mPrev->mOrigin;
    const OzmTessVertex* other = twin->mPrev->mOrigin;
    // In a clockwise mesh the edge's own corner lies on the other side, so the two are swapped to
    // keep both sines below positive.
    OzmVector2 x = At(mCounterClockwise ? own : other);
    OzmVector2 y = At(mCounterClockwise ? other : own);
    double cX = Dot(b - x, a - x);
    double cY = Dot(b - y, a - y);
    // No angle above 90 degrees, so the sum can't pass 180. A square's diagonal gives 0 and 0 and
    // counts as legal, which stops it from flipping back and forth.
    if (cX >= 0.0 && cY >= 0.0) return true;
    if (cX < 0.0 && cY < 0.0) return false;
    double sX = Cross(a - x, b - x);
    double sY = Cross(b - y, a - y);
    // With one obtuse angle, the sign of sin(X + Y) decides. For a=(0,0), b=(2,0), x=(1,3),
    // y=(1,-0.5) the cosine terms are 8 and -0.75 and the sine terms 6 and 1, so the sum is 8 -
    // 4.5 = 3.5 and the edge stays.
    return !(sY * cX + sX * cY < 0.0);
}

// Depth first, in the order the recursive definition takes: after a flip
// the side beyond it in the edge's own face, then the one in the twin's.
// The answer is that of the last edge looked at.
bool OzmPolygonTriangulator::LegalizeEdge(OzmTessVertex* v, OzmTessHalfEdge* e)
{
    Empty(mEdgeStack);
    mEdgeStack.Add(e);
    bool result = true;
    while (mEdgeStack.GetCount() > 0)
    {
        OzmTessHalfEdge* x = mEdgeStack.RemoveLast();
        // Null entries, pushed below when a face lacks v, and border edges count as legal.
        if (!x || !x->mTwin || IsLegal(x))
        {
            result = true;
            continue;
        }
        if (mFlipBudget <= 0)
        {
            mOutOfFlips = true;
            return false;
        }
        --mFlipBudget;
        if (!mMesh->FlipEdge(x))
        {
            result = false;
            continue;
        }
        // After the flip the edge ends at v, and each of its two faces has one side opposite v
        // that has to be tested next.
        OzmTessHalfEdge* own = OzmTessMesh::FindHalfEdgeInFace(x->mFace, v);
        OzmTessHalfEdge* other = OzmTessMesh::FindHalfEdgeInFace(x->mTwin->mFace, v);
        mEdgeStack.Add(other ? other->mNext : nullptr);
        mEdgeStack.Add(own ? own->mNext : nullptr);
    }
    return result;
}

// Forces the sides between consecutive entries and adds no closing side: 0, 1, 2, 0 gives three
// sides, while 0, 1, 2 gives two.
bool OzmPolygonTriangulator::InsertConstraints(const int* cornerIndices, const int* contourLengths, int contourCount)
{
    int offset = 0;
    for (int k = 0; k < contourCount; ++k)
    {
        int length = contourLengths[k];
        const int* q = cornerIndices + offset;
        offset += length;
        for (int j = 0; j + 1 < length; ++j)
        {
            // A repeated index has no length and makes no side.
            if (q[j] == q[j + 1]) continue;
            OzmTessVertex* a = mVertices.GetAt(q[j]);
            OzmTessVertex* b = mVertices.GetAt(q[j + 1]);
            if (OzmTessMesh::FindHalfEdge(a, b)) continue;
            // A two-entry contour is a loose edge that may fail alone.
            if (!InsertEdge(a, b) && length != 2) return false;
        }
    }
    return true;
}

bool OzmPolygonTriangulator::Crosses(const OzmTessHalfEdge* y, const OzmVector2& a, const OzmVector2& b) const
{
    OzmVector2 from = At(y->mOrigin);
    OzmVector2 to = At(y->End());
    OzmTessBox box(from[0], from[1]);
    // The box is a cheap rejection before the exact intersection. Segments that overlap along a
    // line don't count as crossing, since a single point is required.
    box.Extend(to[0], to[1]);
    if (OzmClassifySegment(box, a, b) == 0) return false;
    double t;
    OzmVector2 point;
    bool singlePoint;
    return OzmIntersectSegments(from, to, a, b, kCrossingEpsilon, t, point, singlePoint) && singlePoint;
}

// Finds the pair of neighbouring spokes at a between which ab leaves, walks the triangles it
// crosses, and then replaces the crossed edges with ab. The walk changes nothing but face marks,
// so giving up during it leaves the edges as they were.
bool OzmPolygonTriangulator::InsertEdge(OzmTessVertex* a, OzmTessVertex* b)
{
    // The spokes of a, when a closed fan of triangles surrounds it.
    Empty(mSpokes);
    int limit = mMesh->GetHalfEdgeCount();
    OzmTessHalfEdge* h = a->mOut;
    while (h)
    {
        if (OzmTessMesh::FaceSize(h->mFace) != 3 || mSpokes.GetCount() > limit)
        {
            Empty(mSpokes);
            break;
        }
        mSpokes.Add(h);
        // The previous half-edge ends at a, so its twin is the next one leaving a. A missing twin
        // means the fan is open, and the list is emptied.
        h = h->mPrev->mTwin;
        if (h == a->mOut) break;
        if (!h) Empty(mSpokes);
    }

    OzmVector2 pa = At(a), pb = At(b);
    // The line through a and b cuts the fan twice, ahead of a and behind it. The order in which
    // the orientation changes tells them apart, and that order reverses with the winding.
    int before = mCounterClockwise ? 1 : 2;
    int after = mCounterClockwise ? 2 : 1;
    int count = mSpokes.GetCount();
    int wedge = -1;
    if (count > 0)
    {
        int previous = OzmOrientation(pb, pa, At(mSpokes.GetAt(0)->End()));
        // Runs one past the end so that the last spoke is compared with the first: with 5 spokes,
        // i = 5 looks at spoke 0 and can give wedge 4.
        for (int i = 1; i <= count; ++i)
        {
            int current = OzmOrientation(pb, pa, At(mSpokes.GetAt(i % count)->End()));
            if (previous == before && current == after)
            {
                wedge = i - 1;
                break;
            }
            previous = current;
        }
    }
    // b lies along a spoke (or a has no closed fan): nothing to force.
    if (wedge < 0) return true;

    OzmTessHalfEdge* x = mSpokes.GetAt(wedge)->mNext;
    OzmTessFace* first = x->mFace;
    if (!HasCorner(first, a) || HasCorner(first, b)) return false;

    // The triangles that ab crosses, in order. A face met twice would list
    // an edge and its twin, which the merge below cannot take.
    Empty(mScratch);
    // A fresh stamp makes the marks of earlier walks stale without visiting any face.
    ++mStamp;
    first->mMark = mStamp;
    for (;;)
    {
        mScratch.Add(x);
        if (mScratch.GetCount() > limit) return false;
        OzmTessHalfEdge* t = x->mTwin;
        if (!t) return false;
        if (t->mFace->mMark == mStamp) return false;
        t->mFace->mMark = mStamp;
        if (HasCorner(t->mFace, b)) break;
        // The walk came in through t, so only the face's other two sides can be the way out.
        if (Crosses(t->mNext, pa, pb))
            x = t->mNext;
        else if (Crosses(t->mPrev, pa, pb))
            x = t->mPrev;
        else
            return false;
    }

    if (mScratch.GetCount() == 1)
    {
        // One crossed edge means two triangles forming a quadrilateral, and the flip swaps its
        // diagonal for ab. Whether it worked shows in the final lookup.
        mMesh->FlipEdge(mScratch.GetAt(0));
    }
    else
    {
        OzmTessFace* cavity = mScratch.GetAt(0)->mFace;
        // Removing the crossed edges merges their triangles into one face: 3 edges join 4
        // triangles into a six-cornered cavity. SplitFace then cuts it along ab, and each half is
        // filled on its own.
        for (int i = 0; i < mScratch.GetCount(); ++i) mMesh->RemoveEdge(mScratch.GetAt(i));
        OzmTessHalfEdge* side = mMesh->SplitFace(cavity, a, b);
        if (!side) return false;
        if (!RetriangulateCavity(side) || !RetriangulateCavity(side->mTwin)) return false;
    }
    return OzmTessMesh::FindHalfEdge(a, b) != nullptr;
}

// Fills the face of base (A->B) with triangles: C is the corner, after B,
// whose circle through A and B holds no later corner (ties go to the later
// one); the triangle ABC is cut off and the remainders beyond B->C and C->A
// are filled in turn, depth first. Stops at the first remainder that does
// not close into triangles.
bool OzmPolygonTriangulator::RetriangulateCavity(OzmTessHalfEdge* base)
{
    Empty(mCavityStack);
    mCavityStack.Add(base);
    while (mCavityStack.GetCount() > 0)
    {
        OzmTessHalfEdge* h = mCavityStack.RemoveLast();
        OzmTessFace* f = h->mFace;
        if (OzmTessMesh::FaceSize(f) == 3) continue;
        OzmTessVertex* a = h->mOrigin;
        OzmTessVertex* b = h->End();
        OzmTessVertex* c = h->mNext->End();
        OzmVector2 pa = At(a), pb = At(b);
        // Tries the corners after C and stops before A: in a face A, B, C, D, E the candidates are
        // D and E.
        for (OzmTessHalfEdge* x = h->mNext->mNext; x != h->mPrev; x = x->mNext)
        {
            OzmTessVertex* d = x->End();
            if (OzmInCircle(pa, pb, At(c), At(d)) >= 0.0) c = d;
        }
        OzmTessHalfEdge* firstRest = nullptr;
        OzmTessHalfEdge* secondRest = nullptr;
        if (!OzmTessMesh::FindHalfEdge(b, c))
        {
            OzmTessHalfEdge* bc = mMesh->SplitFace(f, b, c);
            if (!bc) return false;
            // The new side's twin lies in the part cut off from f, and so becomes the base of that
            // remainder.
            firstRest = bc->mTwin;
        }
        if (!OzmTessMesh::FindHalfEdge(c, a))
        {
            OzmTessHalfEdge* ca = mMesh->SplitFace(f, c, a);
            if (!ca) return false;
            secondRest = ca->mTwin;
        }
        if (OzmTessMesh::FaceSize(f) != 3) return false;
        // Pushed first so that the remainder beyond B->C, on top of the stack, is filled before
        // this one.
        if (secondRest) mCavityStack.Add(secondRest);
        if (firstRest) mCavityStack.Add(firstRest);
    }
    return true;
}

// The faces outside the polygon are marked, not freed: emission passes over
// them as it would over removed ones, and marking costs nothing per face.
void OzmPolygonTriangulator::RemoveExterior(const int* cornerIndices, const int* contourLengths, int contourCount)
{
    // A new stamp value keeps marks left by InsertEdge from being taken for exterior ones.
    mExteriorStamp = ++mStamp;
    int limit = mMesh->GetHalfEdgeCount();
    int offset = 0;
    for (int k = 0; k < contourCount; ++k)
    {
        int length = contourLengths[k];
        const int* q = cornerIndices + offset;
        offset += length;
        // Only contours that repeat their first index at the end enclose anything; with the
        // repeat, a triangle needs four entries.
        if (length < 4 || q[0] != q[length - 1]) continue;
        int m = length - 1;
        for (int j = 0; j < m; ++j)
        {
            OzmTessVertex* w = mVertices.GetAt(q[j]);
            // The modulo wraps round the contour without its repeated entry: with m = 4, corner 0
            // has neighbours 3 and 1, and corner 3 has 2 and 0.
            OzmTessVertex* previous = mVertices.GetAt(q[(j + m - 1) % m]);
            OzmTessVertex* next = mVertices.GetAt(q[(j + 1) % m]);
            // One turn round w finds both sides: previous->w precedes a
            // half-edge that leaves w.
            OzmTessHalfEdge* in = nullptr;
            OzmTessHalfEdge* out = nullptr;
            for (OzmTessVertexIterator it(w, w->mOut); it.Get() && (!in || !out); it.Next())
            {
                if (!out && it.Get()->End() == next) out = it.Get();
                if (!in && it.Get()->mPrev->mOrigin == previous) in = it.Get()->mPrev;
            }
            // Without both sides in the mesh there is no telling where the outside begins, so the
            // corner is passed over.
            if (!in || !out || previous == w) continue;
            // Turn from w->previous to w->next through the faces outside.
            int steps = 0;
            // Which faces count as outside follows from the contour's direction. One that runs
            // with the mesh's winding marks the faces around it, and one that runs against it
            // marks those within, which cuts a hole. The step limit ends a turn that never reaches
            // the other side.
            for (OzmTessHalfEdge* h = in->mTwin; h && h != out && steps <= limit; h = h->mPrev->mTwin, ++steps)
                h->mFace->mMark = mExteriorStamp;
        }
    }
}

void OzmPolygonTriangulator::Emit(OzmArray<int>& triangles) const
{
    long long room = 3LL * mMesh->GetFaceCount();
    // Leaves the list empty, which TriangulatePolygon reports as failure.
    if (room > INT_MAX) return;
    triangles.Resize(int(room), true);
    Empty(triangles);
    for (OzmTessFace* f = mMesh->GetFirstFace(); f; f = f->mNext)
    {
        // A stamp of 0 means that no exterior pass ran, as with three points, so marks are then
        // ignored.
        if ((mExteriorStamp != 0 && f->mMark == mExteriorStamp) || OzmTessMesh::FaceSize(f) != 3) continue;
        OzmTessHalfEdge* h = f->mFirst;
        int i0 = h->mOrigin->mIndex, i1 = h->mNext->mOrigin->mIndex, i2 = h->mNext->mNext->mOrigin->mIndex;
        // Drops faces on the enclosing triangle: with 10 points its corners are 10, 11 and 12.
        if (i0 < 0 || i0 >= mPointCount || i1 < 0 || i1 >= mPointCount || i2 < 0 || i2 >= mPointCount) continue;
        triangles.Add(i0);
        triangles.Add(i1);
        triangles.Add(i2);
    }
}

// The triangles hold positions in ids, and coverage is judged by id. With ids 7, 8, 9, 8 the
// triangle 0, 1, 2 covers everything, because position 3 shares id 8; with 7, 8, 9, 4 it fails on
// 4. No ids and no triangles count as covered.
bool OzmPolygonCoversCorners(const int* ids, int idCount, const int* triangles, int triangleIndexCount)
{
    if (idCount < 0 || triangleIndexCount < 0) return false;
    if ((idCount > 0 && !ids) || (triangleIndexCount > 0 && !triangles)) return false;
    std::vector<int, OzmHookAllocator<int>> used;
    used.reserve(size_t(triangleIndexCount));
    for (int i = 0; i < triangleIndexCount; ++i)
    {
        int t = triangles[i];
        if (t < 0 || t >= idCount) return false;
        used.push_back(ids[t]);
    }
    // Sorting once allows a binary search for each corner in place of a scan through all the used
    // ids.
    std::sort(used.begin(), used.end());
    for (int i = 0; i < idCount; ++i)
    {
        if (!std::binary_search(used.begin(), used.end(), ids[i])) return false;
    }
    return true;
}
