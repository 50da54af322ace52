// Take information kept by a document: stored per animation stack, found
// by exact name, assigned again under the same name, copied with the
// document, and resetting the stack's description and spans.

#include <gtest/gtest.h>

#include "animation/anim_stack.h"
#include "objects/manager.h"
#include "objects/take_info.h"
#include "scenegraph/scene.h"

namespace {
// Holds a manager and one scene created with it. Destroying the manager takes the scene along, and
// copying is disabled because a copy would destroy the same manager twice.
struct Scene
{
    Scene() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~Scene() { manager->Destroy(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    OzmAnimStack* Stack(const char* name) const
    {
        return OzmCast<OzmAnimStack>(scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), name, 0));
    }
    OzmManager* manager;
    OzmScene* scene;
};

// The reference span is one tick wider at both ends, so a test can tell it from the local one: 5
// to 50 gives 4 to 51.
OzmTakeInfo Take(const char* name, OzmLongLong start, OzmLongLong stop)
{
    OzmTakeInfo take;
    take.mName = name;
    take.mDescription = "described";
    take.mLocalTimeSpan = OzmTimeSpan(OzmTime(start), OzmTime(stop));
    take.mReferenceTimeSpan = OzmTimeSpan(OzmTime(start - 1), OzmTime(stop + 1));
    return take;
}
}  // namespace

TEST(DocumentTakeInfo, NeedsAStackOfTheName)
{
    Scene s;
    EXPECT_FALSE(s.scene->SetTakeInfo(Take("walk", 0, 10)));
    EXPECT_EQ(s.scene->GetTakeInfo("walk"), nullptr);
    EXPECT_EQ(s.scene->GetTakeInfoCount(), 0);
}

TEST(DocumentTakeInfo, StoresACopyAndResetsTheStack)
{
    Scene s;
    ASSERT_TRUE(s.scene->CreateAnimStack("walk"));
    OzmTakeInfo take = Take("walk", 5, 50);
    ASSERT_TRUE(s.scene->SetTakeInfo(take));
    // Changes the caller's object after it was stored. The stored stop must stay at 50, which
    // shows that the document keeps its own copy.
    take.mLocalTimeSpan = OzmTimeSpan(OzmTime(0), OzmTime(1));
    OzmTakeInfo* stored = s.scene->GetTakeInfo("walk");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &take);
    EXPECT_EQ(stored->mLocalTimeSpan.GetStop().Get(), 50);
    // The lookup is case sensitive.
    EXPECT_EQ(s.scene->GetTakeInfo("Walk"), nullptr);
    OzmAnimStack* stack = s.Stack("walk");
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStart().Get(), 5);
    EXPECT_EQ(stack->GetReferenceTimeSpan().GetStop().Get(), 51);
    EXPECT_STREQ(stack->Description.Get().Buffer(), "described");
    // The same name again assigns the stored one.
    ASSERT_TRUE(s.scene->SetTakeInfo(Take("walk", 7, 70)));
    EXPECT_EQ(s.scene->GetTakeInfoCount(), 1);
    // The entry is assigned in place, so a pointer obtained before the second call stays valid and
    // shows the new spans.
    EXPECT_EQ(s.scene->GetTakeInfo("walk"), stored);
    EXPECT_EQ(stored->mLocalTimeSpan.GetStop().Get(), 70);
    // The stack fetched before the second call follows too, because each SetTakeInfo writes the
    // spans to the stack again.
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStop().Get(), 70);
}

TEST(DocumentTakeInfo, CopiesJoinTheTakesHeld)
{
    Scene s;
    ASSERT_TRUE(s.scene->CreateAnimStack("walk"));
    ASSERT_TRUE(s.scene->SetTakeInfo(Take("walk", 1, 2)));
    OzmScene* other = OzmScene::Create(s.manager, "Other");
    ASSERT_TRUE(other->CreateAnimStack("run"));
    ASSERT_TRUE(other->SetTakeInfo(Take("run", 3, 4)));
    // The target already holds "run". Copying adds "walk" beside it and does not replace the list,
    // hence a count of two.
    other->CopyFrom(*s.scene);
    EXPECT_EQ(other->GetTakeInfoCount(), 2);
    ASSERT_NE(other->GetTakeInfo("walk"), nullptr);
    // Each document has its own object for the take, so changing one scene's information leaves
    // the other's alone.
    EXPECT_NE(other->GetTakeInfo("walk"), s.scene->GetTakeInfo("walk"));
    EXPECT_NE(other->GetTakeInfo("run"), nullptr);
}
