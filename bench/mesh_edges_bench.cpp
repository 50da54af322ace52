// Mesh edges and adjacency on a grid of quads and on shuffled triangle
// meshes: the edge array, the edge-polygon tables, both control-point
// tables, edge creation side by side inside the edge-adding bracket, and
// the side-to-edge map. Each is timed per polygon against a plain pass over
// the same faces that finds the edges with std::unordered_map on sorted
// point pairs, under a heading naming the mesh. openmesh/openmesh_edges_bench builds OpenMesh meshes from
// the same faces; bench/run_mesh_edges_bench.sh runs both.
//   mesh_edges_bench [divisor]   (a divisor above 1 shrinks every mesh)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "bench_timer.h"
#include "geometry/array_pair.h"
#include "geometry/mesh.h"
#include "mesh_samples.h"
#include "objects/manager.h"

namespace {

// The baseline: one pass over the faces, a hash map from the sorted pair of
// end points to the edge, the edges listed by their first side.
size_t PlainEdgePass(const OzmBenchFaces& faces)
{
    std::unordered_map<uint64_t, int> seen;
    seen.reserve(faces.mCorners.size() / 2);
    std::vector<int> edges;
    edges.reserve(faces.mCorners.size() / 2);
    for (int f = 0; f < faces.FaceCount(); ++f)
    {
        const int first = faces.mFirst[size_t(f)];
        const int size = faces.mFirst[size_t(f) + 1] - first;
        for (int k = 0; k < size; ++k)
        {
            const int s = faces.mCorners[size_t(first + k)];
            const int e = faces.mCorners[size_t(first + (k + 1 == size ? 0 : k + 1))];
            const uint64_t key = s < e ? (uint64_t(s) << 32 | uint32_t(e)) : (uint64_t(e) << 32 | uint32_t(s));
            if (seen.try_emplace(key, int(edges.size())).second) edges.push_back(first + k);
        }
    }
    return edges.size();
}

void Fill(OzmMesh* mesh, const OzmBenchFaces& faces)
{
    mesh->Reset();
    mesh->InitControlPoints(faces.mPoints);
    for (int f = 0; f < faces.FaceCount(); ++f)
    {
        mesh->BeginPolygon();
        for (int h = faces.mFirst[size_t(f)]; h < faces.mFirst[size_t(f) + 1]; ++h)
            mesh->AddPolygon(faces.mCorners[size_t(h)]);
    }
}

void Run(OzmManager* manager, const char* name, const OzmBenchFaces& faces)
{
    OzmMesh* mesh = OzmMesh::Create(manager, name);
    Fill(mesh, faces);
    const int polygons = faces.FaceCount();
    // The best of three (two on the largest meshes).
    const OzmBenchRun run{.ops = double(polygons), .unit = "polygon", .repeats = polygons > 1500000 ? 2 : 3};
    size_t plainEdges = 0;
    const OzmBenchResult plain = OzmBenchMeasure(run, [&] { plainEdges = PlainEdgePass(faces); });
    std::printf("-- %s, %d polygons, %zu edges\n", name, polygons, plainEdges);
    auto report = [&](const char* operation, auto&& body) {
        OzmBenchCompare(operation, run, body, "plain edge pass", plain);
    };

    report("BuildMeshEdgeArray", [&] { mesh->BuildMeshEdgeArray(); });
    if (size_t(mesh->GetMeshEdgeCount()) != plainEdges) std::printf("  edge counts differ!\n");
    OzmArrayPair edgePolygons;
    OzmArrayPair polygonEdges;
    report("ComputeEdgePolygonTables", [&] { mesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges); });
    OzmArrayPair corners;
    report("BuildControlPointPolygonVertices", [&] { corners.BuildControlPointPolygonVertices(*mesh); });
    OzmArrayPair neighbours;
    report("BuildControlPointNeighbours", [&] { neighbours.BuildControlPointNeighbours(mesh, faces.mPoints); });
    report("BuildEdgesForNormals", [&] {
        mesh->BuildEdgesForNormals();
        mesh->EndAddMeshEdgeIndex();
    });
    report("bracket, AddMeshEdgeIndexForPolygon each", [&] {
        mesh->SetMeshEdgeCount(0);
        mesh->BeginAddMeshEdgeIndex();
        for (int p = 0; p < polygons; ++p)
        {
            const int size = mesh->GetPolygonSize(p);
            for (int k = 0; k < size; ++k) mesh->AddMeshEdgeIndexForPolygon(p, k);
        }
        mesh->EndAddMeshEdgeIndex();
    });
    if (size_t(mesh->GetMeshEdgeCount()) != plainEdges) std::printf("  edge counts differ!\n");
    mesh->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    const int divisor = argc > 1 && std::atoi(argv[1]) > 1 ? std::atoi(argv[1]) : 1;
    gOzmBenchLabelWidth = 42;
    OzmManager* manager = OzmManager::Create();
    for (int side : {316, 1000})
    {
        const int scaled = side / (divisor > 1 ? int(std::sqrt(double(divisor))) : 1);
        Run(manager, "quad grid", OzmBenchQuadGrid(scaled));
    }
    for (int triangles : {100000, 1000000, 2000000})
        Run(manager, "triangles", OzmBenchShuffledTriangles(triangles / divisor));
    manager->Destroy();
    return 0;
}
