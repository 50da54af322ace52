// Importing Acclaim skeletons (ASF) and motions (AMC): units, axis orders,
// limits, dummy bones, where the rest pose goes, the AMC frames and takes,
// the skeleton held between the two imports, and files that are broken.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/euler.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/asf_amc_readers.h"
#include "fileio/motion_frame_rate.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// The slash at the end lets a test append a fixture's bare file name.
const std::string kData = std::string(OZM_TEST_DATA_DIR) + "/motion/";
constexpr double kScale = 2.54 / 0.45;  // the fixture's length unit

// Names a parameterised test after its row instead of its index. GoogleTest accepts only letters,
// digits and underscores here and needs each name once per suite, so every id in a table must keep
// to that.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// Returns the path by value. Callers pass its c_str() within the same expression, which is as long
// as the temporary string lives.
std::string Option(const char* group, const char* name)
{
    return std::string("Import|AdvOptGrp|FileFormat|") + group + "|" + name;
}

// What one test shares between its imports. The settings matter most: an ASF import leaves its
// skeleton in settings->mImportMotion and a later AMC import takes it from there, so both must run
// through the same Session.
struct Session
{
    // Members are initialised in the order they are declared, so manager has to stay declared
    // before scene, whose initialiser uses it.
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
    }
    // The scene and the settings are created through the manager and are not destroyed one by one;
    // destroying the manager is the only cleanup.
    ~Session() { manager->Destroy(); }
    // A copy would hold the same manager pointer and destroy it a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets the five options of "Acclaim_ASF" or "Acclaim_AMC".
    void SetAcclaim(const char* group, bool reference, bool dummies, bool limits, bool baseT, bool baseR)
    {
        // The values stay in the settings for later imports of the same session until they are set
        // again.
        settings->SetBoolProp(Option(group, "MotionCreateReferenceNode").c_str(), reference);
        settings->SetBoolProp(Option(group, "MotionDummyNodes").c_str(), dummies);
        settings->SetBoolProp(Option(group, "MotionLimits").c_str(), limits);
        settings->SetBoolProp(Option(group, "MotionBaseTInOffset").c_str(), baseT);
        settings->SetBoolProp(Option(group, "MotionBaseRInPrerotation").c_str(), baseR);
    }

    // Imports path into target (the session's scene by default); with
    // options, the importer's option step runs first.
    bool Import(const std::string& path, bool options = false, OzmScene* target = nullptr)
    {
        // Each call uses an importer of its own. The steps are chained through ok, so after a
        // failure the later ones are skipped and the status still tells about the step that
        // failed.
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok && options) ok = importer->GetImportOptions();
        if (ok) ok = importer->Import(target ? target : scene);
        // Text and code are copied out before Destroy, because the status belongs to the importer.
        // They are taken on success too, since a successful import can carry a warning text.
        status = importer->GetStatus().GetErrorString();
        code = importer->GetStatus().GetCode();
        importer->Destroy();
        return ok;
    }

    // Searches the whole tree below the scene's root. A null result is used by the tests as proof
    // that a node was not made.
    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }

    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
    int code = 0;
};

// Takes the translation out of the evaluated global transform, so the result is the same wherever
// the rest pose is stored on the node. The node must not be null.
OzmVector4 WorldPosition(OzmNode* node)
{
    return node->EvaluateGlobalTransform().GetT();
}

// Compares three components with an absolute tolerance of 1e-6; the fourth one of the vector is
// not looked at.
void ExpectNear(const OzmVector4& actual, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(actual[0], x, 1e-6) << what;
    EXPECT_NEAR(actual[1], y, 1e-6) << what;
    EXPECT_NEAR(actual[2], z, 1e-6) << what;
}

std::string FileWith(const TempFolder& folder, const char* name, const std::string& text)
{
    const std::string path = folder / name;
    WriteBytes(path, text);
    return path;
}

// ---- Skeleton nodes ------------------------------------------------------------

struct PoseCase
{
    const char* id;
    // True keeps the fixture's "joint" as a node between hip and arm; false folds it away and arm
    // hangs directly below hip.
    bool dummies;
    // True puts the rest translation in the rotation offset, false in LclTranslation.
    bool baseT;
    // True puts the bone's axis rotation in the pre-rotation; with false the pre-rotation stays
    // near zero.
    bool baseR;
};

// Six of the eight combinations of the three switches. Not listed are dummies kept with only the
// offset, and dummies folded with only the pre-rotation.
const PoseCase kPoseCases[] = {
    {"OffsetPreRotationDummiesKept", true, true, true}, {"OffsetPreRotationDummiesFolded", false, true, true},
    {"LclValuesDummiesKept", true, false, false},       {"LclValuesDummiesFolded", false, false, false},
    {"OffsetLclRotation", false, true, false},          {"LclTranslationPreRotation", true, false, true},
};

class AsfPose : public ::testing::TestWithParam<PoseCase>
{};

// Whatever the axis angles, wherever the rest pose goes and whether the
// limits are read or not, every joint stands at the sum of its ancestors'
// bone vectors, in centimetres.
TEST_P(AsfPose, JointsStandAtTheSumOfTheirAncestorsBones)
{
    const PoseCase& c = GetParam();
    for (const bool limits : {false, true})
    {
        SCOPED_TRACE(limits ? "limits on" : "limits off");
        // A new session for each turn, so that the lookups by name cannot find nodes of the import
        // before.
        Session session;
        session.SetAcclaim("Acclaim_ASF", true, c.dummies, limits, c.baseT, c.baseR);
        ASSERT_TRUE(session.Import(kData + "tester.asf")) << session.status;
        OzmNode* reference = session.Node("tester:reference");
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->GetParent(), session.scene->GetRootNode());
        ASSERT_NE(session.Node("root"), nullptr);
        EXPECT_EQ(session.Node("root")->GetParent(), reference);
        // A node stands where its bone begins, so hip is at the origin and its own vector shows
        // only in its child. In file units hip adds (0, 10, 0), joint (5, 0, 0) and arm (0, 0, 4),
        // which puts arm at (28.2, 56.4, 0) cm and arm_End 22.6 cm further along z.
        ExpectNear(WorldPosition(session.Node("hip")), 0, 0, 0, "hip");
        ExpectNear(WorldPosition(session.Node("arm")), 5 * kScale, 10 * kScale, 0, "arm");
        ExpectNear(WorldPosition(session.Node("arm_End")), 5 * kScale, 10 * kScale, 4 * kScale, "arm_End");
        OzmNode* joint = session.Node("joint");
        // With the dummy folded its 5 units must have moved into arm, as the world position of arm
        // checked above is the same in both cases.
        EXPECT_EQ(joint != nullptr, c.dummies);
        if (joint) ExpectNear(WorldPosition(joint), 0, 10 * kScale, 0, "joint");
        EXPECT_EQ(session.Node("arm")->GetParent(), c.dummies ? joint : session.Node("hip"));
        // Only leaves of some length get an end node.
        EXPECT_EQ(session.Node("hip_End"), nullptr);
        EXPECT_EQ(session.Node("joint_End"), nullptr);
        // Where the rest pose went: rotation offset or translation.
        OzmNode* arm = session.Node("arm");
        // Only the length is compared, as the direction depends on the axes in use. The distance
        // from arm to its parent is 5 units (28 cm) with the dummy or about 11.2 units (63 cm)
        // without it, so a threshold of 1 clearly tells the field that holds it from the one left
        // at zero.
        const OzmVector4 offset = arm->GetRotationOffset(OzmNode::eSourcePivot);
        const double offsetLength = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
        const OzmDouble3 lcl = arm->LclTranslation.Get();
        const double lclLength = std::sqrt(lcl[0] * lcl[0] + lcl[1] * lcl[1] + lcl[2] * lcl[2]);
        EXPECT_EQ(offsetLength > 1.0, c.baseT);
        EXPECT_EQ(lclLength > 1.0, !c.baseT);
        // The pivots are visible through the properties too.
        const OzmDouble3 offsetProperty = arm->RotationOffset.Get();
        EXPECT_NEAR(offsetProperty[1], offset[1], 1e-9);
        const OzmVector4 pre = arm->GetPreRotation(OzmNode::eSourcePivot);
        // The sum of the absolute angles is used so that turns of opposite sign cannot cancel out;
        // above one degree counts as a pre-rotation being there.
        EXPECT_EQ(std::fabs(pre[0]) + std::fabs(pre[1]) + std::fabs(pre[2]) > 1.0, c.baseR);
        // rz ry rx turns about x first: ZYX is 5.
        EXPECT_EQ(arm->GetRotationOrder(OzmNode::eSourcePivot), eEulerZYX);
        // The import leaves the skeleton in the settings, where a following AMC import looks for
        // it.
        ASSERT_NE(session.settings->mImportMotion.GetSkeleton(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AsfPose, ::testing::ValuesIn(kPoseCases), RowId<PoseCase>);

TEST(AsfReader, LimitsAsWrittenBecomeNodeLimits)
{
    Session session;
    session.SetAcclaim("Acclaim_ASF", false, true, true, true, true);
    ASSERT_TRUE(session.Import(kData + "tester.asf")) << session.status;
    EXPECT_EQ(session.Node("tester:reference"), nullptr);
    // Without the reference node the root hangs directly below the scene's root node.
    EXPECT_EQ(session.Node("root")->GetParent(), session.scene->GetRootNode());
    OzmNode* hip = session.Node("hip");
    // rx (-inf inf), ry (-30 inf), rz (-60 60).
    EXPECT_FALSE(hip->RotationMinX.Get());
    EXPECT_FALSE(hip->RotationMaxX.Get());
    EXPECT_TRUE(hip->RotationMinY.Get());
    EXPECT_FALSE(hip->RotationMaxY.Get());
    EXPECT_TRUE(hip->RotationMinZ.Get());
    EXPECT_TRUE(hip->RotationMaxZ.Get());
    const OzmDouble3 low = hip->RotationMin.Get();
    const OzmDouble3 high = hip->RotationMax.Get();
    EXPECT_DOUBLE_EQ(low[1], -30.0);
    EXPECT_DOUBLE_EQ(low[2], -60.0);
    EXPECT_DOUBLE_EQ(high[2], 60.0);
    // An infinite bound only switches its flag off; the value beside it stays 0 and does not
    // become a huge number.
    EXPECT_DOUBLE_EQ(low[0], 0.0);
    EXPECT_TRUE(hip->RotationActive.Get());
    // arm: rz (-10 10), ry (-20 20), rx (-inf 30): by axis, not file order.
    OzmNode* arm = session.Node("arm");
    EXPECT_FALSE(arm->RotationMinX.Get());
    EXPECT_TRUE(arm->RotationMaxX.Get());
    EXPECT_DOUBLE_EQ(arm->RotationMax.Get()[0], 30.0);
    EXPECT_DOUBLE_EQ(arm->RotationMin.Get()[2], -10.0);
    // No translation dofs: no translation limits.
    EXPECT_FALSE(hip->TranslationMinX.Get());
}

// ---- Parsing ------------------------------------------------------------------------

// A minimal ASF around one bone's lines.
std::string OneBone(const std::string& boneLines, const std::string& units = "length 1\n")
{
    // Both arguments are pasted in as whole lines and must end with a newline, or the next keyword
    // would run into them. An empty boneLines is fine and gives a bone without axis, dofs or
    // limits.
    return ":version 1.10\n:name one\n:units\n" + units + ":root\norder TX TY TZ RX RY RZ\naxis XYZ\n" +
           "position 0 0 0\norientation 0 0 0\n:bonedata\nbegin\nname b\ndirection 1 0 0\nlength 1\n" + boneLines +
           "end\n:hierarchy\nbegin\nroot b\nend\n";
}

// Parses without an importer or a scene, so that a test can look at the skeleton itself. False
// means either that the file did not open or that it was refused. The file object is declared
// after the folder and is therefore destroyed before it.
bool ParseText(const std::string& text, OzmAsfSkeleton& skeleton, bool keepDummies = true)
{
    TempFolder folder;
    const std::string path = FileWith(folder, "test.asf", text);
    OzmAsfFile file;
    if (!file.Open(path.c_str(), "r")) return false;
    return file.Parse(skeleton, keepDummies, true, true);
}

struct OrderCase
{
    const char* id;
    const char* lines;
    // Expected from the word that ends the axis line.
    int axisOrder;
    // Expected from the sequence of the rotation dofs, independent of the axis word.
    int rotationOrder;
};

// The first six rows use the same sequence in both lines, one of them in capitals. The last three
// tell the two sources apart: a single rotation dof gives ZYX although the axis word is xyz, no
// dofs at all give XYZ, and a trailing "l" leaves the order of "rz ry rx" at ZYX.
const OrderCase kOrderCases[] = {
    {"AxisXyz", "axis 0 0 0 xyz\ndof rx ry rz\n", OzmEuler::eOrderXYZ, OzmEuler::eOrderXYZ},
    {"AxisXzy", "axis 0 0 0 xzy\ndof rx rz ry\n", OzmEuler::eOrderXZY, OzmEuler::eOrderXZY},
    {"AxisYzx", "axis 0 0 0 yzx\ndof ry rz rx\n", OzmEuler::eOrderYZX, OzmEuler::eOrderYZX},
    {"AxisYxz", "axis 0 0 0 YXZ\ndof ry rx rz\n", OzmEuler::eOrderYXZ, OzmEuler::eOrderYXZ},
    {"AxisZxy", "axis 0 0 0 zxy\ndof rz rx ry\n", OzmEuler::eOrderZXY, OzmEuler::eOrderZXY},
    {"AxisZyx", "axis 0 0 0 zyx\ndof rz ry rx\n", OzmEuler::eOrderZYX, OzmEuler::eOrderZYX},
    {"OneRotationDof", "axis 0 0 0 xyz\ndof tx rx\n", OzmEuler::eOrderXYZ, OzmEuler::eOrderZYX},
    {"NoDofs", "axis 0 0 0 xyz\n", OzmEuler::eOrderXYZ, OzmEuler::eOrderXYZ},
    {"LetterLIsNoDof", "axis 0 0 0 xyz\ndof rz ry rx l\n", OzmEuler::eOrderXYZ, OzmEuler::eOrderZYX},
};

class AsfOrders : public ::testing::TestWithParam<OrderCase>
{};

TEST_P(AsfOrders, FollowTheirWordsAndDofs)
{
    OzmAsfSkeleton skeleton;
    ASSERT_TRUE(ParseText(OneBone(GetParam().lines), skeleton));
    OzmAsfBone* bone = skeleton.FindByName("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->mAxisOrder, GetParam().axisOrder);
    EXPECT_EQ(bone->GetRotationOrder(), GetParam().rotationOrder);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsfOrders, ::testing::ValuesIn(kOrderCases), RowId<OrderCase>);

TEST(AsfParse, UnitsScaleLengthsAndAngles)
{
    OzmAsfSkeleton skeleton;
    // One unit is 2.54 / 0.45 cm, so length 10 becomes 56.444. The direction (0, 2, 0) has to come
    // out normalised, and "angle rad" makes the angle unit 180 / pi degrees. A hierarchy section
    // with no entries is enough for the file to parse.
    const std::string text = ":version 1.2\n:units\nlength 0.45\nangle rad\n:root\norder TX\n:bonedata\nbegin\n"
                             "name b\ndirection 0 2 0\nlength 10\nend\n:hierarchy\n";
    ASSERT_TRUE(ParseText(text, skeleton));
    EXPECT_NEAR(skeleton.FindByName("b")->mLength, 56.444444444, 1e-6);
    EXPECT_NEAR(skeleton.FindByName("b")->mDirection[1], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(skeleton.mAngleUnit, 57.29577951308232);
}

struct BadCase
{
    const char* id;
    // A string and not a plain pointer, because several rows are put together by OneBone or
    // DeepChain.
    std::string text;
};

// Makes bones b0 to b(depth - 1), each one unit long along x and each the child of the one before.
// A depth of 3 gives the hierarchy lines "b0 b1" and "b1 b2"; b0 itself is never named as a child.
std::string DeepChain(int depth)
{
    std::string text = ":root\norder TX\n:bonedata\n";
    for (int i = 0; i < depth; ++i)
        text += "begin\nname b" + std::to_string(i) + "\ndirection 1 0 0\nlength 1\ndof rx\nend\n";
    text += ":hierarchy\nbegin\n";
    // One link fewer than there are bones, since the last bone has no child.
    for (int i = 0; i + 1 < depth; ++i) text += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    return text + "end\n";
}

// Rows that append to OneBone start from a complete skeleton, so the fault sits in what follows
// it. Six dofs are the most a bone or the root may have, three translations and three rotations.
// The chain of 1100 bones belongs with the test below that builds 1000: the depth limit has to
// stay between the two.
const BadCase kBadCases[] = {
    {"BoneDataBeforeRoot", ":bonedata\nbegin\nname b\ndirection 1 0 0\nlength 1\nend\n:root\norder TX\n"},
    {"HierarchyBeforeRoot", ":hierarchy\nbegin\nroot b\nend\n:root\norder TX\n"},
    {"NoRoot", ":name x\n:units\nlength 1\n:hierarchy\n"},
    {"Cycle", OneBone("") + ":bonedata\nbegin\nname c\ndirection 1 0 0\nlength 1\nend\n:hierarchy\nbegin\n"
                            "b c\nc b\nend\n"},
    {"SelfParent", OneBone("") + ":hierarchy\nbegin\nb b\nend\n"},
    {"SevenDofs", OneBone("dof tx ty tz rx ry rz rx\n")},
    {"SevenRootDofs", ":root\norder TX TY TZ RX RY RZ RX\n:hierarchy\n"},
    {"BoneNamedRoot", OneBone("name root\n")},
    {"UnknownParent", OneBone("") + ":hierarchy\nbegin\nnobody b\nend\n"},
    {"UnknownChild", OneBone("") + ":hierarchy\nbegin\nb nobody\nend\n"},
    {"NoDirection", ":root\norder TX\n:bonedata\nbegin\nname b\nlength 1\nend\n:hierarchy\n"},
    {"NoLength", ":root\norder TX\n:bonedata\nbegin\nname b\ndirection 1 0 0\nend\n:hierarchy\n"},
    {"NoName", ":root\norder TX\n:bonedata\nbegin\ndirection 1 0 0\nlength 1\nend\n:hierarchy\n"},
    {"UnknownAxisWord", OneBone("axis 0 0 0 abc\n")},
    {"LimitsMissing", OneBone("dof rx ry\nlimits (-1 1)\n")},
    {"EndOfFileInBone", ":root\norder TX\n:bonedata\nbegin\nname b\n"},
    {"EndOfFileInBoneData", ":root\norder TX\n:bonedata\nbegin\nname b\ndirection 1 0 0\nlength 1\nend\n"},
    {"TooDeep", DeepChain(1100)},
};

class AsfBadInput : public ::testing::TestWithParam<BadCase>
{};

TEST_P(AsfBadInput, IsRefusedAsCorrupted)
{
    TempFolder folder;
    Session session;
    ASSERT_FALSE(session.Import(FileWith(folder, "bad.asf", GetParam().text)));
    // rfind with position 0 can match only at the very start, so this tests for a prefix and
    // leaves the details after it free.
    EXPECT_EQ(session.status.rfind("File is corrupted (or invalid)", 0), 0u) << session.status;
    // A refused file must not leave a partly read skeleton behind, or a later AMC import would
    // bind to it.
    EXPECT_EQ(session.settings->mImportMotion.GetSkeleton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsfBadInput, ::testing::ValuesIn(kBadCases), RowId<BadCase>);

TEST(AsfParse, ChainsWithinTheDepthLimitBuild)
{
    TempFolder folder;
    Session session;
    ASSERT_TRUE(session.Import(FileWith(folder, "deep.asf", DeepChain(1000)))) << session.status;
    // The text has no units section, so a length of 1 is one inch. The end node of the last bone
    // then stands 1000 * 2.54 = 2540 cm along x.
    ExpectNear(WorldPosition(session.Node("b999_End")), 1000 * 2.54, 0, 0, "tip");
}

// A walk that called itself once per bone would need 100000 nested calls here and could exhaust
// the stack, so the depth has to be noticed by other means. Only the refusal is checked, not its
// message.
TEST(AsfParse, HundredThousandBoneChainIsRefusedWithoutRecursion)
{
    TempFolder folder;
    Session session;
    EXPECT_FALSE(session.Import(FileWith(folder, "deeper.asf", DeepChain(100000))));
}

// Returns the file's bytes, or an empty string when it cannot be opened; callers assert on that,
// because their loops over the lines would otherwise run zero times and test nothing. Binary mode
// keeps the line ends as they are on disk.
std::string ReadFixture(const char* name)
{
    std::string text;
    std::FILE* in = std::fopen((kData + name).c_str(), "rb");
    if (!in) return text;
    char buffer[4096];
    // The last block is usually shorter than the buffer, so only the n bytes read are appended; a
    // count of 0 ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}

TEST(AsfParse, FileCutAtEveryLineNeverCrashes)
{
    const std::string text = ReadFixture("tester.asf");
    ASSERT_FALSE(text.empty());
    int parsed = 0;
    // Each turn keeps the text up to and including one more newline, so the cuts fall between
    // lines and never inside one.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    {
        // A fresh skeleton for each cut, so that nothing from a shorter one can help a longer one
        // to parse.
        OzmAsfSkeleton skeleton;
        if (ParseText(text.substr(0, at + 1), skeleton)) ++parsed;
    }
    // Only cuts inside or after the hierarchy section parse.
    EXPECT_GT(parsed, 0);
    EXPECT_LT(parsed, 8);
}

TEST(AsfParse, HugeLineIsRefused)
{
    TempFolder folder;
    Session session;
    // 10 << 20 makes a name of 10485760 characters on a single line.
    const std::string text = ":root\norder TX\n:bonedata\nbegin\nname " + std::string(10 << 20, 'x') +
                             "\ndirection 1 0 0\nlength 1\nend\n:hierarchy\n";
    EXPECT_FALSE(session.Import(FileWith(folder, "huge.asf", text)));
}

// ---- Motion ---------------------------------------------------------------------------

// The skeleton of one bone b (dofs given) below the root, imported.
std::string SmallAsf(const char* dofs, const char* angle = "deg")
{
    // A length of 2.54 makes one unit exactly 1 cm, so translations in a motion can be compared
    // with the numbers written in the file. Unlike the lines given to OneBone, dofs comes without
    // a newline.
    return std::string(":units\nlength 2.54\nangle ") + angle + "\n:root\norder TX TY TZ RX RY RZ\naxis XYZ\n" +
           "position 0 0 0\norientation 0 0 0\n:bonedata\nbegin\nname b\ndirection 1 0 0\nlength 1\ndof " + dofs +
           "\nend\n:hierarchy\nbegin\nroot b\nend\n";
}

// Each frame is its number, a root line of zeros, and the given line with the frame number
// appended as its last value. Frames(5, 1, "b 1 2") gives "5", "root 0 0 0 0 0 0" and "b 1 2 5".
// The appended value changes with each frame, which keeps that channel's keys from being reduced.
std::string Frames(int first, int count, const char* line = "b 1 2 3")
{
    std::string text;
    for (int f = first; f < first + count; ++f)
        text += std::to_string(f) + "\nroot 0 0 0 0 0 0\n" + std::string(line) + " " + std::to_string(f) + "\n";
    return text;
}

// Gives the first layer of the take with this name, or null when the scene has no such take.
OzmAnimLayer* TakeLayer(OzmScene* scene, const char* take)
{
    OzmAnimStack* stack =
        OzmCast<OzmAnimStack>(scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), take, 0));
    return stack ? stack->GetLayer(0) : nullptr;
}

// The last argument asks for no curve to be created, so null means that the import made none for
// this axis.
OzmAnimCurve* Curve(OzmNode* node, OzmAnimLayer* layer, bool rotation, const char* axis)
{
    return (rotation ? node->LclRotation : node->LclTranslation).GetCurve(layer, axis, false);
}

struct AmcFixture
{
    explicit AmcFixture(const std::string& asf, const char* dofs = nullptr)
    {
        (void)dofs;
        // Only writes the skeleton file. A test still has to call ImportAsf before ImportAmc, or
        // ImportAmc finds no skeleton in the session's settings.
        asfPath = FileWith(folder, "skel.asf", asf);
    }
    bool ImportAsf() { return session.Import(asfPath); }
    // The file name matters: the take is named after it without the extension, so the default
    // gives "walk".
    bool ImportAmc(const std::string& text, bool options = false, const char* name = "walk.amc")
    {
        return session.Import(FileWith(folder, name, text), options);
    }
    // Declared before the session and therefore destroyed after it.
    TempFolder folder;
    Session session;
    std::string asfPath;
};

TEST(AmcReader, KeysFollowFrameNumbersRateAndUnits)
{
    AmcFixture fixture(SmallAsf("rx ry rz", "rad"));
    ASSERT_TRUE(fixture.ImportAsf()) << fixture.session.status;
    ASSERT_TRUE(fixture.ImportAmc(":SAMPLES-PER-SECOND 30\n" + Frames(5, 3, "b 1.5707963 0")))
        << fixture.session.status;
    OzmAnimLayer* layer = TakeLayer(fixture.session.scene, "walk");
    ASSERT_NE(layer, nullptr);
    OzmNode* b = fixture.session.Node("b");
    // rx stays 1.5707963 rad: its keys reduce to those of the first and
    // last frames, 90 degrees each.
    OzmAnimCurve* rx = Curve(b, layer, true, "X");
    ASSERT_NE(rx, nullptr);
    ASSERT_EQ(rx->KeyGetCount(), 2);
    EXPECT_NEAR(rx->KeyGetValue(0), 90.0, 1e-4);
    EXPECT_NEAR(rx->KeyGetValue(1), 90.0, 1e-4);
    OzmAnimCurve* rz = Curve(b, layer, true, "Z");
    ASSERT_NE(rz, nullptr);
    // rz holds the frame numbers 5, 6 and 7 in radians. No two are alike, so all three keys
    // remain.
    ASSERT_EQ(rz->KeyGetCount(), 3);
    // 5 rad, up to whole turns the unroll filter may take.
    EXPECT_NEAR(std::remainder(rz->KeyGetValue(0) - 5 * 57.29577951308232, 360.0), 0.0, 1e-3);
    OzmTime period;
    // One frame at 30 per second, the rate given in the motion's header.
    period.SetTime(0, 0, 0, 1, 0, OzmTime::eFrames30);
    // Frame 5 lands four periods after the start.
    EXPECT_EQ(rz->KeyGetTime(0).Get(), (period * 4).Get());
    EXPECT_EQ(std::string(rz->GetName()), "b_rz");
    // The rate read from the file is also written back to the settings.
    EXPECT_NEAR(fixture.session.settings->GetDoubleProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0),
                30.0, 1e-9);
    OzmTakeInfo* take = fixture.session.scene->GetTakeInfo("walk");
    ASSERT_NE(take, nullptr);
    // Three frames lie two periods apart from first to last, so the stop is 2; the first frame's
    // number does not enter into it.
    EXPECT_EQ(take->mLocalTimeSpan.GetStop().Get(), (period * 2).Get());
    EXPECT_EQ(std::string(fixture.session.scene->ActiveAnimStackName.Get().Buffer()), "walk");
}

struct FrameCase
{
    const char* id;
    std::string amc;
    int frameCount;  // the option after the option step
    int keys;        // on b's first curve; -1 no curve
    // The expected MotionStart, counted in frames.
    OzmLongLong startFrames;
};

// The start is the first number of the FRAME-RANGE line, or 0 without one. A range shorter than
// the file cuts the count, 20 frames with 1-10 giving 10. The backward range 9-3 leaves the count
// at the 4 frames present but still sets the start to 9. A single frame gives no curve at all.
const FrameCase kFrameCases[] = {
    {"AllFrames", Frames(1, 20, "b 1 2"), 20, 20, 0},
    {"RangeCutsCount", ":FRAME-RANGE 1-10\n" + Frames(1, 20, "b 1 2"), 10, 10, 1},
    {"RangeWithBlanks", ":FRAME-RANGE 1 - 100\n" + Frames(1, 120, "b 1 2"), 100, 100, 1},
    {"InvalidRangeKeepsAll", ":FRAME-RANGE 9-3\n" + Frames(1, 4, "b 1 2"), 4, 4, 9},
    {"OneFrameNoCurves", Frames(1, 1, "b 1 2"), 1, -1, 0},
    {"OtherFormatWord", ":FORMAT CUSTOM\n" + Frames(1, 3, "b 1 2"), 3, 3, 0},
};

class AmcFrames : public ::testing::TestWithParam<FrameCase>
{};

// The plain Initialize + Import road runs the option step itself.
TEST_P(AmcFrames, CountAndStartComeFromTheFile)
{
    const FrameCase& c = GetParam();
    AmcFixture fixture(SmallAsf("tx ty tz"));
    ASSERT_TRUE(fixture.ImportAsf());
    ASSERT_TRUE(fixture.ImportAmc(c.amc)) << fixture.session.status;
    OzmIOSettings* settings = fixture.session.settings;
    EXPECT_EQ(settings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", -1), c.frameCount);
    OzmTime period;
    // These motions state no rate, so a frame is measured in the global time mode.
    period.SetTime(0, 0, 0, 1, 0, OzmTime::EMode(OzmTime::GetGlobalTimeMode()));
    EXPECT_EQ(settings->GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", OzmTime()).Get(),
              (period * int(c.startFrames)).Get());
    // "b 1 2 f": tz follows the frame numbers, one key per frame read.
    OzmAnimCurve* tz = Curve(fixture.session.Node("b"), TakeLayer(fixture.session.scene, "walk"), false, "Z");
    EXPECT_EQ(tz ? tz->KeyGetCount() : -1, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmcFrames, ::testing::ValuesIn(kFrameCases), RowId<FrameCase>);

TEST(AmcReader, FrameCountOptionStopsTheRead)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf());
    OzmImporter* importer = OzmImporter::Create(fixture.session.manager, "");
    const std::string path = FileWith(fixture.folder, "walk.amc", Frames(1, 20, "b 1 2"));
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, fixture.session.settings));
    ASSERT_TRUE(importer->GetImportOptions());
    // The option step has by now filled in the count found in the file, 20. The change must come
    // after it and before Import, which is why the steps are called one by one here and not
    // through Session::Import.
    fixture.session.settings->SetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 10);
    ASSERT_TRUE(importer->Import(fixture.session.scene));
    importer->Destroy();
    OzmNode* b = fixture.session.Node("b");
    OzmAnimLayer* layer = TakeLayer(fixture.session.scene, "walk");
    // "b 1 2 f": rx 1, ry 2, rz the frame number (10 keys, none reduced).
    OzmAnimCurve* rz = Curve(b, layer, true, "Z");
    ASSERT_NE(rz, nullptr);
    EXPECT_EQ(rz->KeyGetCount(), 10);
    // Key 9 is the tenth, from frame 10: the read keeps the first frames and drops the rest.
    EXPECT_FLOAT_EQ(rz->KeyGetValue(9), 10.0f);
    // Two values and a third: "b 1 2" plus the frame number; a line with
    // two values leaves the third dof 0.
}

TEST(AmcReader, ShortAndLongBoneLines)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf());
    // The first two lines are one value short and leave rz at 0; the last has one too many, and
    // the 8 is ignored. No frame has a root line, which is allowed.
    const std::string amc = "1\nb 1 2\n2\nb 3 4\n3\nb 5 6 7 8\n";
    ASSERT_TRUE(fixture.ImportAmc(amc)) << fixture.session.status;
    OzmAnimLayer* layer = TakeLayer(fixture.session.scene, "walk");
    OzmAnimCurve* rz = Curve(fixture.session.Node("b"), layer, true, "Z");
    ASSERT_NE(rz, nullptr);
    ASSERT_EQ(rz->KeyGetCount(), 3);
    EXPECT_FLOAT_EQ(rz->KeyGetValue(0), 0.0f);
    EXPECT_FLOAT_EQ(rz->KeyGetValue(2), 7.0f);
}

// Frames may name their bones in any order: each line's values go to the
// bone it names, whatever the frame before listed at that place.
struct BoneOrderCase
{
    const char* id;
    // Each character stands for one line of the frame: b and c for the bones, "." for the root.
    // "c.b" writes c, then the root, then b.
    std::vector<std::string> frames;  // per frame, the bones in line order
};

// In the last row b is missing from the first frame, so it must end up with two keys while c has
// three.
const BoneOrderCase kBoneOrderCases[] = {
    {"SameOrder", {"bc", "bc", "bc"}},     {"Swapped", {"bc", "cb", "bc"}},        {"SwappedFirst", {"cb", "bc", "bc"}},
    {"RootBetween", {"b.c", "c.b", "bc"}}, {"OneBoneThenBoth", {"c", "bc", "cb"}},
};

class AmcBoneOrder : public ::testing::TestWithParam<BoneOrderCase>
{};

TEST_P(AmcBoneOrder, ValuesGoToTheBoneNamed)
{
    const std::string asf = ":units\nlength 2.54\nangle deg\n:root\norder TX TY TZ RX RY RZ\naxis XYZ\n"
                            "position 0 0 0\norientation 0 0 0\n:bonedata\n"
                            "begin\nname b\ndirection 1 0 0\nlength 1\ndof tx ty tz\nend\n"
                            "begin\nname c\ndirection 1 0 0\nlength 1\ndof tx ty tz\nend\n"
                            ":hierarchy\nbegin\nroot b c\nend\n";
    AmcFixture fixture(asf);
    ASSERT_TRUE(fixture.ImportAsf()) << fixture.session.status;
    // tz is 10 + frame for b, 20 + frame for c; "." is the root's line.
    std::string amc;
    // Collects the values per bone in frame order. A bone that a frame leaves out adds nothing, so
    // the length of its list is also the number of keys expected.
    std::map<char, std::vector<float>> expected;
    const std::vector<std::string>& frames = GetParam().frames;
    for (size_t f = 0; f < frames.size(); ++f)
    {
        amc += std::to_string(f + 1) + "\n";
        for (char bone : frames[f])
        {
            if (bone == '.')
            {
                amc += "root 0 0 0 0 0 0\n";
                continue;
            }
            // The first frame gives b 11 and c 21, the second 12 and 22. The two ranges stay
            // apart, so a value that went to the wrong bone is noticed, and each bone's values
            // differ from frame to frame, so no key is reduced away.
            const int tz = (bone == 'b' ? 10 : 20) + int(f) + 1;
            amc += std::string(1, bone) + " 0 0 " + std::to_string(tz) + "\n";
            expected[bone].push_back(float(tz));
        }
    }
    ASSERT_TRUE(fixture.ImportAmc(amc)) << fixture.session.status;
    OzmAnimLayer* layer = TakeLayer(fixture.session.scene, "walk");
    for (const auto& [bone, values] : expected)
    {
        SCOPED_TRACE(std::string(1, bone));
        OzmAnimCurve* tz = Curve(fixture.session.Node(std::string(1, bone).c_str()), layer, false, "Z");
        ASSERT_NE(tz, nullptr);
        ASSERT_EQ(tz->KeyGetCount(), int(values.size()));
        for (size_t k = 0; k < values.size(); ++k) EXPECT_FLOAT_EQ(tz->KeyGetValue(int(k)), values[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AmcBoneOrder, ::testing::ValuesIn(kBoneOrderCases), RowId<BoneOrderCase>);

struct AmcBadCase
{
    const char* id;
    std::string amc;
};

// The second unknown bone stands at the place where the frame before had b. It guards against
// taking the bone from its position in the previous frame without comparing the name. HeaderOnly
// ends before any frame begins.
const AmcBadCase kAmcBadCases[] = {
    {"FirstFrameIndexed", ":FORMAT FIRSTFRAME-INDEXED\n" + Frames(1, 3)},
    {"FormatWithoutWord", ":FORMAT\n" + Frames(1, 3)},
    {"UnknownBone", "1\nb 1 2 3\nnobody 1 2 3\n2\nb 1 2 3\n"},
    {"UnknownBoneWhereTheLastFrameHadOne", "1\nb 1 2 3\n2\nnobody 1 2 3\n"},
    {"SecondRootInFrame", "1\nroot 0 0 0 0 0 0\nroot 0 0 0 0 0 0\n2\nb 1 2 3\n"},
    {"BoneBeforeFrame", "b 1 2 3\n1\nb 1 2 3\n"},
    {"HeaderOnly", ":FULLY-SPECIFIED\n:DEGREES\n"},
};

class AmcBadInput : public ::testing::TestWithParam<AmcBadCase>
{};

TEST_P(AmcBadInput, FailsAndKeepsTheSkeleton)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf());
    EXPECT_FALSE(fixture.ImportAmc(GetParam().amc));
    EXPECT_EQ(fixture.session.status.rfind("File is corrupted", 0), 0u) << fixture.session.status;
    // The failure concerns the motion only; the skeleton stays held, so another AMC can follow
    // without importing the ASF again.
    EXPECT_NE(fixture.session.settings->mImportMotion.GetSkeleton(), nullptr);
    // Nothing half-made is left in the scene.
    EXPECT_EQ(TakeLayer(fixture.session.scene, "walk"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmcBadInput, ::testing::ValuesIn(kAmcBadCases), RowId<AmcBadCase>);

// ---- The held skeleton --------------------------------------------------------------

TEST(AmcReader, WithoutSkeletonFailsWithAMessage)
{
    TempFolder folder;
    Session session;
    EXPECT_FALSE(session.Import(FileWith(folder, "walk.amc", Frames(1, 3))));
    // A missing skeleton is reported apart from a corrupted file, with a message that tells the
    // user which import has to come first.
    EXPECT_EQ(session.code, OzmStatus::eFailure);
    EXPECT_EQ(session.status.rfind("No ASF skeleton: import the .asf file first with the same IO settings", 0), 0u)
        << session.status;
}

TEST(AmcReader, OptionStepKeepsTheSkeletonAndTheSameFileTwiceBindsTheSameNodes)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf());
    OzmNode* b = fixture.session.Node("b");
    // Counted over the whole tree before any motion. The same number afterwards shows that both
    // motions were bound to the existing nodes and no second skeleton was built.
    const int nodes = fixture.session.scene->GetRootNode()->GetChildCount(true);
    ASSERT_TRUE(fixture.ImportAmc(Frames(1, 3), true)) << fixture.session.status;
    ASSERT_TRUE(fixture.ImportAmc(Frames(1, 3), true)) << fixture.session.status;
    EXPECT_EQ(fixture.session.scene->GetRootNode()->GetChildCount(true), nodes);
    OzmAnimLayer* first = TakeLayer(fixture.session.scene, "walk");
    // The name "walk" is taken by then, so the second take gets a number appended.
    OzmAnimLayer* second = TakeLayer(fixture.session.scene, "walk 1");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(Curve(b, first, true, "Z"), nullptr);
    EXPECT_NE(Curve(b, second, true, "Z"), nullptr);
    EXPECT_EQ(std::string(fixture.session.scene->ActiveAnimStackName.Get().Buffer()), "walk 1");
}

TEST(AmcReader, InitReleasesTheOwnedSkeleton)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf());
    // Resetting the record drops the skeleton that the ASF import handed over to it, and the next
    // motion fails as if no ASF had been imported.
    fixture.session.settings->mImportMotion.Init(0);
    EXPECT_EQ(fixture.session.settings->mImportMotion.GetSkeleton(), nullptr);
    EXPECT_FALSE(fixture.ImportAmc(Frames(1, 3)));
}

TEST(MotionFrameRate, ReleasesOnlyASkeletonItOwns)
{
    Session session;
    OzmMotionFrameRate& record = session.settings->mImportMotion;
    OzmAsfSkeleton borrowed;
    // The skeleton is a local variable, so releasing it here would delete an object that was never
    // allocated with new. The false says that the record does not own it.
    record.SetSkeleton(&borrowed, false);
    // The default passed is true, so a result of false can only come from the stored option.
    EXPECT_FALSE(session.settings->GetBoolProp(Option("Motion_Base", "MotionASFSceneOwned").c_str(), true));
    record.Init(0);
    EXPECT_EQ(record.GetSkeleton(), &borrowed);
    // An owned one goes with Init, or with the settings at the latest
    // (ASan tells a leak or a double release).
    record.SetSkeleton(new OzmAsfSkeleton(), true);
    // With true as the second argument Init keeps even an owned skeleton; the plain call after it
    // releases it.
    record.Init(0, true);
    EXPECT_NE(record.GetSkeleton(), nullptr);
    record.Init(0);
    EXPECT_EQ(record.GetSkeleton(), nullptr);
    // Left in place on purpose: it has to be released when the session destroys its manager, and
    // the settings with it.
    record.SetSkeleton(new OzmAsfSkeleton(), true);
}

TEST(AmcReader, SkeletonOutlivesTheSceneItWasBuiltIn)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    OzmScene* first = OzmScene::Create(fixture.session.manager, "first");
    ASSERT_TRUE(fixture.session.Import(fixture.asfPath, false, first));
    // The nodes built by the ASF import go with this scene, while the skeleton description lives
    // on in the settings.
    first->Destroy();
    // Built anew in the session's scene: nothing of the first is touched.
    ASSERT_TRUE(fixture.ImportAmc(Frames(1, 3))) << fixture.session.status;
    OzmNode* b = fixture.session.Node("b");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(Curve(b, TakeLayer(fixture.session.scene, "walk"), true, "Z"), nullptr);
    // The text from SmallAsf has no name line, so the reference node gets the prefix "ASF"; the
    // file name skel.asf is not used for it.
    EXPECT_NE(fixture.session.Node("ASF:reference"), nullptr);
}

// A bone line short of values reads them as 0 and warns once, naming the
// file, the first such line and the bone.
TEST(AmcReader, ValuesMissingAreAWarningAtTheirLine)
{
    AmcFixture fixture(SmallAsf("rx ry rz"));
    ASSERT_TRUE(fixture.ImportAsf()) << fixture.session.status;
    // The appended frame number makes the line "b 1 1", two values for three dofs. It is the third
    // line of the file, after the frame number and the root. The second frame is short as well,
    // but the message names only the first.
    ASSERT_TRUE(fixture.ImportAmc(Frames(1, 2, "b 1"))) << fixture.session.status;
    // The import still succeeds and the code stays eSuccess, so a caller learns of the missing
    // values only from the text.
    EXPECT_EQ(fixture.session.code, OzmStatus::eSuccess);
    EXPECT_EQ(fixture.session.status, "Values missing, the file may be cut short: " + (fixture.folder / "walk.amc") +
                                          ":3: bone \"b\" has 2 of its 3 values");
}

TEST(AmcReader, MotionCutAtEveryLineReadsWhatItHolds)
{
    const std::string text = ReadFixture("tester.amc");
    ASSERT_FALSE(text.empty());
    // One session serves all the cuts, so this also shows that a failed motion does not stop the
    // next from being read with the same skeleton.
    Session session;
    ASSERT_TRUE(session.Import(kData + "tester.asf"));
    TempFolder folder;
    std::vector<bool> results;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        results.push_back(session.Import(FileWith(folder, "cut.amc", text.substr(0, at + 1))));
    // A file without content is an empty motion; header lines that end it
    // fail; from the first frame on every cut reads.
    ASSERT_EQ(results.size(), 11u);
    // Entry k is the file cut after its first k + 1 lines. The list is tied to the fixture line by
    // line and has to change with it.
    EXPECT_EQ(results, std::vector<bool>({true, false, false, true, true, true, true, true, true, true, true}));
}

TEST(AmcReader, FixtureMotionAnimatesTheFixtureSkeleton)
{
    Session session;
    ASSERT_TRUE(session.Import(kData + "tester.asf")) << session.status;
    ASSERT_TRUE(session.Import(kData + "tester.amc", true)) << session.status;
    OzmAnimLayer* layer = TakeLayer(session.scene, "tester");
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(Curve(session.Node("root"), layer, false, "X"), nullptr);
    OzmAnimCurve* hip = Curve(session.Node("hip"), layer, true, "X");
    ASSERT_NE(hip, nullptr);
    // Index 1 is the second key, so this checks a value beyond the start of the motion.
    EXPECT_FLOAT_EQ(hip->KeyGetValue(1), 6.0f);
}

}  // namespace
