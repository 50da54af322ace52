// Textures moved into layer elements and back: a mesh of 500,000 polygons
// with 16 materials, each with a diffuse, a bump and a specular texture.
// One call is ConvertToLayerElements then ConvertToMaterialConnections (the
// pair a writer runs around writing). The grouping it does per polygon
// (which combination of material and textures a polygon shows) is what
// numpy.unique over the per-polygon combination rows does;
// material_converter_bench.py runs that peer on the rows this program
// writes with --rows FILE, and takes our time from --seconds.
//
// Without arguments it prints our row alone.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/material_converter.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kPolygons = 500000;
constexpr int kMaterials = 16;
const char* const kChannels[] = {"DiffuseColor", "Bump", "SpecularColor"};

// The material of polygon p: scattered, so neighbours rarely share one.
int MaterialOf(int p)
{
    return int((uint32_t(p) * 2654435761u) >> 7) % kMaterials;
}

struct Scene
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    OzmNode* node = nullptr;

    Scene()
    {
        OzmMesh* mesh = OzmMesh::Create(scene, "mesh");
        mesh->InitControlPoints(3);
        std::vector<int> list;
        list.reserve(size_t(kPolygons) * 3);
        for (int p = 0; p < kPolygons; ++p) list.insert(list.end(), {0, 1, ~2});
        mesh->AppendPolygonList(list.data(), int(list.size()));
        mesh->CreateLayer();
        node = OzmNode::Create(scene, "node");
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(mesh);
        for (int m = 0; m < kMaterials; ++m)
        {
            OzmSurfaceMaterial* material = OzmSurfacePhong::Create(scene, ("M" + std::to_string(m)).c_str());
            for (const char* channel : kChannels)
            {
                OzmTexture* texture = OzmFileTexture::Create(scene, (std::string(channel) + std::to_string(m)).c_str());
                material->FindProperty(channel).ConnectSrcObject(texture);
            }
            node->AddMaterial(material);
        }
        OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(mesh, "");
        element->SetMappingMode(OzmLayerElement::eByPolygon);
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        auto& index = element->GetIndexArray();
        index.Resize(kPolygons);
        void* data = index.GetLocked(OzmLayerElementArray::eReadWriteLock);
        int* indices = static_cast<int*>(data);
        for (int p = 0; p < kPolygons; ++p) indices[p] = MaterialOf(p);
        index.Release(&data);
        mesh->GetLayer(0)->SetMaterials(element);
    }
    ~Scene() { manager->Destroy(); }
};

// The rows numpy groups: material, diffuse, bump and specular texture of
// each polygon, as the layer form names them.
bool WriteRows(const char* path)
{
    std::vector<int32_t> rows(size_t(kPolygons) * 4);
    for (int p = 0; p < kPolygons; ++p)
    {
        const int m = MaterialOf(p);
        for (int k = 0; k < 4; ++k) rows[size_t(p) * 4 + size_t(k)] = m;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(rows.data(), sizeof(int32_t), rows.size(), file) == rows.size();
    return std::fclose(file) == 0 && written;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--rows") == 0) return WriteRows(argv[2]) ? 0 : 1;
    const bool secondsOnly = argc == 2 && std::strcmp(argv[1], "--seconds") == 0;

    Scene scene;
    bool ok = true;
    const OzmBenchRun run{.ops = kPolygons, .unit = "polygon", .repeats = 5};
    const OzmBenchResult result = OzmBenchMeasure(run, [&] {
        OzmMaterialConverter converter(scene.manager, nullptr);
        ok = converter.ConvertToLayerElements(*scene.scene) && ok;
        ok = converter.ConvertToMaterialConnections(*scene.scene) && ok;
    });
    if (!ok || scene.node->GetMaterialCount() != kMaterials)
    {
        std::fprintf(stderr, "the conversion failed (%d materials)\n", scene.node->GetMaterialCount());
        return 1;
    }
    if (secondsOnly)
    {
        std::printf("%.6f\n", result.seconds);
        return 0;
    }
    OzmBenchPrint(
        OzmBenchLabel("To layer elements and back x%d polygons, %d materials, 3 channels", kPolygons, kMaterials), run,
        result);
    return 0;
}
