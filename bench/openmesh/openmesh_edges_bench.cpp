// OpenMesh building its half-edge mesh from the faces of mesh_edges_bench
// (which gives it edges, face-edge and vertex-vertex adjacency), timed per
// polygon beside the same plain edge pass. Built only where OpenMesh is
// installed (bench/run_mesh_edges_bench.sh installs it).
//   openmesh_edges_bench [divisor]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>

#include "mesh_samples.h"

namespace {

using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;

// Takes the smallest of the rounds, not their mean, so a round slowed by other work on the machine
// does not count. With no rounds it returns 1e30.
double BestSeconds(int rounds, const std::function<void()>& body)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best) best = elapsed.count();
    }
    return best;
}

void Run(const char* name, const OzmBenchFaces& faces)
{
    const int polygons = faces.FaceCount();
    const int rounds = polygons > 1500000 ? 2 : 3;
    size_t edges = 0;
    // Each round builds a new mesh and also frees it, since the mesh is local to the timed body.
    const double seconds = BestSeconds(rounds, [&] {
        Mesh mesh;
        // Half the corner count fits a closed mesh, where two faces share each edge. A mesh with
        // borders has more edges, and the storage then grows past the reserve.
        mesh.reserve(size_t(faces.mPoints), faces.mCorners.size() / 2, size_t(polygons));
        std::vector<Mesh::VertexHandle> vertices(size_t(faces.mPoints));
        // Only connectivity is timed, so all points may sit at the origin.
        for (auto& vertex : vertices) vertex = mesh.add_vertex(Mesh::Point(0, 0, 0));
        std::vector<Mesh::VertexHandle> corners;
        for (int f = 0; f < polygons; ++f)
        {
            corners.clear();
            // Face f owns the corners from mFirst[f] up to, not including, mFirst[f + 1].
            for (int h = faces.mFirst[size_t(f)]; h < faces.mFirst[size_t(f) + 1]; ++h)
                corners.push_back(vertices[size_t(faces.mCorners[size_t(h)])]);
            mesh.add_face(corners);
        }
        edges = mesh.n_edges();
    });
    std::printf("%-10s %8d polygons  %-40s %8.1f ns/polygon  %zu edges\n", name, polygons, "openmesh build",
                seconds * 1e9 / polygons, edges);
}

}  // namespace

int main(int argc, char** argv)
{
    const int divisor = argc > 1 && std::atoi(argv[1]) > 1 ? std::atoi(argv[1]) : 1;
    // The side shrinks by the root of the divisor, as face count goes with its square: 100 turns
    // 1000 into 100.
    for (int side : {316, 1000})
        Run("quad grid", OzmBenchQuadGrid(side / (divisor > 1 ? int(std::sqrt(double(divisor))) : 1)));
    for (int triangles : {100000, 1000000, 2000000}) Run("triangles", OzmBenchShuffledTriangles(triangles / divisor));
    return 0;
}
