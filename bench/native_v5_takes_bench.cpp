// Version-5 takes beside version-7 files: save and load of two takes on
// 1,000 nodes with keyed translation, rotation and scaling (100 keys per
// curve, 1.8 million keys in all), each row with the version-7 file of the
// same scene as its peer. With a BVH path the same motion (one take, the
// nodes as a joint chain of 1,000, 100 frames) is also written there for
// bench/native_v5_takes_bvh_bench.py, which times bvhio reading it.
//
//   native_v5_takes_bench [nodes] [bvh path]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "native_save_load.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;
// Key k stands at k / 30 seconds, so 100 keys run from 0 to 3.3 seconds.
constexpr int kKeys = 100;
constexpr double kFrame = 1.0 / 30.0;

// Gives both the scene and the BVH file their numbers, so the two hold the same motion. Node 20,
// curve 4, key 13, take 1 gives 1.5 + 12 + 7 + 0.75 = 21.25. Each term is a multiple of 0.25,
// which a float holds exactly.
float Value(int node, int curve, int key, int take)
{
    return float((node % 17) * 0.5 + curve * 3.0 + take * 7.0) + float(key % 10) * 0.25f;
}

// Keys the three components of one property on one take's layer. The argument first is the
// property's offset among a node's nine curves: 0 for translation, 3 for rotation, 6 for scaling,
// so rotation's second component is curve 4.
void KeyProperty(OzmProperty property, OzmAnimLayer* layer, int node, int first, int take)
{
    OzmAnimCurveNode* curves = property.GetCurveNode(layer, true);
    for (int c = 0; c < 3; ++c)
    {
        OzmAnimCurve* curve = curves->CreateCurve(curves->GetName(), c);
        curve->KeyModifyBegin();
        // The buffer gets its full size up front because KeySet below fills slots by index, in
        // rising time order, between the begin and end of the edit.
        curve->ResizeKeyBuffer(kKeys);
        for (int k = 0; k < kKeys; ++k)
        {
            OzmTime time;
            time.SetSecondDouble(k * kFrame);
            curve->KeySet(k, time, Value(node, first + c, k, take), OzmAnimCurveDef::eInterpolationLinear);
        }
        curve->KeyModifyEnd();
    }
}

// Makes one stack with one layer per take, then keys every node on both layers, so the takes
// animate the same properties independently.
OzmScene* BuildScene(OzmManager* manager, int count)
{
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmAnimLayer* layers[2];
    const char* takes[2] = {"Walk", "Run"};
    for (int t = 0; t < 2; ++t)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(scene, takes[t]);
        layers[t] = OzmAnimLayer::Create(scene, "Base");
        stack->AddMember(layers[t]);
    }
    OzmNode* parent = scene->GetRootNode();
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joint%d", i);
        OzmNode* node = OzmNode::Create(scene, name);
        parent->AddChild(node);
        // Each node becomes the parent of the next, so the hierarchy is as deep as the node count.
        parent = node;
        for (int t = 0; t < 2; ++t)
        {
            KeyProperty(node->LclTranslation, layers[t], i, 0, t);
            KeyProperty(node->LclRotation, layers[t], i, 3, t);
            KeyProperty(node->LclScaling, layers[t], i, 6, t);
        }
    }
    return scene;
}

// The first take as a BVH: one chain, nine channels per joint.
void WriteBvh(const std::string& path, int count)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out, "HIERARCHY\n");
    for (int i = 0; i < count; ++i)
        std::fprintf(out,
                     "%s joint%d\n{\n  OFFSET 0 1 0\n  CHANNELS 9 Xposition Yposition Zposition Xrotation "
                     "Yrotation Zrotation Xscale Yscale Zscale\n",
                     i == 0 ? "ROOT" : "JOINT", i);
    std::fprintf(out, "End Site\n{\n  OFFSET 0 1 0\n}\n");
    // The joints above are opened but not closed, since each contains the next. Once the end site
    // has closed itself, one brace per joint is still due.
    for (int i = 0; i < count; ++i) std::fprintf(out, "}\n");
    std::fprintf(out, "MOTION\nFrames: %d\nFrame Time: %.7f\n", kKeys, kFrame);
    for (int k = 0; k < kKeys; ++k)
    {
        // Values must follow the order of the hierarchy and its channels, as a frame line carries
        // no names: curves 0 to 8 match the nine channels, and 1,000 joints make 9,000 numbers per
        // line.
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 9; ++c) std::fprintf(out, "%g ", double(Value(i, c, k, 0)));
        std::fprintf(out, "\n");
    }
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path folder = fs::temp_directory_path() / "ozm_v5_takes_bench";
    fs::create_directories(folder);
    const std::string v5 = (folder / "takes5.ozm").string();
    const std::string v7 = (folder / "takes7.ozm").string();
    if (argc > 2) WriteBvh(argv[2], count);

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildScene(manager, count);
    // Two takes of nine curves each: 10 nodes give 18,000 keys. Starting from a double keeps the
    // product out of int range limits.
    const double keys = double(count) * 2 * 9 * kKeys;
    std::printf("%d nodes, two takes, %.0f keys\n", count, keys);
    const OzmBenchRun run{.rounds = 1, .ops = keys, .unit = "key", .repeats = 3};
    OzmBenchCompare(
        "save v5", run, [&] { OzmBenchSaveV5(manager, scene, v5); }, "v7 save",
        [&] { OzmBenchSaveV7(manager, scene, v7); });
    // Reads the files the save comparison left behind, so it has to run second, and the folder can
    // go only after the sizes are printed.
    OzmBenchCompare(
        "load v5", run, [&] { OzmBenchLoad(v5); }, "v7 load", [&] { OzmBenchLoad(v7); });
    std::printf("v5 %.1f MB, v7 %.1f MB\n", double(fs::file_size(v5)) / 1e6, double(fs::file_size(v7)) / 1e6);
    manager->Destroy();
    fs::remove_all(folder);
    return 0;
}
