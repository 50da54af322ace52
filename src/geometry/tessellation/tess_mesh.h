#pragma once
// OzmTessMesh: the half-edge mesh in which the polygon triangulator builds its
// triangulation. Vertices, half-edges and faces come from three element
// pools and sit in three doubly linked lists; new records are appended, and
// the face list order is the order in which triangles are later emitted.
//
// Every operation keeps: h.next.prev = h; h.twin.twin = h when h.twin is set,
// the twin running the other way; every half-edge of a cycle names that
// cycle's face. Records are never allocated one by one from the heap.

#include "base/hook_new.h"
#include "base/tess_element_pool.h"

struct OzmTessHalfEdge;

struct OzmTessVertex
{
    double mX, mY, mZ;
    // One half-edge leaving the vertex; null when it has none.
    OzmTessHalfEdge* mOut;
    OzmTessVertex* mNext;
    OzmTessVertex* mPrev;
    // Free for the mesh's user (the triangulator's point index); -1 when added.
    int mIndex;
};

struct OzmTessFace
{
    // Walks over the face and its corners start here.
    OzmTessHalfEdge* mFirst;
    OzmTessFace* mNext;
    OzmTessFace* mPrev;
    // Free for the mesh's user (the triangulator marks visited faces); 0 when added.
    unsigned mMark;
};

struct OzmTessHalfEdge
{
    OzmTessVertex* mOrigin;
    OzmTessHalfEdge* mNext;
    OzmTessHalfEdge* mPrev;
    // Null on an open border.
    OzmTessHalfEdge* mTwin;
    OzmTessFace* mFace;
    OzmTessHalfEdge* mListNext;
    OzmTessHalfEdge* mListPrev;

    OzmTessVertex* End() const { return mNext->mOrigin; }
};

// The half-edges leaving one vertex. Forward, cur.prev.twin, which turns
// counter-clockwise around counter-clockwise triangles, until the vertex's
// out comes round again; at an open border it goes on backward from the
// other side of out (cur.twin.next) until that runs out too.
class OzmTessVertexIterator
{
public:
    OzmTessVertexIterator(const OzmTessVertex* vertex, OzmTessHalfEdge* start)
        : mVertex(vertex), mCurrent(start), mForward(true)
    {}

    // Null once the walk is over.
    OzmTessHalfEdge* Get() const { return mCurrent; }
    void Next()
    {
        if (!mCurrent) return;
        if (mForward)
        {
            OzmTessHalfEdge* next = mCurrent->mPrev->mTwin;
            if (next && next != mVertex->mOut)
            {
                mCurrent = next;
                return;
            }
            if (next) return Finish();
            // An open border: go round the other way from out.
            mForward = false;
            OzmTessHalfEdge* out = mVertex->mOut;
            mCurrent = out && out->mTwin ? out->mTwin->mNext : nullptr;
            return;
        }
        mCurrent = mCurrent->mTwin ? mCurrent->mTwin->mNext : nullptr;
    }

private:
    void Finish() { mCurrent = nullptr; }

    const OzmTessVertex* mVertex;
    OzmTessHalfEdge* mCurrent;
    bool mForward;
};

class OzmTessMesh : public OzmHookAllocated
{
public:
    OzmTessMesh();
    ~OzmTessMesh();
    OzmTessMesh(const OzmTessMesh&) = delete;
    OzmTessMesh& operator=(const OzmTessMesh&) = delete;

    // Empties the mesh at once: its records wait, kept in the mesh, for the
    // next use, and the pools keep their memory.
    void Clear();

    OzmTessVertex* AddVertex(double x, double y, double z);
    // The triangle a -> b -> c (first a->b); opposite half-edges already in
    // the mesh become twins.
    OzmTessFace* AddTriangle(OzmTessVertex* a, OzmTessVertex* b, OzmTessVertex* c);
    // Splits a face of k sides into a fan of k triangles around a new vertex:
    // the face keeps the triangle on its first half-edge, the others are
    // appended in cycle order.
    OzmTessVertex* InsertVertexInFace(OzmTessFace* face, double x, double y, double z);
    // Cuts the face along a->b: the face keeps a->b and the corners from b
    // round to a, a new face (appended) takes b->a and the rest. Null when a
    // or b is not a corner of the face, or they are the same.
    OzmTessHalfEdge* SplitFace(OzmTessFace* face, OzmTessVertex* a, OzmTessVertex* b);
    // Merges the faces on either side of h into h's face. False, changing
    // nothing, when h is null, has no twin, or has one face on both sides.
    bool RemoveEdge(OzmTessHalfEdge* h);
    // Frees the face and its half-edges; their twins become borders.
    void RemoveFace(OzmTessFace* face);
    // Turns the diagonal A->B of triangles (A, B, C) and (B, A, D) into
    // C->D. False, changing nothing, when h has no twin, a side is not a
    // triangle, or C and D are already joined.
    bool FlipEdge(OzmTessHalfEdge* h);

    // The half-edge from v to w found around v, else null.
    static OzmTessHalfEdge* FindHalfEdge(const OzmTessVertex* v, const OzmTessVertex* w)
    {
        if (!v || !w) return nullptr;
        for (OzmTessVertexIterator it(v, v->mOut); it.Get(); it.Next())
        {
            if (it.Get()->End() == w) return it.Get();
        }
        return nullptr;
    }
    // Whether a half-edge joins v and w either way, looking only around v.
    static bool AreJoined(const OzmTessVertex* v, const OzmTessVertex* w);
    static OzmTessHalfEdge* FindHalfEdgeInFace(const OzmTessFace* face, const OzmTessVertex* v)
    {
        if (!face || !face->mFirst) return nullptr;
        OzmTessHalfEdge* h = face->mFirst;
        do {
            if (h->mOrigin == v) return h;
            h = h->mNext;
        } while (h != face->mFirst);
        return nullptr;
    }
    static int FaceSize(const OzmTessFace* face)
    {
        if (!face || !face->mFirst) return 0;
        int size = 0;
        const OzmTessHalfEdge* h = face->mFirst;
        do {
            ++size;
            h = h->mNext;
        } while (h != face->mFirst);
        return size;
    }

    OzmTessFace* GetFirstFace() const { return mFirstFace; }
    OzmTessVertex* GetFirstVertex() const { return mFirstVertex; }
    OzmTessHalfEdge* GetFirstHalfEdge() const { return mFirstHalfEdge; }
    int GetVertexCount() const { return mVertexCount; }
    int GetFaceCount() const { return mFaceCount; }
    int GetHalfEdgeCount() const { return mHalfEdgeCount; }

private:
    OzmTessHalfEdge* NewHalfEdge(OzmTessVertex* origin, OzmTessFace* face);
    OzmTessFace* NewFace(OzmTessHalfEdge* first);
    void FreeHalfEdge(OzmTessHalfEdge* h);
    void FreeFace(OzmTessFace* face);
    // Points h's origin at another of its half-edges when its out is h.
    static void MoveOutOff(OzmTessHalfEdge* h);

    // Freed records are kept on these lists (linked through mNext or
    // mListNext) and handed out again before the pools are asked.
    OzmTessVertex* mSpareVertices;
    OzmTessHalfEdge* mSpareHalfEdges;
    OzmTessFace* mSpareFaces;
    OzmTessElementPool mVertexPool;
    OzmTessElementPool mHalfEdgePool;
    OzmTessElementPool mFacePool;
    OzmTessVertex* mFirstVertex;
    OzmTessVertex* mLastVertex;
    OzmTessFace* mFirstFace;
    OzmTessFace* mLastFace;
    OzmTessHalfEdge* mFirstHalfEdge;
    OzmTessHalfEdge* mLastHalfEdge;
    int mVertexCount;
    int mFaceCount;
    int mHalfEdgeCount;
};
