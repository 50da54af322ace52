// The fix-ups a version-7 read ends with, on scenes built in memory: the
// switcher's "Camera Index" renumbered from its name list to the scene's
// cameras, producer camera nodes placed where their cameras stand, and
// vertex-cache channel types taken from their caches.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "geometry/cache.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "support/fake_cache_backends.h"
#include "support/temp_folder.h"

using namespace v7_record_test;

namespace {
// Runs only the closing fix-ups of a read on a scene already in memory. No file is opened here:
// the OzmIO exists because the reader's constructor takes one, and the scene is passed straight to
// FinishScene.
void FinishScene(World& world)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    OzmReaderOzm7Impl reader(io, *world.manager, status);
    reader.FinishScene(world.scene, 7700);
}

// Gives a test somewhere to put curve nodes. The stack is connected to the scene and the layer is
// made a member of it, so animation created on the returned layer hangs from the scene.
OzmAnimLayer* AddLayer(World& world)
{
    OzmAnimStack* stack = OzmAnimStack::Create(world.scene, "take");
    world.scene->ConnectSrcObject(stack);
    OzmAnimLayer* layer = OzmAnimLayer::Create(world.scene, "layer");
    stack->AddMember(layer);
    return layer;
}

// The 1-based place of camera among the scene's cameras.
int PlaceOf(const OzmScene* scene, const OzmCamera* camera)
{
    // Counts over whatever cameras the scene holds, in the scene's own order, so callers need not
    // assume how many precede theirs. A camera that is not found gives -1, which no valid place
    // can equal.
    const OzmCriteria cameras = OzmCriteria::ObjectType(OzmCamera::ClassId);
    for (int i = 0; i < scene->GetSrcObjectCount(cameras); ++i)
        if (scene->GetSrcObject(cameras, i) == camera) return i + 1;
    return -1;
}

TEST(V7PostImport, SwitcherCameraIndicesFollowTheScenesCameras)
{
    World world;
    OzmCamera* a = OzmCamera::Create(world.scene, "A");
    world.Node("A")->SetNodeAttribute(a);
    world.Node("B")->SetNodeAttribute(OzmCamera::Create(world.scene, "B"));
    // A camera without a name goes by its node's.
    OzmCamera* c = OzmCamera::Create(world.scene, "");
    world.Node("C")->SetNodeAttribute(c);
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(world.scene, "switcher");
    world.Node("Switcher")->SetNodeAttribute(switcher);
    // The list order differs from the order in which the cameras were created, and B is left out,
    // so an index into this list cannot simply be kept as a scene index.
    for (const char* name : {"C", "A", "Missing"}) switcher->AppendCameraName(name);
    world.scene->GlobalCameraSettings().SetCameraSwitcher(switcher);

    OzmAnimCurveNode* curveNode = AddLayer(world)->CreateCurveNode(switcher->CameraIndex);
    ASSERT_NE(curveNode, nullptr);
    // The channel's own value is renumbered apart from the curve's keys. Here 2 picks the second
    // name, "A", so the channel must end as A's place in the scene.
    curveNode->SetChannelValue(0, 2.0);
    OzmAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // Read as 1-based places in the name list: 1 is "C", 2 is "A", 3 is "Missing", while 4 lies
    // past the end and 0 before the start.
    const float values[] = {1, 2, 3, 4, 0};
    for (int i = 0; i < 5; ++i) curve->KeySetValue(curve->KeyAdd(OzmTime(i * 1000)), values[i]);

    FinishScene(world);

    const int placeOfC = PlaceOf(world.scene, c);
    const int placeOfA = PlaceOf(world.scene, a);
    // Stops here if C was not found, since the expected key values below would then be built from
    // -1.
    ASSERT_GT(placeOfC, 0);
    EXPECT_EQ(curveNode->GetChannelValue(0, 0.0), double(placeOfA));
    // "Missing" names no camera, 4 and 0 name nothing: they stay.
    const float expected[] = {float(placeOfC), float(placeOfA), 3, 4, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(curve->KeyGetValue(i), expected[i]) << "key " << i;
}

TEST(V7PostImport, ProducerCameraNodesStandAtTheirCamerasUnlessAnimated)
{
    World world;
    OzmGlobalCameraSettings& settings = world.scene->GlobalCameraSettings();
    OzmCamera* perspective = settings.GetCameraProducerPerspective();
    OzmCamera* top = settings.GetCameraProducerTop();
    ASSERT_TRUE(perspective && perspective->GetNode() && top && top->GetNode());
    const OzmDouble3 position(1.0, 2.0, 3.0);
    // Both cameras get the same position, so the curve node on the top camera's translation is
    // what separates the two outcomes.
    perspective->Position.Set(&position, eOzmDouble3);
    top->Position.Set(&position, eOzmDouble3);
    // Taken before the fix-ups run, because the animated node must still hold exactly this value
    // afterwards.
    const OzmDouble3 before = top->GetNode()->LclTranslation.Get();
    // No curve or key is added: a curve node on the translation is enough to count as animated.
    ASSERT_NE(AddLayer(world)->CreateCurveNode(top->GetNode()->LclTranslation), nullptr);

    FinishScene(world);

    EXPECT_EQ(perspective->GetNode()->LclTranslation.Get(), position);
    EXPECT_EQ(top->GetNode()->LclTranslation.Get(), before);
}
}  // namespace

TEST(V7PostImport, VertexCacheChannelTypesFollowTheirChannelsInterpretation)
{
    using D = OzmVertexCacheDeformer;
    // One row: the interpretation its cache channel reports, the type the deformer has before the
    // fix-ups, and the type it must have after them.
    struct Case
    {
        const char* interpretation;
        D::ECacheChannelType held;
        D::ECacheChannelType expected;
    };
    // Matching ignores case and finds a word inside a longer text, as "UV set" shows. "binormals"
    // also contains "normals" yet must give eBinormals. In "normal uv" the deformer already holds
    // eNormals, so "uv" decides and gives eUVs. "Points" matches no word, so eTangents stays.
    const Case cases[] = {
        {"Normals", D::ePositions, D::eNormals},
        {"binormals", D::ePositions, D::eBinormals},
        {"Positions", D::eUVs, D::ePositions},
        {"UV set", D::ePositions, D::eUVs},
        {"Tangent space", D::ePositions, D::eTangents},
        // A word that finds its own type lets the next one try.
        {"normal uv", D::eNormals, D::eUVs},
        {"position", D::ePositions, D::ePositions},
        {"Points", D::eTangents, D::eTangents},
    };
    // The manager installs the real back ends; the fakes come after it.
    World world;
    FakeCacheBackends fakes;
    TempFolder folder;
    // The file only has to exist; the channels come from the fakes, not from its content.
    WriteBytes(folder / "run.xml", "<cache/>");
    std::vector<D*> deformers;
    std::vector<OzmCache*> caches;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string name = "c" + std::to_string(i);
        // Every row shares one file and one channel list, so the unique name, "c0" to "c7", is
        // what ties a deformer to its own interpretation.
        fakes.world.channels.push_back(MakeChannel(name, OzmCache::eDoubleVectorArray, cases[i].interpretation));
        D* deformer = D::Create(world.scene, name.c_str());
        const OzmString channel(name.c_str());
        deformer->Channel.Set(&channel, eOzmString);
        const int held = cases[i].held;
        deformer->Type.Set(&held, eOzmEnum);
        OzmCache* cache = OzmCache::Create(world.scene, name.c_str());
        cache->SetCacheFileFormat(OzmCache::eVaskoCache);
        cache->SetCacheFileName("run.xml", (folder / "run.xml").c_str());
        deformer->SetCache(cache);
        deformers.push_back(deformer);
        caches.push_back(cache);
    }
    // A cache that does not open changes nothing.
    D* unopened = D::Create(world.scene, "unopened");
    // Names a channel that does exist, with the interpretation "Normals", so a fix-up that went
    // ahead despite the failed open could show as a changed type.
    const OzmString channel("c0");
    unopened->Channel.Set(&channel, eOzmString);
    OzmCache* missing = OzmCache::Create(world.scene, "missing");
    missing->SetCacheFileFormat(OzmCache::eVaskoCache);
    // This path is never written to the folder, which is what makes the open fail.
    missing->SetCacheFileName("gone.xml", (folder / "gone.xml").c_str());
    unopened->SetCache(missing);

    FinishScene(world);

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(deformers[i]->Type.Get(), cases[i].expected) << cases[i].interpretation;
        // The fix-ups open the caches themselves and must leave them closed.
        EXPECT_FALSE(caches[i]->IsOpen()) << cases[i].interpretation;
    }
    // Type was never set on this deformer, so this is the value it was created with.
    EXPECT_EQ(unopened->Type.Get(), D::ePositions);
    // One back end for each of the eight rows; the cache with the missing file adds none. The next
    // check requires as many deletions as creations.
    EXPECT_EQ(fakes.world.backends, int(std::size(cases)));
    EXPECT_EQ(fakes.world.deleted, fakes.world.backends);
}
