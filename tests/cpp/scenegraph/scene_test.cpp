/*
 * Checks the life of a scene: what a new one holds, what clearing, copying and destroying it do,
 * and how it picks its current animation stack. Much of it concerns objects that the scene reaches
 * through pointers of its own, such as the root node, the global settings, the scene info and the
 * evaluator. These can be removed or destroyed from outside, after which the scene must answer
 * null or a valid replacement. Leaks are found through the instance counts of the classes, which
 * cover all live objects and so need every scene of a test to be gone before a zero is expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation/anim_stack.h"
#include "objects/document_info.h"
#include "scene_fixture.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_reference.h"

namespace {
struct SceneTest : SceneFixture
{
    void SetUp() override
    {
        mScene = OzmScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    // Creates the stack in the manager and adds it to the scene afterwards, so connecting it is a
    // step of its own that a test can undo with RemoveMember.
    OzmAnimStack* MakeStack(const char* name)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(mManager, name);
        mScene->AddMember(stack);
        return stack;
    }

    OzmScene* mScene = nullptr;
};

// What a scene holds besides its plain members, each reached through a
// pointer of the scene or a lookup.
enum class Companion
{
    eRootNode,
    eGlobalSettings,
    eSceneInfo,
    eEvaluator
};

// Lets one parameterized test ask for any of the four in the same way, before and after the object
// is destroyed.
OzmObject* CompanionOf(const OzmScene* scene, Companion companion)
{
    switch (companion)
    {
    case Companion::eRootNode:
        return scene->GetRootNode();
    case Companion::eGlobalSettings:
        return scene->GetGlobalSettings();
    case Companion::eSceneInfo:
        return scene->GetSceneInfo();
    case Companion::eEvaluator:
        return scene->GetAnimationEvaluator();
    }
    return nullptr;
}

// Tells one settings object from another by its id. A pointer would not do, since a new object may
// be placed at the address of a destroyed one. Without settings the answer is -1.
int64_t SettingsId(const OzmScene* scene)
{
    const OzmGlobalSettings* settings = scene->GetGlobalSettings();
    return settings ? settings->GetUniqueID() : -1;
}
}  // namespace

TEST_F(SceneTest, NewSceneHoldsItsRootNodeAndGlobalSettings)
{
    OzmNode* root = mScene->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "RootNode");
    // The root node counts as a node of the scene and takes index 0.
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(mScene->GetNode(0), root);
    EXPECT_EQ(mScene->GetNode(1), nullptr);
    EXPECT_EQ(mScene->GetNode(-1), nullptr);
    EXPECT_EQ(mScene->FindNodeByName("RootNode"), root);
    // Node names are compared with regard to case.
    EXPECT_EQ(mScene->FindNodeByName("rootnode"), nullptr);
    ASSERT_NE(mScene->GetGlobalSettings(), nullptr);
    EXPECT_STREQ(mScene->GetGlobalSettings()->GetName(), "GlobalSettings");
    // The scene info exists from the start but is not a member, so the count below does not
    // include it.
    EXPECT_NE(mScene->GetSceneInfo(), nullptr);
    // The root node, the global settings and, when the evaluation subsystem
    // provides one, the evaluator are the only members.
    EXPECT_EQ(mScene->GetMemberCount(), mScene->GetAnimationEvaluator() ? 3 : 2);

    // The cast states which kind of container the null stands for, as Create is called with a
    // manager and with an object. Without a container no scene is made.
    EXPECT_EQ(OzmScene::Create(static_cast<OzmObject*>(nullptr), "x"), nullptr);
    OzmScene* nested = OzmScene::Create(mScene, "nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(nested));
}

TEST_F(SceneTest, MemberNodesAreAddedRemovedAndFoundByName)
{
    OzmNode* first = OzmNode::Create(mScene, "twin");
    OzmNode* second = OzmNode::Create(mScene, "twin");
    OzmNode* outside = OzmNode::Create(mManager, "outside");
    // The root node and the two twins make three; the node made in the manager is not among them.
    EXPECT_EQ(mScene->GetNodeCount(), 3);
    EXPECT_EQ(mScene->FindNodeByName("twin"), first);
    EXPECT_EQ(mScene->FindNodeByName("outside"), nullptr);
    EXPECT_FALSE(mScene->AddNode(nullptr));
    EXPECT_TRUE(mScene->AddNode(outside));
    // The root node has index 0 and the twins 1 and 2, so the added node comes last at 3.
    EXPECT_EQ(mScene->GetNode(3), outside);
    EXPECT_TRUE(mScene->RemoveNode(first));
    EXPECT_FALSE(mScene->RemoveNode(nullptr));
    // With the first twin out of the scene, the look-up moves on to the next node of that name.
    EXPECT_EQ(mScene->FindNodeByName("twin"), second);
    first->Destroy();
}

// Changes everything Clear has to reset, then checks what stays the same object, what is made anew
// and what is gone.
TEST_F(SceneTest, ClearKeepsTheRootNodeAndMakesNewGlobalSettings)
{
    OzmNode* root = mScene->GetRootNode();
    OzmNode* a = OzmNode::Create(mScene, "a");
    OzmNode* b = OzmNode::Create(mScene, "b");
    root->AddChild(a);
    a->AddChild(b);
    a->SetNodeAttribute(OzmNull::Create(mScene, "null"));
    OzmGlobalSettings* settings = mScene->GetGlobalSettings();
    // Differs from the unit of new settings, cm, so that the reset can be seen below.
    settings->SetSystemUnit(OzmSystemUnit::m);
    const int64_t settingsId = SettingsId(mScene);
    const OzmString stack("Take");
    mScene->ActiveAnimStackName.Set(&stack, eOzmString);
    OzmAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();

    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(mScene->GetNode(0), root);
    // The root and the nodes of the seven producer cameras, which the global
    // camera settings keep outside the scene's members.
    EXPECT_EQ(OzmNode::ClassId.GetInstanceRef(), 8);
    // The attribute is destroyed together with the nodes, not just disconnected from the scene.
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 0);
    ASSERT_NE(mScene->GetGlobalSettings(), nullptr);
    EXPECT_NE(SettingsId(mScene), settingsId);
    // The old settings object must be gone; a count of 2 would mean that it was only replaced.
    EXPECT_EQ(OzmGlobalSettings::ClassId.GetInstanceRef(), 1);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), OzmSystemUnit::cm);
    // Unlike a new scene, a cleared one has no scene info.
    EXPECT_EQ(mScene->GetSceneInfo(), nullptr);
    EXPECT_STREQ(mScene->ActiveAnimStackName.Get().Buffer(), "");
    // The evaluator survives, in contrast to the settings. If there was none before, both sides
    // are null.
    EXPECT_EQ(mScene->GetAnimationEvaluator(), evaluator);

    // A cleared scene is a working scene.
    OzmNode* again = OzmNode::Create(mScene, "again");
    EXPECT_TRUE(root->AddChild(again));
    // Clearing a second time must not pile up root nodes or settings.
    mScene->Clear();
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(OzmGlobalSettings::ClassId.GetInstanceRef(), 1);
}

TEST_F(SceneTest, DestroyingTheSceneTakesItsMembers)
{
    OzmNode* a = OzmNode::Create(mScene, "a");
    mScene->GetRootNode()->AddChild(a);
    a->SetNodeAttribute(OzmNull::Create(mScene, "null"));
    mScene->CreateTakeObjectMap("take");
    // The pointer is invalid after this call. The checks below ask only the classes, and the
    // fixture's destructor needs only the manager.
    mScene->Destroy();
    // Zero and not seven: the producer cameras' nodes have to go along with the settings.
    EXPECT_EQ(OzmNode::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(OzmGlobalSettings::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(OzmScene::ClassId.GetInstanceRef(), 0);
}

TEST_F(SceneTest, CopyFromTakesSettingsAndSharesTakeMapsButNotMembers)
{
    OzmScene* source = OzmScene::Create(mManager, "source");
    OzmNode::Create(source, "only in source");
    source->GetGlobalSettings()->SetSystemUnit(OzmSystemUnit::Inch);
    source->GetGlobalSettings()->SetTimeMode(OzmTime::eFrames24);
    OzmTakeObjectMap* map = source->CreateTakeObjectMap("Take 001");
    // Only the addresses of these two variables matter; they serve as a key and a value that can
    // be recognized later.
    int key = 0;
    int value = 0;
    map->mObjects.Add(&key, &value);
    // A map the target already has must disappear, because copying replaces its maps and does not
    // merge them.
    mScene->CreateTakeObjectMap("replaced");
    OzmNode* root = mScene->GetRootNode();
    const int64_t settingsId = SettingsId(mScene);

    mScene->CopyFrom(*source);
    // The scene keeps its own root node and settings object.
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(SettingsId(mScene), settingsId);
    // Only the root node: the node made in the source is not copied.
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), OzmSystemUnit::Inch);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), OzmTime::eFrames24);
    EXPECT_EQ(mScene->FindTakeObjectMap("replaced"), nullptr);
    // Take maps are found regardless of case, unlike nodes. The pointer is the source's own map,
    // so it is shared and not duplicated.
    EXPECT_EQ(mScene->FindTakeObjectMap("TAKE 001"), map);
    // One reference for each of the two scenes; destroying the source brings it down to 1.
    EXPECT_EQ(map->mRefCount, 2);

    // The map outlives the scene it was made in.
    source->Destroy();
    // Fatal, because the next lines read through the map and would touch freed memory if it had
    // gone with the source.
    ASSERT_EQ(mScene->FindTakeObjectMap("take 001"), map);
    EXPECT_EQ(map->mRefCount, 1);
    EXPECT_EQ(map->mObjects.Find(&key), &value);

    // Copying from something else, or from itself, changes nothing.
    OzmNode* node = OzmNode::Create(mManager, "node");
    mScene->CopyFrom(*node);
    mScene->CopyFrom(*mScene);
    EXPECT_EQ(mScene->FindTakeObjectMap("Take 001"), map);
}

// The choice depends on the number of stacks, the active name and a stack set before. The steps
// change one of these at a time.
TEST_F(SceneTest, CurrentAnimationStackFollowsTheActiveNameOnlyAmongSeveral)
{
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
    OzmAnimStack* first = MakeStack("first");
    const OzmString wanted("second");
    mScene->ActiveAnimStackName.Set(&wanted, eOzmString);
    // One stack is current whatever the name says.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);

    OzmAnimStack* second = MakeStack("second");
    // Null drops the stack remembered from the query above, so the next query chooses again. Now
    // there are two stacks, and the name decides.
    mScene->SetCurrentAnimationStack(nullptr);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
    const OzmString none("none");
    mScene->ActiveAnimStackName.Set(&none, eOzmString);
    mScene->SetCurrentAnimationStack(nullptr);
    // No stack is called none, so the choice falls back to the first one.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);
    // Setting one caches it without touching the name.
    mScene->SetCurrentAnimationStack(second);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
    EXPECT_STREQ(mScene->ActiveAnimStackName.Get().Buffer(), "none");

    // A stack that goes is not handed out afterwards.
    second->Destroy();
    // The destroyed stack was the remembered one. The scene has to forget it and choose again
    // among those left.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);
    // Removed before it is destroyed, so the null answer comes from leaving the scene alone.
    mScene->RemoveMember(first);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
    first->Destroy();
}

TEST_F(SceneTest, SceneInfoCanBeReplacedOrRemoved)
{
    OzmDocumentInfo* info = mScene->GetSceneInfo();
    ASSERT_NE(info, nullptr);
    // Setting the info already held keeps it alive.
    mScene->SetSceneInfo(info);
    EXPECT_EQ(mScene->GetSceneInfo(), info);
    // Holding the info does not make the scene its document.
    EXPECT_EQ(info->GetDocument(), nullptr);
    mScene->SetSceneInfo(nullptr);
    EXPECT_EQ(mScene->GetSceneInfo(), nullptr);
}

TEST_F(SceneTest, NewSceneReferenceIsEmptyAndUnloaded)
{
    OzmSceneReference* reference = OzmSceneReference::Create(mScene, "reference");
    ASSERT_NE(reference, nullptr);
    const char* const texts[] = {"ReferenceFilePath", "ReferenceNameSpace", "ReferenceNodeName", "ProxyManagerName",
                                 "ProxyTag"};
    for (const char* name : texts)
    {
        // Starts with other text, so an empty result shows that Get really wrote the property's
        // value. The flags below start as true for the same reason.
        OzmString value("x");
        ASSERT_TRUE(reference->FindProperty(name, OzmStringDT).Get(&value, eOzmString)) << name;
        EXPECT_STREQ(value.Buffer(), "") << name;
    }
    const char* const flags[] = {"IsLoaded", "IsLocked", "IsOriginalProxy", "IsActiveProxy"};
    for (const char* name : flags)
    {
        bool value = true;
        ASSERT_TRUE(reference->FindProperty(name, OzmBoolDT).Get(&value, eOzmBool)) << name;
        EXPECT_FALSE(value) << name;
    }
    EXPECT_EQ(reference->ReferenceDepth.Get(), 0);
    const OzmString path("/scenes/chair.ozm");
    reference->ReferenceFilePath.Set(&path, eOzmString);
    EXPECT_STREQ(reference->ReferenceFilePath.Get().Buffer(), "/scenes/chair.ozm");
    // The type name comes without the prefix of the class name.
    EXPECT_STREQ(reference->GetTypeName(), "SceneReference");
}

// A script may destroy what the scene holds; the scene answers null for it
// afterwards, and copying, clearing and destroying the scene still work.
std::string CompanionName(const ::testing::TestParamInfo<Companion>& param)
{
    // Indexed by the enumerator's value, so the order must follow Companion: eSceneInfo is 2 and
    // gives SceneInfo. A new enumerator needs an entry here, or the index runs past the end.
    const char* const names[] = {"RootNode", "GlobalSettings", "SceneInfo", "Evaluator"};
    return names[static_cast<int>(param.param)];
}

struct SceneCompanionTest : SceneTest, ::testing::WithParamInterface<Companion>
{};

// Destroys one companion behind the scene's back, then uses the scene in the ways that could still
// reach the lost object: look-up, evaluation, copying in both directions, clearing and
// destruction.
TEST_P(SceneCompanionTest, DestroyedDirectlyLeavesNothingDangling)
{
    OzmNode* child = OzmNode::Create(mScene, "child");
    mScene->GetRootNode()->AddChild(child);
    // Evaluates once while everything is still there, so that the later evaluation has an earlier
    // result to replace.
    child->EvaluateGlobalTransform();
    OzmObject* companion = CompanionOf(mScene, GetParam());
    ASSERT_NE(companion, nullptr);
    companion->Destroy();
    EXPECT_EQ(CompanionOf(mScene, GetParam()), nullptr);

    // The scene's own operations and its nodes' evaluation go on.
    const OzmDouble3 x(4.0, 0.0, 0.0);
    // The translation changes after the first evaluation, so a result kept from before would give
    // 0 and not 4.
    child->LclTranslation.Set(&x, eOzmDouble3);
    EXPECT_EQ(child->EvaluateGlobalTransform().GetT()[0], 4.0);
    // In the root node's row the child has lost its parent but is still a member of the scene.
    EXPECT_EQ(mScene->FindNodeByName("child"), child);
    OzmScene* other = OzmScene::Create(mManager, "other");
    // The scene with the missing object is first the source and then the target of a copy; neither
    // may fail on the null.
    other->CopyFrom(*mScene);
    mScene->CopyFrom(*other);
    mScene->SetCurrentAnimationStack(nullptr);

    // Clearing makes it a whole scene again.
    mScene->Clear();
    OzmNode* root = mScene->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "RootNode");
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_NE(mScene->GetGlobalSettings(), nullptr);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(root));
    // For the evaluator's own row the test leaves open whether Clear provides a new one.
    if (GetParam() != Companion::eEvaluator)
    {
        EXPECT_NE(mScene->GetAnimationEvaluator(), nullptr);
    }
    OzmNode* again = OzmNode::Create(mScene, "again");
    EXPECT_TRUE(root->AddChild(again));
    again->LclTranslation.Set(&x, eOzmDouble3);
    EXPECT_EQ(again->EvaluateGlobalTransform().GetT()[0], 4.0);
    mScene->Destroy();
    // Both scenes have to go before the count, since the other one has a root node and camera
    // nodes of its own.
    other->Destroy();
    EXPECT_EQ(OzmNode::ClassId.GetInstanceRef(), 0);
}

INSTANTIATE_TEST_SUITE_P(Companions, SceneCompanionTest,
                         ::testing::Values(Companion::eRootNode, Companion::eGlobalSettings, Companion::eSceneInfo,
                                           Companion::eEvaluator),
                         CompanionName);

TEST_F(SceneTest, RootNodeThatLeftTheSceneIsForgottenWhenDestroyed)
{
    // Taken out, the root node is still the scene's and comes back on Clear.
    OzmNode* root = mScene->GetRootNode();
    // This only cuts the connection; the scene keeps its pointer to the root node, and Clear
    // connects it again.
    EXPECT_TRUE(mScene->RemoveNode(root));
    EXPECT_EQ(mScene->GetRootNode(), root);
    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(root));

    // Destroyed outside the scene, it is not handed out again.
    EXPECT_TRUE(mScene->RemoveNode(root));
    root->Destroy();
    EXPECT_EQ(mScene->GetRootNode(), nullptr);
    // The root node was the only node, so none is left until Clear makes a new one.
    EXPECT_EQ(mScene->GetNodeCount(), 0);
    mScene->Clear();
    ASSERT_NE(mScene->GetRootNode(), nullptr);
    EXPECT_EQ(mScene->GetNode(0), mScene->GetRootNode());
}

// The scene may point to objects it does not contain. Whichever side is destroyed first, the other
// must not keep using it.
TEST_F(SceneTest, EvaluatorAndStackSetFromElsewhereAreForgottenWhenDestroyed)
{
    // An evaluator of another scene, and a stack that is no member.
    OzmScene* other = OzmScene::Create(mManager, "other");
    OzmAnimEvaluator* borrowed = other->GetAnimationEvaluator();
    ASSERT_NE(borrowed, nullptr);
    mScene->SetAnimationEvaluator(borrowed);
    OzmAnimStack* member = MakeStack("member");
    OzmAnimStack* outside = MakeStack("outside");
    // After this the scene knows the stack only through SetCurrentAnimationStack, not as a member.
    mScene->RemoveMember(outside);
    mScene->SetCurrentAnimationStack(outside);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), outside);

    OzmNode* node = OzmNode::Create(mScene, "node");
    mScene->GetRootNode()->AddChild(node);
    node->EvaluateGlobalTransform();
    other->Destroy();
    outside->Destroy();
    // The scene's own evaluator does not come back; the setter had replaced it with the borrowed
    // one.
    EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
    // The outside stack is gone and one member remains, so that one is current.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), member);
    const OzmDouble3 x(2.0, 0.0, 0.0);
    node->LclTranslation.Set(&x, eOzmDouble3);
    // The result must follow the new translation even though the scene has no evaluator now.
    EXPECT_EQ(node->EvaluateGlobalTransform().GetT()[0], 2.0);

    // A scene that goes first leaves what it watched alone.
    OzmScene* third = OzmScene::Create(mManager, "third");
    OzmAnimStack* kept = MakeStack("kept");
    third->SetAnimationEvaluator(mScene->GetAnimationEvaluator());
    third->SetCurrentAnimationStack(kept);
    third->Destroy();
    // The stack was current in the third scene, so destroying it now must not reach back into that
    // destroyed scene.
    kept->Destroy();
}

// Settings are compared by their content: those of two new scenes are equal although they are
// different objects.
TEST_F(SceneTest, GlobalSettingsEqualThemselvesAndDifferAfterAChange)
{
    OzmScene* other = OzmScene::Create(mManager, "other");
    OzmGlobalSettings* mine = mScene->GetGlobalSettings();
    OzmGlobalSettings* theirs = other->GetGlobalSettings();
    EXPECT_TRUE(*mine == *mine);
    EXPECT_TRUE(*mine == *theirs);
    OzmGlobalSettings::TimeMarker marker;
    marker.mName = "start";
    mine->AddTimeMarker(marker);
    EXPECT_TRUE(*mine == *mine);
    // One marker against none.
    EXPECT_FALSE(*mine == *theirs);
    theirs->AddTimeMarker(marker);
    EXPECT_TRUE(*mine == *theirs);
    marker.mTime = OzmTime(5);
    // Changes the marker in place: both sides still have one marker of the same name, but now with
    // different times.
    theirs->SetTimeMarker(0, marker, nullptr, false);
    EXPECT_FALSE(*mine == *theirs);
    // A copy stores the time mode as resolved, so both name one.
    mine->SetTimeMode(OzmTime::eFrames24);
    other->CopyFrom(*mScene);
    // The copy also has to replace the marker whose time was changed above, or the two would still
    // differ.
    EXPECT_TRUE(*mine == *other->GetGlobalSettings());
}
