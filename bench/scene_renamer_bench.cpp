// A whole scene renamed on its way in (RenameFor(eVASKO_TO_OZM)): nodes
// of which 10 % carry a name that repeats another node's (5 %) or differs
// from one only in case (5 %). The time per node at 200,000 nodes beside
// the time per node at 20,000 shows whether the renaming grows faster than
// the scene; the peer row is the smaller scene. Goal: ratio under 1.3.
// Times are processor time, best of the repeats. Pass a node count to run
// that size once, e.g. under
//   valgrind --tool=callgrind --toggle-collect='OzmSceneRenamer::RenameFor(int)'
// for instruction counts that a busy machine does not blur.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_timer.h"
#include "fileio/scene_renamer.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
std::string NameOf(int i)
{
    switch (i % 20)
    {
    case 1:
        return "Joint_" + std::to_string(i - 1);
    case 2:
        return "JOINT_" + std::to_string(i - 2);
    default:
        return "Joint_" + std::to_string(i);
    }
}

OzmBenchResult Measure(int nodes, const OzmBenchRun& run)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = nullptr;
    const OzmBenchResult result = OzmBenchMeasure(run, [&] {
        {
            OzmBenchUntimed untimed;
            if (scene) scene->Destroy(true);
            scene = OzmScene::Create(manager, "scene");
            OzmNode* parent = scene->GetRootNode();
            for (int i = 0; i < nodes; ++i)
            {
                OzmNode* node = OzmNode::Create(scene, NameOf(i).c_str());
                parent->AddChild(node);
                // Shallow chains of 50 keep the hierarchy realistic.
                parent = i % 50 == 49 ? scene->GetRootNode() : node;
            }
        }
        OzmSceneRenamer(scene).RenameFor(OzmSceneRenamer::eVASKO_TO_OZM);
    });
    manager->Destroy();
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
    {
        const int nodes = std::atoi(argv[1]);
        const OzmBenchRun run{.ops = double(nodes), .unit = "node", .repeats = 1, .processTime = true};
        OzmBenchPrint(OzmBenchLabel("RenameFor(eVASKO_TO_OZM) x%d nodes", nodes), run, Measure(nodes, run));
        return 0;
    }
    const OzmBenchRun small{.ops = 20000, .unit = "node", .repeats = 5, .processTime = true};
    const OzmBenchRun large{.ops = 200000, .unit = "node", .repeats = 3, .processTime = true};
    const OzmBenchResult few = Measure(20000, small);
    const OzmBenchResult many = Measure(200000, large);
    std::printf("RenameFor(eVASKO_TO_OZM), 10 %% duplicate or case-clashing names\n");
    std::printf("  20,000 nodes   %8.1f ns/node\n", few.NsPerOp());
    std::printf("  200,000 nodes  %8.1f ns/node\n", many.NsPerOp());
    std::printf("  ratio per node 200,000 / 20,000: %.2f (goal: under 1.3)\n", many.NsPerOp() / few.NsPerOp());
    return 0;
}
