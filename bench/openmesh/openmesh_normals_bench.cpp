// OpenMesh's update_normals (face and vertex normals) on the faces and
// positions of mesh_algorithms_bench, timed per polygon vertex. Built only
// where OpenMesh is installed (bench/run_mesh_algorithms_bench.sh installs
// it).
//   openmesh_normals_bench [divisor]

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

// The steady clock cannot be set back during a round, so no elapsed time comes out negative.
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

// Builds the mesh once outside the timing. The width is the number of points in a row, and it only
// decides where each point lies.
void Run(const char* name, const OzmBenchFaces& faces, int width)
{
    const int corners = int(faces.mCorners.size());
    const int rounds = corners > 3000000 ? 2 : 3;
    Mesh mesh;
    // Both kinds of normals must be requested before the timed call, because update_normals fills
    // only the ones the mesh has storage for.
    mesh.request_face_normals();
    mesh.request_vertex_normals();
    std::vector<Mesh::VertexHandle> vertices(size_t(faces.mPoints));
    for (int i = 0; i < faces.mPoints; ++i)
    {
        // The positions of mesh_algorithms_bench.
        const double x = i % width;
        // The division stays in integers so that y is a whole row number: with a width of 101,
        // point 205 gets x 3 and y 2.
        const double y = double(i / width);
        vertices[size_t(i)] =
            mesh.add_vertex(Mesh::Point(float(x), float(y), float(0.1 * std::sin(x * 0.37) * std::cos(y * 0.21))));
    }
    std::vector<Mesh::VertexHandle> face;
    for (int f = 0; f < faces.FaceCount(); ++f)
    {
        face.clear();
        for (int h = faces.mFirst[size_t(f)]; h < faces.mFirst[size_t(f) + 1]; ++h)
            face.push_back(vertices[size_t(faces.mCorners[size_t(h)])]);
        mesh.add_face(face);
    }
    // Every round overwrites the normals of the one before from unchanged positions, so the same
    // mesh serves all rounds.
    const double seconds = BestSeconds(rounds, [&] { mesh.update_normals(); });
    std::printf("%-10s %8d corners  %-40s %8.2f ns/corner\n", name, corners, "openmesh update_normals",
                seconds * 1e9 / corners);
}

}  // namespace

int main(int argc, char** argv)
{
    const int divisor = argc > 1 && std::atoi(argv[1]) > 1 ? std::atoi(argv[1]) : 1;
    for (int side : {316, 1000})
    {
        const int scaled = side / (divisor > 1 ? int(std::sqrt(double(divisor))) : 1);
        // A row of quads has one more point than quads, hence the extra 1 in the width.
        Run("quad grid", OzmBenchQuadGrid(scaled), scaled + 1);
    }
    for (int triangles : {100000, 2000000})
    {
        const OzmBenchFaces faces = OzmBenchShuffledTriangles(triangles / divisor);
        // The triangles come with no row length, so the root of the point count lays them out in a
        // roughly square sheet.
        Run("triangles", faces, int(std::sqrt(double(faces.mPoints))));
    }
    return 0;
}
