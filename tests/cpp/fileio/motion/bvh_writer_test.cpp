// Exporting BVH files: which nodes become joints and end sites, the frame
// lines, and that an export leaves the scene and its status as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Builds small skeletons in a throwaway scene, exports them through the writer registered for the
// "bvh" extension, and checks the resulting text. A Session holds everything one test shares:
// manager, scene, settings, an animation layer for the keys and a temporary folder. A test first
// adds joints and keys, then selects the root node and sets options, and only then exports,
// because the writer takes the scene and settings as they stand at that moment. The outcome is
// judged from substrings of the file, from its frame lines, or from the status text kept after the
// export.
constexpr const char* kFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";
constexpr const char* kStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns what follows the "Frame Time:" line, one string per line. An empty result means either
// that the marker is missing or that no frames follow it, so callers that care also check the
// header text.
std::vector<std::string> FrameLines(const std::string& text)
{
    std::vector<std::string> lines;
    const size_t at = text.find("Frame Time:");
    if (at == std::string::npos) return lines;
    std::istringstream in(text.substr(text.find('\n', at) + 1));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts numbers by reading until extraction fails, so the blank that ends a frame line adds
// nothing to the count.
size_t ValueCount(const std::string& line)
{
    std::istringstream in(line);
    size_t count = 0;
    for (double v; in >> v;) ++count;
    return count;
}

struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
        OzmAnimStack* stack = OzmAnimStack::Create(scene, "Take");
        layer = OzmAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
    }
    // The scene, settings, stack and layer are created through the manager and get no release of
    // their own here. The body runs before the members are destroyed, so the temporary folder
    // still exists at this point.
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A limb joint at translation t, keyed on rotation Z (0 then angle)
    // when animated.
    int Joint(const char* name, int parent, OzmDouble3 t, bool animated, double angle = 30.0)
    {
        // The returned index is what later calls pass as parent; -1 stands for no parent joint.
        // Indices follow the order of the calls, which tests rely on when they write 0 or 1
        // directly.
        const int joint = builder.AddJoint(name, parent, eEulerXYZ, OzmSkeleton::eLimbNode);
        OzmNode* node = builder.GetNode(joint);
        node->LclTranslation.Set(&t, eOzmDouble3);
        if (animated)
        {
            OzmNodeChannelCurves curves;
            // Begin names the channels and the number of keys, here one channel with two keys,
            // before any key is added, and End closes the set. The keys lie at 0 s and 1 s, so an
            // angle of 30 means 0 then 30 degrees within one second.
            curves.Begin(*node, *layer, OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationZ), 2);
            curves.AddKey(OzmNodeChannelCurves::eRotationZ, OzmTime(0), 0.0f);
            curves.AddKey(OzmNodeChannelCurves::eRotationZ, OzmTime(OzmTime::kTicksPerSecond), float(angle));
            curves.End();
        }
        return joint;
    }

    // Looks the writer up by extension, and a negative id skips both Initialize and Export. Each
    // call makes its own exporter, so one Session can export repeatedly with changed settings.
    bool Export(const std::string& path)
    {
        const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("bvh");
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        bool ok = format >= 0 && exporter->Initialize(path.c_str(), format, settings);
        if (ok) ok = exporter->Export(scene);
        // The status is copied before the exporter is destroyed, on success as well as failure, so
        // tests can still inspect it after the call.
        status = exporter->GetStatus().GetErrorString();
        code = exporter->GetStatus().GetCode();
        exporter->Destroy();
        return ok;
    }

    // Writes to the same out.bvh on each call, so a later export replaces an earlier one and
    // callers must keep the returned text. EXPECT is used because gtest's ASSERT macros cannot
    // return from a function that yields a value.
    std::string ExportText()
    {
        const std::string path = folder / "out.bvh";
        EXPECT_TRUE(Export(path)) << status;
        return ReadText(path);
    }

    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    OzmAnimLayer* layer;
    // Must stay below scene: members are initialised in declaration order, and this initialiser
    // dereferences scene.
    OzmSkeletonSceneBuilder builder{*scene};
    std::string status;
    int code = 0;
};

// Hips > Chest > (Head_End), Hips selected.
void Spine(Session& s)
{
    const int hips = s.Joint("Hips", -1, OzmDouble3(0, 0, 0), true);
    const int chest = s.Joint("Chest", hips, OzmDouble3(0, 10, 0), true);
    s.Joint("Head_End", chest, OzmDouble3(0, 5, 0), false);
    s.builder.GetNode(hips)->SetSelected(true);
}

TEST(BvhWriter, TwoRootChildrenHaveNoRoot)
{
    Session s;
    s.Joint("A", -1, OzmDouble3(0, 0, 0), true);
    s.Joint("B", -1, OzmDouble3(0, 0, 0), true);
    // Index 0 is A, the first joint added. Selecting it is not enough here, since B also hangs
    // directly below the scene root and the export is expected to fail.
    s.builder.GetNode(0)->SetSelected(true);
    EXPECT_FALSE(s.Export(s.folder / "out.bvh"));
    // The format's text first, then what to select.
    EXPECT_EQ(s.status.rfind("Can not find root node: select the skeleton's root node", 0), 0u) << s.status;
}

TEST(BvhWriter, NoFramesWritesTheHierarchyOnly)
{
    Session s;
    Spine(s);
    const std::string text = s.ExportText();
    EXPECT_NE(text.find("HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MOTION\nFrames:\t0\nFrame Time:\t"), std::string::npos) << text;
    EXPECT_TRUE(FrameLines(text).empty()) << text;
    // The leaf named "_End" is an end site, not a joint.
    EXPECT_EQ(text.find("Head_End"), std::string::npos) << text;
    // The offset is Head_End's own translation (0, 5, 0). The four blanks are two levels of
    // indentation, Hips at none and Chest at two blanks.
    EXPECT_NE(text.find("    End Site\n    {\n      OFFSET 0 5 0\n    }\n"), std::string::npos) << text;
    // A finished export keeps its success.
    EXPECT_EQ(s.code, OzmStatus::eSuccess) << s.status;
}

TEST(BvhWriter, AnimatedLeafGetsAMadeUpEndSite)
{
    Session s;
    const int hips = s.Joint("Hips", -1, OzmDouble3(0, 0, 0), true);
    s.Joint("Arm", hips, OzmDouble3(4, 0, 0), true);
    s.builder.GetNode(hips)->SetSelected(true);
    // With translation off, a joint below the root lists three rotation channels, which is what
    // the expected CHANNELS line of Arm spells out.
    s.settings->SetBoolProp(kTranslation, false);
    const std::string text = s.ExportText();
    const size_t arm = text.find("  JOINT Arm\n  {\n    OFFSET 4 0 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                 "    End Site\n    {\n      OFFSET ");
    // The pattern stops right after "OFFSET ", so the test demands that an end site exists below
    // Arm but leaves its values open.
    EXPECT_NE(arm, std::string::npos) << text;
}

TEST(BvhWriter, TinyOffsetsAreWrittenAsZero)
{
    Session s;
    const int hips = s.Joint("Hips", -1, OzmDouble3(0, 0, 0), true);
    // Brackets the cut-off: 0.00001 and -0.000009 must print as 0, while Neck's 0.00002 must
    // survive as 2e-05. Neck's parent 1 is the index of Chest.
    s.Joint("Chest", hips, OzmDouble3(0.00001, 2, -0.000009), true);
    s.Joint("Neck", 1, OzmDouble3(0.00002, 1, 0), true);
    s.builder.GetNode(hips)->SetSelected(true);
    const std::string text = s.ExportText();
    EXPECT_NE(text.find("OFFSET 0 2 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OFFSET 2e-05 1 0\n"), std::string::npos) << text;
}

TEST(BvhWriter, FrameLinesHoldTheChannelsOfEveryJoint)
{
    for (const bool translation : {false, true})
    {
        SCOPED_TRACE(translation ? "translation on" : "translation off");
        Session s;
        Spine(s);
        s.settings->SetIntProp(kFrameCount, 2);
        s.settings->SetBoolProp(kTranslation, translation);
        const std::vector<std::string> lines = FrameLines(s.ExportText());
        ASSERT_EQ(lines.size(), 2u);
        // Head_End is an end site and has no channels, so two joints count. Hips has six values
        // either way; Chest has three with translation off and six with it on, giving 9 or 12.
        EXPECT_EQ(ValueCount(lines[0]), translation ? 12u : 9u) << lines[0];
        EXPECT_EQ(lines[0].back(), ' ');
    }
}

// What the scene looks like to the writer, before and after.
std::string Snapshot(OzmScene& scene)
{
    std::ostringstream out;
    // Walks the tree with an explicit stack, so the last child is visited first. The order depends
    // only on the child lists, which means a renamed, added, removed or reordered node changes the
    // text just as a changed pivot, limit or translation does.
    std::vector<OzmNode*> open{scene.GetRootNode()};
    while (!open.empty())
    {
        OzmNode* node = open.back();
        open.pop_back();
        const OzmVector4 pre = node->GetPreRotation(OzmNode::eSourcePivot);
        const OzmVector4 post = node->GetPostRotation(OzmNode::eSourcePivot);
        const OzmDouble3 t = node->LclTranslation.Get();
        out << node->GetName() << ' ' << pre[0] << ' ' << pre[1] << ' ' << pre[2] << ' ' << post[0] << ' ' << post[1]
            << ' ' << post[2] << ' ' << int(node->GetRotationOrder(OzmNode::eSourcePivot)) << ' '
            << node->GetRotationLimits().GetActive() << node->GetTranslationLimits().GetActive() << ' ' << t[0] << ' '
            << t[1] << ' ' << t[2] << '\n';
        for (int c = 0; c < node->GetChildCount(); ++c) open.push_back(node->GetChild(c));
    }
    return out.str();
}

// A file read back gives the joints the rotation the scene gives them, and
// the exported scene stays as it was; a second export writes the same bytes.
TEST(BvhWriter, ReadsBackWithTheSameRotations)
{
    Session s;
    const int hips = s.Joint("Hips", -1, OzmDouble3(0, 0, 0), true, 40.0);
    const int chest = s.Joint("Chest", hips, OzmDouble3(0, 10, 0), true, -75.0);
    s.Joint("Arm", chest, OzmDouble3(3, 0, 0), true, 120.0);
    s.builder.GetNode(hips)->SetSelected(true);
    // At 30 frames per second, 31 frames span exactly one second: frame 0 falls on the first key
    // and frame 30 on the second.
    s.settings->SetIntProp(kFrameCount, 31);
    s.settings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
    // Taken before both exports and compared after both, so a change that the first export leaves
    // behind is caught even if the second one repeats it.
    const std::string before = Snapshot(*s.scene);
    const std::string first = s.folder / "first.bvh";
    const std::string second = s.folder / "second.bvh";
    ASSERT_TRUE(s.Export(first)) << s.status;
    ASSERT_TRUE(s.Export(second)) << s.status;
    EXPECT_EQ(Snapshot(*s.scene), before);
    EXPECT_EQ(ReadText(first), ReadText(second));

    OzmScene* back = OzmScene::Create(s.manager, "Back");
    OzmImporter* importer = OzmImporter::Create(s.manager, "");
    ASSERT_TRUE(importer->Initialize(first.c_str(), -1, s.settings));
    ASSERT_TRUE(importer->Import(back)) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    const double period = 1.0 / 30.0;
    for (const char* name : {"Hips", "Chest", "Arm"})
    {
        OzmNode* original = s.scene->GetRootNode()->FindChild(name, true);
        OzmNode* read = back->GetRootNode()->FindChild(name, true);
        ASSERT_TRUE(original && read) << name;
        for (int frame = 0; frame < 31; frame += 5)
        {
            // Rounds to the nearest tick instead of cutting off, so a product that lands just
            // below a whole tick does not sample one tick early.
            const OzmTime time = OzmTime(OzmLongLong(std::llround(frame * period * double(OzmTime::kTicksPerSecond))));
            const OzmAMatrix& a = original->EvaluateGlobalTransform(time);
            const OzmAMatrix& b = read->EvaluateGlobalTransform(time);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-3) << name << " frame " << frame;
        }
    }
}
// Keys every 0.4 s on the channels, values that wander.
void Wander(Session& s, OzmNode& node, unsigned channels, int keys, double size)
{
    OzmNodeChannelCurves curves;
    // A failed ASSERT leaves only Wander, not the test that called it.
    ASSERT_TRUE(curves.Begin(node, *s.layer, channels, keys));
    // The outer loop runs over time, so each channel gets its keys in rising order. The channel
    // number shifts the sine, which keeps channels apart, and k % 3 adds a step: with size 20, key
    // 4 lies at 1.6 s and gets 5 on top of its sine.
    for (int k = 0; k < keys; ++k)
        for (int c = OzmNodeChannelCurves::eTranslationX; c <= OzmNodeChannelCurves::eRotationZ; ++c)
            if (channels & OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::EChannel(c)))
                curves.AddKey(OzmNodeChannelCurves::EChannel(c), OzmTime(k * OzmTime::kTicksPerSecond * 2 / 5),
                              float(size * std::sin(0.7 * k + c) + (k % 3) * 0.25 * size));
    curves.End();
}

// Long exports print their frames on several threads: every line is the
// one a short export (printed frame by frame) gives for that frame, under
// a moving node above the root, and the translation of every joint too.
TEST(BvhWriter, LongExportsPrintTheLinesOfShortOnes)
{
    Session s;
    OzmNode* mover = OzmNode::Create(s.scene, "Mover");
    s.scene->GetRootNode()->AddChild(mover);
    const unsigned all = OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eTranslationX) |
                         OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationY) |
                         OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationZ);
    // Sixty keys, 0.4 s apart, reach 23.6 s. The 700 frames below end at 699 / 30 = 23.3 s, so the
    // motion is still keyed at the last exported frame.
    Wander(s, *mover, all, 60, 20.0);
    const int hips = s.Joint("Hips", -1, OzmDouble3(0, 0, 0), false);
    // Puts the selected root below Mover, so its position in the world depends on an animated node
    // that is not part of the skeleton.
    mover->AddChild(s.builder.GetNode(hips));
    int parent = hips;
    for (int j = 0; j < 6; ++j)
    {
        const std::string name = "Bone" + std::to_string(j);
        parent = s.Joint(name.c_str(), parent, OzmDouble3(j % 2, 3, 0), false);
        Wander(s, *s.builder.GetNode(parent), all, 60, 30.0 + j);
    }
    s.Joint("Tip_End", parent, OzmDouble3(0, 2, 0), false);
    Wander(s, *s.builder.GetNode(hips), all, 60, 45.0);
    s.builder.GetNode(hips)->SetSelected(true);
    s.settings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
    s.settings->SetBoolProp(kTranslation, true);

    const int frames = 700;
    s.settings->SetIntProp(kFrameCount, frames);
    // This export has to come before the loop, which changes the frame count and start time in the
    // same settings and overwrites the same file.
    const std::vector<std::string> longLines = FrameLines(s.ExportText());
    ASSERT_EQ(longLines.size(), size_t(frames));
    const OzmTime period(OzmTime::kTicksPerSecond / 30);
    for (const int first : {0, 1, 63, 64, 65, 129, 300, 640})
    {
        SCOPED_TRACE(first);
        s.settings->SetIntProp(kFrameCount, 60);
        s.settings->SetTimeProp(kStart, period * first);
        const std::vector<std::string> part = FrameLines(s.ExportText());
        for (size_t f = 0; f < part.size() && first + f < longLines.size(); ++f)
            ASSERT_EQ(part[f], longLines[first + f]) << "frame " << first + f;
    }
}
}  // namespace
