/*
 * Builds and edits the connectivity of a half-edge mesh; coordinates are stored but never read
 * here. A record is taken from its spare list, or else from its pool, and appended to its live
 * list; freeing a half-edge or face returns it to the spare list. The editing methods rewire the
 * cycles and twins and keep the mOut of the vertices they touch on a half-edge that still leaves
 * them, because walks around a vertex start there. Those walks follow mPrev and mTwin, so they
 * must run while these links are whole.
 */
#include "geometry/tessellation/tess_mesh.h"

#include <new>

OzmTessMesh::OzmTessMesh()
    : mSpareVertices(nullptr), mSpareHalfEdges(nullptr), mSpareFaces(nullptr),
      mVertexPool(sizeof(OzmTessVertex), kOzmTessPoolChunkSize),
      mHalfEdgePool(sizeof(OzmTessHalfEdge), kOzmTessPoolChunkSize),
      mFacePool(sizeof(OzmTessFace), kOzmTessPoolChunkSize), mFirstVertex(nullptr), mLastVertex(nullptr),
      mFirstFace(nullptr), mLastFace(nullptr), mFirstHalfEdge(nullptr), mLastHalfEdge(nullptr), mVertexCount(0),
      mFaceCount(0), mHalfEdgeCount(0)
{}

// The pools release their chunks without visiting the records.
OzmTessMesh::~OzmTessMesh() = default;

// Splices each live list onto the front of its spare list by rewriting one link, whatever its
// length. The first live record becomes the first spare one, so the next build reuses records in
// their old order. Pointers kept from before the call name spare records, which later additions
// overwrite.
void OzmTessMesh::Clear()
{
    if (mLastVertex)
    {
        mLastVertex->mNext = mSpareVertices;
        mSpareVertices = mFirstVertex;
    }
    if (mLastHalfEdge)
    {
        mLastHalfEdge->mListNext = mSpareHalfEdges;
        mSpareHalfEdges = mFirstHalfEdge;
    }
    if (mLastFace)
    {
        mLastFace->mNext = mSpareFaces;
        mSpareFaces = mFirstFace;
    }
    mFirstVertex = mLastVertex = nullptr;
    mFirstFace = mLastFace = nullptr;
    mFirstHalfEdge = mLastHalfEdge = nullptr;
    mVertexCount = mFaceCount = mHalfEdgeCount = 0;
}

OzmTessVertex* OzmTessMesh::AddVertex(double x, double y, double z)
{
    // A spare record still holds its old links and index, so the whole record is assigned below.
    // That also takes mPrev from mLastVertex, which therefore moves on to v only afterwards.
    OzmTessVertex* v = mSpareVertices;
    if (v)
        mSpareVertices = v->mNext;
    else
        v = static_cast<OzmTessVertex*>(mVertexPool.Allocate());
    *v = OzmTessVertex{x, y, z, nullptr, nullptr, mLastVertex, -1};
    if (mLastVertex)
        mLastVertex->mNext = v;
    else
        mFirstVertex = v;
    mLastVertex = v;
    ++mVertexCount;
    return v;
}

// Leaves mNext, mPrev and mTwin null. The caller must close the cycle before End() or a vertex
// walk meets the half-edge, since both follow those links unchecked.
OzmTessHalfEdge* OzmTessMesh::NewHalfEdge(OzmTessVertex* origin, OzmTessFace* face)
{
    OzmTessHalfEdge* h = mSpareHalfEdges;
    if (h)
        mSpareHalfEdges = h->mListNext;
    else
        h = static_cast<OzmTessHalfEdge*>(mHalfEdgePool.Allocate());
    *h = OzmTessHalfEdge{origin, nullptr, nullptr, nullptr, face, nullptr, mLastHalfEdge};
    if (mLastHalfEdge)
        mLastHalfEdge->mListNext = h;
    else
        mFirstHalfEdge = h;
    mLastHalfEdge = h;
    ++mHalfEdgeCount;
    return h;
}

OzmTessFace* OzmTessMesh::NewFace(OzmTessHalfEdge* first)
{
    OzmTessFace* f = mSpareFaces;
    if (f)
        mSpareFaces = f->mNext;
    else
        f = static_cast<OzmTessFace*>(mFacePool.Allocate());
    *f = OzmTessFace{first, nullptr, mLastFace, 0};
    if (mLastFace)
        mLastFace->mNext = f;
    else
        mFirstFace = f;
    mLastFace = f;
    ++mFaceCount;
    return f;
}

// The list neighbours are patched first, because mListNext serves both the live and the spare list
// and is then overwritten. Cycle, twin and mOut links that still name h are the caller's to
// detach.
void OzmTessMesh::FreeHalfEdge(OzmTessHalfEdge* h)
{
    if (h->mListPrev)
        h->mListPrev->mListNext = h->mListNext;
    else
        mFirstHalfEdge = h->mListNext;
    if (h->mListNext)
        h->mListNext->mListPrev = h->mListPrev;
    else
        mLastHalfEdge = h->mListPrev;
    --mHalfEdgeCount;
    h->mListNext = mSpareHalfEdges;
    mSpareHalfEdges = h;
}

void OzmTessMesh::FreeFace(OzmTessFace* face)
{
    if (face->mPrev)
        face->mPrev->mNext = face->mNext;
    else
        mFirstFace = face->mNext;
    if (face->mNext)
        face->mNext->mPrev = face->mPrev;
    else
        mLastFace = face->mPrev;
    --mFaceCount;
    face->mNext = mSpareFaces;
    mSpareFaces = face;
}

// Takes the first other half-edge met walking round from h, or null when h is the only one. It
// must run before h is unlinked, as the walk passes through h's own links.
void OzmTessMesh::MoveOutOff(OzmTessHalfEdge* h)
{
    OzmTessVertex* v = h->mOrigin;
    if (v->mOut != h) return;
    OzmTessHalfEdge* other = nullptr;
    for (OzmTessVertexIterator it(v, h); it.Get(); it.Next())
    {
        if (it.Get() != h)
        {
            other = it.Get();
            break;
        }
    }
    v->mOut = other;
}

// Both directions are tested because an open border has only one half-edge. With the single
// triangle a, b, c, nothing leaves c for b, yet c and b are joined through b->c, which precedes
// c->a.
bool OzmTessMesh::AreJoined(const OzmTessVertex* v, const OzmTessVertex* w)
{
    if (!v || !w) return false;
    // Every half-edge that ends at v precedes one that leaves it.
    for (OzmTessVertexIterator it(v, v->mOut); it.Get(); it.Next())
    {
        if (it.Get()->End() == w || it.Get()->mPrev->mOrigin == w) return true;
    }
    return false;
}

OzmTessFace* OzmTessMesh::AddTriangle(OzmTessVertex* a, OzmTessVertex* b, OzmTessVertex* c)
{
    OzmTessFace* face = NewFace(nullptr);
    OzmTessHalfEdge* ab = NewHalfEdge(a, face);
    OzmTessHalfEdge* bc = NewHalfEdge(b, face);
    OzmTessHalfEdge* ca = NewHalfEdge(c, face);
    ab->mNext = bc;
    bc->mNext = ca;
    ca->mNext = ab;
    ab->mPrev = ca;
    bc->mPrev = ab;
    ca->mPrev = bc;
    face->mFirst = ab;
    OzmTessHalfEdge* created[3] = {ab, bc, ca};
    for (OzmTessHalfEdge* h : created)
    {
        if (!h->mOrigin->mOut) h->mOrigin->mOut = h;
    }
    // The search needs the closed cycle from above. With (a, b, c) present, adding (c, b, d) looks
    // around b for the opposite of c->b, finds b->c and pairs them; the other two sides stay
    // borders.
    for (OzmTessHalfEdge* h : created)
    {
        OzmTessHalfEdge* opposite = FindHalfEdge(h->End(), h->mOrigin);
        if (opposite)
        {
            h->mTwin = opposite;
            opposite->mTwin = h;
        }
    }
    return face;
}

// Turns each side R(i) -> R(i+1) into the triangle R(i), R(i+1), V. The sides survive, so their
// outer twins and their origins' mOut stay valid. A triangle gains 6 half-edges and 2 faces.
OzmTessVertex* OzmTessMesh::InsertVertexInFace(OzmTessFace* face, double x, double y, double z)
{
    OzmTessVertex* v = AddVertex(x, y, z);
    OzmTessHalfEdge* first = face->mFirst;
    OzmTessHalfEdge* r = first;
    OzmTessHalfEdge* firstSpoke = nullptr;  // V -> origin of the first side
    OzmTessHalfEdge* previousIn = nullptr;  // the last triangle's spoke into V
    OzmTessFace* current = face;
    do {
        OzmTessHalfEdge* following = r->mNext;
        if (r != first) current = NewFace(r);
        OzmTessHalfEdge* in = NewHalfEdge(following->mOrigin, current);  // R(i+1) -> V
        OzmTessHalfEdge* out = NewHalfEdge(v, current);                  // V -> R(i)
        r->mFace = current;
        r->mNext = in;
        in->mPrev = r;
        in->mNext = out;
        out->mPrev = in;
        out->mNext = r;
        r->mPrev = out;
        // One triangle's spoke into V runs along the same edge as the next one's spoke out. The
        // first spoke out waits until the loop ends, when the last spoke in is paired with it.
        if (previousIn)
        {
            previousIn->mTwin = out;
            out->mTwin = previousIn;
        }
        else
        {
            firstSpoke = out;
        }
        previousIn = in;
        r = following;
    } while (r != first);
    previousIn->mTwin = firstSpoke;
    firstSpoke->mTwin = previousIn;
    v->mOut = firstSpoke;
    return v;
}

// Cutting a square 0, 1, 2, 3 from 0 to 2 leaves the face 0->2, 2->3, 3->0 and gives the new one
// 2->0, 0->1, 1->2. Both corners are looked up before anything is allocated, so a refused call
// changes nothing.
OzmTessHalfEdge* OzmTessMesh::SplitFace(OzmTessFace* face, OzmTessVertex* a, OzmTessVertex* b)
{
    if (a == b) return nullptr;
    OzmTessHalfEdge* ha = FindHalfEdgeInFace(face, a);
    OzmTessHalfEdge* hb = FindHalfEdgeInFace(face, b);
    if (!ha || !hb) return nullptr;
    OzmTessHalfEdge* ab = NewHalfEdge(a, face);
    OzmTessHalfEdge* ba = NewHalfEdge(b, nullptr);
    OzmTessFace* created = NewFace(ba);
    OzmTessHalfEdge* intoA = ha->mPrev;
    OzmTessHalfEdge* intoB = hb->mPrev;
    // face: a->b, hb ... intoA
    ab->mNext = hb;
    hb->mPrev = ab;
    ab->mPrev = intoA;
    intoA->mNext = ab;
    // created: b->a, ha ... intoB
    ba->mNext = ha;
    ha->mPrev = ba;
    ba->mPrev = intoB;
    intoB->mNext = ba;
    ab->mTwin = ba;
    ba->mTwin = ab;
    // The old mFirst may now lie in the new cycle, while ab surely stays in this one.
    face->mFirst = ab;
    OzmTessHalfEdge* h = ba;
    do {
        h->mFace = created;
        h = h->mNext;
    } while (h != ba);
    return ab;
}

bool OzmTessMesh::RemoveEdge(OzmTessHalfEdge* h)
{
    if (!h || !h->mTwin) return false;
    OzmTessHalfEdge* twin = h->mTwin;
    OzmTessFace* f = h->mFace;
    OzmTessFace* g = twin->mFace;
    if (f == g) return false;
    OzmTessHalfEdge* x = twin->mNext;
    while (x != twin)
    {
        x->mFace = f;
        x = x->mNext;
    }
    // mFirst and both mOut must leave the two half-edges before these are unlinked. As the faces
    // differ, twin->mNext is another half-edge leaving h's origin, and h->mNext another leaving
    // twin's, so neither vertex ends with a null mOut.
    if (f->mFirst == h) f->mFirst = h->mNext;
    MoveOutOff(h);
    MoveOutOff(twin);
    h->mPrev->mNext = twin->mNext;
    twin->mNext->mPrev = h->mPrev;
    twin->mPrev->mNext = h->mNext;
    h->mNext->mPrev = twin->mPrev;
    FreeHalfEdge(h);
    FreeHalfEdge(twin);
    FreeFace(g);
    return true;
}

void OzmTessMesh::RemoveFace(OzmTessFace* face)
{
    OzmTessHalfEdge* first = face->mFirst;
    OzmTessHalfEdge* h = first;
    // This is a pass of its own because MoveOutOff walks through twins that the next loop cuts. A
    // vertex left without half-edges gets a null mOut but stays in the mesh.
    do {
        MoveOutOff(h);
        h = h->mNext;
    } while (h != first);
    h = first;
    do {
        OzmTessHalfEdge* next = h->mNext;
        if (h->mTwin) h->mTwin->mTwin = nullptr;
        FreeHalfEdge(h);
        h = next;
    } while (h != first);
    FreeFace(face);
}

bool OzmTessMesh::FlipEdge(OzmTessHalfEdge* h)
{
    if (!h || !h->mTwin) return false;
    OzmTessHalfEdge* twin = h->mTwin;
    OzmTessHalfEdge* h1 = h->mNext;     // B -> C
    OzmTessHalfEdge* h2 = h->mPrev;     // C -> A
    OzmTessHalfEdge* t1 = twin->mNext;  // A -> D
    OzmTessHalfEdge* t2 = twin->mPrev;  // D -> B
    if (h1->mNext != h2 || t1->mNext != t2) return false;
    OzmTessVertex* a = h->mOrigin;
    OzmTessVertex* b = twin->mOrigin;
    OzmTessVertex* c = h2->mOrigin;
    OzmTessVertex* d = t2->mOrigin;
    // Flipping would otherwise give C and D a second edge. No coordinates are tested, so whether
    // the new diagonal lies inside the two triangles is for the caller to know.
    if (c == d || AreJoined(c, d)) return false;
    OzmTessFace* f = h->mFace;
    OzmTessFace* g = twin->mFace;
    // The two half-edges and two faces are reused, so h stays valid and no count changes. Only t2
    // and h2 change face.
    h->mOrigin = c;
    twin->mOrigin = d;
    // f: C->D, D->B, B->C
    h->mNext = t2;
    t2->mNext = h1;
    h1->mNext = h;
    h->mPrev = h1;
    t2->mPrev = h;
    h1->mPrev = t2;
    t2->mFace = f;
    f->mFirst = h;
    // g: D->C, C->A, A->D
    twin->mNext = h2;
    h2->mNext = t1;
    t1->mNext = twin;
    twin->mPrev = t1;
    h2->mPrev = twin;
    t1->mPrev = h2;
    h2->mFace = g;
    g->mFirst = twin;
    // A and B may have had h or twin as mOut, which no longer leave them. All four corners are set
    // without a test, each to a half-edge that now starts there.
    a->mOut = t1;
    b->mOut = h1;
    c->mOut = h;
    d->mOut = twin;
    return true;
}
