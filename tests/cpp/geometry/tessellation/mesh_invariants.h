/*
 * Collects the vertices, half-edges and faces of a mesh into sets by walking its linked lists,
 * then tests the pointers between them against those sets. Membership is looked up before a twin,
 * a face's first half-edge or a vertex's out edge is followed, so the lists have to be gathered
 * first. Faults are gathered as text instead of ending the check, so one run can report several.
 * Two small helpers turn a face's corners and the mesh's faces into vectors.
 */
#pragma once
// Structural check of an OzmTessMesh for tests: list links and counts,
// next/prev and twin pairing, faces of cycles, vertex out references.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/tessellation/tess_mesh.h"

// Empty when the mesh is sound, else the first faults found.
inline std::string OzmTessMeshFaults(const OzmTessMesh& mesh)
{
    std::ostringstream faults;
    std::set<const OzmTessVertex*> vertices;
    std::set<const OzmTessHalfEdge*> halfEdges;
    std::set<const OzmTessFace*> faces;

    // Starts as null, so the first vertex is also required to have a null prev link.
    const OzmTessVertex* previousVertex = nullptr;
    // The size test ends the walk one vertex past the stated count: with a count of 3 and five
    // vertices linked, it stops at 4, enough for the mismatch below to be reported.
    for (const OzmTessVertex* v = mesh.GetFirstVertex(); v && vertices.size() <= size_t(mesh.GetVertexCount());
         v = v->mNext)
    {
        if (v->mPrev != previousVertex) faults << "vertex list prev link broken; ";
        vertices.insert(v);
        previousVertex = v;
    }
    if (int(vertices.size()) != mesh.GetVertexCount())
        faults << "vertex count " << mesh.GetVertexCount() << " for " << vertices.size() << " listed; ";

    const OzmTessHalfEdge* previousEdge = nullptr;
    for (const OzmTessHalfEdge* h = mesh.GetFirstHalfEdge(); h && halfEdges.size() <= size_t(mesh.GetHalfEdgeCount());
         h = h->mListNext)
    {
        if (h->mListPrev != previousEdge) faults << "half-edge list prev link broken; ";
        halfEdges.insert(h);
        previousEdge = h;
    }
    if (int(halfEdges.size()) != mesh.GetHalfEdgeCount())
        faults << "half-edge count " << mesh.GetHalfEdgeCount() << " for " << halfEdges.size() << " listed; ";

    const OzmTessFace* previousFace = nullptr;
    for (const OzmTessFace* f = mesh.GetFirstFace(); f && faces.size() <= size_t(mesh.GetFaceCount()); f = f->mNext)
    {
        if (f->mPrev != previousFace) faults << "face list prev link broken; ";
        faces.insert(f);
        previousFace = f;
    }
    if (int(faces.size()) != mesh.GetFaceCount())
        faults << "face count " << mesh.GetFaceCount() << " for " << faces.size() << " listed; ";

    for (const OzmTessHalfEdge* h : halfEdges)
    {
        // The lines below read through both links, so a half-edge with an unknown neighbour is
        // reported and left there.
        if (!halfEdges.count(h->mNext) || !halfEdges.count(h->mPrev))
        {
            faults << "half-edge links outside the mesh; ";
            continue;
        }
        if (h->mNext->mPrev != h) faults << "next.prev != h; ";
        if (h->mPrev->mNext != h) faults << "prev.next != h; ";
        if (!vertices.count(h->mOrigin)) faults << "origin outside the mesh; ";
        if (!faces.count(h->mFace)) faults << "face outside the mesh; ";
        // A null twin is accepted as a half-edge with nothing on its other side.
        if (h->mTwin)
        {
            // The order matters: the twin must belong to the mesh before its own twin and ends are
            // read.
            if (!halfEdges.count(h->mTwin))
                faults << "twin outside the mesh; ";
            else if (h->mTwin->mTwin != h)
                faults << "twin.twin != h; ";
            else if (h->mTwin->mOrigin != h->End() || h->mTwin->End() != h->mOrigin)
                faults << "twin does not run the other way; ";
        }
    }

    size_t cycled = 0;
    for (const OzmTessFace* f : faces)
    {
        if (!halfEdges.count(f->mFirst))
        {
            faults << "face first outside the mesh; ";
            continue;
        }
        const OzmTessHalfEdge* h = f->mFirst;
        size_t length = 0;
        // Follows next from the face's first half-edge until it comes back. The length test stops
        // a chain that never returns, which then makes the total too large.
        do {
            if (h->mFace != f) faults << "half-edge names another face than its cycle's; ";
            h = h->mNext;
            ++length;
        } while (h != f->mFirst && length <= halfEdges.size());
        cycled += length;
    }
    // Two triangles give 3 + 3 = 6 steps for 6 half-edges. A seventh half-edge that lies on no
    // face's cycle would leave the sum short.
    if (cycled != halfEdges.size()) faults << cycled << " half-edges in face cycles of " << halfEdges.size() << "; ";

    for (const OzmTessVertex* v : vertices)
    {
        // A null out edge is allowed; otherwise it must be a half-edge of this mesh that starts at
        // the vertex.
        if (v->mOut && (!halfEdges.count(v->mOut) || v->mOut->mOrigin != v)) faults << "vertex out does not leave it; ";
    }
    return faults.str();
}

// The corners of a face from its first half-edge on.
inline std::vector<const OzmTessVertex*> OzmTessFaceCorners(const OzmTessFace* face)
{
    std::vector<const OzmTessVertex*> corners;
    const OzmTessHalfEdge* h = face->mFirst;
    // The end test compares with the starting half-edge, so the body has to run once first. There
    // is no step limit here: the face must have a closed cycle.
    do {
        corners.push_back(h->mOrigin);
        h = h->mNext;
    } while (h != face->mFirst);
    return corners;
}

// Gives the faces in list order. The pointers still belong to the mesh and are good as long as it
// keeps those faces.
inline std::vector<const OzmTessFace*> OzmTessFaceList(const OzmTessMesh& mesh)
{
    std::vector<const OzmTessFace*> faces;
    for (const OzmTessFace* f = mesh.GetFirstFace(); f; f = f->mNext) faces.push_back(f);
    return faces;
}
