// A scene's members by class on scenes of 100k and 1M nodes (each with
// translation, rotation, scaling and one user property) and a few meshes
// and materials: typed counts, indices and collections, the first query of
// a class and later ones, connects and removals once the typed views exist,
// and a save and load. Beside them, a walk over a std::vector of the
// same pointers. Times are per member (or per call where a call is O(1));
// each figure should stay flat from 100k to 1M. The save and load run in
// the binary and the ASCII form, the load with its processor time and its
// allocations per node. Arguments give the node counts to run (for example
// "100000") and "binary" or "ascii" keeps one form.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/io_settings.h"
#include "fileio/native/object_collection.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/counting_hooks.h"

namespace {
using Clock = std::chrono::steady_clock;

double Nanos(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void Report(const char* label, double nanos, double items)
{
    std::printf("  %-52s %10.1f ns/item  (%.0f items, %.1f ms)\n", label, nanos / items, items, nanos / 1e6);
}

volatile uintptr_t gSink;

struct Built
{
    OzmScene* mScene;
    std::vector<OzmObject*> mNodes;
    std::vector<OzmObject*> mMeshes;
    std::vector<OzmObject*> mMaterials;
};

// count nodes under the root; one mesh per 100 nodes, one material per 1000.
Built Build(OzmManager* manager, int count)
{
    Built built;
    built.mScene = OzmScene::Create(manager, "Bench");
    OzmNode* root = built.mScene->GetRootNode();
    built.mNodes.reserve(size_t(count));
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        std::string name = "n" + std::to_string(i);
        OzmNode* node = OzmNode::Create(built.mScene, name.c_str());
        const OzmDouble3 translation(i, i * 0.5, -i), rotation(0.0, i % 360, 0.0), scaling(1.0, 2.0, 1.0);
        node->LclTranslation.Set(&translation, eOzmDouble3);
        node->LclRotation.Set(&rotation, eOzmDouble3);
        node->LclScaling.Set(&scaling, eOzmDouble3);
        OzmProperty mass = OzmProperty::Create(node->RootProperty, OzmDoubleDT, "Mass");
        mass.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        double value = i * 0.25;
        mass.Set(&value, eOzmDouble);
        root->AddChild(node);
        built.mNodes.push_back(node);
        if (i % 100 == 0)
        {
            OzmMesh* mesh = OzmMesh::Create(built.mScene, ("m" + std::to_string(i)).c_str());
            mesh->InitControlPoints(4);
            node->SetNodeAttribute(mesh);
            built.mMeshes.push_back(mesh);
        }
        if (i % 1000 == 0)
        {
            OzmSurfaceMaterial* material =
                i % 2000 == 0 ? static_cast<OzmSurfaceMaterial*>(OzmSurfacePhong::Create(built.mScene, "phong"))
                              : static_cast<OzmSurfaceMaterial*>(OzmSurfaceLambert::Create(built.mScene, "lambert"));
            node->AddMaterial(material);
            built.mMaterials.push_back(material);
        }
    }
    Report("build (create, set T/R/S and a user property, parent)", Nanos(start), count);
    return built;
}

void Baseline(const std::vector<OzmObject*>& objects, const char* label)
{
    const auto start = Clock::now();
    uintptr_t sum = 0;
    for (OzmObject* object : objects) sum += uintptr_t(object);
    gSink = sum;
    Report(label, Nanos(start), double(objects.size()));
}

void Queries(Built& built)
{
    OzmScene* scene = built.mScene;
    const int members = scene->GetSrcObjectCount();
    const int nodes = int(built.mNodes.size());

    auto start = Clock::now();
    int count = scene->GetNodeCount();
    Report("first GetNodeCount, per scene member", Nanos(start), members);
    start = Clock::now();
    for (int i = 0; i < 1000; ++i) count += scene->GetNodeCount();
    Report("later GetNodeCount, per call", Nanos(start), 1000);
    start = Clock::now();
    uintptr_t sum = 0;
    for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
    Report("GetNode(i) over every node, per node", Nanos(start), nodes + 1);
    Baseline(built.mNodes, "baseline: std::vector of the nodes, per node");
    start = Clock::now();
    for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
    Report("GetNode(i) over every node again, per node", Nanos(start), nodes + 1);

    start = Clock::now();
    count += scene->GetGeometryCount();
    Report("first GetGeometryCount (meshes), per scene member", Nanos(start), members);
    start = Clock::now();
    for (int i = 0, n = scene->GetGeometryCount(); i < n; ++i) sum += uintptr_t(scene->GetGeometry(i));
    Report("GetGeometry(i) over every geometry, per geometry", Nanos(start), double(built.mMeshes.size()));
    Baseline(built.mMeshes, "baseline: std::vector of the meshes, per mesh");

    start = Clock::now();
    count += scene->GetMaterialCount();
    Report("first GetMaterialCount (two subclasses), per member", Nanos(start), members);
    start = Clock::now();
    OzmArray<OzmSurfaceMaterial*> materials;
    scene->FillMaterialArray(materials);
    Report("FillMaterialArray, per material", Nanos(start), double(built.mMaterials.size()));
    start = Clock::now();
    for (int i = 0; i < 1000; ++i) sum += uintptr_t(scene->GetMaterial(i % materials.GetCount()));
    Report("GetMaterial(i), per call", Nanos(start), 1000);

    const OzmCriteria strict = OzmCriteria::ObjectTypeStrict(OzmMesh::ClassId);
    start = Clock::now();
    count += scene->GetSrcObjectCount(strict);
    Report("first count with a strict criteria, per member", Nanos(start), members);

    start = Clock::now();
    OzmObjectDepthArray list;
    OzmCollectObjects(scene, list, OzmNode::ClassId);
    Report("collect the nodes (writer's walk), per node", Nanos(start), list.GetCount());
    start = Clock::now();
    OzmObjectDepthArray geometry;
    OzmCollectObjects(scene, geometry, OzmGeometry::ClassId);
    Report("collect the geometry, per scene member", Nanos(start), members);
    gSink = sum + uintptr_t(count);
}

// Connects and removals once typed views exist, each followed by a query as
// a reader's or an editor's loop makes them.
void Edits(OzmManager* manager, Built& built)
{
    OzmScene* scene = built.mScene;
    OzmNode* root = scene->GetRootNode();
    const int extra = 10000;
    std::vector<OzmNode*> added;
    added.reserve(size_t(extra));
    auto start = Clock::now();
    int count = 0;
    for (int i = 0; i < extra; ++i)
    {
        OzmNode* node = OzmNode::Create(manager, "extra");
        scene->AddNode(node);
        count += scene->GetNodeCount() + scene->GetGeometryCount();
        added.push_back(node);
    }
    Report("AddNode then two typed counts, per node", Nanos(start), extra);

    // Removals from the middle of the member list.
    const int removals = 1000;
    start = Clock::now();
    for (int i = 0; i < removals; ++i)
    {
        OzmObject* node = built.mNodes[built.mNodes.size() / 2 + size_t(i)];
        scene->RemoveNode(static_cast<OzmNode*>(node));
        count += scene->GetNodeCount();
    }
    Report("RemoveNode from the middle then a count, per node", Nanos(start), removals);
    start = Clock::now();
    for (int i = 0; i < removals; ++i)
        scene->AddNode(static_cast<OzmNode*>(built.mNodes[built.mNodes.size() / 2 + size_t(i)]));
    Report("AddNode back, per node", Nanos(start), removals);
    start = Clock::now();
    for (OzmNode* node : added) node->Destroy();
    Report("destroy the added nodes, per node", Nanos(start), extra);
    (void)root;
    gSink = uintptr_t(count);
}

double CpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Saves the scene in one form and loads it into a manager of its own: wall
// and processor time per node, and the blocks the load took (allocated or
// grown) and gave back through the SDK's hooks, per node.
void SaveLoad(OzmManager* manager, Built& built, bool binary)
{
    const char* form = binary ? "binary" : "ASCII";
    const char* file = binary ? "ozm_scene_query_bench.ozm" : "ozm_scene_query_bench_text.ozm";
    const std::string path = (std::filesystem::temp_directory_path() / file).string();
    const double nodes = double(built.mNodes.size());
    char label[96];
    {
        OzmStatus status;
        OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
        OzmWriterOzm7 writer(*manager, nullptr, binary ? OzmWriterOzm7::eBinary : OzmWriterOzm7::eASCII, 0, status);
        writer.SetIOSettings(settings);
        const auto start = Clock::now();
        const bool ok = writer.FileCreate(path.c_str()) && writer.Write(built.mScene);
        writer.FileClose();
        std::snprintf(label, sizeof(label), "%s save, per node", form);
        Report(label, Nanos(start), nodes);
        settings->Destroy();
        if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
    }
    {
        OzmManager* other = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(other, "");
        OzmStatus status;
        long long blocks = 0, frees = 0;
        double cpu = 0;
        auto start = Clock::now();
        bool ok = false;
        {
            OzmCountingHooks counting;
            const double cpuStart = CpuNanos();
            OzmReaderOzm7 reader(*other, nullptr, 0, status);
            ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
            reader.FileClose();
            cpu = CpuNanos() - cpuStart;
            blocks = OzmCountingHooks::Blocks() + OzmCountingHooks::Grows();
            frees = OzmCountingHooks::Frees();
        }
        const double wall = Nanos(start);
        std::snprintf(label, sizeof(label), "%s load, per node", form);
        Report(label, wall, nodes);
        std::snprintf(label, sizeof(label), "%s load, processor time per node", form);
        Report(label, cpu, nodes);
        std::printf("  %-52s %10.2f blocks/node, %.2f frees/node\n", (std::string(form) + " load, allocations").c_str(),
                    double(blocks) / nodes, double(frees) / nodes);
        if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
        if (binary)
        {
            start = Clock::now();
            uintptr_t sum = 0;
            for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
            Report("loaded scene: GetNode(i) over every node, per node", Nanos(start), nodes);
            gSink = sum;
        }
        start = Clock::now();
        other->Destroy();
        std::snprintf(label, sizeof(label), "destroy the %s-loaded scene's manager, per node", form);
        Report(label, Nanos(start), nodes);
    }
    std::filesystem::remove(path);
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    bool binary = true, ascii = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "binary" || argument == "ascii")
        {
            binary = argument == "binary";
            ascii = !binary;
        }
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {100000, 1000000};
    for (int count : counts)
    {
        std::printf("-- %d nodes\n", count);
        OzmManager* manager = OzmManager::Create();
        Built built = Build(manager, count);
        Queries(built);
        if (binary) SaveLoad(manager, built, true);
        if (ascii) SaveLoad(manager, built, false);
        Edits(manager, built);
        const auto start = Clock::now();
        manager->Destroy();
        Report("destroy the manager, per node", Nanos(start), count);
    }
    return 0;
}
