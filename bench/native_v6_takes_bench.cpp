// Version-6 takes: a scene of 1,000 animated nodes, each with 9 curves of 100
// keys (translation, rotation and scaling), saved and loaded as a binary
// version-6 file (legacy channels in takes) beside the version-7 file of the
// same animation in the same run, and beside writing and reading the raw key
// arrays of the same keys to and from a file: per curve its times (8 bytes a
// key), values (4) and flags (interpolation and tangent mode, 4), the data a
// version-6 key list holds for these keys; and beside reading those arrays
// and building the same animation from them through the API, what any
// reader of the file must at least do (and, for the save, gathering every
// key through the API and writing the arrays). Files go to a temporary
// folder of this program's own. A phase argument (save6, save7, load6, load7)
// (or writeraw, readraw, buildraw) does that one step once, for a profiler; a load
// saves its file first. A folder after the phase keeps the file written
// there.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

constexpr int kVersion7Binary = 0;
constexpr int kVersion6Binary = 3;
constexpr int kNodes = 1000;
constexpr int kKeys = 100;
constexpr int kCurves = kNodes * 9;

// The keys of every curve as plain arrays, curve after curve.
struct RawKeys
{
    std::vector<OzmLongLong> times;
    std::vector<float> values;
    std::vector<OzmUInt32> flags;
};

// The bench's scene: per node a curve node on each of translation, rotation
// and scaling, each channel a curve whose keys fill(curve, channel) sets.
template <class Fill>
OzmScene* BuildAnimation(OzmManager* manager, const char* sceneName, Fill&& fill)
{
    OzmScene* scene = OzmScene::Create(manager, sceneName);
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "take");
    OzmAnimLayer* layer = OzmAnimLayer::Create(scene, "base");
    stack->AddMember(layer);
    for (int n = 0; n < kNodes; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "node%d", n);
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        OzmProperty* properties[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
        for (OzmProperty* property : properties)
        {
            OzmAnimCurveNode* curveNode = layer->CreateCurveNode(*property);
            for (int c = 0; c < 3; ++c)
            {
                OzmAnimCurve* curve = OzmAnimCurve::Create(scene, name);
                curve->KeyModifyBegin();
                fill(curve, c);
                curve->KeyModifyEnd();
                curveNode->ConnectToChannel(curve, c);
            }
        }
    }
    return scene;
}

OzmScene* MakeScene(OzmManager* manager, RawKeys& raw)
{
    return BuildAnimation(manager, "Scene", [&](OzmAnimCurve* curve, int channel) {
        for (int k = 0; k < kKeys; ++k)
        {
            OzmTime time;
            time.SetSecondDouble(k / 30.0);
            const int index = curve->KeyAdd(time);
            curve->KeySetValue(index, float(k % 17) * 0.5f + float(channel));
        }
        for (int k = 0; k < kKeys; ++k)
        {
            raw.times.push_back(curve->KeyGetTime(k).Get());
            raw.values.push_back(curve->KeyGetValue(k));
            raw.flags.push_back(OzmUInt32(curve->KeyGetInterpolation(k)) |
                                OzmUInt32(curve->KeyGetTangentMode(k, true)));
        }
    });
}

bool Save(OzmManager* manager, OzmScene* scene, const std::string& path, int writerId)
{
    OzmExporter* exporter = OzmExporter::Create(manager, "");
    const bool ok = exporter->Initialize(path.c_str(), writerId) && exporter->Export(scene);
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), exporter->GetStatus().GetErrorString());
    exporter->Destroy();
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

// The raw key arrays of every curve: what a format without structure costs.
void WriteRaw(const std::string& path, const RawKeys& raw)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    for (int c = 0; c < kCurves; ++c)
    {
        const size_t first = size_t(c) * kKeys;
        std::fwrite(raw.times.data() + first, sizeof(OzmLongLong), kKeys, file);
        std::fwrite(raw.values.data() + first, sizeof(float), kKeys, file);
        std::fwrite(raw.flags.data() + first, sizeof(OzmUInt32), kKeys, file);
    }
    std::fclose(file);
}

void ReadRaw(const std::string& path, RawKeys& raw)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    size_t read = 0;
    for (int c = 0; c < kCurves; ++c)
    {
        const size_t first = size_t(c) * kKeys;
        read += std::fread(raw.times.data() + first, sizeof(OzmLongLong), kKeys, file);
        read += std::fread(raw.values.data() + first, sizeof(float), kKeys, file);
        read += std::fread(raw.flags.data() + first, sizeof(OzmUInt32), kKeys, file);
    }
    std::fclose(file);
    OzmBenchOpaque(read);
}

// The floor of any writer of this animation: every curve's keys gathered
// from the scene through the API into the raw arrays, then written.
void GatherAndWriteRaw(OzmScene* scene, const std::string& path, RawKeys& raw)
{
    const OzmCriteria curves = OzmCriteria::ObjectType(OzmAnimCurve::ClassId);
    const int count = scene->GetSrcObjectCount(curves);
    size_t key = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* curve = static_cast<const OzmAnimCurve*>(scene->GetSrcObject(curves, i));
        const int keys = curve->KeyGetCount();
        for (int k = 0; k < keys && key < raw.times.size(); ++k, ++key)
        {
            raw.times[key] = curve->KeyGetTime(k).Get();
            raw.values[key] = curve->KeyGetValue(k);
            raw.flags[key] = OzmUInt32(curve->KeyGetInterpolation(k)) | OzmUInt32(curve->KeyGetTangentMode(k, true));
        }
    }
    WriteRaw(path, raw);
}

// The floor of any reader of this animation: the raw key arrays read, then
// the same nodes, curve nodes and curves made through the API in a new scene
// with each curve's keys set in place (no file structure, no search), and
// the scene destroyed, as a load's figure includes.
void BuildFromRaw(const std::string& path, RawKeys& raw)
{
    ReadRaw(path, raw);
    OzmManager* manager = OzmManager::Create();
    size_t key = 0;
    OzmScene* scene = BuildAnimation(manager, "", [&](OzmAnimCurve* curve, int) {
        curve->ResizeKeyBuffer(kKeys);
        for (int k = 0; k < kKeys; ++k, ++key)
        {
            const OzmUInt32 flags = raw.flags[key];
            curve->KeySet(k, OzmTime(raw.times[key]), raw.values[key],
                          OzmAnimCurveDef::EInterpolationType(flags & 0x0eu),
                          OzmAnimCurveDef::ETangentMode(flags & ~0x0eu));
        }
    });
    OzmBenchOpaque(scene);
    manager->Destroy();
}
}  // namespace

int main(int argc, char** argv)
{
    const char* phase = argc > 1 ? argv[1] : nullptr;
    const bool keep = argc > 2;
    const fs::path folder =
        keep ? fs::path(argv[2]) : fs::temp_directory_path() / ("ozm-v6-takes-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string six = (folder / "six.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();
    const std::string raw = (folder / "keys.raw").string();
    OzmManager* manager = OzmManager::Create();
    RawKeys keys;
    keys.times.reserve(size_t(kCurves) * kKeys);
    keys.values.reserve(size_t(kCurves) * kKeys);
    keys.flags.reserve(size_t(kCurves) * kKeys);
    OzmScene* scene = MakeScene(manager, keys);
    if (phase && std::strstr(phase, "raw"))
    {
        WriteRaw(raw, keys);
        if (std::strncmp(phase, "read", 4) == 0) ReadRaw(raw, keys);
        if (std::strncmp(phase, "build", 5) == 0) BuildFromRaw(raw, keys);
        manager->Destroy();
        if (!keep) fs::remove_all(folder);
        return 0;
    }
    if (phase)
    {
        const bool v6 = std::strchr(phase, '6') != nullptr;
        const std::string& path = v6 ? six : seven;
        const bool saved = Save(manager, scene, path, v6 ? kVersion6Binary : kVersion7Binary);
        manager->Destroy();
        if (saved && std::strncmp(phase, "load", 4) == 0) Load(path);
        if (!keep) fs::remove_all(folder);
        return saved ? 0 : 1;
    }

    OzmBenchRun run;
    run.repeats = 3;
    run.ops = double(kCurves) * kKeys;
    run.unit = "key";
    OzmBenchCompare(
        "v6 save, 1,000 nodes x 9 curves x 100 keys", run, [&] { Save(manager, scene, six, kVersion6Binary); },
        "v7 save of the same animation", [&] { Save(manager, scene, seven, kVersion7Binary); });
    OzmBenchCompare(
        "v6 save", run, [&] { Save(manager, scene, six, kVersion6Binary); }, "raw key arrays written",
        [&] { WriteRaw(raw, keys); });
    OzmBenchCompare(
        "v6 save", run, [&] { Save(manager, scene, six, kVersion6Binary); },
        "keys gathered through the API and written raw", [&] { GatherAndWriteRaw(scene, raw, keys); });
    OzmBenchCompare(
        "v6 load", run, [&] { Load(six); }, "v7 load of the same animation", [&] { Load(seven); });
    OzmBenchCompare(
        "v6 load", run, [&] { Load(six); }, "raw key arrays read", [&] { ReadRaw(raw, keys); });
    OzmBenchCompare(
        "v6 load", run, [&] { Load(six); }, "raw keys read and built through the API",
        [&] { BuildFromRaw(raw, keys); });
    OzmBenchCompare(
        "v7 load", run, [&] { Load(seven); }, "raw keys read and built through the API",
        [&] { BuildFromRaw(raw, keys); });
    manager->Destroy();
    fs::remove_all(folder);
    return 0;
}
