// Version-5 files beside version-7 files: save and load of a scene of
// 100,000 nodes (transforms, a null each, two user properties), and the
// raw read of the version-5 file (every record walked through the codec,
// no object made) that bounds its load. Peak memory of each step is the
// high-water mark of this program run anew for that step alone.
//
//   native_v5_bench [nodes]
//   native_v5_bench --step build|save5|save7|load|raw <path> <nodes>
//   native_v5_bench --convert v5|text <in> <out>
//
// The second form runs one step alone and prints its peak memory in KiB;
// an instruction counter such as callgrind then counts that step with
// every thread it starts (subtract "build" from the save steps).
// The third form loads any file and saves it as version 5 ("v5") or as
// version-7 text ("text"): a load before and after a change to the reader
// gives the same text.
//
// bench/native_v5_usd_bench.py runs this program and usd-core's .usdc save
// and load of the same scene in one run.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "native_save_load.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

// Groups of 100 nodes under the root: a parent and its 99 children.
OzmScene* BuildScene(OzmManager* manager, int count)
{
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmNode* parent = nullptr;
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "node%d", i);
        OzmNode* node = OzmNode::Create(scene, name);
        if (i % 100 == 0)
        {
            scene->GetRootNode()->AddChild(node);
            parent = node;
        }
        else
            parent->AddChild(node);
        const OzmDouble3 t(i * 0.5, 1.0, -2.0), r(0.0, i % 360, 0.0);
        node->LclTranslation.Set(&t, eOzmDouble3);
        node->LclRotation.Set(&r, eOzmDouble3);
        node->SetNodeAttribute(OzmNull::Create(scene, ""));
        OzmProperty speed = OzmProperty::Create(node, OzmDoubleDT, "Speed (Number)");
        speed.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        const double value = i;
        speed.Set(&value, eOzmDouble);
        speed.SetLimits(0.0, 1e6);
        OzmProperty flag = OzmProperty::Create(node, OzmBoolDT, "Flag (Bool)");
        flag.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    }
    return scene;
}

// Every field of a block, its values read, blocks entered.
long long WalkBlock(OzmIO& io, int depth)
{
    long long values = 0;
    static const char* const kNames[] = {
        "Model", "Version",          "MultiLayer", "MultiTake",    "Culling", "Limits",  "TAuto",   "RAuto",
        "SAuto", "AnimatedProperty", "Animated",   "UserProperty", "Name",    "Type",    "Label",   "Min",
        "Max",   "TypeFlags",        "Properties", "Size",         "Channel", "Default", "Children"};
    for (const char* name : kNames)
    {
        while (io.BeginFieldRead(name))
        {
            while (io.GetRemainingValueCount() > 0)
            {
                const char type = io.GetNextValueType();
                if (type == 'S')
                {
                    char first = *io.ReadValueString();
                    OzmBenchOpaque(first);
                }
                else
                {
                    double value = io.ReadValueDouble();
                    OzmBenchOpaque(value);
                }
                ++values;
            }
            if (depth < 8 && io.BeginBlockRead())
            {
                values += WalkBlock(io, depth + 1);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    }
    return values;
}

void RawRead(const std::string& path)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    if (!io.OpenProject(path.c_str(), nullptr, false, true))
    {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
        return;
    }
    long long values = WalkBlock(io, 0);
    OzmBenchOpaque(values);
    io.CloseProject();
}

// The peak resident size, in MiB, of this program run anew for one step
// alone ("--step <name> <path> <count>"), which prints its own high-water
// mark (VmHWM starts afresh with the new program image).
double PeakMiB(const char* step, const std::string& path, int count)
{
    const std::string command =
        "/proc/" + std::to_string(::getpid()) + "/exe --step " + step + " '" + path + "' " + std::to_string(count);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double kib = -1;
    if (std::fscanf(pipe, "%lf", &kib) != 1) kib = -1;
    pclose(pipe);
    return kib / 1024.0;
}

double HighWaterKiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof(line), status))
        if (std::sscanf(line, "VmHWM: %lf", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

int RunStep(const std::string& step, const std::string& path, int count)
{
    if (step == "load")
        OzmBenchLoad(path);
    else if (step == "raw")
        RawRead(path);
    else if (step == "build" || step == "save5" || step == "save7")
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = BuildScene(manager, count);
        if (step == "save5")
            OzmBenchSaveV5(manager, scene, path);
        else if (step == "save7")
            OzmBenchSaveV7(manager, scene, path);
        manager->Destroy();
    }
    std::printf("%.0f\n", HighWaterKiB());
    return 0;
}

int Convert(const std::string& form, const std::string& in, const std::string& out)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    bool ok = importer->Initialize(in.c_str()) && importer->Import(scene);
    if (!ok) std::fprintf(stderr, "%s: %s\n", in.c_str(), importer->GetStatus().GetErrorString());
    importer->Destroy();
    // Writer 1: version-7 text.
    if (ok) ok = form == "v5" ? OzmBenchSaveV5(manager, scene, out) : OzmBenchSave(manager, scene, out, 1);
    manager->Destroy();
    return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--convert") return Convert(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::string(argv[1]) == "--step") return RunStep(argv[2], argv[3], std::atoi(argv[4]));
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const fs::path folder = fs::temp_directory_path() / ("ozm-v5-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string five = (folder / "five.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();

    OzmBenchRun run;
    run.repeats = 3;
    run.ops = count;
    run.unit = "node";
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildScene(manager, count);
    bool ok = true;
    const OzmBenchPair save = OzmBenchCompare(
        OzmBenchLabel("v5 save, %d nodes", count), run, [&] { ok = OzmBenchSaveV5(manager, scene, five) && ok; },
        "v7 save of the same scene", [&] { ok = OzmBenchSaveV7(manager, scene, seven) && ok; });
    manager->Destroy();
    if (!ok) return 1;
    const OzmBenchPair load = OzmBenchCompare(
        OzmBenchLabel("v5 load, %d nodes", count), run, [&] { OzmBenchLoad(five); }, "v7 load of the same scene",
        [&] { OzmBenchLoad(seven); });
    const OzmBenchPair raw = OzmBenchCompare(
        OzmBenchLabel("v5 load, %d nodes", count), run, [&] { OzmBenchLoad(five); }, "raw read of the v5 file",
        [&] { RawRead(five); });
    std::printf("ratios v5/v7: save %.2f, load %.2f; v5 load / raw read %.2f\n", save.Ratio(), load.Ratio(),
                raw.Ratio());
    std::printf("file sizes: v5 %.1f MiB, v7 %.1f MiB\n", double(fs::file_size(five)) / 1048576.0,
                double(fs::file_size(seven)) / 1048576.0);
    std::printf("peak memory: v5 load %.0f MiB, v7 load %.0f MiB, raw read %.0f MiB\n", PeakMiB("load", five, count),
                PeakMiB("load", seven, count), PeakMiB("raw", five, count));
    std::printf("peak memory: build and v5 save %.0f MiB, build and v7 save %.0f MiB\n", PeakMiB("save5", five, count),
                PeakMiB("save7", seven, count));
    fs::remove_all(folder);
    return 0;
}
