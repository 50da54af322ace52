// Version-5 mesh records beside version-7 ones: save and load of one mesh
// of n quads (a grid) with normals by control point, vertex colours by
// polygon vertex and a polygon group per row. The same mesh is also written
// as a binary little-endian PLY (vertices with normal and colour, faces with
// a group) for bench/native_v5_mesh_trimesh_bench.py to load with trimesh.
//
//   native_v5_mesh_bench [quads] [ply path]
//   native_v5_mesh_bench --step build|save5|save7|load <path> <quads>
//
// The second form runs one step alone (save steps build the mesh first), so
// that an instruction counter such as callgrind counts that step with every
// thread it starts; subtract the "build" step from the save steps.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

// Side counts points, not quads, so a grid needs at least two points per row to hold a quad: side
// 4 gives 16 points and 9 quads. BuildScene and WritePly both take their counts from this one
// value, which keeps the two meshes the same size.
struct Grid
{
    int side;  // points per row
    int Quads() const { return (side - 1) * (side - 1); }
};

// Builds the mesh in dependency order: points first, then polygons, then the layer elements, whose
// array sizes come from the finished polygon and polygon-vertex counts. The scene is created under
// the manager, and callers release it by destroying that manager.
OzmScene* BuildScene(OzmManager* manager, const Grid& grid)
{
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    const int side = grid.side;
    mesh->InitControlPoints(side * side);
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) points[y * side + x] = OzmVector4(x, y, std::sin(x * 0.01) * std::cos(y * 0.01));
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            // The row number y goes in as the polygon's group and is read back further down to
            // fill the group element.
            mesh->BeginPolygon(-1, -1, y);
            // The four corners run around the quad's edge rather than row by row. With side 4, x 1
            // and y 2, corner is 9 and the polygon is 9, 10, 14, 13.
            const int corner = y * side + x;
            mesh->AddPolygon(corner);
            mesh->AddPolygon(corner + 1);
            mesh->AddPolygon(corner + side + 1);
            mesh->AddPolygon(corner + side);
            mesh->EndPolygon();
        }
    mesh->InitNormals(side * side);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    mesh->GetNormals(&normals);
    for (int i = 0; i < side * side; ++i) normals->SetAt(i, OzmVector4(0, 0, 1));
    OzmLayerElementVertexColor* colors = OzmLayerElementVertexColor::Create(mesh, "");
    mesh->GetLayer(0)->SetVertexColors(colors);
    colors->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    colors->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    colors->GetDirectArray().Add(OzmColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(OzmColor(0, 0, 1, 1));
    auto& indices = colors->GetIndexArray();
    // The index array needs one entry per polygon corner before SetAt can fill it, so this has to
    // come after all polygons are closed.
    indices.Resize(mesh->GetPolygonVertexCount());
    // Every quad has four consecutive corners, so i / 4 is the quad's number and its lowest bit
    // picks the colour: corners 0 to 3 take entry 0 (red), corners 4 to 7 entry 1 (blue), corners
    // 8 to 11 red again.
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) indices.SetAt(i, (i / 4) & 1);
    OzmLayerElementPolygonGroup* groups = OzmLayerElementPolygonGroup::Create(mesh, "");
    mesh->GetLayer(0)->SetPolygonGroups(groups);
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    // With eIndex the group numbers themselves stand in the index array, so no direct array is
    // filled, unlike the colours above.
    groups->SetReferenceMode(OzmLayerElement::eIndex);
    groups->GetIndexArray().Resize(mesh->GetPolygonCount());
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) groups->GetIndexArray().SetAt(p, mesh->GetPolygonGroup(p));
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    return scene;
}

bool SaveV5(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    // The writer is given this status by reference, which is why the error text is read from it
    // and not from the writer.
    OzmStatus status;
    OzmWriterOzm5 writer(*manager, nullptr, 0, status);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    // FileClose stands first in the expression so that it runs even after a failed create or
    // write; with the operands swapped, a failure would skip it. A failed close also makes the
    // save fail.
    ok = writer.FileClose() && ok;
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
    return ok;
}

// Goes through the general exporter with writer id 0, where SaveV5 drives its writer directly. The
// error text belongs to the exporter, so it is printed before Destroy.
bool SaveV7(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    OzmExporter* exporter = OzmExporter::Create(manager, "");
    const bool ok = exporter->Initialize(path.c_str(), 0) && exporter->Export(scene);
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), exporter->GetStatus().GetErrorString());
    exporter->Destroy();
    return ok;
}

// Works in a manager of its own, so a timed load includes creating the manager and tearing down
// everything it read. A failure shows only on stderr.
void Load(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(scene))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), importer->GetStatus().GetErrorString());
    OzmBenchOpaque(scene);
    manager->Destroy();
}

// The grid as a binary PLY: x y z nx ny nz red green blue per vertex (the
// colour of the vertex's first corner), a quad and its group per face.
bool WritePly(const Grid& grid, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const int side = grid.side;
    std::fprintf(file,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
                 "property float z\nproperty float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
                 "property uchar green\nproperty uchar blue\nelement face %d\nproperty list uchar int vertex_indices\n"
                 "property int group\nend_header\n",
                 side * side, grid.Quads());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Position and normal take 24 bytes and the colour 3. Writing the two arrays
            // separately gives the 27 packed bytes per vertex that the header declares; a struct
            // holding both could be padded.
            const float values[6] = {float(x), float(y), float(std::sin(x * 0.01) * std::cos(y * 0.01)), 0, 0, 1};
            const unsigned char rgb[3] = {255, 0, 0};
            std::fwrite(values, sizeof(values), 1, file);
            std::fwrite(rgb, sizeof(rgb), 1, file);
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            const int corner = y * side + x;
            const unsigned char four = 4;
            // After the count byte come four corner indices and the group, so a face takes 21
            // bytes. The corner order is the one BuildScene uses.
            const int32_t face[5] = {corner, corner + 1, corner + side + 1, corner + side, y};
            std::fwrite(&four, 1, 1, file);
            std::fwrite(face, sizeof(face), 1, file);
        }
    return std::fclose(file) == 0;
}

int RunStep(const std::string& step, const std::string& path, const Grid& grid)
{
    // Load returns before any scene is built, so its count holds no building work.
    if (step == "load")
    {
        Load(path);
        return 0;
    }
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildScene(manager, grid);
    bool ok = true;
    // Any other step name, "build" among them, falls through both tests: the scene is built and
    // destroyed, and the exit code is 0.
    if (step == "save5")
        ok = SaveV5(manager, scene, path);
    else if (step == "save7")
        ok = SaveV7(manager, scene, path);
    manager->Destroy();
    return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--step")
        return RunStep(argv[2], argv[3], Grid{int(std::lround(std::sqrt(double(std::atoi(argv[4]))))) + 1});
    const int quads = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    // The request is rounded to the nearest square number of quads: 10 gives a root of 3.16, side
    // 4 and 9 quads. Labels and per-quad figures therefore use Quads(), not the argument.
    const Grid grid{int(std::lround(std::sqrt(double(quads)))) + 1};
    const fs::path folder = fs::temp_directory_path() / ("ozm-v5-mesh-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string five = (folder / "five.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();
    if (argc > 2 && !WritePly(grid, argv[2])) return 1;

    OzmBenchRun run;
    run.repeats = 3;
    run.ops = grid.Quads();
    run.unit = "quad";
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildScene(manager, grid);
    bool ok = true;
    // The save stands before "&& ok" so that every repeat does its full work, while one failure
    // keeps ok false for good.
    const OzmBenchPair save = OzmBenchCompare(
        OzmBenchLabel("v5 mesh save, %d quads", grid.Quads()), run, [&] { ok = SaveV5(manager, scene, five) && ok; },
        "v7 save of the same mesh", [&] { ok = SaveV7(manager, scene, seven) && ok; });
    // The loads need only the two files, so the built scene is released before they are timed.
    manager->Destroy();
    if (!ok) return 1;
    const OzmBenchPair load = OzmBenchCompare(
        OzmBenchLabel("v5 mesh load, %d quads", grid.Quads()), run, [&] { Load(five); }, "v7 load of the same mesh",
        [&] { Load(seven); });
    std::printf("ratios v5/v7: save %.2f, load %.2f\n", save.Ratio(), load.Ratio());
    std::printf("file sizes: v5 %.1f MiB, v7 %.1f MiB\n", double(fs::file_size(five)) / 1048576.0,
                double(fs::file_size(seven)) / 1048576.0);
    fs::remove_all(folder);
    return 0;
}
