// The polygons of triangulator_bench through CGAL's constrained Delaunay
// triangulation (exact predicates, inexact constructions): insert the closed
// contour as constraints, mark the faces inside it by a flood fill from the
// infinite face, and collect the inside triangles' corner indices, which is
// the work OzmPolygonTriangulator does per polygon. One triangulation object
// is cleared and reused, as the SDK's triangulator is.

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../triangulation_samples.h"

namespace {
// Times triangulating sample polygons and prints nanoseconds per polygon for each corner count.
// For each polygon main inserts the corners, ties them into a closed contour, has MarkDomains give
// the faces a nesting level, and gathers the corner indices of the faces with an odd level.
// Marking has to wait until the constraints are in, because inserting one can replace faces. The
// triangulation and the work vectors live across the polygons of one corner count.
struct FaceInfo
{
    int mNesting = -1;
    // An unvisited face does not count as inside, since -1 % 2 is -1 in C++; level 0 is outside, 1
    // inside, 2 a hole.
    bool Inside() const { return mNesting % 2 == 1; }
};

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;
using Point = Kernel::Point_2;

// Nesting levels by flood fill across constrained edges (CGAL's polygon
// triangulation example).
void MarkDomains(Cdt& cdt, Cdt::Face_handle start, int level, std::vector<Cdt::Edge>& border,
                 std::vector<Cdt::Face_handle>& queue)
{
    if (start->info().mNesting != -1) return;
    queue.clear();
    queue.push_back(start);
    while (!queue.empty())
    {
        Cdt::Face_handle face = queue.back();
        queue.pop_back();
        // Two neighbours can both push a face before it is popped, so the second copy is dropped
        // here.
        if (face->info().mNesting != -1) continue;
        face->info().mNesting = level;
        for (int i = 0; i < 3; ++i)
        {
            Cdt::Edge edge(face, i);
            Cdt::Face_handle neighbour = face->neighbor(i);
            if (neighbour->info().mNesting != -1) continue;
            // The edge is stored from the labelled side, which lets the caller read the level from
            // edge.first and find the unlabelled face across it.
            if (cdt.is_constrained(edge))
                border.push_back(edge);
            else
                queue.push_back(neighbour);
        }
    }
}

void MarkDomains(Cdt& cdt, std::vector<Cdt::Edge>& border, std::vector<Cdt::Face_handle>& queue)
{
    border.clear();
    MarkDomains(cdt, cdt.infinite_face(), 0, border, queue);
    while (!border.empty())
    {
        Cdt::Edge edge = border.back();
        border.pop_back();
        Cdt::Face_handle neighbour = edge.first->neighbor(edge.second);
        // Another border edge may have reached this region already.
        if (neighbour->info().mNesting == -1)
        {
            std::vector<Cdt::Edge> inner;
            // Crossing a constraint goes one level deeper. For a simple contour the outside is
            // fully labelled 0 by now, so the first border edge floods the interior with 1 and
            // inner comes back empty.
            MarkDomains(cdt, neighbour, edge.first->info().mNesting + 1, inner, queue);
            border.insert(border.end(), inner.begin(), inner.end());
        }
    }
}
}  // namespace

int main(int argc, char** argv)
{
    int polygons = argc > 1 ? std::atoi(argv[1]) : kOzmBenchPolygons;
    for (int corners : kOzmBenchCornerCounts)
    {
        std::vector<std::vector<OzmVector2>> samples = OzmBenchPolygonSamples(corners);
        Cdt cdt;
        std::vector<Cdt::Vertex_handle> handles;
        std::vector<Cdt::Edge> border;
        std::vector<Cdt::Face_handle> queue;
        std::vector<int> triangles;
        long long emitted = 0;
        auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < polygons; ++p)
        {
            const std::vector<OzmVector2>& points = samples[size_t(p % kOzmBenchDistinctPolygons)];
            // Clearing invalidates the old vertex handles, so the handle list is emptied with it.
            cdt.clear();
            handles.clear();
            for (int i = 0; i < corners; ++i)
            {
                Cdt::Vertex_handle v = cdt.insert(Point(points[i][0], points[i][1]));
                v->info() = i;
                handles.push_back(v);
            }
            // The remainder closes the contour: with 5 corners the last edge runs from 4 to 0.
            for (int i = 0; i < corners; ++i) cdt.insert_constraint(handles[i], handles[(i + 1) % corners]);
            MarkDomains(cdt, border, queue);
            triangles.clear();
            for (Cdt::Finite_faces_iterator f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
            {
                if (!f->info().Inside()) continue;
                for (int k = 0; k < 3; ++k) triangles.push_back(f->vertex(k)->info());
            }
            // A simple polygon of n corners adds n - 2, so 5 corners add 3.
            emitted += triangles.size() / 3;
        }
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("cgal triangulate %d corners (per polygon)             %10.2f ns/op\n", corners,
                    elapsed.count() / polygons);
        std::printf("  %d polygons, %lld triangles\n", polygons, emitted);
    }
    return 0;
}
