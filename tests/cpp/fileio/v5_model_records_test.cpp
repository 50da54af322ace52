// Version-5 files: a scene written by the version-5 writer and read back by
// the version-5 reader keeps what the records hold (tree, transforms,
// display, limits, targets, attributes, user properties); hand-written
// files of versions 5.0 and 5.8 read through the importer; broken trees,
// truncated files and wrong passwords are refused with clear errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/constraint_axis.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/thumbnail.h"
#include "objects/data_type.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "support/comma_locale.h"
#include "support/temp_folder.h"

namespace {
const std::string kDataDir = std::string(OZM_TEST_DATA_DIR) + "/native/v5/";

struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }

    OzmManager* manager;
    OzmScene* scene;
};

OzmNode* AddNode(OzmScene* scene, OzmNode* parent, const char* name)
{
    OzmNode* node = OzmNode::Create(scene, name);
    parent->AddChild(node);
    return node;
}

void SetDouble3(OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 value(x, y, z);
    property.Set(&value, eOzmDouble3);
}

// Every kind of node the version-5 records hold.
void BuildScene(World& world)
{
    OzmScene* scene = world.scene;
    OzmNode* root = scene->GetRootNode();
    OzmNode* hips = AddNode(scene, root, "hips");
    SetDouble3(hips->LclTranslation, 1.5, -2.25, 3.0);
    SetDouble3(hips->LclRotation, 10.0, 20.0, 30.0);
    SetDouble3(hips->LclScaling, 2.0, 0.5, 1.0);
    OzmSkeleton* skeletonRoot = OzmSkeleton::Create(scene, "");
    skeletonRoot->SetSkeletonType(OzmSkeleton::eRoot);
    const double size = 4.0;
    skeletonRoot->Size.Set(&size, eOzmDouble);
    hips->SetNodeAttribute(skeletonRoot);

    static const OzmSkeleton::EType kBones[] = {OzmSkeleton::eLimb, OzmSkeleton::eLimbNode, OzmSkeleton::eEffector};
    static const char* const kBoneNames[] = {"limb", "limbNode", "effector"};
    OzmNode* parent = hips;
    for (int i = 0; i < 3; ++i)
    {
        OzmNode* bone = AddNode(scene, parent, kBoneNames[i]);
        OzmSkeleton* skeleton = OzmSkeleton::Create(scene, "");
        skeleton->SetSkeletonType(kBones[i]);
        const double boneSize = 2.0 + i;
        skeleton->Size.Set(&boneSize, eOzmDouble);
        if (kBones[i] == OzmSkeleton::eLimb)
        {
            const double length = 7.5;
            skeleton->LimbLength.Set(&length, eOzmDouble);
        }
        if (kBones[i] != OzmSkeleton::eEffector) skeleton->SetLimbNodeColor(OzmColor(0.25, 0.5, 0.75));
        bone->SetNodeAttribute(skeleton);
        parent = bone;
    }

    static const OzmMarker::EType kMarkers[] = {OzmMarker::eStandard, OzmMarker::eOptical, OzmMarker::eEffectorIK,
                                                OzmMarker::eEffectorFK};
    static const char* const kMarkerNames[] = {"marker", "optical", "ik", "fk"};
    for (int i = 0; i < 4; ++i)
    {
        OzmNode* node = AddNode(scene, root, kMarkerNames[i]);
        OzmMarker* marker = OzmMarker::Create(scene, "");
        marker->SetType(kMarkers[i]);
        const int look = OzmMarker::eSphere;
        marker->Look.Set(&look, eOzmInt);
        const double markerSize = 12.0;
        marker->Size.Set(&markerSize, eOzmDouble);
        SetDouble3(marker->Color, 2.0, 0.5, -1.0);  // clamped to (1, 0.5, 0)
        if (kMarkers[i] == OzmMarker::eEffectorIK)
        {
            marker->SetDefaultIKReachTranslation(25.0);
            marker->SetDefaultIKReachRotation(75.0);
        }
        node->SetNodeAttribute(marker);
    }

    OzmNode* camera = AddNode(scene, root, "ns:camera");
    OzmNull* null = OzmNull::Create(scene, "");
    const double nullSize = 33.0;
    null->Size.Set(&nullSize, eOzmDouble);
    camera->SetNodeAttribute(null);
    camera->SetVisibility(false);
    camera->SetShadingMode(OzmNode::eWireFrame);
    camera->SetCullingType(OzmNode::eCullingOnCW);
    camera->SetTarget(world.Node("marker"));
    camera->SetPostTargetRotation(OzmVector4(0, 90, 0));
    camera->SetTargetUp(world.Node("fk"));

    OzmNode* limited = AddNode(scene, camera, "limited");
    limited->GetTranslationLimits().SetActive(true);
    limited->GetTranslationLimits().SetMinActive(true, false, false);
    limited->GetTranslationLimits().SetMin(OzmDouble3(-1, 0, 0));
    limited->GetTranslationLimits().SetMax(OzmDouble3(-1, 0, 0));
    limited->GetRotationLimits().SetActive(true);
    limited->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(5, 0, -5));
    limited->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(0, 15, 0));
    limited->SetRotationOrder(OzmNode::eSourcePivot, eSphericXYZ);

    OzmProperty speed = OzmProperty::Create(limited, OzmDoubleDT, "Speed (Number)", "How fast");
    speed.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    const double speedValue = 0.75;
    speed.Set(&speedValue, eOzmDouble);
    speed.SetMinLimit(-2.0);
    speed.SetMaxLimit(8.0);
    OzmProperty dir = OzmProperty::Create(limited, OzmDouble3DT, "Dir", "");
    dir.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    SetDouble3(dir, 0.0, 1.0, -0.5);
    AddNode(scene, limited, "plain");
}

bool Save(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
    writer.SetIOSettings(settings);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(world.scene);
    const bool closed = writer.FileClose();
    return written && closed;
}

bool Import(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    if (settings) importer->SetIOSettings(settings);
    bool read = importer->Initialize(path.c_str(), -1, settings) && importer->Import(world.scene);
    status = importer->GetStatus();
    importer->Destroy();
    return read;
}

OzmDouble3 Double3(const OzmProperty& property)
{
    OzmDouble3 value;
    property.Get(&value, eOzmDouble3);
    return value;
}

void ExpectDouble3(const OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 value = Double3(property);
    EXPECT_NEAR(value[0], x, 1e-5);
    EXPECT_NEAR(value[1], y, 1e-5);
    EXPECT_NEAR(value[2], z, 1e-5);
}
}  // namespace

TEST(V5RoundTrip, NodesAttributesLimitsTargetsAndUserPropertiesComeBack)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    const std::string path = folder / "scene.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(other, path, readStatus)) << readStatus.GetErrorString();

    // Tree: the same names under the same parents, in the same order.
    OzmNode* root = other.scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 6);
    static const char* const kTop[] = {"hips", "marker", "optical", "ik", "fk", "ns:camera"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(root->GetChild(i)->GetName(), kTop[i]);
    OzmNode* hips = other.Node("hips");
    ExpectDouble3(hips->LclTranslation, 1.5, -2.25, 3.0);
    ExpectDouble3(hips->LclRotation, 10.0, 20.0, 30.0);
    ExpectDouble3(hips->LclScaling, 2.0, 0.5, 1.0);

    // Skeletons, each kind with its fields.
    ASSERT_NE(hips->GetSkeleton(), nullptr);
    EXPECT_EQ(hips->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eRoot);
    EXPECT_DOUBLE_EQ(hips->GetSkeleton()->Size.Get(), 4.0);
    OzmNode* limb = other.Node("limb");
    ASSERT_NE(limb->GetSkeleton(), nullptr);
    EXPECT_EQ(limb->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eLimb);
    EXPECT_DOUBLE_EQ(limb->GetSkeleton()->LimbLength.Get(), 7.5);
    EXPECT_DOUBLE_EQ(limb->GetSkeleton()->Size.Get(), 2.0);
    EXPECT_NEAR(limb->GetSkeleton()->GetLimbNodeColor().mBlue, 0.75, 1e-9);
    OzmNode* limbNode = other.Node("limbNode");
    ASSERT_EQ(limbNode->GetParent(), limb);
    EXPECT_EQ(limbNode->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eLimbNode);
    EXPECT_DOUBLE_EQ(limbNode->GetSkeleton()->Size.Get(), 3.0);
    OzmNode* effector = other.Node("effector");
    ASSERT_NE(effector->GetSkeleton(), nullptr);
    EXPECT_EQ(effector->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eEffector);
    EXPECT_DOUBLE_EQ(effector->GetSkeleton()->Size.Get(), 4.0);

    // Markers: four kinds, the colour clamped, IK reach on the IK effector only.
    static const char* const kMarkers[] = {"marker", "optical", "ik", "fk"};
    static const OzmMarker::EType kTypes[] = {OzmMarker::eStandard, OzmMarker::eOptical, OzmMarker::eEffectorIK,
                                              OzmMarker::eEffectorFK};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(kMarkers[i]);
        OzmMarker* marker = other.Node(kMarkers[i])->GetMarker();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetType(), kTypes[i]);
        EXPECT_EQ(marker->Look.Get(), OzmMarker::eSphere);
        EXPECT_DOUBLE_EQ(marker->Size.Get(), 12.0);
        ExpectDouble3(marker->Color, 1.0, 0.5, 0.0);
    }
    OzmMarker* ik = other.Node("ik")->GetMarker();
    EXPECT_DOUBLE_EQ(ik->GetDefaultIKReachTranslation(), 25.0);
    EXPECT_DOUBLE_EQ(ik->GetDefaultIKReachRotation(), 75.0);
    EXPECT_TRUE(ik->RootProperty.Find("IK Reach Translation").IsValid());

    // Display, culling, null size and targets.
    OzmNode* camera = other.Node("ns:camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->GetVisibility());
    EXPECT_EQ(camera->GetShadingMode(), OzmNode::eWireFrame);
    EXPECT_EQ(camera->GetCullingType(), OzmNode::eCullingOnCW);
    ASSERT_NE(camera->GetNull(), nullptr);
    EXPECT_DOUBLE_EQ(camera->GetNull()->Size.Get(), 33.0);
    EXPECT_EQ(camera->GetTarget(), other.Node("marker"));
    EXPECT_EQ(camera->GetTargetUp(), other.Node("fk"));
    EXPECT_DOUBLE_EQ(camera->GetPostTargetRotation()[1], 90.0);

    // Limits with pre- and post-rotation and the spheric order.
    OzmNode* limited = other.Node("limited");
    ASSERT_EQ(limited->GetParent(), camera);
    EXPECT_TRUE(limited->GetTransform().GetTranslationLimits().GetActive());
    EXPECT_TRUE(limited->GetTransform().GetTranslationLimits().GetAnyMinMaxActive());
    EXPECT_DOUBLE_EQ(limited->GetTransform().GetTranslationLimits().GetMin()[0], -1.0);
    EXPECT_TRUE(limited->GetTransform().GetRotationLimits().GetActive());
    EXPECT_FALSE(limited->GetTransform().GetScalingLimits().GetActive());
    EXPECT_DOUBLE_EQ(limited->GetPreRotation(OzmNode::eSourcePivot)[2], -5.0);
    EXPECT_DOUBLE_EQ(limited->GetPostRotation(OzmNode::eSourcePivot)[1], 15.0);
    EXPECT_EQ(limited->GetRotationOrder(OzmNode::eSourcePivot), eSphericXYZ);

    // User properties: name, label, limits and value.
    OzmProperty speed = limited->RootProperty.Find("Speed (Number)");
    ASSERT_TRUE(speed.IsValid());
    EXPECT_TRUE(speed.GetFlag(OzmPropertyFlags::eUserDefined));
    EXPECT_STREQ(speed.GetLabel(false).Buffer(), "How fast");
    EXPECT_DOUBLE_EQ(speed.GetMinLimit(), -2.0);
    EXPECT_DOUBLE_EQ(speed.GetMaxLimit(), 8.0);
    double speedValue = 0;
    speed.Get(&speedValue, eOzmDouble);
    EXPECT_DOUBLE_EQ(speedValue, 0.75);
    OzmProperty dir = limited->RootProperty.Find("Dir");
    ASSERT_TRUE(dir.IsValid());
    ExpectDouble3(dir, 0.0, 1.0, -0.5);

    // A node without attribute comes back with a plain null.
    OzmNode* plain = other.Node("plain");
    ASSERT_NE(plain->GetNull(), nullptr);
    EXPECT_DOUBLE_EQ(plain->GetNull()->Size.Get(), 100.0);
}

TEST(V5Writer, WriteFailuresAndEarlierWarnings)
{
    World world;
    OzmStatus status;
    OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    EXPECT_FALSE(writer.Write(world.scene));
    EXPECT_STREQ(status.GetErrorString(), "File not created");
    EXPECT_FALSE(writer.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");

    // A warning left before the write is not turned into a write failure.
    TempFolder folder;
    BuildScene(world);
    ASSERT_TRUE(writer.FileCreate((folder / "warned.ozm").c_str()));
    status.SetCode(OzmStatus::eFailure, "an earlier warning");
    EXPECT_TRUE(writer.Write(world.scene));
    EXPECT_STREQ(status.GetErrorString(), "an earlier warning");
    EXPECT_TRUE(writer.FileClose());
}

// Hand-written files: a file of each layout the reader takes, and the trees
// it refuses.
struct FixtureCase
{
    const char* name;
    const char* file;
    bool relaxed;
    bool reads;
    const char* error;  // the status text of a refused file
};

class V5Fixtures : public testing::TestWithParam<FixtureCase>
{};

TEST_P(V5Fixtures, ReadOrRefused)
{
    const FixtureCase& c = GetParam();
    World world;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", c.relaxed);
    OzmStatus status;
    const bool read = Import(world, kDataDir + c.file, status, settings);
    EXPECT_EQ(read, c.reads) << status.GetErrorString();
    if (!c.reads)
        EXPECT_STREQ(status.GetErrorString(), c.error);
    else
        EXPECT_GT(world.scene->GetRootNode()->GetChildCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, V5Fixtures,
    testing::Values(FixtureCase{"legacy_50", "legacy_5000.ozm", false, true, ""},
                    FixtureCase{"legacy_58", "legacy_5800.ozm", false, true, ""},
                    FixtureCase{"self_child", "self_child.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"self_child_relaxed", "self_child.ozm", true, false, "Malformed scene graph"},
                    FixtureCase{"two_node_cycle", "cycle.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"two_node_cycle_relaxed", "cycle.ozm", true, false, "Malformed scene graph"},
                    FixtureCase{"no_models", "no_models.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"objects_58", "objects_5800.ozm", false, true, ""},
                    FixtureCase{"objects_58_cycle", "cycle_5800.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"objects_58_cycle_relaxed", "cycle_5800.ozm", true, false, "Malformed scene graph"}),
    [](const testing::TestParamInfo<FixtureCase>& param) { return std::string(param.param.name); });

TEST(V5Fixtures, LegacyFileFieldsMapOntoTheNodes)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "legacy_5000.ozm", status)) << status.GetErrorString();
    OzmNode* arm = world.Node("arm");
    OzmNode* hand = world.Node("hand");
    ASSERT_TRUE(arm && hand);
    EXPECT_EQ(hand->GetParent(), arm);
    EXPECT_TRUE(arm->GetLoadedFromFile());
    // "true" in any case hides; culling and shading by their words.
    EXPECT_FALSE(arm->GetVisibility());
    EXPECT_EQ(arm->GetShadingMode(), OzmNode::eFlatShading);
    EXPECT_EQ(arm->GetCullingType(), OzmNode::eCullingOnCCW);
    ExpectDouble3(arm->LclTranslation, 1, 2, 3);
    // "TXDefault" sets the translation minimum and maximum; "TXMin" is not read.
    EXPECT_DOUBLE_EQ(hand->GetTransform().GetTranslationLimits().GetMin()[0], 5.0);
    EXPECT_DOUBLE_EQ(hand->GetTransform().GetTranslationLimits().GetMax()[0], 5.0);
    // An old bone record keeps its size at the top, in hundredths.
    ASSERT_NE(hand->GetSkeleton(), nullptr);
    EXPECT_DOUBLE_EQ(hand->GetSkeleton()->Size.Get(), 50.0);
    // User properties: a "Number" gets its suffix back, a "Vector" keeps its
    // name, a colour is clamped, an unknown type makes nothing.
    EXPECT_TRUE(arm->RootProperty.Find("Speed (Number)").IsValid());
    EXPECT_TRUE(arm->RootProperty.Find("Dir").IsValid());
    OzmProperty tint = arm->RootProperty.Find("Tint (Color)");
    ASSERT_TRUE(tint.IsValid());
    ExpectDouble3(tint, 1.0, 0.5, 0.0);
    EXPECT_FALSE(arm->RootProperty.Find("Odd (Nonsense)").IsValid());
    // A mesh (no "Type") waits for the geometry records: a node without attribute.
    OzmNode* body = world.Node("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetNodeAttribute(), nullptr);
}

// A protected file needs its password: without it the read is refused and
// the document is emptied; asking for the options leaves the file's bytes
// as they were.
TEST(V5Reader, PasswordAndReadOptions)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmIOSettings* out = OzmIOSettings::Create(world.manager, "out");
    out->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true);
    out->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString("secret"));
    OzmStatus status;
    const std::string path = folder / "locked.ozm";
    ASSERT_TRUE(Save(world, path, status, out)) << status.GetErrorString();
    const std::string bytes = ReadBytes(path);

    for (const char* password : {"", "wrong", "secret"})
    {
        SCOPED_TRACE(password);
        World other;
        AddNode(other.scene, other.scene->GetRootNode(), "before");
        OzmIOSettings* in = OzmIOSettings::Create(other.manager, "in");
        in->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString(password));
        OzmStatus readStatus;
        OzmReaderOzm5 reader(*other.manager, nullptr, 0, readStatus);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        EXPECT_TRUE(reader.GetReadOptions(true));
        const bool read = reader.Read(other.scene);
        reader.FileClose();
        EXPECT_EQ(read, std::strcmp(password, "secret") == 0);
        EXPECT_EQ(other.Node("before"), nullptr);
        if (read)
        {
            EXPECT_NE(other.Node("limited"), nullptr);
        }
        else
        {
            EXPECT_STREQ(readStatus.GetErrorString(), "Wrong password");
        }
    }
    EXPECT_EQ(ReadBytes(path), bytes);
}

// A file cut anywhere opens or fails with a message, never crashes.
TEST(V5Reader, TruncatedFilesFailCleanly)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    const std::string path = folder / "whole.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
    const std::string bytes = ReadBytes(path);
    const std::string cut = folder / "cut.ozm";
    for (size_t length = 0; length < bytes.size(); length += 1 + length / 7)
    {
        WriteBytes(cut, bytes.substr(0, length));
        World other;
        OzmStatus readStatus;
        const bool read = Import(other, cut, readStatus);
        if (!read)
        {
            EXPECT_TRUE(readStatus.Error()) << length;
        }
    }
}

// The 5.8 layout: objects of the types "Definitions" lists, linked by
// their connections; "Model::Scene" is the root.
TEST(V5Fixtures, ObjectsLayoutConnectsItsModels)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "objects_5800.ozm", status)) << status.GetErrorString();
    OzmNode* root = world.scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    OzmNode* hips = root->GetChild(0);
    EXPECT_STREQ(hips->GetName(), "Hips");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Loose");
    ASSERT_EQ(hips->GetChildCount(), 1);
    EXPECT_STREQ(hips->GetChild(0)->GetName(), "Knee");
    ExpectDouble3(hips->LclTranslation, 4, 5, 6);
    ASSERT_NE(hips->GetSkeleton(), nullptr);
    EXPECT_DOUBLE_EQ(hips->GetSkeleton()->Size.Get(), 99.0);
    EXPECT_FALSE(hips->GetLoadedFromFile());
}

// Numbers of a text file read alike under a decimal-comma locale, which
// the read leaves as it was.
TEST(V5Fixtures, NumbersIgnoreTheProcessLocaleWhichStaysAsItWas)
{
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "legacy_5000.ozm", status)) << status.GetErrorString();
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), comma.Name());
    EXPECT_DOUBLE_EQ(world.Node("hand")->GetSkeleton()->Size.Get(), 50.0);
}

// Two records of one name make two nodes; names resolve to the first.
// Unknown words fall back to their defaults, unknown kinds make no
// attribute, unresolved names stay unresolved.
TEST(V5Fixtures, RepeatedNamesAndUnknownWords)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "duplicates_5000.ozm", status)) << status.GetErrorString();
    OzmNode* root = world.scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 3);
    OzmNode* first = root->GetChild(0);
    OzmNode* second = root->GetChild(1);
    OzmNode* other = root->GetChild(2);
    EXPECT_STREQ(first->GetName(), "twin");
    EXPECT_STREQ(second->GetName(), "twin");
    EXPECT_STREQ(other->GetName(), "other");
    ASSERT_NE(first->GetNull(), nullptr);
    ASSERT_NE(second->GetMarker(), nullptr);
    ASSERT_EQ(first->GetChildCount(), 1);
    OzmNode* kid = first->GetChild(0);
    EXPECT_EQ(second->GetChildCount(), 0);
    ASSERT_NE(kid->GetOpticalReference(), nullptr);
    EXPECT_EQ(kid->GetNodeAttribute()->GetAttributeType(), OzmNodeAttribute::eOpticalReference);
    EXPECT_EQ(kid->GetTarget(), other);
    EXPECT_EQ(kid->GetTargetUp(), nullptr);
    EXPECT_FALSE(other->GetVisibility());
    EXPECT_EQ(other->GetShadingMode(), OzmNode::eHardShading);
    EXPECT_EQ(other->GetCullingType(), OzmNode::eCullingOff);
    ASSERT_NE(other->GetSkeleton(), nullptr);
    EXPECT_EQ(other->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eEffector);
}

// Version-5 files keep spot angles only in "HotSpot"/"Cone angle", have no
// character versions and link constrained objects the older way round: the
// repairs after a read take all three over, whatever the scene already holds.
TEST(V5Repairs, OlderSceneRepairsUseTheVersion5Rules)
{
    World world;
    OzmLight* light = OzmLight::Create(world.scene, "spot");
    const double own = 5.0;
    light->InnerAngle.Set(&own, eOzmDouble);
    OzmProperty hotSpot = OzmProperty::Create(light->RootProperty, OzmDoubleDT, "HotSpot", "");
    const double thirty = 30.0;
    hotSpot.Set(&thirty, eOzmDouble);

    OzmCharacter* character = OzmCharacter::Create(world.scene, "Hero");
    OzmProperty roll = character->RootProperty.Find("LeftLegRoll");
    ASSERT_TRUE(roll.IsValid());
    roll.Set(&thirty, eOzmDouble);

    OzmNode* target = AddNode(world.scene, world.scene->GetRootNode(), "target");
    auto* position = OzmConstraintPosition::Create(world.scene, "Position");
    OzmProperty constrained = position->RootProperty.Find("Constrained Object");
    ASSERT_TRUE(constrained.IsValid());
    ASSERT_TRUE(constrained.ConnectDstObject(target));

    OzmReaderOzm5::FinishScene(*world.scene, true);
    EXPECT_EQ(light->InnerAngle.Get(), 30.0);
    double rollValue = 0.0;
    ASSERT_TRUE(roll.Get(&rollValue, eOzmDouble));
    EXPECT_EQ(rollValue, 70.0);
    EXPECT_EQ(character->GetVersion(), OzmCharacter::kInitialVersion);
    EXPECT_EQ(position->GetConstrainedObject(), target);
    EXPECT_EQ(constrained.GetDstObjectCount(), 0);
}

// A file of the writer's own ends with a summary section: the options are
// known without loading the scene, and the scene information (with its
// thumbnail) comes back from the summary and from the scene itself. Only an
// exact template mark after the name space makes a template.
TEST(V5Summary, OptionsAndSceneInfoComeFromTheSummary)
{
    struct Case
    {
        const char* mark;
        bool isTemplate;
    };
    for (const Case c : {Case{"ns:~ozmexport~", true}, Case{"~ozmexport~", true}, Case{"~ozmexport~x", false}})
    {
        SCOPED_TRACE(c.mark);
        TempFolder folder;
        World world;
        BuildScene(world);
        AddNode(world.scene, world.scene->GetRootNode(), c.mark);
        OzmDocumentInfo* info = OzmDocumentInfo::Create(world.manager, "");
        info->mTitle = "Title";
        info->mAuthor = "Author";
        OzmThumbnail* thumbnail = OzmThumbnail::Create(world.manager, "");
        thumbnail->SetSize(OzmThumbnail::e64x64);
        ASSERT_NE(thumbnail->GetImageData(), nullptr);
        for (int i = 0; i < thumbnail->GetSizeInBytes(); ++i) thumbnail->GetImageData()[i] = (unsigned char)(i * 7);
        info->SetSceneThumbnail(thumbnail);
        world.scene->SetDocumentInfo(info);
        const int models = world.scene->GetRootNode()->GetChildCount(true);
        OzmStatus status;
        const std::string path = folder / "summary.ozm";
        ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
        const std::string bytes = ReadBytes(path);

        World other;
        OzmIOSettings* in = OzmIOSettings::Create(other.manager, "in");
        OzmStatus readStatus;
        OzmReaderOzm5 reader(*other.manager, nullptr, 0, readStatus);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Found without parsing the scene.
        ASSERT_TRUE(reader.GetReadOptions(false));
        EXPECT_EQ(in->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", !c.isTemplate), c.isTemplate);
        EXPECT_FALSE(in->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable", true));
        EXPECT_EQ(in->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0), models);
        ASSERT_NE(reader.GetSceneInfo(), nullptr);
        EXPECT_STREQ(reader.GetSceneInfo()->mTitle.Buffer(), "Title");
        ASSERT_TRUE(reader.Read(other.scene)) << readStatus.GetErrorString();
        reader.FileClose();
        const OzmDocumentInfo* back = other.scene->GetDocumentInfo();
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->mAuthor.Buffer(), "Author");
        const OzmThumbnail* pixels = back->GetSceneThumbnail();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->GetSizeInBytes(), thumbnail->GetSizeInBytes());
        EXPECT_EQ(std::memcmp(pixels->GetImageData(), thumbnail->GetImageData(), size_t(pixels->GetSizeInBytes())), 0);
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

// Files of other writers have no summary: the options come from the main
// section when asked to parse, and not at all otherwise (the model count
// is of the top-level models, which the 5.8 layout keeps in its objects).
TEST(V5Summary, FilesWithoutSummaryAreScanned)
{
    for (const char* file : {"legacy_5000.ozm", "legacy_5800.ozm"})
    {
        SCOPED_TRACE(file);
        World world;
        OzmIOSettings* in = OzmIOSettings::Create(world.manager, "in");
        OzmStatus status;
        OzmReaderOzm5 reader(*world.manager, nullptr, 0, status);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen((kDataDir + file).c_str()));
        EXPECT_FALSE(reader.GetReadOptions(false));
        EXPECT_TRUE(reader.GetReadOptions(true));
        EXPECT_GT(in->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0), 0);
        EXPECT_EQ(reader.GetSceneInfo(), nullptr);
        EXPECT_TRUE(reader.Read(world.scene)) << status.GetErrorString();
        reader.FileClose();
    }
}

// The scene-wide settings travel with the scene: ambient light, fog (whose
// alpha these files keep at 1), time mode, time markers with the current one.
TEST(V5GlobalSettings, EnvironmentAndTimeSettingsComeBack)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmGlobalSettings& global = *world.scene->GetGlobalSettings();
    global.SetAmbientColor(OzmColor(0.1, 0.2, 0.3, 0.5));
    global.SetTimeMode(OzmTime::eFrames24);
    for (const char* name : {"a", "b", "c"})
    {
        OzmGlobalSettings::TimeMarker marker;
        marker.mName = name;
        marker.mTime.SetSecondDouble(double(name[0] - 'a') + 0.5);
        marker.mLoop = name[0] == 'b';
        global.AddTimeMarker(marker);
    }
    ASSERT_TRUE(global.SetCurrentTimeMarker(2));
    OzmGlobalLightSettings& light = world.scene->GlobalLightSettings();
    light.SetFogEnable(true);
    light.SetFogColor(OzmColor(0.25, 0.5, 0.75, 0.0));
    OzmStatus status;
    const std::string path = folder / "settings.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(other, path, readStatus)) << readStatus.GetErrorString();
    OzmGlobalSettings& back = *other.scene->GetGlobalSettings();
    EXPECT_EQ(back.GetTimeMode(), OzmTime::eFrames24);
    const OzmColor ambient = back.GetAmbientColor();
    EXPECT_DOUBLE_EQ(ambient.mGreen, 0.2);
    ASSERT_EQ(back.GetTimeMarkerCount(), 3);
    EXPECT_EQ(back.GetCurrentTimeMarker(), 2);
    EXPECT_STREQ(back.GetTimeMarker(1).mName.Buffer(), "b");
    EXPECT_TRUE(back.GetTimeMarker(1).mLoop);
    EXPECT_EQ(back.GetTimeMarker(2).mTime, global.GetTimeMarker(2).mTime);
    const OzmGlobalLightSettings& fog = other.scene->GlobalLightSettings();
    EXPECT_TRUE(fog.GetFogEnable());
    EXPECT_DOUBLE_EQ(fog.GetFogColor().mBlue, 0.75);
    EXPECT_DOUBLE_EQ(fog.GetFogColor().mAlpha, 1.0);
}

// "Pivots" of a legacy model: each set's enabled flag and offsets land in
// the node's pivot set of that index; the "Pivot" import option skips them.
TEST(V5Fixtures, LegacyPivotsFillBothPivotSets)
{
    TempFolder folder;
    const std::string path = folder / "pivots.ozm";
    {
        OzmStatus status;
        OzmIO* io = OzmIO::Create(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo header;
        header.mCreationTimeStampPresent = false;
        header.mFileVersion = 5800;
        ASSERT_TRUE(io->CreateProjectFile(path.c_str(), nullptr, true, false, &header));
        io->BeginFieldWrite("Model");
        io->WriteValueString("Model::pivoted");
        io->BeginBlockWrite();
        io->WriteFieldInt("Version", 196);
        io->BeginFieldWrite("Pivots");
        io->BeginBlockWrite();
        const double destination[3] = {1.0, 2.0, 3.0};
        const double pre[3] = {10.0, 0.0, -10.0};
        for (const char* set : {"Package", "File"})
        {
            io->BeginFieldWrite(set);
            io->BeginBlockWrite();
            io->WriteFieldInt("PivotEnabled", set[0] == 'F' ? 1 : 0);
            io->WriteFieldDoubles("RotationPivot", set[0] == 'F' ? destination : pre, 3);
            io->WriteFieldDoubles("PreRotation", pre, 3);
            io->EndBlockWrite();
            io->EndFieldWrite();
        }
        io->EndBlockWrite();
        io->EndFieldWrite();
        io->EndBlockWrite();
        io->EndFieldWrite();
        ASSERT_TRUE(io->CloseProject());
        delete io;
    }
    for (const bool pivots : {true, false})
    {
        SCOPED_TRACE(pivots);
        World world;
        OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Pivot", pivots);
        OzmStatus status;
        ASSERT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
        OzmNode* node = world.Node("pivoted");
        ASSERT_NE(node, nullptr);
        const OzmVector4 file = node->GetRotationPivot(OzmNode::eDestinationPivot);
        const OzmVector4 package = node->GetPreRotation(OzmNode::eSourcePivot);
        EXPECT_DOUBLE_EQ(file[1], pivots ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(package[2], pivots ? -10.0 : 0.0);
        EXPECT_EQ(node->GetPivotState(OzmNode::eDestinationPivot) == OzmNode::ePivotActive, pivots);
    }
}

std::string OzmPropertyText(const OzmProperty& property)
{
    OzmString text;
    property.Get(&text, eOzmString);
    return text.Buffer();
}

// The scene written in version 5 reads back as the same scene written in
// version 7: every property of every node and of its attribute has the same
// type and value (references: the same target), but for what the version-5
// records cannot hold:
// - one limit "Default" per kind sets both minimum and maximum (scaling
//   defaults to 1) and one "Enable" switches every axis;
// - the limits record always gives the rotation space for limits only;
// - "Hidden" is the node's one display flag (Show follows visibility);
// - marker colours are clamped to [0, 1];
// - a node without attribute has no attribute index to keep.
const char* const kVersion5Limits[] = {
    "ScalingMin",      "ScalingMax",           "TranslationMinX", "TranslationMinY",           "TranslationMinZ",
    "TranslationMaxX", "TranslationMaxY",      "TranslationMaxZ", "RotationSpaceForLimitOnly", "Show",
    "Color",           "DefaultAttributeIndex"};

bool IsVersion5Limit(const char* name)
{
    for (const char* limit : kVersion5Limits)
        if (std::strcmp(limit, name) == 0) return true;
    return false;
}

TEST(V5RoundTrip, SameSceneAsThroughVersion7)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    const std::string v5 = folder / "scene5.ozm";
    const std::string v7 = folder / "scene7.ozm";
    ASSERT_TRUE(Save(world, v5, status)) << status.GetErrorString();
    {
        OzmWriterOzm7 writer(*world.manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        ASSERT_TRUE(writer.FileCreate(v7.c_str()));
        ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    World five, seven;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(five, v5, readStatus)) << readStatus.GetErrorString();
    ASSERT_TRUE(Import(seven, v7, readStatus)) << readStatus.GetErrorString();

    const int count = seven.scene->GetNodeCount();
    ASSERT_EQ(five.scene->GetNodeCount(), count);
    int compared = 0;
    for (int i = 0; i < count; ++i)
    {
        OzmNode* expected = seven.scene->GetNode(i);
        OzmNode* node = i == 0 ? five.scene->GetRootNode() : five.Node(expected->GetName());
        ASSERT_NE(node, nullptr) << expected->GetName();
        const OzmNode* parent = node->GetParent();
        EXPECT_STREQ(parent ? parent->GetName() : "", expected->GetParent() ? expected->GetParent()->GetName() : "");
        std::vector<std::pair<OzmObject*, OzmObject*>> pairs{{expected, node}};
        if (expected->GetNodeAttribute())
        {
            ASSERT_NE(node->GetNodeAttribute(), nullptr) << expected->GetName();
            pairs.emplace_back(expected->GetNodeAttribute(), node->GetNodeAttribute());
        }
        for (auto [want, got] : pairs)
            for (OzmProperty property = want->GetFirstProperty(); property.IsValid();
                 property = want->GetNextProperty(property))
            {
                const OzmString name = property.GetName();
                if (IsVersion5Limit(name.Buffer())) continue;
                const OzmProperty back = got->RootProperty.Find(name.Buffer());
                SCOPED_TRACE(std::string(expected->GetName()) + " " + name.Buffer());
                ASSERT_TRUE(back.IsValid());
                const EOzmType type = property.GetPropertyDataType().GetType();
                EXPECT_EQ(back.GetPropertyDataType().GetType(), type);
                if (type == eOzmReference)
                {
                    const OzmObject* target = property.GetSrcObject(0);
                    const OzmObject* backTarget = back.GetSrcObject(0);
                    EXPECT_STREQ(backTarget ? backTarget->GetName() : "", target ? target->GetName() : "");
                }
                else
                    EXPECT_TRUE(back.CompareValue(property))
                        << OzmPropertyText(back) << " vs " << OzmPropertyText(property);
                ++compared;
            }
    }
    EXPECT_GT(compared, 100);
}
