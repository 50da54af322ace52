// A scene's members by class on scenes of 100k and 1M nodes (each with
// translation, rotation, scaling and one user property) and a few meshes
// and materials: typed counts, indices and collections, the first query of
// a class and later ones, connects and removals once the typed views exist,
// and a save and load. Beside them, a walk over a std::vector of the
// same pointers. Times are per member (or per call where a call is O(1));
// each figure should stay flat from 10k to 1M. The save and load run in
// the binary and the ASCII form, the load with its processor time, its
// allocations and its peak of live bytes per node beside the file's size.
// Arguments give the node counts to run (for example "100000"), "binary" or
// "ascii" keeps one form, and "steps" runs only the steps whose cost per
// node should not grow with the scene (create, connect, first typed count
// and walk, binary save and load, destroying the scenes), to which "edits"
// adds the connects and removals once typed views exist. Under callgrind
// each reported step is dumped on its own ("step: ..."), so instructions per
// node can be read beside the times.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/io_settings.h"
#include "fileio/native/records/object_collection.h"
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

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label) (void)(label)
#endif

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

double CpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// One step of the table: wall and processor time per item, and under
// callgrind a dump of the step's instructions alone.
class Step
{
public:
    explicit Step(const char* label) : mLabel(label)
    {
        CALLGRIND_ZERO_STATS;
        mCpu = CpuNanos();
        mStart = Clock::now();
    }
    void End(double items)
    {
        const double wall = Nanos(mStart);
        const double cpu = CpuNanos() - mCpu;
        const std::string dump = "step: " + mLabel;
        CALLGRIND_DUMP_STATS_AT(dump.c_str());
        std::printf("  %-52s %10.1f ns/item %10.1f cpu ns/item  (%.0f items, %.1f ms)\n", mLabel.c_str(), wall / items,
                    cpu / items, items, wall / 1e6);
    }

private:
    std::string mLabel;
    Clock::time_point mStart;
    double mCpu;
};

// Hooks that keep the bytes live (as the allocator counts them) and their
// peak since they were installed, and count the blocks taken (allocated or
// grown) and given back.
class PeakHooks
{
public:
    PeakHooks() : mSaved(OzmGetMemoryHooks())
    {
        sLive = sPeak = sBlocks = sFrees = 0;
        OzmSetMemoryHooks({&Free, &Malloc, &Calloc, &Realloc});
    }
    ~PeakHooks() { OzmSetMemoryHooks(mSaved); }
    PeakHooks(const PeakHooks&) = delete;
    PeakHooks& operator=(const PeakHooks&) = delete;
    static long long Live() { return sLive; }
    static long long Peak() { return sPeak; }
    static long long Blocks() { return sBlocks; }
    static long long Frees() { return sFrees; }

private:
    // Blocks made before the hooks came are given back through them too.
    static void* Took(void* block)
    {
        ++sBlocks;
        if (block) sLive += (long long)malloc_usable_size(block);
        if (sLive > sPeak) sPeak = sLive;
        return block;
    }
    static void* Malloc(size_t size) { return Took(std::malloc(size)); }
    static void* Calloc(size_t count, size_t size) { return Took(std::calloc(count, size)); }
    static void* Realloc(void* block, size_t size)
    {
        if (block) sLive -= (long long)malloc_usable_size(block);
        return Took(std::realloc(block, size));
    }
    static void Free(void* block)
    {
        if (!block) return;
        ++sFrees;
        sLive -= (long long)malloc_usable_size(block);
        std::free(block);
    }
    static inline long long sLive, sPeak, sBlocks, sFrees;
    OzmMemoryHooks mSaved;
};

volatile uintptr_t gSink;

struct Built
{
    OzmScene* mScene;
    std::vector<OzmObject*> mNodes;
    std::vector<OzmObject*> mMeshes;
    std::vector<OzmObject*> mMaterials;
};

// count nodes under the root; one mesh per 100 nodes, one material per 1000.
// The nodes are made first, then parented, which brings them into the scene.
Built Build(OzmManager* manager, int count)
{
    Built built;
    built.mScene = OzmScene::Create(manager, "Bench");
    OzmNode* root = built.mScene->GetRootNode();
    built.mNodes.reserve(size_t(count));
    Step create("create (T/R/S and a user property set)");
    for (int i = 0; i < count; ++i)
    {
        std::string name = "n" + std::to_string(i);
        OzmNode* node = OzmNode::Create(manager, name.c_str());
        const OzmDouble3 translation(i, i * 0.5, -i), rotation(0.0, i % 360, 0.0), scaling(1.0, 2.0, 1.0);
        node->LclTranslation.Set(&translation, eOzmDouble3);
        node->LclRotation.Set(&rotation, eOzmDouble3);
        node->LclScaling.Set(&scaling, eOzmDouble3);
        OzmProperty mass = OzmProperty::Create(node->RootProperty, OzmDoubleDT, "Mass");
        mass.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        double value = i * 0.25;
        mass.Set(&value, eOzmDouble);
        built.mNodes.push_back(node);
        if (i % 100 == 0)
        {
            OzmMesh* mesh = OzmMesh::Create(manager, ("m" + std::to_string(i)).c_str());
            mesh->InitControlPoints(4);
            node->SetNodeAttribute(mesh);
            built.mMeshes.push_back(mesh);
        }
        if (i % 1000 == 0)
        {
            OzmSurfaceMaterial* material =
                i % 2000 == 0 ? static_cast<OzmSurfaceMaterial*>(OzmSurfacePhong::Create(manager, "phong"))
                              : static_cast<OzmSurfaceMaterial*>(OzmSurfaceLambert::Create(manager, "lambert"));
            node->AddMaterial(material);
            built.mMaterials.push_back(material);
        }
    }
    create.End(count);
    Step connect("connect: parent under the root, into the scene");
    for (OzmObject* node : built.mNodes) root->AddChild(static_cast<OzmNode*>(node));
    connect.End(count);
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

// The first typed count (which builds the scene's view of its nodes) and a
// walk by index over it: the steps of the table.
void FirstQueries(Built& built)
{
    OzmScene* scene = built.mScene;
    const int members = scene->GetSrcObjectCount();
    const int nodes = int(built.mNodes.size());
    Step first("first GetNodeCount, per scene member");
    int count = scene->GetNodeCount();
    first.End(members);
    Step walk("GetNode(i) over every node, per node");
    uintptr_t sum = 0;
    for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
    walk.End(nodes + 1);
    gSink = sum + uintptr_t(count);
}

void Queries(Built& built)
{
    OzmScene* scene = built.mScene;
    const int members = scene->GetSrcObjectCount();
    const int nodes = int(built.mNodes.size());

    auto start = Clock::now();
    int count = 0;
    for (int i = 0; i < 1000; ++i) count += scene->GetNodeCount();
    Report("later GetNodeCount, per call", Nanos(start), 1000);
    uintptr_t sum = 0;
    Baseline(built.mNodes, "baseline: std::vector of the nodes, per node");
    start = Clock::now();
    for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
    Report("GetNode(i) over every node again, per node", Nanos(start), nodes + 1);
    start = Clock::now();
    for (int i = 0, n = scene->GetSrcObjectCount(); i < n; ++i) sum += uintptr_t(scene->GetSrcObject(i));
    Report("GetSrcObject(i) over every member, per member", Nanos(start), members);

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
    int count = 0;
    Step adding("AddNode then two typed counts, per node");
    for (int i = 0; i < extra; ++i)
    {
        OzmNode* node = OzmNode::Create(manager, "extra");
        scene->AddNode(node);
        count += scene->GetNodeCount() + scene->GetGeometryCount();
        added.push_back(node);
    }
    adding.End(extra);

    // Removals from the middle of the member list: one in a hundred nodes,
    // so the first removal's making of the lists' indexes weighs the same
    // at every size.
    const int removals = std::max(100, int(built.mNodes.size() / 100));
    Step removing("RemoveNode from the middle then a count, per node");
    for (int i = 0; i < removals; ++i)
    {
        OzmObject* node = built.mNodes[built.mNodes.size() / 2 + size_t(i)];
        scene->RemoveNode(static_cast<OzmNode*>(node));
        count += scene->GetNodeCount();
    }
    removing.End(removals);
    Step back("AddNode back, per node");
    for (int i = 0; i < removals; ++i)
        scene->AddNode(static_cast<OzmNode*>(built.mNodes[built.mNodes.size() / 2 + size_t(i)]));
    back.End(removals);
    // Children taken from the root in a scattered order, then given back.
    std::vector<OzmNode*> scattered;
    for (int i = 0; i < removals; ++i)
        scattered.push_back(static_cast<OzmNode*>(built.mNodes[size_t(i) * 7919 % built.mNodes.size()]));
    Step unparent("RemoveChild at scattered places of the root, per node");
    for (OzmNode* node : scattered) root->RemoveChild(node);
    unparent.End(removals);
    for (OzmNode* node : scattered) root->AddChild(node);
    Step destroy("destroy the added nodes, per node");
    for (OzmNode* node : added) node->Destroy();
    destroy.End(extra);
    gSink = uintptr_t(count);
}

long long ReadStatusKiB(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file) return -1;
    char line[256];
    long long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), file))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atoll(line + length + 1);
    std::fclose(file);
    return value;
}

// Saves the scene in one form and loads it into a manager of its own: wall
// and processor time per node, the blocks the load took (allocated or
// grown) and gave back through the SDK's hooks, and the peak of the live
// bytes (by the hooks) and of the resident set during the load, per node
// beside the file's size. Then the loaded scene is destroyed, then its
// manager.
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
        std::snprintf(label, sizeof(label), "%s save, per node", form);
        Step save(label);
        const bool ok = writer.FileCreate(path.c_str()) && writer.Write(built.mScene);
        writer.FileClose();
        save.End(nodes);
        settings->Destroy();
        if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
    }
    {
        const double fileBytes = double(std::filesystem::file_size(path));
        OzmManager* other = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(other, "");
        OzmStatus status;
        long long blocks = 0, frees = 0, peak = 0, live = 0;
        bool ok = false;
        // The resident set's peak starts again from here.
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w"))
        {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const long long rssBefore = ReadStatusKiB("VmRSS");
        {
            std::snprintf(label, sizeof(label), "%s load, per node", form);
            PeakHooks peakHooks;
            Step load(label);
            {
                OzmReaderOzm7 reader(*other, nullptr, 0, status);
                ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
                reader.FileClose();
            }
            load.End(nodes);
            blocks = PeakHooks::Blocks();
            frees = PeakHooks::Frees();
            peak = PeakHooks::Peak();
            live = PeakHooks::Live();
        }
        const long long rssPeak = ReadStatusKiB("VmHWM");
        std::printf("  %-52s %10.2f blocks/node, %.2f frees/node\n", (std::string(form) + " load, allocations").c_str(),
                    double(blocks) / nodes, double(frees) / nodes);
        std::printf(
            "  %-52s %10.1f B/node peak, %.1f B/node kept, file %.1f B/node; resident peak growth %.1f B/node\n",
            (std::string(form) + " load, memory").c_str(), double(peak) / nodes, double(live) / nodes,
            fileBytes / nodes, double(rssPeak - rssBefore) * 1024.0 / nodes);
        if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
        if (binary)
        {
            const auto start = Clock::now();
            uintptr_t sum = 0;
            for (int i = 0, n = scene->GetNodeCount(); i < n; ++i) sum += uintptr_t(scene->GetNode(i));
            Report("loaded scene: GetNode(i) over every node, per node", Nanos(start), nodes);
            gSink = sum;
        }
        std::snprintf(label, sizeof(label), "destroy the %s-loaded scene, per node", form);
        Step destroy(label);
        scene->Destroy(true);
        destroy.End(nodes);
        std::snprintf(label, sizeof(label), "destroy the %s-loaded scene's manager, per node", form);
        Step destroyManager(label);
        other->Destroy();
        destroyManager.End(nodes);
    }
    std::filesystem::remove(path);
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    bool binary = true, ascii = true, steps = false, edits = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "binary" || argument == "ascii")
        {
            binary = argument == "binary";
            ascii = !binary;
        }
        else if (argument == "steps")
            steps = true;
        else if (argument == "edits")
            edits = true;
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (steps) binary = true, ascii = false;
    if (counts.empty()) counts = {10000, 100000, 1000000};
    for (int count : counts)
    {
        std::printf("-- %d nodes\n", count);
        OzmManager* manager = OzmManager::Create();
        Built built = Build(manager, count);
        FirstQueries(built);
        if (!steps) Queries(built);
        if (binary) SaveLoad(manager, built, true);
        if (ascii) SaveLoad(manager, built, false);
        if (!steps || edits) Edits(manager, built);
        Step destroy("destroy the scene, per node");
        built.mScene->Destroy(true);
        destroy.End(count);
        Step destroyManager("destroy the manager, per node");
        manager->Destroy();
        destroyManager.End(count);
    }
    return 0;
}
