// Collada export of a mesh of about a million triangles with normals and
// UVs (by polygon vertex through an index, as imported meshes hold them),
// beside a bare std::to_chars loop writing the same numbers as plain text
// and, where the build found it, Assimp exporting the same mesh as Collada
// (bench/run_collada_bench.sh builds it and times pycollada too).
//   collada_export_bench [grid side]   (default 708: 2 × 707² ≈ 1.0M triangles)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/io_plugin_registry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#ifdef OZM_BENCH_ASSIMP
#include <assimp/scene.h>

#include <assimp/Exporter.hpp>
#endif

namespace {
// Makes a bumpy grid of triangles as plain arrays and times writing it as Collada against simpler
// or other writers of the same data. Grid is the common source: MakeScene turns it into an Ozm
// mesh, WriteLoopToChars prints its numbers directly, and MakeAssimpScene expands it into one
// vertex per corner. An entry of triangles is a point number, used for position, normal and UV
// alike, and must be multiplied by 3 to reach the coordinates in positions. The scenes are built
// before the timed calls, so only the writing is measured.
struct Grid
{
    std::vector<double> positions;  // x y z per point
    std::vector<int> triangles;     // point indices
};

// Lays the points out row by row, point (i, j) at index j * side + i, then splits each cell into
// two triangles. That gives side² points and 2 × (side - 1)² triangles: side 3 makes 9 points and
// 8 triangles, side 1 makes one point and no triangles.
Grid MakeGrid(int side)
{
    Grid grid;
    // The height repeats through 100 steps from 0 to 0.099, so the surface isn't flat: i = 20, j =
    // 0 gives 140 % 100 = 40, a height of 0.04.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            grid.positions.insert(grid.positions.end(), {i * 0.01, j * 0.01, 0.001 * ((i * 7 + j * 13) % 100)});
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            // With side 3 and i = 1, j = 0 the corners are 1, 2, 4 and 5, giving triangles 1 2 5
            // and 1 5 4. They share the diagonal a-d and both run counterclockwise seen from +Z,
            // which agrees with the normals (0, 0, 1) set later.
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            grid.triangles.insert(grid.triangles.end(), {a, b, d, a, d, c});
        }
    return grid;
}

OzmScene* MakeScene(OzmManager* manager, const Grid& grid)
{
    OzmScene* scene = OzmScene::Create(manager, "bench");
    OzmMesh* mesh = OzmMesh::Create(scene, "gridMesh");
    const int points = int(grid.positions.size() / 3);
    // The points are sized first, as SetControlPointAt fills them by index.
    mesh->InitControlPoints(points);
    for (int p = 0; p < points; ++p)
        mesh->SetControlPointAt(OzmVector4(grid.positions[3 * size_t(p)], grid.positions[3 * size_t(p) + 1],
                                           grid.positions[3 * size_t(p) + 2], 1.0),
                                p);
    for (size_t t = 0; t < grid.triangles.size(); t += 3)
    {
        mesh->BeginPolygon();
        for (int k = 0; k < 3; ++k) mesh->AddPolygon(grid.triangles[t + size_t(k)]);
        mesh->EndPolygon();
    }
    OzmLayer* layer = mesh->GetLayer(mesh->CreateLayer());
    OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(mesh, "");
    OzmLayerElementUV* uvs = OzmLayerElementUV::Create(mesh, "");
    // The casts give both pointers one type, which the braced list needs. Both elements must have
    // the same modes, because they are filled the same way below.
    for (OzmLayerElement* element : {static_cast<OzmLayerElement*>(normals), static_cast<OzmLayerElement*>(uvs)})
    {
        element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    }
    // The direct arrays hold one entry per point in point order, so that a point number can serve
    // as the index into them.
    for (int p = 0; p < points; ++p)
    {
        normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
        uvs->GetDirectArray().Add(OzmVector2(grid.positions[3 * size_t(p)], grid.positions[3 * size_t(p) + 1]));
    }
    // One index per corner, in the order the corners went to AddPolygon. With the mapping by
    // polygon vertex, another order would give corners the normals and UVs of other points.
    for (int corner : grid.triangles)
    {
        normals->GetIndexArray().Add(corner);
        uvs->GetIndexArray().Add(corner);
    }
    layer->SetNormals(normals);
    layer->SetUVs(uvs);
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    return scene;
}

// The numbers the export writes (points, normals, UVs, three indices a
// corner), as plain text.
void WriteLoopToChars(const Grid& grid, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    std::string text;
    // The buffer is written out once it passes 1 MiB, and each item between two checks adds
    // little, so 2 MiB is room enough to avoid growing it.
    text.reserve(1 << 21);
    char number[64];
    // Six fixed decimals, so 0.01 becomes "0.010000". to_chars writes no terminator, so the length
    // comes from the end pointer it returns.
    auto real = [&](double value) {
        text.append(
            number,
            size_t(std::to_chars(number, number + sizeof(number), value, std::chars_format::fixed, 6).ptr - number));
        text += ' ';
    };
    auto flush = [&] {
        if (text.size() > (1 << 20))
        {
            std::fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    };
    const size_t points = grid.positions.size() / 3;
    for (size_t p = 0; p < 3 * points; ++p)
    {
        real(grid.positions[p]);
        flush();
    }
    for (size_t p = 0; p < points; ++p)
    {
        real(0.0), real(0.0), real(1.0);
        flush();
    }
    for (size_t p = 0; p < points; ++p)
    {
        real(grid.positions[3 * p]), real(grid.positions[3 * p + 1]);
        flush();
    }
    for (int corner : grid.triangles)
    {
        // The same number is written three times, standing for the separate position, normal and
        // UV indices of a corner.
        for (int k = 0; k < 3; ++k)
        {
            text.append(number, size_t(std::to_chars(number, number + sizeof(number), corner).ptr - number));
            text += ' ';
        }
        flush();
    }
    // Writes what flush left behind, which for a small grid is the whole output.
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

#ifdef OZM_BENCH_ASSIMP
// The same mesh as an Assimp scene: one vertex per corner, as Assimp holds
// meshes.
aiScene* MakeAssimpScene(const Grid& grid)
{
    aiScene* scene = new aiScene;
    scene->mRootNode = new aiNode("root");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned int[1]{0};
    scene->mNumMaterials = 1;
    // The mesh leaves its material index at the default 0, which refers to this material.
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { new aiMesh };
    aiMesh* mesh = scene->mMeshes[0];
    // Points shared between triangles are repeated here: the default grid has 501,264 points but
    // 2,999,094 corners.
    const unsigned corners = unsigned(grid.triangles.size());
    mesh->mNumVertices = corners;
    mesh->mVertices = new aiVector3D[corners];
    mesh->mNormals = new aiVector3D[corners];
    mesh->mTextureCoords[0] = new aiVector3D[corners];
    // Two components mark the third coordinate of each UV as unused.
    mesh->mNumUVComponents[0] = 2;
    for (unsigned c = 0; c < corners; ++c)
    {
        const size_t p = size_t(grid.triangles[c]) * 3;
        mesh->mVertices[c] =
            aiVector3D(ai_real(grid.positions[p]), ai_real(grid.positions[p + 1]), ai_real(grid.positions[p + 2]));
        mesh->mNormals[c] = aiVector3D(0, 0, 1);
        mesh->mTextureCoords[0][c] = aiVector3D(ai_real(grid.positions[p]), ai_real(grid.positions[p + 1]), 0);
    }
    mesh->mNumFaces = corners / 3;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
    {
        mesh->mFaces[f].mNumIndices = 3;
        // After the expansion the corners lie in face order, so face 2 simply takes vertices 6, 7
        // and 8.
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    return scene;
}
#endif
}  // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 708;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-collada-bench").string();
    std::filesystem::create_directories(folder);
    const Grid grid = MakeGrid(side);
    const double triangles = double(grid.triangles.size() / 3);

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = MakeScene(manager, grid);
    const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("dae");
    const std::string out = folder + "/grid.dae";
    auto ours = [&] {
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        if (!exporter->Initialize(out.c_str(), format) || !exporter->Export(scene))
        {
            std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
            std::exit(1);
        }
        exporter->Destroy();
    };
    // Run once before the timing so that the file exists when its size is read; later runs write
    // to the same path.
    ours();
    std::printf("-- %.0f triangles, %.1f MB file (%s)\n", triangles, double(std::filesystem::file_size(out)) / 1e6,
                out.c_str());

    OzmBenchRun run;
    run.ops = triangles;
    run.unit = "triangle";
    run.repeats = 3;
    // This peer only formats and writes numbers, with no scene to walk and no XML, so it shows how
    // much of the export goes beyond that.
    OzmBenchCompare("Export", run, ours, "std::to_chars loop", [&] { WriteLoopToChars(grid, folder + "/plain.txt"); });
#ifdef OZM_BENCH_ASSIMP
    aiScene* assimpScene = MakeAssimpScene(grid);
    OzmBenchCompare("Export", run, ours, "Assimp Export collada", [&] {
        Assimp::Exporter exporter;
        if (exporter.Export(assimpScene, "collada", folder + "/assimp.dae") != AI_SUCCESS) std::exit(1);
    });
    delete assimpScene;
#endif
    manager->Destroy();
    return 0;
}
