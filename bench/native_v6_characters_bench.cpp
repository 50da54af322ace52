// Version-6 files of a rig: 100,000 nodes, 20 characters and 1,000
// constraints. The scene preparation a version-6 save makes (and undoes)
// against the whole save, the fix-ups of a version-6 load against the whole
// load, and the version-7 save and load of the same scene in the same run.
// Files go to a temporary folder of this program's own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_parent.h"
#include "bench_timer.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/scene_preparation.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "native_save_load.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

constexpr int kVersion7Binary = 0;
constexpr int kVersion6Binary = 3;
constexpr int kDefaultNodes = 100'000;
// The rig's node count; a single step may ask for fewer.
int gNodes = kDefaultNodes;
constexpr int kCharacters = 20;
constexpr int kConstraints = 1'000;

// Chains of 100 nodes under the root; each character binds the hips and
// spine of its own chain; constraints of three kinds between chains.
OzmScene* BuildRig(OzmManager* manager)
{
    OzmScene* scene = OzmScene::Create(manager, "Rig");
    std::vector<OzmNode*> nodes(gNodes);
    char name[32];
    for (int i = 0; i < gNodes; ++i)
    {
        std::snprintf(name, sizeof(name), "node%d", i);
        nodes[i] = OzmNode::Create(scene, name);
        (i % 100 == 0 ? scene->GetRootNode() : nodes[i - 1])->AddChild(nodes[i]);
    }
    for (int c = 0; c < kCharacters; ++c)
    {
        std::snprintf(name, sizeof(name), "character%d", c);
        OzmCharacter* character = OzmCharacter::Create(scene, name);
        const int ids[] = {OzmCharacter::eHips, OzmCharacter::eWaist, OzmCharacter::eHead};
        for (int k = 0; k < 3; ++k)
        {
            OzmCharacterLink link;
            link.mNode = nodes[c * 100 + k];
            link.mOffsetT = OzmVector4(k, 0, 0);
            character->SetCharacterLink(ids[k], link);
        }
    }
    for (int i = 0; i < kConstraints; ++i)
    {
        std::snprintf(name, sizeof(name), "constraint%d", i);
        OzmNode* constrained = nodes[(i * 97) % gNodes];
        OzmNode* source = nodes[(i * 89 + 50) % gNodes];
        switch (i % 3)
        {
        case 0:
        {
            OzmConstraintPosition* position = OzmConstraintPosition::Create(scene, name);
            position->SetConstrainedObject(constrained);
            position->AddConstraintSource(source);
            break;
        }
        case 1:
        {
            OzmConstraintParent* parent = OzmConstraintParent::Create(scene, name);
            parent->SetConstrainedObject(constrained);
            parent->AddConstraintSource(source);
            break;
        }
        default:
        {
            OzmConstraintAim* aim = OzmConstraintAim::Create(scene, name);
            aim->SetConstrainedObject(constrained);
            aim->AddConstraintSource(source);
            break;
        }
        }
    }
    return scene;
}

// "save6", "save7", "load6" or "load7" [nodes]: that one step, once, for
// an instruction count (valgrind --tool=callgrind --toggle-collect=...).
int RunOnce(const std::string& step, const fs::path& folder)
{
    const std::string six = (folder / "six.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildRig(manager);
    if (step == "save6") OzmBenchSave(manager, scene, six, kVersion6Binary);
    if (step == "save7") OzmBenchSave(manager, scene, seven, kVersion7Binary);
    if (step == "load6" && OzmBenchSave(manager, scene, six, kVersion6Binary)) OzmBenchLoad(six);
    if (step == "load7" && OzmBenchSave(manager, scene, seven, kVersion7Binary)) OzmBenchLoad(seven);
    manager->Destroy();
    fs::remove_all(folder);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const fs::path folder = fs::temp_directory_path() / ("ozm-v6-characters-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    if (argc > 2) gNodes = std::max(kCharacters * 100, std::atoi(argv[2]));
    if (argc > 1) return RunOnce(argv[1], folder);
    const std::string six = (folder / "six.ozm").string();
    const std::string seven = (folder / "seven.ozm").string();
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = BuildRig(manager);

    OzmBenchRun run;
    run.repeats = 3;
    run.unit = "save";
    OzmBenchCompare(
        "v6 preparation and undo, 1e5 nodes", run,
        [&] {
            OzmScenePreparation preparation;
            preparation.PrepareVersion6(*scene, "OZM201000");
            preparation.Restore();
        },
        "v6 whole save of the scene", [&] { OzmBenchSave(manager, scene, six, kVersion6Binary); });
    OzmBenchCompare(
        "v6 save", run, [&] { OzmBenchSave(manager, scene, six, kVersion6Binary); }, "v7 save of the same scene",
        [&] { OzmBenchSave(manager, scene, seven, kVersion7Binary); });

    // The fix-ups, again on a scene the file gave: what they do the second
    // time costs what it costs the first (the constraints are met in
    // today's direction and kept).
    OzmManager* readManager = OzmManager::Create();
    OzmScene* read = OzmScene::Create(readManager, "");
    OzmImporter* importer = OzmImporter::Create(readManager, "");
    if (!importer->Initialize(six.c_str()) || !importer->Import(read)) return 1;
    run.unit = "load";
    OzmBenchCompare(
        "v6 fix-ups, 1e5 nodes", run,
        [&] {
            OzmStatus status;
            OzmIO io(OzmIO::BinaryNormal, status);
            OzmReaderOzm6Impl reader(io, *readManager, status);
            reader.PostImport(*read);
        },
        "v6 whole load of the file", [&] { OzmBenchLoad(six); });
    OzmBenchCompare(
        "v6 load", run, [&] { OzmBenchLoad(six); }, "v7 load of the same scene", [&] { OzmBenchLoad(seven); });
    readManager->Destroy();
    manager->Destroy();
    fs::remove_all(folder);
    return 0;
}
