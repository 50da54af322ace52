// Version-6 native files: what an importer learns before the import (its
// options and the statistics) against the whole load of the same binary
// file of 100,000 objects; and whole loads of 10,000 and 100,000 objects
// joined by connections, the version-6 file (connections by record name)
// beside the version-7 file of the same scene (connections by id). Files go
// to a temporary folder of this program's own.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/statistics.h"
#include "objects/display_layer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

constexpr int kVersion7Binary = 0;
constexpr int kVersion6Binary = 3;

// count layers, each the source of the one before it.
bool WriteScene(const std::string& path, int count, int writerId)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmObject* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "layer%d", i);
        OzmDisplayLayer* layer = OzmDisplayLayer::Create(scene, name);
        if (previous) previous->RootProperty.ConnectSrcObject(layer);
        previous = layer;
    }
    OzmExporter* exporter = OzmExporter::Create(manager, "");
    bool ok = exporter->Initialize(path.c_str(), writerId) && exporter->Export(scene);
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), exporter->GetStatus().GetErrorString());
    manager->Destroy();
    return ok;
}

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

void Options(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmImporter* importer = OzmImporter::Create(manager, "");
    OzmStatistics statistics;
    if (!importer->Initialize(path.c_str()) || !importer->GetImportOptions() || !importer->GetStatistics(&statistics))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), importer->GetStatus().GetErrorString());
    OzmBenchOpaque(statistics);
    manager->Destroy();
}
}  // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / ("ozm-v6-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const int counts[] = {10'000, 100'000};
    std::string six[2], seven[2];
    for (int i = 0; i < 2; ++i)
    {
        six[i] = (folder / ("six" + std::to_string(counts[i]) + ".ozm")).string();
        seven[i] = (folder / ("seven" + std::to_string(counts[i]) + ".ozm")).string();
        if (!WriteScene(six[i], counts[i], kVersion6Binary) || !WriteScene(seven[i], counts[i], kVersion7Binary))
            return 1;
    }

    OzmBenchRun run;
    run.repeats = 3;
    run.unit = "file";
    OzmBenchCompare(
        "v6 options and statistics, 1e5 objects", run, [&] { Options(six[1]); }, "v6 whole load of the file",
        [&] { Load(six[1]); });

    OzmBenchResult loads[2];
    for (int i = 0; i < 2; ++i)
    {
        OzmBenchRun perObject = run;
        perObject.ops = counts[i];
        perObject.unit = "object";
        loads[i] = OzmBenchCompare(
                       OzmBenchLabel("v6 load, %d objects", counts[i]), perObject, [&] { Load(six[i]); },
                       "v7 load of the same scene", [&] { Load(seven[i]); })
                       .ours;
    }
    std::printf("v6 load time, 1e5 objects / 1e4 objects: %.2f (10 would be linear)\n",
                loads[0].seconds > 0 ? loads[1].seconds / loads[0].seconds : 0.0);
    fs::remove_all(folder);
    return 0;
}
