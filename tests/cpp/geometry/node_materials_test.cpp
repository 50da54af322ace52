/*
 * Checks how a node keeps its list of surface materials: the index answered on adding, lookup by
 * position and by name, and removal. The tests share one node that starts without materials, so
 * expected indices count from 0 in the order of the AddMaterial calls. Materials, children and
 * attributes of that node must not disturb each other's counts. Removing a material ends its link
 * to the node but leaves the object alive with the manager.
 */
#include <gtest/gtest.h>

#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/surface_material.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"

namespace {

struct NodeMaterialsTest : SceneFixture
{
    // The base fixture is constructed first, so mManager is ready when the node is created from
    // it.
    NodeMaterialsTest() : mNode(OzmNode::Create(mManager, "node")) {}

    // Drops the index AddMaterial answers; tests that care about it call AddMaterial themselves.
    OzmSurfaceMaterial* Add(const char* name)
    {
        OzmSurfaceMaterial* material = OzmSurfaceLambert::Create(mManager, name);
        mNode->AddMaterial(material);
        return material;
    }

    OzmNode* mNode;
};

}  // namespace

TEST_F(NodeMaterialsTest, AddAnswersTheLastIndexAndKeepsConnectionOrder)
{
    OzmSurfaceMaterial* red = OzmSurfaceLambert::Create(mManager, "red");
    OzmSurfaceMaterial* blue = OzmSurfacePhong::Create(mManager, "blue");
    EXPECT_EQ(mNode->AddMaterial(red), 0);
    EXPECT_EQ(mNode->AddMaterial(blue), 1);
    // Nothing is connected, yet the answer is still the count minus one.
    EXPECT_EQ(mNode->AddMaterial(nullptr), 1);
    ASSERT_EQ(mNode->GetMaterialCount(), 2);
    EXPECT_EQ(mNode->GetMaterial(0), red);
    EXPECT_EQ(mNode->GetMaterial(1), blue);
    // With two materials the valid indices are 0 and 1. Both neighbours of that range answer null.
    EXPECT_EQ(mNode->GetMaterial(2), nullptr);
    EXPECT_EQ(mNode->GetMaterial(-1), nullptr);
}

// One object of each sort is attached, so a count that mixed them would be 2 or 3 instead of 1.
TEST_F(NodeMaterialsTest, MaterialsChildrenAndAttributesAreCountedApart)
{
    OzmNode* child = OzmNode::Create(mManager, "child");
    OzmLight* light = OzmLight::Create(mManager, "light");
    mNode->AddChild(child);
    mNode->AddNodeAttribute(light);
    OzmSurfaceMaterial* red = Add("red");
    EXPECT_EQ(mNode->GetMaterialCount(), 1);
    EXPECT_EQ(mNode->GetMaterial(0), red);
    EXPECT_EQ(mNode->GetChildCount(), 1);
    EXPECT_EQ(mNode->GetNodeAttributeCount(), 1);

    mNode->RemoveAllMaterials();
    EXPECT_EQ(mNode->GetMaterialCount(), 0);
    EXPECT_EQ(mNode->GetChild(0), child);
    EXPECT_EQ(mNode->GetNodeAttribute(), light);
    // Disconnected, not destroyed.
    EXPECT_STREQ(red->GetName(), "red");
}

TEST_F(NodeMaterialsTest, RemoveDisconnectsOnlyAConnectedMaterial)
{
    OzmSurfaceMaterial* red = Add("red");
    OzmSurfaceMaterial* blue = Add("blue");
    EXPECT_TRUE(mNode->RemoveMaterial(red));
    // The first call already took red out, so a repeated removal finds nothing and says so.
    EXPECT_FALSE(mNode->RemoveMaterial(red));
    EXPECT_FALSE(mNode->RemoveMaterial(nullptr));
    ASSERT_EQ(mNode->GetMaterialCount(), 1);
    // Blue was at index 1 and moves down to 0: removal closes the gap, so indices held from before
    // are stale.
    EXPECT_EQ(mNode->GetMaterial(0), blue);
}

TEST_F(NodeMaterialsTest, IndexByNameComparesWholeNames)
{
    Add("red");
    Add("blue");
    Add("red");
    OzmSurfaceMaterial* renamed = Add("green");
    // Renamed after it was connected, which shows that the lookup reads the name at the time of
    // the call.
    renamed->SetName("teal");
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"red", 0},     // the first of two
        {"blue", 1},    //
        {"re", -1},     // a prefix is not the name
        {"redd", -1},   // nor is a longer name
        {"Red", -1},    // case counts
        {"", -1},       //
        {"teal", 3},    // the current name
        {"green", -1},  // not the initial one
    };
    for (const Case& c : cases) EXPECT_EQ(mNode->GetMaterialIndex(c.name), c.index) << '"' << c.name << '"';
    EXPECT_EQ(mNode->GetMaterialIndex(nullptr), -1);
}
