// Importing Biovision BVH files: the joint tree with its limits, the frame
// rate from the frame time, channel orders, keys made continuous, and files
// that are broken or hostile.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/bvh_file.h"
#include "fileio/motion_frame_rate.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"
#include "unrolled_keys_check.h"

namespace {
// Refusals are checked as a prefix, because the importer may append detail after this text.
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
// The import writes the rate it finds back into this setting, so the tests both seed it and read
// it afterwards.
constexpr const char* kRateOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

// gtest builds each test's name from this, so ids within a table must be unique and hold only
// letters and digits.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// Hips (6 channels) > Chest (3 channels) > end site, then the motion.
std::string
TwoJoints(int frames, const std::string& frameLines, const char* frameTime = "0.0333333",
          const char* rootChannels = "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation")
{
    // The frame count and the frame lines are independent, so a caller can make them disagree on
    // purpose. With the default root channels, a frame line needs nine values: Hips' position,
    // Hips' Z, X, Y rotation, then Chest's Z, X, Y rotation. A caller that passes other root
    // channels must change the lines to match.
    return std::string("HIERARCHY\nROOT Hips\n{\n  OFFSET 1 2 3\n  ") + rootChannels +
           "\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
           "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\nMOTION\nFrames: " +
           std::to_string(frames) + "\nFrame Time: " + frameTime + "\n" + frameLines;
}

std::string Lines(int count, const char* line)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(line) + "\n";
    return text;
}

// One import environment per instance. The tests that compare imports use a fresh Session for each
// text, so no scene, setting or status carries over from one import to the next.
struct Session
{
    // The scene is created from the manager, so manager must stay declared before scene: members
    // are initialized in declaration order, whatever this list says.
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
    }
    // Runs before the members are destroyed, so the temporary folder still exists while the
    // manager is torn down.
    ~Session() { manager->Destroy(); }
    // A copy would call Destroy on the same manager a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Writes the text to disk and takes it through the public importer. Each step runs only if the
    // one before succeeded, and the result is that of the last step run.
    bool Import(const std::string& text, bool options = false)
    {
        // The base name matters: the animation stack is expected to be called "take".
        const std::string path = folder / "take.bvh";
        WriteBytes(path, text);
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok && options) ok = importer->GetImportOptions();
        if (ok) ok = importer->Import(scene);
        // Copied into a std::string before the importer is destroyed, so tests can still print it
        // after a failure.
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }

    // The search has to go below direct children: Chest_End, for one, lies under BVH:reference,
    // Hips and Chest. The result is null when no node has the name.
    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }
    // Null when the scene has no current stack or the stack has no layers.
    OzmAnimLayer* Layer() const
    {
        OzmAnimStack* stack = scene->GetCurrentAnimationStack();
        return stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    }
    // Null means either that the node does not exist or that the property has no curve for this
    // axis. Tests use the second meaning to show that a joint got no translation keys.
    OzmAnimCurve* Curve(const char* node, bool rotation, const char* axis) const
    {
        OzmNode* n = Node(node);
        if (!n) return nullptr;
        return (rotation ? n->LclRotation : n->LclTranslation).GetCurve(Layer(), axis);
    }
    // A rotation channel's value at frame (the key, or the rest value when
    // the reducer left the curve empty).
    double Rotation(const char* node, int axis, int frame) const
    {
        static const char* const kAxes[3] = {"X", "Y", "Z"};
        OzmAnimCurve* curve = Curve(node, true, kAxes[axis]);
        // The frame number serves as the key index, which holds only while no earlier key has been
        // taken out. Where a curve may be thinned, evaluate it at the frame's time instead.
        if (curve && curve->KeyGetCount() > frame) return curve->KeyGetValue(frame);
        // A curve with too few keys for this frame is taken as constant, and its first key stands
        // for every frame.
        if (curve && curve->KeyGetCount() > 0) return curve->KeyGetValue(0);
        // The node is used without a check, so callers must name one that exists.
        return Node(node)->LclRotation.Get()[axis];
    }

    // Declared first, hence destroyed last, after everything that might refer to the file in it.
    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
};

// ---- Frame rate -------------------------------------------------------------------

struct RateCase
{
    const char* id;
    const char* frameTime;
    // What the setting must hold after the import, not the plain reciprocal of frameTime.
    double rate;
};

// Frame times are rounded decimals, so the reader has to settle on the nearby whole rate: 1 /
// 0.0333333 is 30.00003 and 1 / 0.008333 is about 120.005, yet exactly 30 and 120 are expected.
// Zero and negative times give no rate, but the file still imports.
const RateCase kRateCases[] = {
    {"Rate30", "0.0333333", 30.0},   {"Rate120", "0.008333", 120.0},         {"Rate25", "0.04", 25.0},
    {"ZeroKeepsTheRate", "0", 48.0}, {"NegativeKeepsTheRate", "-0.1", 48.0},
};

class BvhFrameRate : public ::testing::TestWithParam<RateCase>
{};

TEST_P(BvhFrameRate, ComesFromTheFrameTime)
{
    Session session;
    // 48 matches none of the rates in the files, so finding it afterwards proves that the import
    // left the setting alone.
    session.settings->SetDoubleProp(kRateOption, 48.0);
    ASSERT_TRUE(session.Import(TwoJoints(1, Lines(1, "0 0 0 0 0 0 0 0 0"), GetParam().frameTime))) << session.status;
    EXPECT_DOUBLE_EQ(session.settings->GetDoubleProp(kRateOption, 0.0), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Cases, BvhFrameRate, ::testing::ValuesIn(kRateCases), RowId<RateCase>);

// ---- What a file may hold ------------------------------------------------------------------

std::string Nested(int depth)
{
    // Builds a chain of depth joints, the root included: depth 3 gives J0, J1 and J2, then three
    // closing braces. With no channels and no frames, nesting is the only thing that can make the
    // text fail.
    std::string text = "HIERARCHY\nROOT J0\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    // The names are numbered because two joints with the same name are refused, which would hide
    // the depth check.
    for (int i = 1; i < depth; ++i) text += "JOINT J" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    return text + "MOTION\nFrames: 0\nFrame Time: 0.04\n";
}

// When ok is false the test also wants the corrupted-file message, so a row that fails for another
// reason, such as an unopened file, does not pass.
struct ParseCase
{
    const char* id;
    std::string text;
    bool ok;
};

// A row should break a single rule, so that its refusal points at that rule. Too few frame lines
// fail while surplus ones are ignored, and keywords and channel names are read in either case. The
// texts are built during static initialization, before any test runs. LongFrameLine is 10 << 20,
// or 10,485,760, digits without a space: one word where nine values are due.
const ParseCase kParseCases[] = {
    {"TenFramesNineLines", TwoJoints(10, Lines(9, "0 0 0 0 0 0 0 0 0")), false},
    {"TenFramesElevenLines", TwoJoints(10, Lines(11, "0 0 0 0 0 0 0 0 0")), true},
    {"LowerCaseKeywords",
     "hierarchy\nroot Hips\n{\noffset 0 0 0\nchannels 3 zrotation xrotation yrotation\nend site\n{\noffset 0 1 "
     "0\n}\n}\n"
     "motion\nframes: 1\nframe time: 0.04\n1 2 3\n",
     true},
    {"EndSiteWithoutBrace",
     "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 0\nEnd Site\nOFFSET 0 1 0\n}\n}\nMOTION\nFrames: 0\n"
     "Frame Time: 0.04\n",
     false},
    {"BraceOnTheRootLine", "HIERARCHY\nROOT Hips {\nOFFSET 0 0 0\nCHANNELS 0\n}\nMOTION\nFrames: 0\nFrame Time: 1\n",
     false},
    {"TwinNames",
     "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT A\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n}\nMOTION\n"
     "Frames: 0\nFrame Time: 0.04\n",
     false},
    {"SevenChannels",
     "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 7 Xposition Yposition Zposition Zrotation Xrotation Yrotation "
     "Xrotation\n}\nMOTION\nFrames: 0\nFrame Time: 0.04\n",
     false},
    {"NegativeChannels", "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS -1\n}\nMOTION\nFrames: 0\nFrame Time: 0.04\n",
     false},
    {"UnknownChannel",
     "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Wrotation\n}\nMOTION\nFrames: 0\nFrame Time: 1\n", false},
    // Nothing is sized by the count: the short file fails as cut.
    {"HugeFrameCount", TwoJoints(2000000000, Lines(2, "0 0 0 0 0 0 0 0 0")), false},
    {"NestingAtTheLimit", Nested(OzmBvhFile::kMaxDepth), true},
    {"NestingBeyondTheLimit", Nested(OzmBvhFile::kMaxDepth + 1), false},
    {"HundredThousandNested", Nested(100000), false},
    {"NoMotion", "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n", false},
    {"LongFrameLine", TwoJoints(1, std::string(10u << 20, '1') + "\n"), false},
};

class BvhParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(BvhParse, ReadsOrRefuses)
{
    Session session;
    EXPECT_EQ(session.Import(GetParam().text), GetParam().ok) << session.status;
    if (!GetParam().ok)
    {
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // does not scan the rest of the message.
        EXPECT_EQ(session.status.rfind(kCorrupted, 0), 0u) << session.status;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BvhParse, ::testing::ValuesIn(kParseCases), RowId<ParseCase>);

TEST(BvhReader, ExtraFrameLinesAreNotRead)
{
    Session session;
    ASSERT_TRUE(session.Import(TwoJoints(10, Lines(11, "0 0 0 0 0 0 0 0 1")))) << session.status;
    // The count comes from the Frames: line, so it stays 10 although eleven lines follow.
    EXPECT_EQ(session.settings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 10);
}

// Every cut short of the last frame line is refused; nothing reads past
// what the file holds.
TEST(BvhReader, FilesCutAtEveryLine)
{
    // The text has 21 lines: 15 of hierarchy, 3 of motion header and 3 frames. The loop therefore
    // makes 20 cuts that must fail and ends with the whole text, which must import.
    const std::string text = TwoJoints(3, Lines(3, "1 2 3 10 20 30 40 50 60"));
    size_t lines = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    {
        ++lines;
        // The newline is kept, so each cut ends after a complete line and only the lines after it
        // are gone.
        const std::string cut = text.substr(0, at + 1);
        Session session;
        // True only at the final newline. This relies on the text ending in one, which Lines
        // provides.
        const bool whole = at + 1 == text.size();
        EXPECT_EQ(session.Import(cut), whole) << "cut after line " << lines;
        if (!whole)
        {
            EXPECT_EQ(session.status.rfind(kCorrupted, 0), 0u) << "cut after line " << lines << ": " << session.status;
        }
    }
}

// ---- Frame values ------------------------------------------------------------------------

struct SpellingCase
{
    const char* id;
    const char* line;  // nine values: Hips' six, Chest's three
    bool ok;
};

// Accepted rows are compared with strtod word by word, so a new row needs no expected numbers,
// only nine words separated by blanks. Stray text is tolerated after the ninth value alone: "9x"
// at the end reads as 9, while "2x" in second place spoils the line.
const SpellingCase kSpellingCases[] = {
    {"Plain", "0.5 -0.000 12.375 -19.5 90 0 7.25 -0.125 3.0", true},
    // Across and beyond the eight bytes read at once.
    {"LongDigits",
     "0.1234567 12.34567 123.45678 1.2345678 12345678.25 0.333333333333333333 123456789012345 "
     "1.2345678901234567 -98765.4321",
     true},
    {"ExponentsAndSigns", "1e-3 -2.5E2 +5 5. .5 -.5 7e0 1.5e+1 0.1e1", true},
    {"TabsAndAShortTail", "1\t2\t3  4 5 6 7 8 0.5", true},
    {"InfinityLast", "1 2 3 4 5 6 7 8 -inf", true},
    // The general reader stops at the x: the line's last value is read.
    {"TextAfterTheLastValue", "1 2 3 4 5 6 7 8 9x", true},
    {"TextAfterAValue", "1 2x 3 4 5 6 7 8 9", false},
    {"DoubleMinus", "1 --2 3 4 5 6 7 8 9", false},
    {"PointAlone", "1 2 . 4 5 6 7 8 9", false},
    {"TooFew", "1 2 3 4 5 6 7 8", false},
};

class BvhFrameValues : public ::testing::TestWithParam<SpellingCase>
{};

// Each value is the double nearest its decimal, as strtod reads it.
TEST_P(BvhFrameValues, ReadAsTheNearestDouble)
{
    // Uses the file class directly, because imported keys are floats and rotations are converted
    // on the way, so neither would show the exact double that was read.
    TempFolder folder;
    const std::string path = folder / "values.bvh";
    ASSERT_TRUE(WriteBytes(path, TwoJoints(1, std::string(GetParam().line) + "\n")));
    OzmBvhFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "r"));
    OzmMotionFrameRate record;
    // The hierarchy has to be read first: it sets the channel count and leaves the file at the
    // first frame line.
    ASSERT_TRUE(file.ReadHierarchy(record));
    // ReadFrameValues is given no array size, so this must stop the test before more than nine
    // values could be written.
    ASSERT_EQ(file.GetChannelCount(), 9);
    double values[9] = {};
    ASSERT_EQ(file.ReadFrameValues(values), GetParam().ok);
    // After a refusal the array's contents are not checked.
    if (!GetParam().ok) return;
    std::istringstream words(GetParam().line);
    std::string word;
    // Bit patterns are compared rather than values, so "-0.000" has to come back as negative zero,
    // which == would not tell from zero.
    for (int i = 0; i < 9 && words >> word; ++i)
        EXPECT_EQ(std::bit_cast<OzmUInt64>(values[i]), std::bit_cast<OzmUInt64>(std::strtod(word.c_str(), nullptr)))
            << "value " << i << " " << word;
}

INSTANTIATE_TEST_SUITE_P(Cases, BvhFrameValues, ::testing::ValuesIn(kSpellingCases), RowId<SpellingCase>);

// ---- Nodes and keys ------------------------------------------------------------------------

TEST(BvhReader, BuildsTheJointTreeWithItsLimits)
{
    Session session;
    ASSERT_TRUE(session.Import(TwoJoints(1, Lines(1, "0 0 0 0 0 0 0 0 0")))) << session.status;
    // The importer puts this node above the root joint; it does not come from the file.
    OzmNode* reference = session.Node("BVH:reference");
    ASSERT_NE(reference, nullptr);
    OzmNode* hips = session.Node("Hips");
    OzmNode* chest = session.Node("Chest");
    // The end site has no name in the file, so its node is named after its parent joint.
    OzmNode* end = session.Node("Chest_End");
    ASSERT_TRUE(hips && chest && end);
    EXPECT_EQ(hips->GetParent(), reference);
    EXPECT_EQ(end->GetParent(), chest);
    // The root's OFFSET does not reach the rest pose.
    EXPECT_EQ(hips->LclTranslation.Get(), OzmDouble3(0, 0, 0));
    EXPECT_EQ(chest->LclTranslation.Get(), OzmDouble3(0, 10, 0));
    // A fixed bone: translation limits pinned to the offset.
    EXPECT_TRUE(chest->TranslationActive.Get());
    EXPECT_EQ(chest->TranslationMin.Get(), OzmDouble3(0, 10, 0));
    EXPECT_EQ(chest->TranslationMax.Get(), OzmDouble3(0, 10, 0));
    // Hips has position channels and stays free to move, unlike Chest, which only rotates.
    EXPECT_FALSE(hips->TranslationActive.Get());
    // One child up +Y: the limit space turns +X onto +Y; every axis keeps a range.
    for (OzmNode* node : {hips, chest})
    {
        SCOPED_TRACE(node->GetName());
        const OzmVector4 pre = node->GetPreRotation(OzmNode::eSourcePivot);
        const OzmVector4 post = node->GetPostRotation(OzmNode::eSourcePivot);
        EXPECT_NEAR(pre[0], 0.0, 1e-9);
        EXPECT_NEAR(pre[1], 0.0, 1e-9);
        EXPECT_NEAR(pre[2], 90.0, 1e-9);
        EXPECT_NEAR(post[2], 90.0, 1e-9);
        EXPECT_TRUE(node->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));
        EXPECT_EQ(node->GetRotationOrder(OzmNode::eSourcePivot), eSphericXYZ);
    }
    EXPECT_EQ(chest->RotationMin.Get(), OzmDouble3(-180, -150, -150));
    EXPECT_EQ(chest->RotationMax.Get(), OzmDouble3(150, 150, 150));
    EXPECT_TRUE(end->RotationActive.Get() || end->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));
    // The limit space does not turn the evaluated pose.
    const OzmVector4 world = end->EvaluateGlobalTransform(OzmTime(0)).GetT();
    // The height is Chest's offset of 10 plus the end site's 5. Hips sits at the origin because
    // its position channels are zero; had its own offset of 1 2 3 been added, the result would be
    // 1, 17, 3.
    EXPECT_NEAR(world[0], 0.0, 1e-6);
    EXPECT_NEAR(world[1], 15.0, 1e-6);
    EXPECT_NEAR(world[2], 0.0, 1e-6);
    EXPECT_STREQ(session.scene->ActiveAnimStackName.Get().Buffer(), "take");
}

TEST(BvhReader, TranslationKeysOnlyForSixChannelJoints)
{
    Session session;
    // The usual layout is turned round: the root only rotates and the child has the six channels.
    // A frame line is thus Hips' three rotations, then Leg's position and rotation, so the fourth
    // to sixth values are Leg's translation. This shows that the channels decide about keys, not
    // the place in the tree.
    const std::string text =
        "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nJOINT Leg\n{\nOFFSET 0 -5 0\n"
        "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 -5 0\n}\n}\n}\n"
        "MOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 1 2 3 0 0 0\n0 0 0 4 5 6 0 0 0\n";
    ASSERT_TRUE(session.Import(text)) << session.status;
    EXPECT_EQ(session.Curve("Hips", false, "X"), nullptr);
    ASSERT_NE(session.Curve("Leg", false, "X"), nullptr);
    EXPECT_EQ(session.Curve("Leg", false, "X")->KeyGetCount(), 2);
    // The second frame's sixth value. Reading with the child's channels shifted by one would give
    // 5 or 0.
    EXPECT_FLOAT_EQ(session.Curve("Leg", false, "Z")->KeyGetValue(1), 6.0f);
    ASSERT_NE(session.Curve("Hips", true, "X"), nullptr);
}

// A take longer than the reader's key blocks: every channel of every joint
// gets its own value at its own time, in order, across the block edges.
TEST(BvhReader, LongTakesKeyEveryFrameOfEveryChannel)
{
    // Long enough to pass both 256 and 512, the indices whose neighbours are looked at more
    // closely below.
    constexpr int kFrames = 700;
    std::string lines;
    for (int f = 0; f < kFrames; ++f)
    {
        char line[160];
        // The positions are whole numbers, which a float holds exactly, and each channel has its
        // own slope, so a swapped channel or a shifted frame shows up as a wrong value.
        std::snprintf(line, sizeof(line), "%d %d %d %.2f %.2f %.2f %.2f %.2f %.2f\n", f, -f, 2 * f, f * 0.04, f * -0.02,
                      f * 0.01, f * 0.03, f * -0.01, f * 0.005);
        lines += line;
    }
    Session session;
    ASSERT_TRUE(session.Import(TwoJoints(kFrames, lines, "0.04"))) << session.status;
    struct Channel
    {
        const char* node;
        bool rotation;
        const char* axis;
        double perFrame;
    };
    // Only translations are checked by formula, since they reach the curves as written. Rotations
    // are given in Z, X, Y order and read back as X, Y, Z angles, so they are compared with
    // single-frame imports instead.
    const Channel channels[] = {{"Hips", false, "X", 1.0}, {"Hips", false, "Y", -1.0}, {"Hips", false, "Z", 2.0}};
    for (const Channel& c : channels)
    {
        OzmAnimCurve* curve = session.Curve(c.node, c.rotation, c.axis);
        ASSERT_NE(curve, nullptr) << c.node << " " << c.axis;
        ASSERT_EQ(curve->KeyGetCount(), kFrames) << c.node << " " << c.axis;
        for (int k = 0; k < kFrames; ++k)
        {
            // Times are compared exactly, in ticks: 0.04 means 25 frames a second, so key k sits
            // at k whole steps of kTicksPerSecond / 25, with no drift allowed by frame 699.
            EXPECT_EQ(curve->KeyGetTime(k).Get(), OzmTime(k * (OzmTime::kTicksPerSecond / 25)).Get()) << k;
            EXPECT_FLOAT_EQ(curve->KeyGetValue(k), float(c.perFrame * k)) << c.node << " " << c.axis << " " << k;
        }
    }
    // Rotations (small enough to need no unrolling): each frame's keys are
    // what a file of that frame alone gives.
    for (int k : {0, 1, 255, 256, 257, 511, 512, kFrames - 1})
    {
        // Finds the start of line k by stepping past k newlines; for k = 0 it stays at 0. The
        // substring below then runs up to and including that line's own newline.
        size_t at = 0;
        for (int line = 0; line < k; ++line) at = lines.find('\n', at) + 1;
        Session alone;
        ASSERT_TRUE(alone.Import(TwoJoints(1, lines.substr(at, lines.find('\n', at) + 1 - at), "0.04")))
            << alone.status;
        for (const char* node : {"Hips", "Chest"})
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_FLOAT_EQ(float(session.Rotation(node, axis, k)), float(alone.Rotation(node, axis, 0)))
                    << node << " axis " << axis << " frame " << k;
    }
}

struct OrderCase
{
    const char* id;
    const char* channels;
    const char* values;
};

// Every row is a turn of 90 degrees about Z with all else zero, so the order of the channels
// cannot change the result. Only the place of the 90 moves, and the last row puts positions
// between the rotations, which the reader must sort out by channel name.
const OrderCase kOrderCases[] = {
    {"ZxyNinetyFirst", "CHANNELS 3 Zrotation Xrotation Yrotation", "90 0 0"},
    {"YxzNinetyLast", "CHANNELS 3 Yrotation Xrotation Zrotation", "0 0 90"},
    {"PositionsBetweenRotations", "CHANNELS 6 Zrotation Xposition Xrotation Yposition Yrotation Zposition",
     "90 0 0 0 0 0"},
};

class BvhChannelOrder : public ::testing::TestWithParam<OrderCase>
{};

TEST_P(BvhChannelOrder, GivesTheSameRotation)
{
    Session session;
    // Chest's three values follow.
    const std::string line = std::string(GetParam().values) + " 0 0 0";
    ASSERT_TRUE(session.Import(TwoJoints(1, line + "\n", "0.04", GetParam().channels))) << session.status;
    EXPECT_NEAR(session.Rotation("Hips", 0, 0), 0.0, 1e-4);
    EXPECT_NEAR(session.Rotation("Hips", 1, 0), 0.0, 1e-4);
    EXPECT_NEAR(session.Rotation("Hips", 2, 0), 90.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, BvhChannelOrder, ::testing::ValuesIn(kOrderCases), RowId<OrderCase>);

TEST(BvhReader, RotationKeysStayContinuous)
{
    Session session;
    // The fourth value, Hips' Z rotation, crosses the half turn. Adding 360 brings -179 to 181,
    // two degrees from 179, and -100 to 260, which is 79 degrees from 181. Each key is measured
    // against the unrolled one before it, not against the value in the file.
    const std::string frames = "0 0 0 179 0 0 0 0 0\n0 0 0 -179 0 0 0 0 0\n0 0 0 -100 0 0 0 0 0\n";
    ASSERT_TRUE(session.Import(TwoJoints(3, frames))) << session.status;
    OzmAnimCurve* z = session.Curve("Hips", true, "Z");
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->KeyGetCount(), 3);
    EXPECT_NEAR(z->KeyGetValue(0), 179.0, 1e-4);
    EXPECT_NEAR(z->KeyGetValue(1), 181.0, 1e-4);
    EXPECT_NEAR(z->KeyGetValue(2), 260.0, 1e-4);
}

// Rotations are unrolled as they are read: the keys are what the unroll
// filter makes of the frames' own rotations (each frame read alone, where
// nothing is unrolled or made continuous). Frames near x = z = 180 turn the
// first key over, and every key after it follows.
TEST(BvhReader, RotationKeysAreWhatTheUnrollFilterGives)
{
    std::vector<std::string> frames;
    for (int k = 0; k < 6; ++k)
    {
        char line[128];
        // The values are written in channel order Z, X, Y. Over the six frames Z climbs from 170.5
        // to 174.155 and X falls from 168.25 to 165.185, so both stay near 180.
        std::snprintf(line, sizeof(line), "0 0 0 %.3f %.3f %.3f 0 0 0\n", 170.5 + 0.731 * k, 168.25 - 0.613 * k,
                      5.5 + 0.377 * k);
        frames.push_back(line);
    }
    Session whole;
    std::string all;
    for (const std::string& line : frames) all += line;
    ASSERT_TRUE(whole.Import(TwoJoints(int(frames.size()), all))) << whole.status;

    Session reference;
    OzmAnimCurve* curves[3];
    // These curves are attached to no node. They collect the raw rotations, one key per frame.
    for (int axis = 0; axis < 3; ++axis) curves[axis] = OzmAnimCurve::Create(reference.scene, "");
    for (size_t k = 0; k < frames.size(); ++k)
    {
        Session alone;
        ASSERT_TRUE(alone.Import(TwoJoints(1, frames[k]))) << alone.status;
        OzmTime time;
        // Uses the same frame time as the TwoJoints default, so the raw keys lie where the
        // imported ones do.
        time.SetSecondDouble(double(k) * 0.0333333);
        for (int axis = 0; axis < 3; ++axis)
        {
            curves[axis]->KeyModifyBegin();
            // KeyAdd returns the new key's index. Frames are added in rising time order, so key k
            // belongs to frame k.
            curves[axis]->KeySetValue(curves[axis]->KeyAdd(time), float(alone.Rotation("Hips", axis, 0)));
            curves[axis]->KeyModifyEnd();
        }
    }
    OzmAnimCurve* const keyed[3] = {whole.Curve("Hips", true, "X"), whole.Curve("Hips", true, "Y"),
                                    whole.Curve("Hips", true, "Z")};
    // The raw keys go first and the imported ones second.
    ExpectKeysUnrolledFrom(curves, keyed, int(frames.size()));
}

// Rotation values that repeat from frame to frame, in one channel or in all
// of a joint's, or come back after others, or turn from 0 to -0: each
// frame's rotation is what a file of that frame alone gives, to the bit but
// for a zero's sign (unrolling adds zero steps). Small angles: nothing is
// turned by unrolling or made continuous.
TEST(BvhReader, RepeatedRotationValuesGiveEachFrameItsOwnRotation)
{
    // Each row differs from its neighbour in a chosen way: not at all, in one channel, by going
    // back to earlier values, or only in a zero's sign. The values 1e-300 and -1e-300 are non-zero
    // doubles that become zero as floats. A reader that reuses the previous frame's result must
    // still give each row its own rotation.
    const char* const frames[] = {
        "0 0 0 10.5 -20.25 3 0 0 0",    "0 0 0 10.5 -20.25 3 0 0 0",    "0 0 0 10.5 -20.25 3.5 0 -0 0",
        "0 0 0 10.5 -20.5 3.5 -0 0 -0", "0 0 0 10.5 -20.25 3 -0 -0 -0", "0 0 0 -0 -20.25 3 0 0 0",
        "0 0 0 0 -20.25 3 0 0 1e-300",  "0 0 0 0 -20.25 3 0 0 -1e-300", "0 0 0 -0 -0 -0 12.125 0 0",
        "0 0 0 -0 -0 -0 12.125 0 0",    "0 0 0 -0 -0 0 12.125 -0 0",    "0 0 0 10.5 -20.25 3 12.125 -0 0",
    };
    const int count = int(std::size(frames));
    std::string all;
    for (const char* line : frames) all += std::string(line) + "\n";
    Session whole;
    ASSERT_TRUE(whole.Import(TwoJoints(count, all, "0.04"))) << whole.status;
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int k = 0; k < count; ++k)
    {
        Session alone;
        ASSERT_TRUE(alone.Import(TwoJoints(1, std::string(frames[k]) + "\n", "0.04"))) << alone.status;
        const OzmTime time(k * (OzmTime::kTicksPerSecond / 25));
        for (const char* node : {"Hips", "Chest"})
            for (int axis = 0; axis < 3; ++axis)
            {
                // May be null or empty for a rotation that never changes. The value then comes
                // from the node's rest rotation. With all keys present the index is the frame;
                // with some taken out indices shift, so the curve is evaluated at the frame's
                // time.
                OzmAnimCurve* curve = whole.Curve(node, true, kAxes[axis]);
                const float want = float(alone.Rotation(node, axis, 0));
                // The key, or where the reducer took it out, the curve
                // through it.
                const float got = !curve || curve->KeyGetCount() == 0 ? float(whole.Rotation(node, axis, 0))
                                  : curve->KeyGetCount() == count     ? curve->KeyGetValue(k)
                                                                      : curve->Evaluate(time);
                // Float equality allows no tolerance but treats 0 and -0 as equal, which is the
                // one difference permitted here.
                EXPECT_EQ(got, want) << node << " axis " << axis << " frame " << k;
            }
    }
}

TEST(EulerMakeContinuous, TakesTheNearestEquivalentTriple)
{
    OzmVector4 out;
    // The second argument is the triple to adjust and the third the one to stay close to. -179 +
    // 360 = 181 is 2 degrees from 179, where -179 itself is 358 away.
    ASSERT_TRUE(OzmEulerMakeContinuous(out, OzmVector4(0, 0, -179, 0), OzmVector4(0, 0, 179, 0)));
    EXPECT_NEAR(out[2], 181.0, 1e-9);
    // The twin triple (x + 180, 180 - y, z + 180) is nearer here.
    ASSERT_TRUE(OzmEulerMakeContinuous(out, OzmVector4(-178, 170, -178, 0), OzmVector4(0, 10, 0, 0)));
    // -178 + 180 = 2, 180 - 170 = 10 and -178 + 180 = 2, so the twin is only 2 degrees from the
    // reference in x and z and equal in y.
    EXPECT_NEAR(out[0], 2.0, 1e-9);
    EXPECT_NEAR(out[1], 10.0, 1e-9);
    EXPECT_NEAR(out[2], 2.0, 1e-9);
    // Both triples give the same rotation.
    OzmAMatrix a;
    OzmAMatrix b;
    a.SetR(OzmVector4(-178, 170, -178, 0));
    b.SetR(out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-9);
    // An angle that is not a number has no nearest equivalent, so the call reports failure.
    EXPECT_FALSE(OzmEulerMakeContinuous(out, OzmVector4(NAN, 0, 0, 0), OzmVector4()));
}

TEST(EulerMakeContinuous, SharesTheLockedAngleInGimbalLock)
{
    OzmVector4 out;
    // With y at 90, x and z turn about the same axis and only z - x counts. It is -40 here and 0
    // in the reference (10, 90, 10), so each angle gives way by 20: x becomes 10 + 20 = 30 and z
    // becomes 10 - 20 = -10.
    ASSERT_TRUE(OzmEulerMakeContinuous(out, OzmVector4(40, 90, 0, 0), OzmVector4(10, 90, 10, 0)));
    OzmAMatrix a;
    OzmAMatrix b;
    a.SetR(OzmVector4(40, 90, 0, 0));
    b.SetR(out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-9);
    // z - x stays -40; the rest is shared between x and z.
    EXPECT_NEAR(out[0], 30.0, 1e-9);
    EXPECT_NEAR(out[2], -10.0, 1e-9);
    // Within a millionth of a degree of the lock, as at it; beyond, nothing
    // moves.
    ASSERT_TRUE(OzmEulerMakeContinuous(out, OzmVector4(40, 89.9999995, 0, 0), OzmVector4(10, 89.9999995, 10, 0)));
    // The tolerance is wider than above because y is 5e-7 degrees short of the lock, where sharing
    // the angle is only approximately the same rotation.
    EXPECT_NEAR(out[0], 30.0, 1e-6);
    EXPECT_NEAR(out[2], -10.0, 1e-6);
    // This y is 1e-5 degrees from the lock, ten times the limit, so x and z are independent again
    // and must come back exactly as given.
    ASSERT_TRUE(OzmEulerMakeContinuous(out, OzmVector4(40, -89.99999, 0, 0), OzmVector4(10, -89.99999, 10, 0)));
    EXPECT_EQ(out[0], 40.0);
    EXPECT_EQ(out[2], 0.0);
}
}  // namespace
