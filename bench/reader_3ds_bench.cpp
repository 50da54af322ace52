// Importing a .3ds scene of 1M triangles in 200 meshes, with texture
// vertices and two smoothing groups that meet along every other row (so
// the smoothing split has work), through the importer into a scene, next
// to Assimp importing the same file where libassimp-dev is installed.
// When the assimp command is there, the same rows for the file Assimp
// itself writes from an OBJ of the same meshes. Arguments: meshes and grid
// side (200 and 50 by default: 200 x 50 x 50 x 2 triangles).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_timer.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"
#include "support/chunk_builder_3ds.h"

#ifdef OZM_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {
// Writes each mesh as a grid of side x side quads, two triangles to a quad. Counts and indices are
// stored in 16 bits, so side may be 181 at most: 181 x 181 x 2 is 65,522 triangles, and 182 would
// pass 65,535.
void WriteScene(const std::string& path, int meshes, int side)
{
    const int row = side + 1;
    ChunkBuilder3ds b;
    // Every Begin needs its End, and what is written between them lands inside that chunk. These
    // two stay open around all the meshes.
    b.Begin(0x4D4D).Begin(0x3D3D);
    for (int m = 0; m < meshes; ++m)
    {
        b.Begin(0x4000).Str("mesh" + std::to_string(m)).Begin(0x4100);
        b.Begin(0x4110).U16(uint16_t(row * row));
        // The height ripples in steps of 0.1 from 0 to 0.3, so the grid is not flat, and mesh m
        // lies at height m.
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < row; ++x) b.Point(float(x), float(y), float(m) + 0.1f * float((x * y) & 3));
        b.End();
        // One texture vertex for each point and in the same order, so the corner indices of a
        // triangle serve both.
        b.Begin(0x4140).U16(uint16_t(row * row));
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < row; ++x) b.F32(float(x) / float(side)).F32(float(y) / float(side));
        b.End();
        b.Begin(0x4120).U16(uint16_t(side * side * 2));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // The quad's first corner is a, and c is the one a row further on. With side 50, x
                // 2 and y 1 give a 53 and c 104, so the triangles are 53, 54, 105 and 53, 105,
                // 104.
                const uint16_t a = uint16_t(y * row + x), c = uint16_t(a + row);
                b.U16(a).U16(uint16_t(a + 1)).U16(uint16_t(c + 1)).U16(7);
                b.U16(a).U16(uint16_t(c + 1)).U16(c).U16(7);
            }
        // Begun while the face chunk is still open, so it nests in it. It holds one value per
        // triangle in the order written above, 2 * side for each row of quads.
        b.Begin(0x4150);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < 2 * side; ++x) b.U32((y & 1) ? 2u : 1u);
        b.End();
        b.End();
        b.End().End();
    }
    b.End().End();
    // The temporary stream closes at the end of this statement, so the file is complete when main
    // asks for its size.
    std::ofstream(path, std::ios::binary) << b.Data();
}

// The same grids as an OBJ, smoothing group per row, for Assimp to write.
void WriteObj(const std::string& path, int meshes, int side)
{
    const int row = side + 1;
    std::ofstream out(path);
    // OBJ indices start at 1 and run on through the whole file instead of starting again for each
    // object. With side 50 a mesh has 2,601 points, so the second one starts at 2602.
    int base = 1;
    for (int m = 0; m < meshes; ++m)
    {
        out << "o mesh" << m << "\n";
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < row; ++x)
                out << "v " << x << " " << y << " " << (float(m) + 0.1f * float((x * y) & 3)) << "\n";
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < row; ++x)
                out << "vt " << float(x) / float(side) << " " << float(y) / float(side) << "\n";
        for (int y = 0; y < side; ++y)
        {
            out << "s " << ((y & 1) ? 2 : 1) << "\n";
            for (int x = 0; x < side; ++x)
            {
                const int a = base + y * row + x, c = a + row;
                out << "f " << a << "/" << a << " " << a + 1 << "/" << a + 1 << " " << c + 1 << "/" << c + 1 << "\n";
                out << "f " << a << "/" << a << " " << c + 1 << "/" << c + 1 << " " << c << "/" << c << "\n";
            }
        }
        base += row * row;
    }
}

// Creates and destroys its own manager, so a timed call covers setup, import and teardown, and no
// run sees objects of an earlier one.
size_t Import(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    const bool ok =
        importer->Initialize(path.c_str(), -1, OzmIOSettings::Create(manager, "in")) && importer->Import(scene);
    if (!ok) std::fprintf(stderr, "import failed: %s\n", importer->GetStatus().GetErrorString());
    // Read before the manager is destroyed, as the scene belongs to it.
    const size_t nodes = size_t(scene->GetNodeCount());
    importer->Destroy();
    manager->Destroy();
    return nodes;
}

// The triangle count only scales the time to a cost per triangle, so it must match what the file
// holds.
void Compare(const char* what, const std::string& path, double triangles)
{
    OzmBenchRun run;
    run.repeats = 3;
    run.ops = triangles;
    run.unit = "triangle";
    size_t sink = 0;
    const OzmBenchResult ours = OzmBenchMeasure(run, [&] { sink += Import(path); });
#ifdef OZM_BENCH_ASSIMP
    const OzmBenchResult assimp = OzmBenchMeasure(run, [&] {
        // The importer owns the scene it returns and frees it at the end of the body, so teardown
        // is timed here too. Flags of 0 ask for no post-processing, and a failed read gives null,
        // which adds nothing.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        sink += scene ? scene->mNumMeshes : 0;
    });
    OzmBenchPrint(what, run, ours, "Assimp ReadFile", assimp);
#else
    OzmBenchPrint(what, run, ours);
    std::printf("Assimp: not installed (libassimp-dev), no peer row\n");
#endif
    if (sink == 0) std::printf("nothing imported\n");
}
}  // namespace

int main(int argc, char** argv)
{
    const int meshes = argc > 1 ? std::atoi(argv[1]) : 200;
    const int side = argc > 2 ? std::atoi(argv[2]) : 50;
    const double triangles = double(meshes) * side * side * 2;
    const auto folder = std::filesystem::temp_directory_path() / "ozm-reader-3ds-bench";
    std::filesystem::create_directories(folder);
    const std::string ours = (folder / "grid.3ds").string();
    WriteScene(ours, meshes, side);
    std::printf("%d meshes, %.0f triangles: %.1f MB\n", meshes, triangles,
                double(std::filesystem::file_size(ours)) / 1e6);
    Compare("Import .3ds (smoothing groups)", ours, triangles);

    const std::string obj = (folder / "grid.obj").string(), written = (folder / "assimp.3ds").string();
    WriteObj(obj, meshes, side);
    const std::string command = "assimp export '" + obj + "' '" + written + "' >/dev/null 2>&1";
    // The shell is first asked whether the command exists, and the export runs only if it does. A
    // row is printed only when both return 0.
    if (std::system("command -v assimp >/dev/null 2>&1") == 0 && std::system(command.c_str()) == 0)
        Compare("Import .3ds Assimp wrote", written, triangles);
    else
        std::printf("assimp command: not installed (assimp-utils), no row for its file\n");
    std::filesystem::remove_all(folder);
    return 0;
}
