// Exporting Acclaim skeletons (ASF) and their motion (AMC): the skeleton the
// ASF export leaves for the AMC export, what the files read back as, the
// bones made up for offsets, and that exports leave the scene as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Paths into the settings object, with levels parted by bars. Session gives each a fixed value,
// and single tests then change the one they are about.
constexpr const char* kFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
constexpr const char* kTranslation = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation";
constexpr const char* kFrameRange = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRange";
constexpr const char* kDefaultAsBase = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionWriteDefaultAsBaseTR";
// Compared whole with the exporter's status text, so rewording the message in the writers means
// changing it here too.
constexpr const char* kNoSkeleton = "No ASF skeleton: export the .asf file first with the same IO settings";
// The format's text, then what to select.
constexpr const char* kNoRoot = "Scene must have a single root node: select the skeleton's root node (the scene root "
                                "must lead to it through nodes with a single child)";
// At 30 frames per second, 31 samples run from frame 0 to frame 30, so the keys at both ends of
// the first second are covered.
constexpr int kFrames = 31;

// Turns a row's id into the test name suffix. GoogleTest takes only letters, digits and
// underscores there, and ids must differ within one table.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// Reads in binary so that line ends arrive as written and the byte comparisons hold. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Time of a frame at the 30 frames per second that Session sets, rounded to a whole tick: frame 15
// is half a second. A test that changes the rate can't use it as it stands.
OzmTime Frame(int frame)
{
    return OzmTime(OzmLongLong(std::llround(frame / 30.0 * double(OzmTime::kTicksPerSecond))));
}

// Where a joint of the scene stands: in its rotation offset (as the readers
// build it) or in its local translation.
enum class Placement
{
    eOffset,
    eTranslation
};

// One manager with a scene to export, plus the settings that all its exports and imports share.
// The settings carry the skeleton from an ASF export to the next AMC export, so both must go
// through the same Session.
struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
        OzmAnimStack* stack = OzmAnimStack::Create(scene, "Take");
        layer = OzmAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
        // Set outright so that the frame counts and header lines the tests expect don't depend on
        // the settings' defaults.
        settings->SetIntProp(kFrameCount, kFrames);
        settings->SetDoubleProp(kFrameRate, 30.0);
        settings->SetBoolProp(kTranslation, false);
        settings->SetBoolProp(kFrameRange, false);
    }
    // The body runs before the members are destroyed, so the temporary folder is still there while
    // the manager goes.
    ~Session() { manager->Destroy(); }
    // The destructor destroys the manager, so a copy would destroy it a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A limb joint at position with a pre-rotation, its rotation keyed on X
    // and Z over the first second when swing is non-zero.
    OzmNode* Joint(const char* name, int parent, OzmVector4 position, Placement placement, EOzmRotationOrder order,
                   OzmVector4 pre, double swing)
    {
        // A parent of -1 puts the joint directly under the scene root. Other values are indices of
        // joints added earlier, counted from 0 in call order, so inserting a Joint call shifts the
        // parent numbers of the calls after it.
        const int joint = builder.AddJoint(name, parent, order, OzmSkeleton::eLimbNode);
        OzmNode* node = builder.GetNode(joint);
        if (placement == Placement::eOffset)
            node->SetRotationOffset(OzmNode::eSourcePivot, position);
        else
        {
            OzmDouble3 t(position[0], position[1], position[2]);
            node->LclTranslation.Set(&t, eOzmDouble3);
        }
        node->SetRotationActive(true);
        node->SetPreRotation(OzmNode::eSourcePivot, pre);
        // Comes after the last pivot write. Code that changes pivot data later has to call it
        // again, as Body does for the post-rotation.
        node->SyncPropertiesFromPivotData();
        // Exactly zero means no curves at all, not curves with flat keys; Body's end leaf is made
        // this way.
        if (swing != 0.0)
        {
            OzmNodeChannelCurves curves;
            // The last argument is the number of keys per channel and matches the loop below. Y
            // gets no curve, so its rotation stays at the default.
            curves.Begin(*node, *layer,
                         OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationX) |
                             OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationZ),
                         3);
            // A swing of 70 keys Z with 0, 70 and -35 at frames 0, 15 and 30, and X with a third
            // of that: 0, about 23.3 and about -11.7.
            const float values[3] = {0.0f, float(swing), float(-swing / 2)};
            for (int k = 0; k < 3; ++k)
            {
                curves.AddKey(OzmNodeChannelCurves::eRotationX, Frame(k * 15), values[k] / 3);
                curves.AddKey(OzmNodeChannelCurves::eRotationZ, Frame(k * 15), values[k]);
            }
            curves.End();
        }
        return node;
    }

    // Keys all three axes, even one that doesn't change, at frames 0 and 30, which are the first
    // and last frames of a default export.
    void KeyTranslation(OzmNode* node, const OzmVector4& from, const OzmVector4& to)
    {
        OzmNodeChannelCurves curves;
        curves.Begin(*node, *layer, OzmNodeChannelCurves::kTranslation, 2);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Relies on the X, Y and Z translation channels having consecutive enumerator values.
            const auto channel = OzmNodeChannelCurves::EChannel(OzmNodeChannelCurves::eTranslationX + axis);
            curves.AddKey(channel, Frame(0), float(from[axis]));
            curves.AddKey(channel, Frame(30), float(to[axis]));
        }
        curves.End();
    }

    // Makes a new exporter for each call, so whatever one export leaves for the next lives in the
    // settings. The format follows from the path's extension, since the same -1 is passed for .asf
    // and .amc. With options set, the option step runs between Initialize and Export.
    bool Export(const std::string& path, bool options = false)
    {
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        bool ok = exporter->Initialize(path.c_str(), -1, settings);
        if (ok && options) ok = exporter->GetExportOptions();
        if (ok) ok = exporter->Export(scene);
        // Copied out before the exporter is destroyed. A failed step skips the later ones, so the
        // text belongs to the first step that failed.
        status = exporter->GetStatus().GetErrorString();
        code = exporter->GetStatus().GetCode();
        exporter->Destroy();
        return ok;
    }

    // Reads into target without clearing it here, which lets an AMC be read into the scene that
    // its ASF has just filled. It sets status but leaves code as the last Export set it.
    bool Import(const std::string& path, OzmScene* target)
    {
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(target);
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }

    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    OzmAnimLayer* layer;
    // Must stay declared after scene: members are initialised in declaration order, and this one
    // dereferences the scene pointer.
    OzmSkeletonSceneBuilder builder{*scene};
    // Text of the latest Export or Import; each call overwrites it.
    std::string status;
    int code = 0;
};

// Hips > Chest > (LArm > LHand_End, RArm): Chest away from the root, the
// arms at different places, LArm with a post-rotation; Hips moves.
void Body(Session& s, Placement placement)
{
    // Hips, Chest, LArm and RArm each turn in a different rotation order, so an order mixed up on
    // the way out or back shows as a wrong world transform.
    OzmNode* hips = s.Joint("Hips", -1, OzmVector4(1, 2, 3, 0), placement, eEulerXYZ, OzmVector4(0, 30, 0, 0), 25.0);
    s.Joint("Chest", 0, OzmVector4(0, 10, 1, 0), placement, eEulerZXY, OzmVector4(0, 0, 20, 0), -40.0);
    OzmNode* arm = s.Joint("LArm", 1, OzmVector4(5, 2, 0, 0), placement, eEulerYXZ, OzmVector4(10, 0, 0, 0), 70.0);
    s.Joint("LHand_End", 2, OzmVector4(0, -4, 0, 0), placement, eEulerXYZ, OzmVector4(), 0.0);
    s.Joint("RArm", 1, OzmVector4(-5, 2, 0, 0), placement, eEulerZYX, OzmVector4(0, -15, 5, 0), 35.0);
    // Joint takes no post-rotation, so it is added afterwards and the properties are synced once
    // more.
    arm->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(0, 0, 12, 0));
    arm->SyncPropertiesFromPivotData();
    // The keys replace the static translation, so they have to start from the rest value: zero
    // when the position sits in the offset, and the position given to Hips above when it sits in
    // the translation. Either way the hips travel by (6, 0, -2); the second case goes from (1, 2,
    // 3) to (7, 2, 1).
    const OzmVector4 start = placement == Placement::eOffset ? OzmVector4() : OzmVector4(1, 2, 3, 0);
    s.KeyTranslation(hips, start, OzmVector4(start[0] + 6, start[1], start[2] - 2, 0));
    hips->SetSelected(true);
}

// What the scene looks like to the writers, before and after.
std::string Snapshot(OzmScene& scene)
{
    // Numbers print with the stream's default six significant digits, so smaller differences don't
    // show. Animation curves are not part of the text.
    std::ostringstream out;
    // An explicit stack in place of recursion. The last child is visited first, but the order is
    // the same on each call, which is all that comparing two snapshots needs.
    std::vector<OzmNode*> open{scene.GetRootNode()};
    while (!open.empty())
    {
        OzmNode* node = open.back();
        open.pop_back();
        const OzmVector4 values[4] = {
            node->GetPreRotation(OzmNode::eSourcePivot), node->GetPostRotation(OzmNode::eSourcePivot),
            node->GetRotationOffset(OzmNode::eSourcePivot), node->GetRotationOffset(OzmNode::eDestinationPivot)};
        out << node->GetName();
        for (const OzmVector4& v : values) out << ' ' << v[0] << ' ' << v[1] << ' ' << v[2];
        const OzmDouble3 t = node->LclTranslation.Get();
        out << ' ' << int(node->GetRotationOrder(OzmNode::eSourcePivot)) << ' '
            << int(node->GetRotationOrder(OzmNode::eDestinationPivot)) << ' ' << t[0] << ' ' << t[1] << ' ' << t[2]
            << ' ' << node->GetRotationLimits().GetActive() << '\n';
        for (int c = 0; c < node->GetChildCount(); ++c) open.push_back(node->GetChild(c));
    }
    return out.str();
}

struct RoundTripCase
{
    std::string id;
    Placement placement;
    bool translation;
    bool defaultAsBase;
};

// The first two rows differ only in the translation setting. The third keeps the rest positions in
// the local translations and has the defaults written as the base.
const RoundTripCase kRoundTripCases[] = {
    {"rest_in_offsets", Placement::eOffset, false, false},
    {"rest_in_offsets_translation_dofs", Placement::eOffset, true, false},
    {"rest_in_local_translation_default_as_base", Placement::eTranslation, false, true},
};

class AcclaimRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

// The files read back give every joint the world transform it has in the
// scene at every frame; the scene stays as it was and a second export
// writes the same files.
TEST_P(AcclaimRoundTrip, ReadsBackWithTheSameWorldTransforms)
{
    const RoundTripCase& row = GetParam();
    Session s;
    Body(s, row.placement);
    s.settings->SetBoolProp(kTranslation, row.translation);
    s.settings->SetBoolProp(kDefaultAsBase, row.defaultAsBase);
    // Taken after the scene is complete and before the first export, so any difference later comes
    // from the exports.
    const std::string before = Snapshot(*s.scene);
    // The order matters: each .amc uses the skeleton left by the .asf just before it. The second
    // pair shows that an earlier skeleton in the settings doesn't change the output.
    for (const char* name : {"a.asf", "a.amc", "b.asf", "b.amc"})
        ASSERT_TRUE(s.Export(s.folder / name)) << name << ": " << s.status;
    EXPECT_EQ(Snapshot(*s.scene), before);
    EXPECT_EQ(ReadText(s.folder / "a.asf"), ReadText(s.folder / "b.asf"));
    EXPECT_EQ(ReadText(s.folder / "a.amc"), ReadText(s.folder / "b.amc"));

    OzmScene* back = OzmScene::Create(s.manager, "Back");
    // The ASF builds the joints and the AMC then animates them, so the two imports need this order
    // and the same target scene.
    ASSERT_TRUE(s.Import(s.folder / "a.asf", back)) << s.status;
    ASSERT_TRUE(s.Import(s.folder / "a.amc", back)) << s.status;
    // The root bone is always "root"; the pruned end leaf comes back as the
    // tip of its parent bone.
    const std::pair<const char*, const char*> joints[] = {
        {"Hips", "root"}, {"Chest", "Chest"}, {"LArm", "LArm"}, {"RArm", "RArm"}, {"LHand_End", "LArm_End"}};
    for (const auto& [original, read] : joints)
    {
        OzmNode* a = s.scene->GetRootNode()->FindChild(original, true);
        OzmNode* b = back->GetRootNode()->FindChild(read, true);
        ASSERT_TRUE(a && b) << read;
        // The pruned leaf comes back only as the end point of its parent bone, so just its
        // position is compared: row 3 of the matrix, without the rotation rows 0 to 2.
        const bool tipOnly = std::string(read) == "LArm_End";
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const OzmAMatrix& ma = a->EvaluateGlobalTransform(Frame(frame));
            const OzmAMatrix& mb = b->EvaluateGlobalTransform(Frame(frame));
            // Column 3 is left out because it is constant in an affine matrix.
            for (int r = tipOnly ? 3 : 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(ma.Get(r, c), mb.Get(r, c), 1e-3) << read << " frame " << frame << " row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AcclaimRoundTrip, ::testing::ValuesIn(kRoundTripCases), RowId<RoundTripCase>);

// The bone names of the frame lines of an AMC text, in order, for frame 1.
std::vector<std::string> FirstFrameBones(const std::string& text)
{
    std::vector<std::string> names;
    // The text must hold a line that is just "1". Skipping the three characters of the match
    // starts reading at the first bone line; reading stops at the line "2", or at the end of the
    // text if there is one frame. A line such as "root 1 2 3" yields "root".
    std::istringstream in(text.substr(text.find("\n1\n") + 3));
    for (std::string line; std::getline(in, line) && line != "2";) names.push_back(line.substr(0, line.find(' ')));
    return names;
}

TEST(AcclaimWriters, AmcLinesFollowTheAsfBonesWithDofsAndDummiesCarryOffsets)
{
    Session s;
    Body(s, Placement::eOffset);
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    ASSERT_TRUE(s.Export(s.folder / "a.amc")) << s.status;
    const std::string asf = ReadText(s.folder / "a.asf");
    const std::string amc = ReadText(s.folder / "a.amc");
    // The root's only child sits away from it, and the arms at different
    // places: each gets a dummy bone; the end leaf goes.
    std::vector<std::string> named;
    std::istringstream in(asf);
    // The prefix is nine characters long: four blanks, "name" and one blank. Searching backwards
    // from position 0 can match only at the start of the line, so this is a starts-with test.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("    name ", 0) == 0) named.push_back(line.substr(9));
    // A dummy comes right before the bone it carries, and LHand_End is absent because the end leaf
    // is pruned.
    const std::vector<std::string> bones = {"ChestDummy", "Chest", "LArmDummy", "LArm", "RArmDummy", "RArm"};
    EXPECT_EQ(named, bones) << asf;
    EXPECT_NE(asf.find("  root ChestDummy\n    ChestDummy Chest\n"), std::string::npos) << asf;
    EXPECT_NE(amc.find(":SAMPLES-PER-SECOND 30\n:FULLY-SPECIFIED\n:DEGREES\n1\nroot "), std::string::npos) << amc;
    // The dummies have no degrees of freedom, so they appear in the ASF but have no line in the
    // AMC.
    const std::vector<std::string> lines = {"root", "Chest", "LArm", "RArm"};
    EXPECT_EQ(FirstFrameBones(amc), lines) << amc;
    size_t frames = 0;
    // Each frame has one root line, so counting them counts the frames. The increment steps past
    // the newline just matched; without it the search would find the same place forever.
    for (size_t at = 0; (at = amc.find("\nroot ", at)) != std::string::npos; ++at) ++frames;
    EXPECT_EQ(frames, size_t(kFrames));
}

// An AMC line names one bone: nodes of one name in two branches, and a
// node named like the dummy made for its sibling, get bones of their own
// names and read back where they were.
TEST(AcclaimWriters, ClashingNamesGetBonesOfTheirOwn)
{
    Session s;
    // Indices here are Hips 0, Left 1, first Arm 2, Right 3, second Arm 4 and LeftDummy 5, so
    // parent 3 below puts the second Arm under Right.
    OzmNode* hips = s.Joint("Hips", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
    s.Joint("Left", 0, OzmVector4(5, 2, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), 10.0);
    s.Joint("Arm", 1, OzmVector4(0, -4, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), 30.0);
    s.Joint("Right", 0, OzmVector4(-5, 2, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), -10.0);
    s.Joint("Arm", 3, OzmVector4(0, -4, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), -50.0);
    s.Joint("LeftDummy", 0, OzmVector4(0, 7, 1, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), 20.0);
    hips->SetSelected(true);
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    ASSERT_TRUE(s.Export(s.folder / "a.amc")) << s.status;
    const std::string asf = ReadText(s.folder / "a.asf");
    std::vector<std::string> named;
    std::istringstream in(asf);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("    name ", 0) == 0) named.push_back(line.substr(9));
    std::vector<std::string> unique = named;
    // std::unique only notices equal neighbours, so the names are sorted first; it returns the end
    // iterator exactly when there was no duplicate.
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << asf;

    OzmScene* back = OzmScene::Create(s.manager, "Back");
    ASSERT_TRUE(s.Import(s.folder / "a.asf", back)) << s.status;
    ASSERT_TRUE(s.Import(s.folder / "a.amc", back)) << s.status;
    OzmNode* root = s.scene->GetRootNode();
    OzmNode* readRoot = back->GetRootNode();
    // The first Arm keeps its name and the second becomes Arm_2. The dummy made for Left takes the
    // name LeftDummy, so the real node of that name becomes LeftDummy_2. The two arms swing by
    // different amounts in opposite directions, so swapped motion would fail the comparison.
    const std::pair<OzmNode*, OzmNode*> pairs[] = {
        {root->FindChild("Left", true)->FindChild("Arm", true), readRoot->FindChild("Arm", true)},
        {root->FindChild("Right", true)->FindChild("Arm", true), readRoot->FindChild("Arm_2", true)},
        {root->FindChild("LeftDummy", true), readRoot->FindChild("LeftDummy_2", true)},
    };
    for (const auto& [a, b] : pairs)
    {
        ASSERT_TRUE(a && b) << asf;
        // Steps of five give frames 0 to 30 and land on the key frames 0, 15 and 30.
        for (int frame = 0; frame < kFrames; frame += 5)
        {
            const OzmAMatrix& ma = a->EvaluateGlobalTransform(Frame(frame));
            const OzmAMatrix& mb = b->EvaluateGlobalTransform(Frame(frame));
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(ma.Get(r, c), mb.Get(r, c), 1e-3) << b->GetName() << " frame " << frame;
        }
    }
}

TEST(AcclaimWriters, LimitsAreWrittenUnlessThePostRotationFreesThem)
{
    Session s;
    Body(s, Placement::eOffset);
    for (const char* name : {"Chest", "LArm"})
    {
        OzmNode* node = s.scene->GetRootNode()->FindChild(name, true);
        // Held by reference so that the changes below reach the node and not a copy.
        OzmLimits& limits = node->GetRotationLimits();
        limits.SetActive(true);
        // X is limited at both ends, Y at neither, and Z only at its minimum. The maximum of 0 set
        // for Z below is therefore inactive and is expected as inf.
        limits.SetMinActive(true, false, true);
        limits.SetMaxActive(true, false, false);
        limits.SetMin(OzmDouble3(-45, 0, -10));
        limits.SetMax(OzmDouble3(60, 0, 0));
    }
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    const std::string asf = ReadText(s.folder / "a.asf");
    // Chest turns Z X Y.
    EXPECT_NE(asf.find("    name Chest\n"), std::string::npos);
    // The limit pairs follow the dof order, not X Y Z: Z gives ( -10, inf ), X gives ( -45, 60 )
    // and Y is free.
    EXPECT_NE(asf.find("    dof rz rx ry\n    limits ( -10.000000 , inf )\n      ( -45.000000 , 60.000000 )\n"
                       "      ( -inf , inf )\n"),
              std::string::npos)
        << asf;
    // LArm has the same limits as Chest, but Body also gave it a post-rotation, so all three of
    // its axes are expected to be free.
    EXPECT_NE(asf.find("    dof ry rx rz\n    limits ( -inf , inf )\n      ( -inf , inf )\n      ( -inf , inf )\n"),
              std::string::npos)
        << asf;
}

struct FailureCase
{
    std::string id;
    std::string file;
    // A plain function pointer, so the lambdas in the table can't capture anything; all they need
    // comes through the Session.
    void (*arrange)(Session&);
    std::string status;
};

const FailureCase kFailureCases[] = {
    {"amc_without_asf", "a.amc", [](Session& s) { Body(s, Placement::eOffset); }, kNoSkeleton},
    {"two_root_children", "a.asf",
     [](Session& s) {
         Body(s, Placement::eOffset);
         // Even with the first skeleton selected, a second child of the scene root is enough to
         // make the export fail.
         s.Joint("Other", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
     },
     kNoRoot},
    {"amc_two_root_children", "a.amc",
     [](Session& s) {
         // No ASF went out here either, yet the expected message is about the root: that check
         // comes before the one for a held skeleton.
         s.Joint("Other", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
         s.Joint("More", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
     },
     kNoRoot},
    {"bone_named_root", "a.asf",
     [](Session& s) {
         Body(s, Placement::eOffset);
         // The file's root bone is always called "root", whatever its node is named, so a bone
         // further down may not use that name.
         s.Joint("root", 1, OzmVector4(0, 1, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), 5.0);
     },
     "Model name \"root\" is only allowed for the ASF root node"},
    {"name_with_a_blank", "a.asf",
     [](Session& s) {
         Body(s, Placement::eOffset);
         s.Joint("Left Foot", 1, OzmVector4(0, 1, 0, 0), Placement::eOffset, eEulerXYZ, OzmVector4(), 5.0);
     },
     "Spaces are not allowed in ASF node names:\n    Left Foot"},
    {"chain_deeper_than_the_files_allow", "a.asf",
     [](Session& s) {
         s.Joint("J0", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
         // Builds joints J0 to J2999, each the child of the one before, well past the limit of
         // 1024 levels.
         for (int j = 1; j < 3000; ++j)
             s.Joint(("J" + std::to_string(j)).c_str(), j - 1, OzmVector4(0, 1, 0, 0), Placement::eOffset, eEulerXYZ,
                     OzmVector4(), 0.0);
         s.builder.GetNode(0)->SetSelected(true);
     },
     "The skeleton is deeper than 1024 levels"},
};

class AcclaimWriterFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(AcclaimWriterFailure, SaysWhy)
{
    const FailureCase& row = GetParam();
    Session s;
    row.arrange(s);
    // Selects the first top node for rows that didn't do so themselves, so that a missing
    // selection is not what makes the export fail.
    if (s.scene->GetRootNode()->GetChildCount() > 0) s.scene->GetRootNode()->GetChild(0)->SetSelected(true);
    EXPECT_FALSE(s.Export(s.folder / row.file));
    EXPECT_EQ(s.status, row.status);
    // A failed export must leave no skeleton in the settings for a later AMC export to pick up.
    EXPECT_EQ(s.settings->mExportMotion.GetSkeleton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcclaimWriterFailure, ::testing::ValuesIn(kFailureCases), RowId<FailureCase>);

struct RangeCase
{
    std::string id;
    OzmLongLong startTicks;
    std::string header;
};

// With 31 frames the last number is the first plus 30, so a start of one second gives 30-60. The
// last row starts far beyond what a 32-bit frame number can hold; the start is held back to
// 2147483616 so that the end, 2147483646, still fits.
const RangeCase kRangeCases[] = {
    {"from_zero", 0, ":FRAME-RANGE 0-30\n"},
    {"from_one_second", OzmLongLong(OzmTime::kTicksPerSecond), ":FRAME-RANGE 30-60\n"},
    {"past_the_frame_numbers", OzmLongLong(9e18), ":FRAME-RANGE 2147483616-2147483646\n"},
};

class AmcFrameRange : public ::testing::TestWithParam<RangeCase>
{};

// The range names the frames of the start time at the rate; frame lines
// count from 1 whatever the start.
TEST_P(AmcFrameRange, NamesTheFramesOfTheStartTime)
{
    Session s;
    Body(s, Placement::eOffset);
    s.settings->SetBoolProp(kFrameRange, true);
    s.settings->SetTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", OzmTime(GetParam().startTicks));
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    ASSERT_TRUE(s.Export(s.folder / "a.amc")) << s.status;
    const std::string amc = ReadText(s.folder / "a.amc");
    // The range line is expected between the sample rate and the fully-specified line, and the
    // first frame is still numbered 1.
    EXPECT_NE(amc.find(":SAMPLES-PER-SECOND 30\n" + GetParam().header + ":FULLY-SPECIFIED\n:DEGREES\n1\nroot "),
              std::string::npos)
        << amc.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmcFrameRange, ::testing::ValuesIn(kRangeCases), RowId<RangeCase>);

// The held skeleton outlives the scene it came from: a bone whose node is
// gone writes its rest values, and nothing reaches the deleted node.
TEST(AcclaimWriters, AmcAfterABoneNodeWasDestroyedWritesItsRest)
{
    Session s;
    Body(s, Placement::eOffset);
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    // Destroyed between the two exports, so the skeleton held in the settings still has a bone for
    // a node that no longer exists.
    s.scene->GetRootNode()->FindChild("RArm", true)->Destroy();
    ASSERT_TRUE(s.Export(s.folder / "a.amc")) << s.status;
    const std::string amc = ReadText(s.folder / "a.amc");
    // The bone keeps its line, with zero for all three rotations. The "2" that follows shows that
    // RArm is the last line of frame 1.
    EXPECT_NE(amc.find("\nRArm  0 0 0\n2\n"), std::string::npos) << amc;
}

// A chain as deep as the readers take goes out and comes back whole,
// without recursion on either side.
TEST(AcclaimWriters, ThousandLevelChainReadsBack)
{
    Session s;
    s.Joint("J0", -1, OzmVector4(), Placement::eOffset, eEulerXYZ, OzmVector4(), 0.0);
    // Only J999 gets keys. Like RArm in Body, a leaf that moves comes back under its own name,
    // which the lookup below relies on; an end leaf that is pruned would come back named after its
    // parent.
    for (int j = 1; j < 1000; ++j)
        s.Joint(("J" + std::to_string(j)).c_str(), j - 1, OzmVector4(0, 1, 0, 0), Placement::eOffset, eEulerXYZ,
                OzmVector4(), j == 999 ? 10.0 : 0.0);
    s.builder.GetNode(0)->SetSelected(true);
    // Two frames are enough for this check and keep a thousand-bone motion file small.
    s.settings->SetIntProp(kFrameCount, 2);
    ASSERT_TRUE(s.Export(s.folder / "deep.asf")) << s.status;
    ASSERT_TRUE(s.Export(s.folder / "deep.amc")) << s.status;
    OzmScene* back = OzmScene::Create(s.manager, "Back");
    ASSERT_TRUE(s.Import(s.folder / "deep.asf", back)) << s.status;
    ASSERT_TRUE(s.Import(s.folder / "deep.amc", back)) << s.status;
    OzmNode* last = back->GetRootNode()->FindChild("J999", true);
    ASSERT_NE(last, nullptr);
    // J0 stands at the origin and each of the other 999 joints is one unit above its parent, so
    // J999 stands at a height of 999. Its own rotation doesn't move its origin.
    EXPECT_NEAR(last->EvaluateGlobalTransform(Frame(0)).GetT()[1], 999.0, 1e-3);
}

// Asking for the ASF options starts a new skeleton (the held one goes);
// asking for the AMC options keeps it for the motion.
TEST(AcclaimWriters, OnlyTheAsfOptionStepReleasesTheHeldSkeleton)
{
    Session s;
    Body(s, Placement::eOffset);
    ASSERT_TRUE(s.Export(s.folder / "a.asf")) << s.status;
    // Runs the AMC option step before exporting; the export could not succeed if that step had
    // dropped the skeleton.
    ASSERT_TRUE(s.Export(s.folder / "a.amc", true)) << s.status;
    EXPECT_EQ(s.code, OzmStatus::eSuccess);
    s.settings->SetIntProp(kFrameCount, kFrames);
    // Driven by hand because Session::Export would go on to write the ASF and leave a new
    // skeleton. Stopping after the option step shows that this step alone releases the old one.
    OzmExporter* exporter = OzmExporter::Create(s.manager, "");
    ASSERT_TRUE(exporter->Initialize((s.folder / "b.asf").c_str(), -1, s.settings));
    ASSERT_TRUE(exporter->GetExportOptions());
    exporter->Destroy();
    EXPECT_FALSE(s.Export(s.folder / "b.amc"));
    EXPECT_EQ(s.status, kNoSkeleton);
}
}  // namespace
