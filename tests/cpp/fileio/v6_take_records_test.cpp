// Version-6 takes through the writer and reader: what the scene's take
// information learns on writing and reading, layer names, and time warps
// that come back as the curves of the take's object map.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/take_records.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/ozm_io_header_info.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using namespace native_text;

// This is one second in the ticks OzmTime holds in memory. The version-6 text counts the same
// second as 46186158000, so expectations on the file and on the scene need different numbers.
constexpr OzmLongLong kOneSecond = 141120000;

// Owns one manager and a scene made through it, and only the manager is destroyed at the end.
// Copying is deleted because two copies would destroy the same manager twice.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Returns a curve with one key at 0 and one a second later. KeyAdd gives the index KeySetValue
    // needs, and both stay inside the begin and end pair. The curve belongs to no channel yet; the
    // caller connects it.
    OzmAnimCurve* Curve(const char* name, float first, float second)
    {
        OzmAnimCurve* curve = OzmAnimCurve::Create(scene, name);
        curve->KeyModifyBegin();
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), first);
        curve->KeySetValue(curve->KeyAdd(OzmTime(kOneSecond)), second);
        curve->KeyModifyEnd();
        return curve;
    }
    // A node whose translation is keyed in a stack of one layer.
    OzmAnimCurveNode* Animate(const char* take)
    {
        OzmNode* node = OzmNode::Create(scene, "box");
        scene->GetRootNode()->AddChild(node);
        OzmAnimStack* stack = OzmAnimStack::Create(scene, take);
        OzmAnimLayer* layer = OzmAnimLayer::Create(scene, "base");
        stack->AddMember(layer);
        OzmAnimCurveNode* curves = layer->CreateCurveNode(node->LclTranslation);
        // Only channel 0 gets a curve, with the values 1 and 2; the other two translation channels
        // stay without one until a test adds it.
        curves->ConnectToChannel(Curve("x", 1.0f, 2.0f), 0);
        return curves;
    }

    // Must stay declared before scene: members are initialised in declaration order, and scene is
    // created from this pointer.
    OzmManager* manager;
    OzmScene* scene;
};

bool Save(World& world, const std::string& path, OzmStatus& status)
{
    OzmWriterOzm6 writer(*world.manager, nullptr, OzmWriterOzm6::eASCII, 4, status);
    // Write runs only when the file could be created.
    const bool written = writer.FileCreate(path.c_str()) && writer.Write(world.scene);
    // FileClose stands first so that it runs even when writing failed; with the operands swapped,
    // a failed write would skip the close. A failing close makes the save fail as well.
    return writer.FileClose() && written;
}

bool Load(World& world, const std::string& path, OzmStatus& status)
{
    OzmReaderOzm6 reader(*world.manager, nullptr, 0, status);
    // The takes to read are those the file's options describe, as an
    // importer asks for them.
    const bool read = reader.FileOpen(path.c_str()) && reader.GetReadOptions() && reader.Read(world.scene);
    // Closes whatever the outcome of the chain above, which stops at the first step that fails.
    // The result of closing does not count here.
    reader.FileClose();
    return read;
}

// Finds a take by the first value of its record, which is its name, and gives null when none
// matches. The text must have a Takes section, as that look-up is not tested first.
const Field* Take(const Text& text, const std::string& name)
{
    for (const Field* take : text.top.Find("Takes")->All("Take"))
        if (take->values[0] == name) return take;
    return nullptr;
}

// The take information keeps its default spans and the layer gets no curve node, so nothing gives
// the take a length. Saving must then fill in both spans, in the file and in the scene that was
// saved.
TEST(V6TakeRecords, ZeroSpansWithoutAnimationBecomeOneSecondInFileAndScene)
{
    TempFolder folder;
    World world;
    OzmAnimStack* stack = OzmAnimStack::Create(world.scene, "idle");
    stack->AddMember(OzmAnimLayer::Create(world.scene, "base"));
    OzmTakeInfo take;
    // The same name as the stack's: takes and their information are matched by it.
    take.mName = "idle";
    ASSERT_TRUE(world.scene->SetTakeInfo(take));
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "idle.ozm", status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "idle.ozm"));
    const Field* written = Take(text, "idle");
    ASSERT_TRUE(written);
    // The file's count for one second does not fit in 32 bits, hence the long long literal.
    const std::string oneSecondOld = std::to_string(46186158000LL);
    EXPECT_EQ(written->Find("LocalTime")->values, (std::vector<std::string>{"0", oneSecondOld}));
    EXPECT_EQ(written->Find("ReferenceTime")->values, (std::vector<std::string>{"0", oneSecondOld}));
    // The information is fetched again from the scene because the local take is not what the
    // writer changes.
    const OzmTakeInfo* stored = world.scene->GetTakeInfo("idle");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mLocalTimeSpan.GetStop().Get(), kOneSecond);
    EXPECT_EQ(stored->mReferenceTimeSpan.GetStop().Get(), kOneSecond);
}

// Saves a take with a time warp, adds layer names to the text by hand, and loads the result into a
// fresh world, so what is checked at the end can only come from the file.
TEST(V6TakeRecords, TimeWarpsRoundTripAndLayerNamesFillTheTake)
{
    TempFolder folder;
    {
        // This world lives in its own block and is gone before anything is read back.
        World world;
        OzmAnimCurveNode* curves = world.Animate("walk");
        // The take's time warp 7 drives the translation curve.
        OzmAnimCurve* warp = world.Curve("warp", 0.0f, 3.0f);
        OzmTakeObjectMap* map = world.scene->CreateTakeObjectMap("walk");
        // The map's key is pointer-sized but holds the plain number 7, not an address; nothing may
        // dereference it.
        map->mObjects.Add(reinterpret_cast<void*>(intptr_t(7)), warp);
        curves->ConnectSrcObject(warp);
        OzmStatus status;
        ASSERT_TRUE(Save(world, folder / "warps.ozm", status)) << status.GetErrorString();
    }
    std::string text = ReadBytes(folder / "warps.ozm");
    const Text parsed = Parse(text);
    const Field* written = Take(parsed, "walk");
    ASSERT_TRUE(written && written->Find("TimeWarps"));
    EXPECT_EQ(written->Find("TimeWarps")->Find("TW")->values, std::vector<std::string>{"7"});
    // Layer names as older files carry them, before the take's models.
    const std::string anchor = "\t\tFileName: \"walk.tak\"\n";
    // The anchor must match the written line to the tab. The assertion below stops the test if it
    // does not, as the insertion would otherwise have no valid place.
    const size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    // The ids 0 and 3 leave a gap on purpose: the second layer sits at index 1 but must keep id 3,
    // which tells an id read from the file from one counted up.
    text.insert(at + anchor.size(), "\t\tLayerNames:  {\n\t\t\tVersion: 100\n\t\t\tLN: 0, \"Base\"\n"
                                    "\t\t\tLN: 3, \"Extra\"\n\t\t\tCurrentLayer: 1\n\t\t}\n");
    WriteBytes(folder / "layers.ozm", text);

    World world;
    OzmStatus status;
    ASSERT_TRUE(Load(world, folder / "layers.ozm", status)) << status.GetErrorString();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    const OzmTakeInfo* take = world.scene->GetTakeInfo("walk");
    ASSERT_TRUE(take);
    ASSERT_EQ(take->GetLayerInfoCount(), 2);
    EXPECT_STREQ(take->GetLayerInfo(1)->mName.Buffer(), "Extra");
    EXPECT_EQ(take->GetLayerInfo(1)->mLayerId, 3);
    EXPECT_EQ(take->mCurrentLayer, 1);
    OzmTakeObjectMap* map = world.scene->FindTakeObjectMap("walk");
    ASSERT_TRUE(map);
    ASSERT_EQ(map->mObjects.GetCount(), 1);
    void* id = nullptr;
    // Returns the mapped object and stores its key in id. The class is checked before the cast to
    // a curve.
    auto* warp = static_cast<OzmObject*>(map->mObjects.GetFromIndex(0, &id));
    EXPECT_EQ(intptr_t(id), 7);
    ASSERT_TRUE(warp && warp->Is(OzmAnimCurve::ClassId));
    auto* curve = static_cast<OzmAnimCurve*>(warp);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    // The second key of the warp curve, saved with the value 3.
    EXPECT_EQ(curve->KeyGetValue(1), 3.0f);
}

// A curve node is stored straight from its channels unless it holds a
// mirror, which then stores itself: both give the same channels, for nodes
// of one channel, of channels without curves, and of each transform kind.
TEST(V6TakeRecords, ChannelsStoredWithoutTheMirrorAreWrittenAsTheMirrorWritesThem)
{
    TempFolder folder;
    World world;
    OzmAnimCurveNode* translation = world.Animate("walk");
    // The box is the only child Animate has added, so index 0 is certain to be it.
    OzmNode* box = static_cast<OzmNode*>(world.scene->GetRootNode()->GetChild(0));
    // Translation now has curves on channels 0 and 2 and none on 1, a gap in the middle of the
    // node.
    translation->ConnectToChannel(world.Curve("z", -1.0f, 4.5f), 2);
    OzmAnimLayer* layer =
        static_cast<OzmAnimStack*>(world.scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), "walk"))
            ->GetLayer(0);
    OzmAnimCurveNode* rotation = layer->CreateCurveNode(box->LclRotation);
    // Every rotation channel has a curve, and the first keys 0, 1 and 2 differ so that exchanged
    // channels can be told apart.
    for (int c = 0; c < 3; ++c) rotation->ConnectToChannel(world.Curve("r", float(c), 0.5f), c);
    // Three different values, set before the curve node is made; only channel 1 gets a curve,
    // which leaves channels 0 and 2 to be stored without one.
    const OzmDouble3 scaling(2.0, 3.0, 4.0);
    box->LclScaling.Set(&scaling, eOzmDouble3);
    layer->CreateCurveNode(box->LclScaling)->ConnectToChannel(world.Curve("s", 1.0f, 1.5f), 1);
    layer->CreateCurveNode(box->Visibility)->ConnectToChannel(world.Curve("v", 1.0f, 0.0f), 0);
    OzmStatus status;
    // This save has to come before the GetVFCurveNode calls below, since from then on the nodes
    // hold a mirror and the direct way is no longer taken.
    ASSERT_TRUE(Save(world, folder / "direct.ozm", status)) << status.GetErrorString();
    const int nodes = layer->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId));
    // One node each for translation, rotation, scaling and visibility. A lower count would leave
    // some of them without a mirror in the second save.
    ASSERT_EQ(nodes, 4);
    // GetVFCurveNode is called for its effect only: it gives the node the mirror that the second
    // save writes from.
    for (int i = 0; i < nodes; ++i)
        static_cast<OzmAnimCurveNode*>(layer->GetSrcObject(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId), i))
            ->GetVFCurveNode();
    ASSERT_TRUE(Save(world, folder / "mirror.ozm", status)) << status.GetErrorString();
    // Compares only from the Takes section on. If a file has no such section, substr throws for
    // the npos it is given, so two files without takes cannot pass as equal.
    auto takes = [](const std::string& text) { return text.substr(text.find("\nTakes:")); };
    const std::string direct = ReadBytes(folder / "direct.ozm");
    EXPECT_EQ(takes(direct), takes(ReadBytes(folder / "mirror.ozm")));
    // Equal texts could both lack a channel, so each transform kind is also looked for by its
    // label.
    for (const char* channel : {"Channel: \"T\"", "Channel: \"R\"", "Channel: \"S\"", "Channel: \"Visibility\""})
        EXPECT_NE(direct.find(channel), std::string::npos) << channel;
}

// The take section stands on its own: written through the caller's
// thumbnail hook, read back with objects found only through the caller's
// look-up (a record of another name lands on the object it gives), the
// written takes handed back for the summary.
TEST(V6TakeRecords, TakesGoThroughTheCallersLookupAndThumbnailHooks)
{
    TempFolder folder;
    const std::string path = folder / "takes.ozm";
    OzmStatus status;
    int thumbnailsWritten = 0;
    {
        World world;
        world.Animate("walk");
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo header;
        header.mCreationTimeStampPresent = false;
        header.mFileVersion = 6100;
        ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, false, &header));
        OzmArray<OzmTakeInfo*> written;
        // The hooks travel in a braced list with the io, the status, the manager and the root
        // node. The thumbnail hook only counts here and writes nothing.
        OzmVersion6Records::WriteTakes({io, status, *world.manager, world.scene->GetRootNode(),
                                        [&thumbnailsWritten](const OzmThumbnail*) { ++thumbnailsWritten; }},
                                       *world.scene, written);
        ASSERT_TRUE(io.CloseProject());
        ASSERT_EQ(written.GetCount(), 1);
        EXPECT_STREQ(written.GetAt(0)->mName.Buffer(), "walk");
        // WriteTakes hands back take information that the caller owns and has to delete.
        for (int i = 0; i < written.GetCount(); ++i) delete written.GetAt(i);
    }
    // One take was written, so the hook ran once.
    EXPECT_EQ(thumbnailsWritten, 1);

    World world;
    // Named differently from the saved "box", so the keys can reach it only through the look-up
    // given below and not by a match of names in the scene.
    OzmNode* crate = OzmNode::Create(world.scene, "crate");
    world.scene->GetRootNode()->AddChild(crate);
    std::vector<std::string> asked;
    int thumbnailsRead = 0;
    OzmIO io(OzmIO::BinaryNormal, status);
    ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr));
    // The callbacks capture asked and thumbnailsRead by reference, so both must outlive the
    // reading.
    const OzmVersion6Records::TakeReading reading{io, status, false,
                                                  [&asked, crate](std::string_view name) -> OzmObject* {
                                                      asked.emplace_back(name);
                                                      return name == "Model::box" ? crate : nullptr;
                                                  },
                                                  [&thumbnailsRead](OzmIO&) -> OzmThumbnail* {
                                                      ++thumbnailsRead;
                                                      // Null stands for a take without a thumbnail, and
                                                      // reading must go on from there.
                                                      return nullptr;
                                                  }};
    OzmTakeInfo walk;
    walk.mName = "walk";
    OzmArray<OzmTakeInfo*> takes;
    // The list holds the address of a local, so these entries must not be deleted, unlike those
    // WriteTakes fills in.
    takes.Add(&walk);
    // The last argument names the take to make active, which the check of ActiveAnimStackName
    // confirms.
    EXPECT_TRUE(OzmVersion6Records::ReadTakes(reading, *world.scene, takes, OzmString("walk")));
    io.CloseProject();
    // Exactly one question, with the "Model::" prefix still on the name as the file has it.
    EXPECT_EQ(asked, std::vector<std::string>{"Model::box"});
    EXPECT_EQ(thumbnailsRead, 1);
    EXPECT_STREQ(world.scene->ActiveAnimStackName.Get().Buffer(), "walk");
    auto* stack =
        static_cast<OzmAnimStack*>(world.scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), "walk"));
    ASSERT_TRUE(stack && stack->GetLayerCount() > 0);
    OzmAnimCurveNode* node = crate->LclTranslation.GetCurveNode(stack->GetLayer(0), false);
    ASSERT_TRUE(node);
    OzmAnimCurve* x = node->GetCurve(0);
    ASSERT_TRUE(x);
    ASSERT_EQ(x->KeyGetCount(), 2);
    // The values Animate keyed on the box, now found on the crate.
    EXPECT_EQ(x->KeyGetValue(0), 1.0f);
    EXPECT_EQ(x->KeyGetValue(1), 2.0f);
}
}  // namespace
