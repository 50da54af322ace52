/*
 * Builds small half-edge meshes, edits them, and compares corners, twins, out half-edges and list
 * order with what the edit should leave. The cases are plain functions in a table, and one
 * parameterised test runs each of them on a fresh mesh. Besides its own comparisons a case asks
 * the invariant checker for faults, and the test body asks again at the end, so an edit that gives
 * the right corners but leaves bad links still fails. Vertices and faces are raw pointers into the
 * mesh, so a case must stop using those that an edit removes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/tessellation/tess_mesh.h"
#include "mesh_invariants.h"
#include "support/param_names.h"

namespace {
// The checker answers with text, so a failure prints the faults themselves. As a macro it also
// reports the line of the calling case.
#define EXPECT_SOUND(mesh) EXPECT_EQ(OzmTessMeshFaults(mesh), "")

using Corners = std::vector<const OzmTessVertex*>;

// Collects the half-edges leaving v in the iterator's order, starting at v->mOut. The bound of 100
// ends the walk if damaged links never lead back to the start, so a broken fan fails a size check
// instead of hanging.
std::vector<OzmTessHalfEdge*> Spokes(OzmTessVertex* v)
{
    std::vector<OzmTessHalfEdge*> spokes;
    for (OzmTessVertexIterator it(v, v->mOut); it.Get() && spokes.size() < 100; it.Next()) spokes.push_back(it.Get());
    return spokes;
}

// a, b, c, d round a convex quadrilateral, split along a-c.
struct Quad
{
    // Members are initialised in the order they are declared, so the vertices must stay declared
    // before the faces that use them. The diagonal becomes c->a in abc and a->c in acd.
    explicit Quad(OzmTessMesh& mesh)
        : a(mesh.AddVertex(0, 0, 0)), b(mesh.AddVertex(2, 0, 0)), c(mesh.AddVertex(2, 2, 0)),
          d(mesh.AddVertex(0, 2, 0)), abc(mesh.AddTriangle(a, b, c)), acd(mesh.AddTriangle(a, c, d))
    {}
    OzmTessVertex *a, *b, *c, *d;
    OzmTessFace *abc, *acd;
};

void AddTriangles(OzmTessMesh& mesh)
{
    OzmTessVertex* a = mesh.AddVertex(0, 0, 0);
    OzmTessVertex* b = mesh.AddVertex(1, 0, 0);
    OzmTessVertex* c = mesh.AddVertex(0, 1, 0);
    OzmTessVertex* d = mesh.AddVertex(1, -1, 0);
    OzmTessFace* first = mesh.AddTriangle(a, b, c);
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    EXPECT_EQ(mesh.GetHalfEdgeCount(), 3);
    EXPECT_EQ(OzmTessFaceCorners(first), (Corners{a, b, c}));
    for (OzmTessHalfEdge* h = mesh.GetFirstHalfEdge(); h; h = h->mListNext) EXPECT_EQ(h->mTwin, nullptr);
    EXPECT_EQ(a->mOut, first->mFirst);

    // The shared side has to run the other way here, b->a against the first triangle's a->b, for
    // the two half-edges to pair up.
    OzmTessFace* second = mesh.AddTriangle(b, a, d);
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 2);
    OzmTessHalfEdge* ab = OzmTessMesh::FindHalfEdge(a, b);
    OzmTessHalfEdge* ba = OzmTessMesh::FindHalfEdgeInFace(second, b);
    // A failed ASSERT returns from this function only, before the null pointer is used; the test
    // body still makes its final check.
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->mTwin, ba);
    EXPECT_EQ(ba->mTwin, ab);
    EXPECT_EQ(OzmTessFaceList(mesh).back(), second);
}

void InsertVertex(OzmTessMesh& mesh)
{
    OzmTessVertex* a = mesh.AddVertex(0, 0, 0);
    OzmTessVertex* b = mesh.AddVertex(3, 0, 0);
    OzmTessVertex* c = mesh.AddVertex(0, 3, 0);
    OzmTessFace* face = mesh.AddTriangle(a, b, c);
    OzmTessVertex* v = mesh.InsertVertexInFace(face, 1, 1, 0);
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    // Three triangles of three half-edges each: the three outer sides count once and the three
    // spokes twice, 3 + 2 * 3 = 9.
    EXPECT_EQ(mesh.GetHalfEdgeCount(), 9);
    std::vector<const OzmTessFace*> faces = OzmTessFaceList(mesh);
    ASSERT_EQ(faces.size(), 3u);
    // The split face is reused for side a-b, and the two new faces follow it in the list in side
    // order.
    EXPECT_EQ(faces[0], face);
    EXPECT_EQ(OzmTessFaceCorners(faces[0]), (Corners{a, b, v}));
    EXPECT_EQ(OzmTessFaceCorners(faces[1]), (Corners{b, c, v}));
    EXPECT_EQ(OzmTessFaceCorners(faces[2]), (Corners{c, a, v}));
    EXPECT_EQ(v->mOut->End(), a);
    std::vector<OzmTessHalfEdge*> spokes = Spokes(v);
    ASSERT_EQ(spokes.size(), 3u);
    for (OzmTessHalfEdge* spoke : spokes) EXPECT_NE(spoke->mTwin, nullptr);
    EXPECT_EQ(a->mOut, face->mFirst);  // the old corners keep their out
}

void SplitQuad(OzmTessMesh& mesh)
{
    Quad q(mesh);
    ASSERT_TRUE(mesh.RemoveEdge(OzmTessMesh::FindHalfEdge(q.a, q.c)));
    EXPECT_SOUND(mesh);
    ASSERT_EQ(mesh.GetFaceCount(), 1);
    // Removing the diagonal drops one of the two triangles, so the surviving face is taken from
    // the mesh and not from q.
    OzmTessFace* quad = mesh.GetFirstFace();
    EXPECT_EQ(OzmTessMesh::FaceSize(quad), 4);

    OzmTessHalfEdge* ac = mesh.SplitFace(quad, q.a, q.c);
    EXPECT_SOUND(mesh);
    ASSERT_NE(ac, nullptr);
    std::vector<const OzmTessFace*> faces = OzmTessFaceList(mesh);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0], quad);
    // The old face keeps the new half-edge a->c and the sides c->d and d->a; the new face gets the
    // twin c->a with a->b and b->c.
    EXPECT_EQ(OzmTessFaceCorners(faces[0]), (Corners{q.a, q.c, q.d}));
    EXPECT_EQ(OzmTessFaceCorners(faces[1]), (Corners{q.c, q.a, q.b}));
    EXPECT_EQ(quad->mFirst, ac);
    EXPECT_EQ(ac->mTwin, faces[1]->mFirst);
    // Corners outside the face, or one corner twice, split nothing.
    OzmTessVertex* outside = mesh.AddVertex(5, 5, 0);
    EXPECT_EQ(mesh.SplitFace(quad, q.a, outside), nullptr);
    EXPECT_EQ(mesh.SplitFace(quad, q.a, q.a), nullptr);
    EXPECT_SOUND(mesh);
}

void FlipDiagonal(OzmTessMesh& mesh)
{
    Quad q(mesh);
    OzmTessHalfEdge* ac = OzmTessMesh::FindHalfEdge(q.a, q.c);
    ASSERT_TRUE(mesh.FlipEdge(ac));
    EXPECT_SOUND(mesh);
    // The diagonal must be gone in both directions, and the new one present in both.
    EXPECT_EQ(OzmTessMesh::FindHalfEdge(q.a, q.c), nullptr);
    EXPECT_EQ(OzmTessMesh::FindHalfEdge(q.c, q.a), nullptr);
    ASSERT_NE(OzmTessMesh::FindHalfEdge(q.b, q.d), nullptr);
    EXPECT_NE(OzmTessMesh::FindHalfEdge(q.d, q.b), nullptr);
    // The flipped half-edge runs between the opposite corners in its old face.
    EXPECT_EQ(OzmTessFaceCorners(q.acd), (Corners{q.d, q.b, q.c}));
    // Before the flip acd held a->c, c->d, d->a. Afterwards the same half-edge object runs d->b in
    // acd, followed by b->c and c->d, and its twin runs b->d in abc.
    EXPECT_EQ(OzmTessFaceCorners(q.abc), (Corners{q.b, q.d, q.a}));
    EXPECT_EQ(q.acd->mFirst, ac);
    EXPECT_EQ(q.d->mOut, ac);
    EXPECT_EQ(q.b->mOut, ac->mTwin);
    // The old diagonal no longer leaves a or c, so each is left with one outgoing side, a->b and
    // c->d, and out must be that side.
    EXPECT_EQ(q.a->mOut->End(), q.b);
    EXPECT_EQ(q.c->mOut->End(), q.d);
    // A border side has nothing to flip to.
    EXPECT_FALSE(mesh.FlipEdge(OzmTessMesh::FindHalfEdge(q.a, q.b)));
    EXPECT_SOUND(mesh);
}

// The corners a, d, b, c form a convex diamond, so their positions alone would allow the flip. It
// must be refused because the last triangle already has a side d->c, and a flipped a-b would join
// c and d a second time.
void FlipRefusedWhenJoined(OzmTessMesh& mesh)
{
    OzmTessVertex* a = mesh.AddVertex(0, 0, 0);
    OzmTessVertex* b = mesh.AddVertex(2, 0, 0);
    OzmTessVertex* c = mesh.AddVertex(1, 1, 0);
    OzmTessVertex* d = mesh.AddVertex(1, -1, 0);
    OzmTessVertex* e = mesh.AddVertex(3, 1, 0);
    mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(b, a, d);
    mesh.AddTriangle(c, b, e);
    mesh.AddTriangle(c, e, d);  // joins c and d round the outside
    EXPECT_SOUND(mesh);
    OzmTessHalfEdge* ab = OzmTessMesh::FindHalfEdge(a, b);
    // The corners are copied out before the attempt, so a flip that changes some links and then
    // gives up shows as a difference.
    std::vector<std::vector<const OzmTessVertex*>> before;
    for (const OzmTessFace* f : OzmTessFaceList(mesh)) before.push_back(OzmTessFaceCorners(f));
    EXPECT_FALSE(mesh.FlipEdge(ab));
    EXPECT_SOUND(mesh);
    std::vector<std::vector<const OzmTessVertex*>> after;
    for (const OzmTessFace* f : OzmTessFaceList(mesh)) after.push_back(OzmTessFaceCorners(f));
    EXPECT_EQ(before, after);
    EXPECT_EQ(ab->mOrigin, a);
}

void RemoveEdge(OzmTessMesh& mesh)
{
    Quad q(mesh);
    EXPECT_FALSE(mesh.RemoveEdge(OzmTessMesh::FindHalfEdge(q.a, q.b)));  // border: no twin
    EXPECT_FALSE(mesh.RemoveEdge(nullptr));
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 2);

    // This half-edge lies in abc, and the face of the half-edge passed in is the one that survives
    // the merge.
    OzmTessHalfEdge* ca = OzmTessMesh::FindHalfEdgeInFace(q.abc, q.c);
    q.c->mOut = ca;  // out must move off the removed half-edges
    ASSERT_TRUE(mesh.RemoveEdge(ca));
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    // The two triangles had six half-edges, and the removed diagonal takes two of them.
    EXPECT_EQ(mesh.GetHalfEdgeCount(), 4);
    EXPECT_EQ(mesh.GetFirstFace(), q.abc);
    EXPECT_EQ(OzmTessFaceCorners(q.abc), (Corners{q.a, q.b, q.c, q.d}));
    EXPECT_EQ(q.c->mOut->End(), q.d);
}

void RemoveFace(OzmTessMesh& mesh)
{
    Quad q(mesh);
    OzmTessHalfEdge* ca = OzmTessMesh::FindHalfEdgeInFace(q.abc, q.c);
    // Puts c's out inside the face about to go, so the removal has to find it another half-edge.
    q.c->mOut = OzmTessMesh::FindHalfEdgeInFace(q.acd, q.c);
    mesh.RemoveFace(q.acd);
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    EXPECT_EQ(mesh.GetHalfEdgeCount(), 3);
    EXPECT_EQ(ca->mTwin, nullptr);
    EXPECT_EQ(q.a->mOut->mFace, q.abc);
    EXPECT_EQ(q.c->mOut->mFace, q.abc);
    EXPECT_EQ(q.d->mOut, nullptr);  // vertices stay, with nothing leaving them
    EXPECT_EQ(mesh.GetVertexCount(), 4);
}

void IterateFans(OzmTessMesh& mesh)
{
    OzmTessVertex* a = mesh.AddVertex(0, 0, 0);
    OzmTessVertex* b = mesh.AddVertex(3, 0, 0);
    OzmTessVertex* c = mesh.AddVertex(0, 3, 0);
    OzmTessVertex* v = mesh.InsertVertexInFace(mesh.AddTriangle(a, b, c), 1, 1, 0);
    // Closed fan: turned once, counter-clockwise from out.
    std::vector<OzmTessHalfEdge*> spokes = Spokes(v);
    ASSERT_EQ(spokes.size(), 3u);
    EXPECT_EQ(spokes[0]->End(), a);
    EXPECT_EQ(spokes[1]->End(), b);
    EXPECT_EQ(spokes[2]->End(), c);
    // On the border the forward walk from a->v meets the open side c->a at
    // once, and the walk goes on backward from the other side of out.
    a->mOut = OzmTessMesh::FindHalfEdge(v, a)->mTwin;
    ASSERT_NE(a->mOut, nullptr);
    std::vector<OzmTessHalfEdge*> border = Spokes(a);
    // Side c->a only arrives at a, and with no twin nothing leaves a towards c. The walk therefore
    // gives two spokes although a has three neighbours.
    ASSERT_EQ(border.size(), 2u);
    EXPECT_EQ(border[0]->End(), v);
    EXPECT_EQ(border[1]->End(), b);
    EXPECT_TRUE(OzmTessMesh::AreJoined(a, v));
    EXPECT_TRUE(OzmTessMesh::AreJoined(v, a));
    EXPECT_EQ(OzmTessMesh::FindHalfEdge(a, a), nullptr);
}

void ClearAndReuse(OzmTessMesh& mesh)
{
    Quad q(mesh);
    // The pointers in q refer to elements of the cleared mesh, so nothing below reads them.
    mesh.Clear();
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetFaceCount(), 0);
    EXPECT_EQ(mesh.GetHalfEdgeCount(), 0);
    EXPECT_EQ(mesh.GetFirstFace(), nullptr);
    Quad again(mesh);
    EXPECT_SOUND(mesh);
    EXPECT_EQ(mesh.GetFaceCount(), 2);
    // New elements must carry their starting values, with no index or mark left over from before
    // the clear.
    EXPECT_EQ(again.a->mIndex, -1);
    EXPECT_EQ(again.abc->mMark, 0u);
}

// One row of the table: the text that names the test and the function that edits and checks the
// mesh it is given.
struct MeshCase
{
    const char* name;
    void (*run)(OzmTessMesh&);
};

const MeshCase kMeshCases[] = {
    {"add triangle then its opposite pairs twins", AddTriangles},
    {"insert vertex fans the triangle", InsertVertex},
    {"split quadrilateral along a diagonal", SplitQuad},
    {"flip convex diagonal", FlipDiagonal},
    {"flip refused when opposite corners joined", FlipRefusedWhenJoined},
    {"remove edge merges faces and refuses borders", RemoveEdge},
    {"remove face unpairs twins and moves out", RemoveFace},
    {"iterator closed fan and open border", IterateFans},
    {"clear keeps the mesh usable", ClearAndReuse},
};

class OzmTessMeshOperation : public testing::TestWithParam<MeshCase>
{};

TEST_P(OzmTessMeshOperation, KeepsInvariants)
{
    OzmTessMesh mesh;
    GetParam().run(mesh);
    // Runs even when an ASSERT ended the case early, so the state it stopped in is checked too.
    EXPECT_SOUND(mesh);
}

// GoogleTest takes only letters, digits and underscores in these names and needs them unique,
// while the table's texts contain blanks, so the name is made from the index and the text
// together.
INSTANTIATE_TEST_SUITE_P(Cases, OzmTessMeshOperation, testing::ValuesIn(kMeshCases),
                         [](const testing::TestParamInfo<MeshCase>& test) {
                             return OzmParamName(test.index, test.param.name);
                         });
}  // namespace
