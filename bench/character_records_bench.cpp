// Characters in version-7 files and the inversion of their roll animation.
//
// Records: scenes of n skeletons of 241 nodes, written and read through the
// version-7 object layer (binary, in memory), with and without a character
// on each skeleton (every link, the 320 solver properties) and a character
// pose holding a copy of the skeleton inline. The extra time per character
// should stay flat as n grows.
//
// Inversion: ConvertToVersion on a character whose "LeftLegRoll" has a
// curve of k keys in each of 50 layers, beside a bare loop inverting the
// same keys of curves kept at hand; the time per key should stay flat as k
// grows.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/scene_characters.h"
#include "bench_timer.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

using namespace ozmio_test;

namespace {
// 241 nodes under parent, in a chain of 241 / 8 short branches.
std::vector<OzmNode*> Skeleton(OzmScene* scene, OzmNode* parent)
{
    std::vector<OzmNode*> nodes;
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        OzmNode* node = OzmNode::Create(scene, "Bone");
        (id % 8 == 0 ? parent : nodes.back())->AddChild(node);
        nodes.push_back(node);
    }
    return nodes;
}

void Characterise(OzmCharacter* character, const std::vector<OzmNode*>& nodes)
{
    OzmCharacterLink link;
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        link.mNode = nodes[id];
        link.mOffsetT = OzmVector4(id, 1, 2, 1);
        character->SetCharacterLink(id, link);
    }
}

OzmScene* MakeScene(OzmManager* manager, int skeletons, bool characters)
{
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    for (int i = 0; i < skeletons; ++i)
    {
        std::vector<OzmNode*> nodes = Skeleton(scene, scene->GetRootNode());
        if (!characters) continue;
        Characterise(OzmGetCharacter(scene, OzmCreateCharacter(scene, "Hero")), nodes);
        OzmCharacterPose* pose = OzmGetCharacterPose(scene, OzmCreateCharacterPose(scene, "Stance"));
        Characterise(pose->GetCharacter(), Skeleton(pose->GetPoseScene(), pose->GetRootNode()));
    }
    return scene;
}

std::string Write(OzmManager* manager, OzmScene* scene)
{
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info);
        OzmWriterOzm7Impl writer(io, *manager, status);
        writer.Begin(scene);
        writer.WriteDefinitions(scene);
        writer.WriteObjects(scene);
        writer.WriteConnections(scene);
        io.CloseProject();
    }
    return stream.data;
}

void Read(OzmManager* manager, const std::string& bytes)
{
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmScene* scene = OzmScene::Create(manager, "Read");
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true);
    OzmReaderOzm7Impl reader(io, *manager, status);
    reader.Begin(scene);
    reader.ReadDefinitions();
    reader.ReadObjects(scene);
    reader.ReadConnections(scene);
}

// Best of three of the write, and of the read into the manager that wrote;
// making the scene (and, for the read, writing it) does not count.
void TimeRecords(int skeletons, bool characters, OzmBenchResult& write, OzmBenchResult& read)
{
    const OzmBenchRun run{.ops = double(skeletons), .unit = "skeleton", .repeats = 3};
    OzmManager* manager = nullptr;
    std::string bytes;
    auto prepare = [&] {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        OzmScene* scene = MakeScene(manager, skeletons, characters);
        return scene;
    };
    auto release = [&] {
        OzmBenchUntimed untimed;
        manager->Destroy();
    };
    write = OzmBenchMeasure(run, [&] {
        OzmScene* scene = prepare();
        bytes = Write(manager, scene);
        release();
    });
    read = OzmBenchMeasure(run, [&] {
        OzmScene* scene = prepare();
        {
            OzmBenchUntimed untimed;
            bytes = Write(manager, scene);
        }
        Read(manager, bytes);
        release();
    });
}

void TimeInversion(int layers, int keys)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmCharacter* character = OzmGetCharacter(scene, OzmCreateCharacter(scene, "Hero"));
    OzmAnimStack* stack = OzmAnimStack::Create(manager, "Take");
    scene->ConnectSrcObject(stack);
    std::vector<OzmAnimCurve*> curves;
    for (int l = 0; l < layers; ++l)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(manager, "Layer");
        stack->ConnectSrcObject(layer);
        scene->ConnectSrcObject(layer);
        OzmAnimCurve* curve = OzmAnimCurveNode::GetPropertyCurve(character->LeftLegRoll, layer, true);
        curve->KeyModifyBegin();
        for (int k = 0; k < keys; ++k)
        {
            const int index = curve->KeyAdd(OzmTime(OzmLongLong(k) * 1000));
            curve->KeySetValue(index, float(k % 100));
        }
        curve->KeyModifyEnd();
        curves.push_back(curve);
    }
    OzmBenchCompare(
        OzmBenchLabel("  k %6d", keys), {.ops = double(layers) * keys, .unit = "key"},
        [&] { character->ConvertToVersion(0); }, "bare loop over the curves",
        [&] {
            for (OzmAnimCurve* curve : curves)
                for (int i = 0; i < curve->KeyGetCount(); ++i)
                    curve->KeySetValue(i, OzmFloat(100.0f - curve->KeyGetValue(i)));
        });
    manager->Destroy();
}
}  // namespace

int main()
{
    std::printf("records: n skeletons with characters beside the same without, and the extra time per character\n");
    for (int n : {25, 50, 100})
    {
        OzmBenchResult plainWrite, plainRead, write, read;
        TimeRecords(n, false, plainWrite, plainRead);
        TimeRecords(n, true, write, read);
        const OzmBenchRun run{.ops = double(n), .unit = "skeleton"};
        OzmBenchPrint(OzmBenchLabel("  n %4d write", n), run, write, "without characters", plainWrite);
        OzmBenchPrint(OzmBenchLabel("  n %4d read", n), run, read, "without characters", plainRead);
        std::printf("  n %4d extra per character: write %.0f us, read %.0f us\n", n,
                    (write.seconds - plainWrite.seconds) / n * 1e6, (read.seconds - plainRead.seconds) / n * 1e6);
    }
    std::printf("inversion: 50 layers of k-key curves\n");
    for (int keys : {25000, 50000, 100000}) TimeInversion(50, keys);
    return 0;
}
