// The version-5 reader reads the small blocks of a model record (channels,
// the node's property block) where the codec holds them in memory, and
// through the codec's loader otherwise: both roads give the same scene.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cpp/fileio/native_file_fixture.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/v5/block_view.h"
#include "objects/data_type.h"
#include "objects/status.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "support/temp_folder.h"

using namespace native_test;
using ozmio_test::WindowLimit;

namespace {
// The version-5 file read (blocks held in memory or not), written as
// version-7 text without its time stamps.
std::string ReadAsText(const std::string& path, const std::string& text, bool held)
{
    World world;
    OzmStatus status;
    {
        WindowLimit limit(held ? OzmIOFieldBlock::sMaxWindow : 0);
        EXPECT_TRUE(Load(world, path, FileKind::eV5, status)) << status.GetErrorString();
    }
    EXPECT_TRUE(Save(world, text, FileKind::eV7Ascii, status)) << status.GetErrorString();
    std::ifstream in(text);
    std::ostringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("Time") == std::string::npos && line.find("Second") == std::string::npos &&
            line.find("Millisecond") == std::string::npos && line.find("Minute") == std::string::npos &&
            line.find("Hour") == std::string::npos)
            kept << line << '\n';
    return kept.str();
}

void SetUser(OzmNode* node, const OzmDataType& type, const char* name, const void* value, EOzmType valueType,
             bool animatable)
{
    OzmProperty property = OzmProperty::Create(node, type, name);
    property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    property.ModifyFlag(OzmPropertyFlags::eAnimatable, animatable);
    property.Set(value, valueType);
}

// The name prefix followed by i ("r3"), as the tests number their nodes.
std::string NumberedName(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

}  // namespace

// Saves scene as version 5, checks that the file reads to the same version-7
// text with its blocks held in memory and through the codec's loader, and
// loads it into loaded.
void SaveThenReadBothWays(World& scene, const TempFolder& folder, World& loaded)
{
    const std::string path = folder / "scene.ozm";
    OzmStatus status;
    ASSERT_TRUE(Save(scene, path, FileKind::eV5, status)) << status.GetErrorString();
    const std::string held = ReadAsText(path, folder / "held.ozm", true);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held, ReadAsText(path, folder / "loaded.ozm", false));
    ASSERT_TRUE(Load(loaded, path, FileKind::eV5, status)) << status.GetErrorString();
}

// Nodes whose property blocks have the same names but other values, blocks
// of other names in between (more user properties, other attributes) and
// back, transforms and channels of every node its own.
TEST(V5InPlaceRead, HeldBlocksReadAsTheLoaderReadsThem)
{
    TempFolder folder;
    World loaded;
    {
        World world;
        OzmNode* parent = nullptr;
        for (int i = 0; i < 24; ++i)
        {
            OzmNode* node = OzmNode::Create(world.scene, NumberedName("n", i).c_str());
            (i % 6 == 0 ? world.scene->GetRootNode() : parent)->AddChild(node);
            if (i % 6 == 0) parent = node;
            const OzmDouble3 t(i * 0.5, -i, 2.0), r(0.0, i * 7.0, 1e-310), s(1.0, 1.0 + i, 1.0);
            node->LclTranslation.Set(&t, eOzmDouble3);
            node->LclRotation.Set(&r, eOzmDouble3);
            node->LclScaling.Set(&s, eOzmDouble3);
            const double stiffness = i * 0.125;
            node->RotationStiffnessX.Set(&stiffness, eOzmDouble);
            const bool freeze = i % 2 == 0;
            node->Freeze.Set(&freeze, eOzmBool);
            const double visibility = i % 3 == 0 ? 1.0 : 0.5;
            node->Visibility.Set(&visibility, eOzmDouble);
            const double speed = i * 1.5;
            SetUser(node, OzmDoubleDT, "Speed (Number)", &speed, eOzmDouble, i % 4 == 0);
            const int count = 1000000 + i;
            SetUser(node, OzmIntDT, "Count (Integer)", &count, eOzmInt, false);
            if (i % 5 == 3)
            {
                const OzmDouble3 tint(0.1 * (i % 10), 0.2, 0.3);
                SetUser(node, OzmColor3DT, "Tint (Color)", &tint, eOzmDouble3, false);
            }
            OzmNodeAttribute* attribute =
                i % 7 == 5   ? static_cast<OzmNodeAttribute*>(OzmMarker::Create(world.scene, ""))
                : i % 7 == 6 ? static_cast<OzmNodeAttribute*>(OzmSkeleton::Create(world.scene, ""))
                             : static_cast<OzmNodeAttribute*>(OzmNull::Create(world.scene, ""));
            node->SetNodeAttribute(attribute);
            if (OzmNull* null = OzmCast<OzmNull>(attribute))
            {
                const double size = 10.0 + i;
                null->Size.Set(&size, eOzmDouble);
            }
        }
        ASSERT_NO_FATAL_FAILURE(SaveThenReadBothWays(world, folder, loaded));
    }
    // The values are each node's own, not the first node's.
    OzmNode* last = loaded.Node("n23");
    ASSERT_NE(last, nullptr);
    int count = 0;
    EXPECT_TRUE(last->RootProperty.Find("Count (Integer)").Get(&count, eOzmInt));
    EXPECT_EQ(count, 1000023);
    EXPECT_EQ(last->RotationStiffnessX.Get(), 23 * 0.125);
    EXPECT_EQ(last->LclScaling.Get()[1], 24.0);
}

// A run of nodes whose blocks have one shape replays the first walk over
// them: values that match the class's now and differ the next time, user
// properties of other ids on every node, hidden nodes (an own entry more)
// among them, each as the codec's loader reads it; so are the nulls'
// blocks and the limits.
TEST(V5InPlaceRead, RunsOfOneShapeReadEachNodesValues)
{
    TempFolder folder;
    World loaded;
    {
        World world;
        for (int i = 0; i < 16; ++i)
        {
            OzmNode* node = world.AddNode(NumberedName("r", i).c_str());
            const bool freeze = i % 3 == 1;
            node->Freeze.Set(&freeze, eOzmBool);
            const double stiffness = i % 4 == 2 ? 0.0 : i * 0.25;
            node->RotationStiffnessX.Set(&stiffness, eOzmDouble);
            if (i % 6 == 5) node->Show.Set(&freeze, eOzmBool);
            // Limits of their own on some nodes: a "Limits" block of more fields.
            if (i % 4 == 1)
            {
                const bool on = true;
                node->TranslationActive.Set(&on, eOzmBool);
                node->TranslationMinX.Set(&on, eOzmBool);
                const OzmDouble3 least(-i, 0.0, -1.0), pre(i, 0.0, 0.0), post(0.0, i * 2.0, 0.0);
                node->TranslationMin.Set(&least, eOzmDouble3);
                node->RotationActive.Set(&on, eOzmBool);
                node->PreRotation.Set(&pre, eOzmDouble3);
                node->PostRotation.Set(&post, eOzmDouble3);
            }
            const int count = i % 2 ? 0 : 100 + i;
            SetUser(node, OzmIntDT, "Count (Integer)", &count, eOzmInt, false);
            const bool flag = i % 3 == 0;
            SetUser(node, OzmBoolDT, "Flag (Bool)", &flag, eOzmBool, false);
            OzmNull* null = OzmNull::Create(world.scene, "");
            node->SetNodeAttribute(null);
            const double size = 10.0 + i;
            null->Size.Set(&size, eOzmDouble);
        }
        ASSERT_NO_FATAL_FAILURE(SaveThenReadBothWays(world, folder, loaded));
    }
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = NumberedName("r", i);
        SCOPED_TRACE(name);
        OzmNode* node = loaded.Node(name.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Freeze.Get(), i % 3 == 1);
        EXPECT_EQ(node->RotationStiffnessX.Get(), i % 4 == 2 ? 0.0 : i * 0.25);
        int count = -1;
        EXPECT_TRUE(node->RootProperty.Find("Count (Integer)").Get(&count, eOzmInt));
        EXPECT_EQ(count, i % 2 ? 0 : 100 + i);
        bool flag = false;
        EXPECT_TRUE(node->RootProperty.Find("Flag (Bool)").Get(&flag, eOzmBool));
        EXPECT_EQ(flag, i % 3 == 0);
        OzmNull* null = OzmCast<OzmNull>(node->GetNodeAttribute());
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(null->Size.Get(), 10.0 + i);
    }
}

// The fixtures read the same either way.
TEST(V5InPlaceRead, FixturesReadAsTheLoaderReadsThem)
{
    TempFolder folder;
    const std::string dir = std::string(OZM_TEST_DATA_DIR) + "/native/v5/";
    for (const char* name : {"legacy_5000.ozm", "legacy_5800.ozm", "duplicates_5000.ozm", "geometry_5000.ozm"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAsText(dir + name, folder / "held.ozm", true),
                  ReadAsText(dir + name, folder / "loaded.ozm", false));
    }
}

// Names are matched byte for byte in line: a difference in any word of
// the name, or a name of other length, is another name; one a read by name
// would take (case, a zero byte) is refused.
TEST(V5InPlaceRead, RecordNamesMatchOnlyTheirOwn)
{
    static const OzmBlockView5::Name kNames[] = {{"Min", 3},
                                                 {"Name", 4},
                                                 {"Label", 5},
                                                 {"Default", 7},
                                                 {"LimbLength", 10},
                                                 {"RotationStiffX", 14},
                                                 {"Lcl Translation", 15},
                                                 {"RotationStiffnessX", 18}};
    const int count = int(sizeof(kNames) / sizeof(kNames[0]));
    struct Case
    {
        const char* mName;
        unsigned mLength;
        int mExpected;
    };
    const Case cases[] = {
        {"Min", 3, 0},
        {"Name", 4, 1},
        {"Label", 5, 2},
        {"Default", 7, 3},
        {"LimbLength", 10, 4},
        {"RotationStiffX", 14, 5},
        {"Lcl Translation", 15, 6},
        {"RotationStiffnessX", 18, 7},
        {"Mix", 3, -1},
        {"Nam", 3, -1},
        {"Names", 5, -1},
        {"Labe!", 5, -1},
        {"Defaulu", 7, -1},
        {"Dxfault", 7, -1},
        {"LimbLengtx", 10, -1},
        {"LimbXength", 10, -1},
        {"RotationStiffY", 14, -1},
        {"Lcl Translatiom", 15, -1},
        {"Lcl Xranslation", 15, -1},
        {"RotationStiffnessY", 18, -1},
        {"RotationStiffxessX", 18, -1},
        {"RotationStiffnessXY", 19, -1},
        {"name", 4, -2},
        {"DEFAULT", 7, -2},
        {"rotationstiffnessx", 18, -2},
        {"Na\0e", 4, -2},
        {"Min\0", 4, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mName, c.mLength));
        OzmRecordView5 record{};
        record.mName = c.mName;
        record.mNameLength = c.mLength;
        EXPECT_EQ(OzmBlockView5::Match(record, kNames, count), c.mExpected);
    }
}

// Channels hold single precision: a value the node's block set that the
// channel rounds takes the channel's value; one the channel holds exactly
// stays; a user property's channel is found by the name the record made
// it with; one that is not animatable keeps the block's exact value.
TEST(V5InPlaceRead, ChannelsOverBlockValuesOnlyWhereTheyDiffer)
{
    TempFolder folder;
    World loaded;
    {
        World world;
        for (int i = 0; i < 4; ++i)
        {
            OzmNode* node = world.AddNode(NumberedName("c", i).c_str());
            const double visibility = i % 2 ? 0.1 : 0.5;
            node->Visibility.Set(&visibility, eOzmDouble);
            const double speed = 0.1 * (i + 1);
            SetUser(node, OzmDoubleDT, "Speed (Number)", &speed, eOzmDouble, true);
            SetUser(node, OzmDoubleDT, "Rate (Number)", &speed, eOzmDouble, false);
            node->SetNodeAttribute(OzmNull::Create(world.scene, ""));
        }
        ASSERT_NO_FATAL_FAILURE(SaveThenReadBothWays(world, folder, loaded));
    }
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = NumberedName("c", i);
        SCOPED_TRACE(name);
        OzmNode* node = loaded.Node(name.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Visibility.Get(), i % 2 ? double(0.1f) : 0.5);
        const double speed = 0.1 * (i + 1);
        double value = 0.0;
        EXPECT_TRUE(node->RootProperty.Find("Speed (Number)").Get(&value, eOzmDouble));
        EXPECT_EQ(value, double(float(speed)));
        EXPECT_TRUE(node->RootProperty.Find("Rate (Number)").Get(&value, eOzmDouble));
        EXPECT_EQ(value, speed);
    }
}
