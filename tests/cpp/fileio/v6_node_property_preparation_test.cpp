// A version-6 write keeps every node's visibility inheritance out of the
// file and gives each node back the flag it had, however it held it.

#include <gtest/gtest.h>

#include "fileio/native/records/scene_preparation.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// How a node holds eNotSavable on its visibility inheritance before the
// write (an override equal to the class's value goes back to the class).
enum class Held
{
    eFromClass,
    eOverriddenOn,
};

struct FlagState
{
    bool notSavable;
    OzmPropertyFlags::EInheritType inherit;
    bool operator==(const FlagState& other) const { return notSavable == other.notSavable && inherit == other.inherit; }
};

FlagState StateOf(const OzmProperty& property)
{
    return {property.GetFlag(OzmPropertyFlags::eNotSavable),
            property.GetFlagInheritType(OzmPropertyFlags::eNotSavable)};
}

class V6NodeProperties : public ::testing::Test
{
protected:
    V6NodeProperties() : mManager(OzmManager::Create()) {}
    ~V6NodeProperties() override { mManager->Destroy(); }
    V6NodeProperties(const V6NodeProperties&) = delete;
    V6NodeProperties& operator=(const V6NodeProperties&) = delete;

    // A scene of one node per way of holding the flag, under the root.
    OzmScene* MakeScene(const char* name, OzmArray<OzmNode*>& nodes)
    {
        OzmScene* scene = OzmScene::Create(mManager, name);
        for (Held held : {Held::eFromClass, Held::eOverriddenOn, Held::eFromClass})
        {
            OzmNode* node = OzmNode::Create(scene, "node");
            if (held == Held::eOverriddenOn)
                node->VisibilityInheritance.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
            scene->GetRootNode()->AddChild(node);
            nodes.Add(node);
        }
        return scene;
    }

    OzmManager* mManager;
};

TEST_F(V6NodeProperties, VisibilityInheritanceIsHiddenForTheWriteAndComesBackAsItWas)
{
    OzmArray<OzmNode*> nodes;
    OzmScene* scene = MakeScene("scene", nodes);
    nodes.Add(scene->GetRootNode());
    FlagState before[4];
    for (int i = 0; i < nodes.GetCount(); ++i) before[i] = StateOf(nodes.GetAt(i)->VisibilityInheritance);
    ASSERT_EQ(before[0].inherit, OzmPropertyFlags::eInherit);
    ASSERT_EQ(before[1].inherit, OzmPropertyFlags::eOverride);
    ASSERT_TRUE(before[1].notSavable);

    OzmScenePreparation preparation;
    preparation.PrepareVersion6(*scene, "OZM201000");
    for (int i = 0; i < nodes.GetCount(); ++i)
        EXPECT_TRUE(nodes.GetAt(i)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable)) << i;

    preparation.Restore();
    for (int i = 0; i < nodes.GetCount(); ++i)
        EXPECT_EQ(StateOf(nodes.GetAt(i)->VisibilityInheritance), before[i]) << i;
}

TEST_F(V6NodeProperties, OnePreparationServesTwoScenesOfTheSameSize)
{
    // The second scene has as many members as the first: what the first
    // preparation read of its scene must not stand for the second.
    OzmArray<OzmNode*> first, second;
    OzmScene* one = MakeScene("one", first);
    OzmScene* two = MakeScene("two", second);
    ASSERT_EQ(one->GetSrcObjectCount(), two->GetSrcObjectCount());

    OzmScenePreparation preparation;
    preparation.PrepareVersion6(*one, "OZM201000");
    preparation.Restore();
    preparation.PrepareVersion6(*two, "OZM201000");
    EXPECT_TRUE(second.GetAt(0)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_FALSE(first.GetAt(0)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable));
    preparation.Restore();
    EXPECT_FALSE(second.GetAt(0)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_TRUE(second.GetAt(1)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_FALSE(second.GetAt(2)->VisibilityInheritance.GetFlag(OzmPropertyFlags::eNotSavable));
}
}  // namespace
