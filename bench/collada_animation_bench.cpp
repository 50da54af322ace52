// Collada export of 1,000 animated nodes (translation X, rotation Y and
// scaling Z, 1,000 Bezier keys each), key by key and as matrices sampled at
// 30 fps, beside Assimp exporting the same animation to Collada from a scene
// built beforehand (bench/run_collada_animation_bench.sh builds it and times
// pycollada writing the same sources).
//   collada_animation_bench [nodes] [keys]   (default 1000 1000)

#include <cmath>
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
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#ifdef OZM_BENCH_ASSIMP
#include <assimp/scene.h>

#include <assimp/Exporter.hpp>
#endif

namespace {
// Builds one animated scene in memory and times its export to Collada in two forms, keys as they
// are and one matrix per sample. Value supplies the numbers for the Ozm scene and for the Assimp
// scene, so both describe the same motion. The scene is built once and shared by the exports,
// while each export makes and destroys its own settings and exporter. Both forms are exported once
// before the timing, because main prints the sizes of the files. With OZM_BENCH_ASSIMP defined,
// each form is timed beside Assimp; otherwise it is timed alone.
constexpr double kFrame = 1.0 / 30.0;

// The value of key k of channel c (0 translation, 1 rotation, 2 scaling)
// of node n: smooth enough for Bezier keys, different for every node.
double Value(int n, int c, int k)
{
    // The wave stays within -1 and 1, so translation swings 10 units around n * 0.5, rotation
    // stays within 90 degrees either way, and scaling stays between 0.5 and 1.5, never zero. For n
    // = 2 and k = 0 the wave is sin(0.2) = 0.199, giving 2.99, 17.9 and 1.10.
    const double wave = std::sin(k * 0.05 + n * 0.1);
    return c == 0 ? n * 0.5 + wave * 10.0 : c == 1 ? wave * 90.0 : 1.0 + 0.5 * wave;
}

OzmScene* BuildScene(OzmManager* manager, int nodes, int keys)
{
    OzmScene* scene = OzmScene::Create(manager, "bench");
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "take");
    OzmAnimLayer* layer = OzmAnimLayer::Create(scene, "base");
    stack->AddMember(layer);
    for (int n = 0; n < nodes; ++n)
    {
        OzmNode* node = OzmNode::Create(scene, ("node" + std::to_string(n)).c_str());
        scene->GetRootNode()->AddChild(node);
        // The order must follow the channel numbers of Value, since c picks both the property here
        // and the formula there.
        OzmProperty properties[3] = {node->LclTranslation, node->LclRotation, node->LclScaling};
        for (int c = 0; c < 3; ++c)
        {
            OzmAnimCurveNode* curves = properties[c].GetCurveNode(layer, true);
            // c also serves as the component number: X for translation, Y for rotation, Z for
            // scaling. MakeAssimpScene has to fill the same components.
            OzmAnimCurve* curve = curves->CreateCurve(curves->GetName(), unsigned(c));
            curve->KeyModifyBegin();
            // Sized before the loop because KeySet below addresses the keys by index.
            curve->ResizeKeyBuffer(keys);
            for (int k = 0; k < keys; ++k)
            {
                OzmTime time;
                // Key 30 falls at one second, so 1,000 keys end at 999 / 30 = 33.3 seconds.
                time.SetSecondDouble(k * kFrame);
                curve->KeySet(k, time, float(Value(n, c, k)), OzmAnimCurveDef::eInterpolationCubic);
            }
            curve->KeyModifyEnd();
        }
    }
    return scene;
}

#ifdef OZM_BENCH_ASSIMP
// The same keys as an Assimp animation: one channel per node holding its
// position, rotation and scaling keys.
aiScene* MakeAssimpScene(int nodes, int keys)
{
    // The arrays are allocated with new because aiScene's destructor deletes them; main frees the
    // whole tree with one delete.
    aiScene* scene = new aiScene;
    scene->mRootNode = new aiNode("root");
    scene->mRootNode->mNumChildren = unsigned(nodes);
    scene->mRootNode->mChildren = new aiNode*[size_t(nodes)];
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { new aiAnimation };
    aiAnimation* animation = scene->mAnimations[0];
    animation->mName = "take";
    // One tick is one frame, so key k sits at tick k, the same moment as k * kFrame in BuildScene.
    // The duration is the tick of the last key, 999 for 1,000 keys.
    animation->mTicksPerSecond = 30.0;
    animation->mDuration = keys - 1;
    animation->mNumChannels = unsigned(nodes);
    animation->mChannels = new aiNodeAnim*[size_t(nodes)];
    for (int n = 0; n < nodes; ++n)
    {
        const std::string name = "node" + std::to_string(n);
        aiNode* node = new aiNode(name);
        node->mParent = scene->mRootNode;
        scene->mRootNode->mChildren[n] = node;
        aiNodeAnim* channel = new aiNodeAnim;
        channel->mNodeName = name;
        channel->mNumPositionKeys = channel->mNumRotationKeys = channel->mNumScalingKeys = unsigned(keys);
        channel->mPositionKeys = new aiVectorKey[size_t(keys)];
        channel->mRotationKeys = new aiQuatKey[size_t(keys)];
        channel->mScalingKeys = new aiVectorKey[size_t(keys)];
        for (int k = 0; k < keys; ++k)
        {
            const double t = k;
            channel->mPositionKeys[k] = aiVectorKey(t, aiVector3D(ai_real(Value(n, 0, k)), 0, 0));
            // Value gives degrees and a quaternion takes half the angle in radians, hence pi /
            // 360. At 90 degrees half is 0.785, so w and y are both 0.707: a turn about Y only.
            const double half = Value(n, 1, k) * 3.14159265358979 / 360.0;
            channel->mRotationKeys[k] =
                aiQuatKey(t, aiQuaternion(ai_real(std::cos(half)), 0, ai_real(std::sin(half)), 0));
            channel->mScalingKeys[k] = aiVectorKey(t, aiVector3D(1, 1, ai_real(Value(n, 2, k))));
        }
        animation->mChannels[n] = channel;
    }
    return scene;
}
#endif
}  // namespace

int main(int argc, char** argv)
{
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-collada-bench").string();
    std::filesystem::create_directories(folder);

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildScene(manager, nodes, keys);
    const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("dae");
    // Settings and exporter are made inside the lambda, so their cost is part of each timed
    // export. A failure ends the program, so no time is printed for an export that failed.
    auto ours = [&](bool singleMatrix, const std::string& out) {
        OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        if (!exporter->Initialize(out.c_str(), format, settings) || !exporter->Export(scene))
        {
            std::fprintf(stderr, "export failed: %s\n", exporter->GetStatus().GetErrorString());
            std::exit(1);
        }
        exporter->Destroy();
        settings->Destroy();
    };
    const std::string keyed = folder + "/keys.dae", sampled = folder + "/matrices.dae";
    ours(false, keyed);
    ours(true, sampled);
    std::printf("-- %d nodes x 3 channels x %d Bezier keys: %.1f MB key by key, %.1f MB sampled at 30 fps\n", nodes,
                keys, double(std::filesystem::file_size(keyed)) / 1e6,
                double(std::filesystem::file_size(sampled)) / 1e6);

    OzmBenchRun run;
    // Times are given per node, and one node stands for three curves of the given number of keys.
    run.ops = double(nodes);
    run.unit = "node";
    run.repeats = 3;
#ifdef OZM_BENCH_ASSIMP
    // Built outside the lambda below, so that only Assimp's export is timed, as with our scene.
    aiScene* assimpScene = MakeAssimpScene(nodes, keys);
    auto assimp = [&] {
        Assimp::Exporter exporter;
        if (exporter.Export(assimpScene, "collada", folder + "/assimp-animation.dae") != AI_SUCCESS)
        {
            std::fprintf(stderr, "assimp export failed: %s\n", exporter.GetErrorString());
            std::exit(1);
        }
    };
    OzmBenchCompare(
        "Export keys", run, [&] { ours(false, keyed); }, "Assimp Export collada", assimp);
    OzmBenchCompare(
        "Export SingleMatrix", run, [&] { ours(true, sampled); }, "Assimp Export collada", assimp);
    delete assimpScene;
#else
    OzmBenchPrint("Export keys", run, OzmBenchMeasure(run, [&] { ours(false, keyed); }));
    OzmBenchPrint("Export SingleMatrix", run, OzmBenchMeasure(run, [&] { ours(true, sampled); }));
#endif
    manager->Destroy();
    return 0;
}
