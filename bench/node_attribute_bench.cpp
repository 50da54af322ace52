// Nodes each given a null the way a version-6 read gives them one (the null
// made, connected to the scene, set on its node, the node then connected to
// the scene, then to its parent) and the scene torn down with its manager, beside the same nodes
// without attributes: the difference is what an attribute costs.
//
//   node_attribute_bench [nodes]          timings (default 100,000)
//   node_attribute_bench nodes nulls|bare one phase only, for a profiler
//                                         (count it with --toggle-collect=
//                                         '(anonymous namespace)::Build*')

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_timer.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {

__attribute__((noinline)) void Build(int count, bool nulls)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmNode* root = scene->GetRootNode();
    char name[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(name, sizeof(name), "n%d", i);
        OzmNode* node = OzmNode::Create(manager, name);
        if (nulls)
        {
            OzmNull* null = OzmNull::Create(manager, name);
            scene->RootProperty.ConnectSrcObject(null);
            node->SetNodeAttribute(null);
        }
        scene->RootProperty.ConnectSrcObject(node);
        root->RootProperty.ConnectSrcObject(node);
    }
    OzmBenchOpaque(scene);
    manager->Destroy();
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    if (argc > 2)
    {
        Build(count, std::strcmp(argv[2], "nulls") == 0);
        return 0;
    }
    OzmBenchRun run;
    run.repeats = 3;
    run.ops = count;
    run.unit = "node";
    OzmBenchCompare(
        OzmBenchLabel("nodes with nulls, made and destroyed, %d", count), run, [&] { Build(count, true); },
        "the nodes alone", [&] { Build(count, false); });
    return 0;
}
