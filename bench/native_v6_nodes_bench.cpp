// Version-6 save and load of the node scene of save_load_bench.py (each
// node a transform and three user properties) beside version 7 of the same
// scene and beside reading the file's bytes with no parsing, in one run.
//
//   native_v6_nodes_bench [nodes]               timings (default 100,000)
//   native_v6_nodes_bench nodes save6|save7|load6|load7
//                                               one phase only, for a
//                                               profiler (load phases save
//                                               their file first; count a
//                                               save with --toggle-collect=
//                                               'OzmExporter::Export(*')
//   native_v6_nodes_bench nodes save6|save7 path
//                                               writes to path at a pinned
//                                               time (to compare the bytes
//                                               of two builds)
//   native_v6_nodes_bench nodes read path       loads a file written before,
//                                               nothing else (for a profiler)
// Files go to a temporary folder of this program's own.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_timer.h"
#include "fileio/importer.h"
#include "native_save_load.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/clock.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

constexpr int kVersion7Binary = 0;
constexpr int kVersion6Binary = 3;

OzmScene* MakeScene(OzmManager* manager, int count)
{
    OzmScene* scene = OzmScene::Create(manager, "Bench");
    OzmNode* root = scene->GetRootNode();
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "n%d", i);
        OzmNode* node = OzmNode::Create(scene, name);
        const OzmDouble3 translation(i, i * 0.5, -i), rotation(0.0, i % 360, 0.0);
        node->LclTranslation.Set(&translation, eOzmDouble3);
        node->LclRotation.Set(&rotation, eOzmDouble3);
        const double mass = i * 0.25;
        OzmProperty property = OzmProperty::Create(node, OzmDoubleDT, "Mass");
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        property.Set(&mass, eOzmDouble);
        property = OzmProperty::Create(node, OzmIntDT, "Index");
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        property.Set(&i, eOzmInt);
        std::snprintf(name, sizeof(name), "t%d", i % 97);
        const OzmString tag(name);
        property = OzmProperty::Create(node, OzmStringDT, "Tag");
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        property.Set(&tag, eOzmString);
        root->AddChild(node);
    }
    return scene;
}

void Load(const std::string& path, int count)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(scene))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), importer->GetStatus().GetErrorString());
    else if (scene->GetNodeCount() != count + 1)
        std::fprintf(stderr, "%s: %d nodes read\n", path.c_str(), scene->GetNodeCount());
    OzmBenchOpaque(scene);
    manager->Destroy();
}

// What a version-6 load of this scene must make, built from values already
// in memory: the nodes, each with the null attribute that a model written
// without attribute reads back with. No reader of the file can take less.
void BuildInMemory(int count)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = MakeScene(manager, count);
    for (int i = 1; i <= count; ++i) scene->GetNode(i)->SetNodeAttribute(OzmNull::Create(scene, ""));
    OzmBenchOpaque(scene);
    manager->Destroy();
}

void ReadRaw(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    std::streamsize read = file.gcount();
    OzmBenchOpaque(read);
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const char* phase = argc > 2 ? argv[2] : nullptr;
    if (phase && argc > 3 && std::strcmp(phase, "read") == 0)
    {
        Load(argv[3], count);
        return 0;
    }
    const fs::path folder = fs::temp_directory_path() / ("ozm-v6-nodes-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string six = (folder / "six.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = MakeScene(manager, count);
    if (phase)
    {
        const bool v6 = std::strchr(phase, '6') != nullptr;
        const std::string& path = argc > 3 ? std::string(argv[3]) : v6 ? six : seven;
        OzmPlatformCalendarTime pinned;
        pinned.year = 2026;
        pinned.month = 1;
        pinned.day = 2;
        if (argc > 3) OzmPlatformPinClock(&pinned);
        const bool saved = OzmBenchSave(manager, scene, path, v6 ? kVersion6Binary : kVersion7Binary);
        manager->Destroy();
        if (saved && std::strncmp(phase, "load", 4) == 0) Load(path, count);
        fs::remove_all(folder);
        return saved ? 0 : 1;
    }

    OzmBenchRun run;
    run.repeats = 3;
    run.ops = count;
    run.unit = "node";
    // Each save writes a new file, as a first save does: replacing a file
    // costs the file system a flush of its own, which grows with the file.
    // What the saves before wrote is flushed first, so that no save is held
    // back by their write-back.
    const auto saveNew = [&](const std::string& path, int writerId) {
        {
            OzmBenchUntimed untimed;
            fs::remove(path);
            ::sync();
        }
        OzmBenchSave(manager, scene, path, writerId);
    };
    OzmBenchCompare(
        OzmBenchLabel("v6 save, %d nodes", count), run, [&] { saveNew(six, kVersion6Binary); },
        "v7 save of the same scene", [&] { saveNew(seven, kVersion7Binary); });
    manager->Destroy();
    OzmBenchCompare(
        "v6 load", run, [&] { Load(six, count); }, "v7 load of the same scene", [&] { Load(seven, count); });
    std::vector<char> bytes(size_t(fs::file_size(six)));
    OzmBenchCompare(
        "v6 load", run, [&] { Load(six, count); }, "its bytes read", [&] { ReadRaw(six, bytes); });
    OzmBenchCompare(
        "its objects built in memory", run, [&] { BuildInMemory(count); }, "its bytes read",
        [&] { ReadRaw(six, bytes); });
    std::printf("file sizes: v6 %.1f MiB, v7 %.1f MiB\n", double(fs::file_size(six)) / 1048576.0,
                double(fs::file_size(seven)) / 1048576.0);
    fs::remove_all(folder);
    return 0;
}
