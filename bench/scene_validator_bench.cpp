// The scene validator's geometry checks (bits 0xFFFF8) and the split per
// material on a grid of 1000 x 1000 quads with per-corner normals, indexed
// UVs, eight materials by polygon and smoothing by polygon. Peers (numpy
// range checks over the same arrays, trimesh's submesh by face material)
// run in bench/scene_validator_peers.py, which starts this program first.

#include <cstdio>
#include <vector>

#include "animation/scene_validator.h"
#include "bench_timer.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// Builds one in-memory grid mesh, then times two operations on it: a validation pass over the
// whole scene and a split of the mesh by material. BuildGrid hands back the mesh and, through its
// reference argument, the node that carries it, because the split works on the mesh while its
// results are cleaned off the node. Both measurements share this one scene, so each repeat has to
// leave it as it found it. Figures are per quad.
constexpr int kSide = 1000;
constexpr int kMaterials = 8;
using Element = OzmLayerElement;

// The arrays come from the same formulas as the peers' in the script.
OzmMesh* BuildGrid(OzmScene* scene, OzmNode*& node)
{
    const int row = kSide + 1;
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    mesh->InitControlPoints(row * row);
    OzmVector4* points = mesh->GetControlPoints();
    // Points run row by row: the remainder gives x and the integer quotient y, so index 1003 lies
    // at (2, 1).
    for (int i = 0; i < row * row; ++i) points[i] = OzmVector4(i % row, i / row, 0);
    std::vector<int> list;
    list.reserve(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const int a = y * row + x;
            // The complemented last corner is negative, which marks the end of the polygon. For x
            // = 2, y = 1, a is 1003 and the quad is 1003, 1004, 2005, ~2004 (stored as -2005).
            list.insert(list.end(), {a, a + 1, a + row + 1, ~(a + row)});
        }
    mesh->AppendPolygonList(list.data(), int(list.size()));
    const int polygons = kSide * kSide;
    const int corners = polygons * 4;

    auto* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(Element::eByPolygonVertex);
    normals->SetReferenceMode(Element::eDirect);
    normals->GetDirectArray().Resize(corners);
    auto* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(Element::eByPolygonVertex);
    uvs->SetReferenceMode(Element::eIndexToDirect);
    uvs->GetDirectArray().Resize(row * row);
    uvs->GetIndexArray().Resize(corners);
    const int* vertices = mesh->GetPolygonVertices();
    // Reusing the control point indices keeps each UV index below row * row, the size of the
    // direct array.
    for (int i = 0; i < corners; ++i) uvs->GetIndexArray().SetAt(i, vertices[i]);
    auto* materials = mesh->CreateElementMaterial();
    materials->SetMappingMode(Element::eByPolygon);
    materials->SetReferenceMode(Element::eIndexToDirect);
    materials->GetIndexArray().Resize(polygons);
    // 1000 is a multiple of 8, so p alone would start each row with the same material; adding the
    // row number shifts it by one: polygon 0 gets 0, polygon 1000 gets 1.
    for (int p = 0; p < polygons; ++p) materials->GetIndexArray().SetAt(p, (p / kSide + p) % kMaterials);
    auto* smoothing = mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(Element::eByPolygon);
    smoothing->GetDirectArray().Resize(polygons);

    node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    // One material per value the index array can hold, 0 to 7.
    for (int m = 0; m < kMaterials; ++m) node->AddMaterial(OzmSurfaceMaterial::Create(scene, "m"));
    return mesh;
}

}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "bench");
    OzmNode* node = nullptr;
    OzmMesh* mesh = BuildGrid(scene, node);
    const double quads = double(kSide) * kSide;

    const OzmBenchRun run{.ops = quads, .unit = "quad", .repeats = 5};
    OzmStatus status;
    bool good = true;
    OzmBenchPrint("Validate(0xFFFF8), 1e6 quads", run, OzmBenchMeasure(run, [&] {
                      OzmSceneValidator validator(scene, &status, nullptr);
                      // Validate stands left of the && so that it runs in every repeat, even after
                      // an earlier one failed.
                      good = validator.Validate(0xFFFF8, false) && good;
                  }));
    if (!good) std::printf("unexpected: %s\n", status.GetErrorString());

    OzmGeometryConverter converter(manager);
    const OzmBenchRun split{.ops = quads, .unit = "quad", .repeats = 3};
    OzmBenchPrint("SplitMeshPerMaterial, 8 materials", split, OzmBenchMeasure(split, [&] {
                      converter.SplitMeshPerMaterial(mesh, false);
                      OzmBenchUntimed untimed;
                      // The new parts come off the node outside the measured time, so the next
                      // repeat again starts with one attribute. Index 1 is taken each time because
                      // the remaining attributes move down, while index 0 stays.
                      while (node->GetNodeAttributeCount() > 1)
                      {
                          OzmNodeAttribute* part = node->GetNodeAttributeByIndex(1);
                          node->RemoveNodeAttribute(part);
                          part->Destroy();
                      }
                  }));
    manager->Destroy();
    return 0;
}
