// The values a node's evaluation reads, kept packed beside the node's
// evaluation hint: whichever way one of them changes, told to the node or
// not, an evaluation that reads again gives what reading the properties
// gives. And the parent and scene an evaluation walks to, found when the
// node is connected.

#include <gtest/gtest.h>

#include <string>

#include "objects/manager.h"
#include "objects/property_table.h"
#include "scene_fixture.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const OzmTime kStatic = OZMSDK_TIME_INFINITE;

void SetTriple(OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 v(x, y, z);
    property.Set(&v, eOzmDouble3);
}

// A node of a class of its own: its reads ask it, so evaluation reads its
// properties one by one rather than from packed values.
class AskingNode : public OzmNode
{
public:
    static AskingNode* Make(OzmManager* manager, const char* name)
    {
        return static_cast<AskingNode*>(FinishAllocate(new AskingNode(manager, name), nullptr));
    }

    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        if (kind == eBeforeGetValue) ++mReads;
        return OzmNode::OnPropertyEvent(kind, property);
    }

    int mReads = 0;

private:
    AskingNode(OzmManager* manager, const char* name) : OzmNode(manager, name) {}
};

struct NodeInputsTest : SceneFixture
{
    void SetUp() override
    {
        mScene = OzmScene::Create(mManager, "scene");
        mParent = Add("parent", mScene->GetRootNode());
        SetTriple(mParent->LclTranslation, 1, 2, 3);
        SetTriple(mParent->LclRotation, 0, 30, 0);
        SetTriple(mParent->LclScaling, 1, 2, 3);
        mNode = Add("node", mParent);
        SetTriple(mNode->LclTranslation, 4, 0, 0);
        SetTriple(mNode->LclRotation, 10, 0, 20);
        mOther = Add("other", mScene->GetRootNode());
        SetTriple(mOther->LclTranslation, -1, -2, -3);
        SetTriple(mOther->LclScaling, 2, 2, 2);
    }

    OzmNode* Add(const char* name, OzmNode* parent)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        parent->AddChild(node);
        return node;
    }

    // Compares node's forced evaluation with that of a node that reads its
    // properties one by one, given node's values and placed beside it.
    void ExpectFreshAnswers(OzmNode* node)
    {
        AskingNode* truth = AskingNode::Make(mManager, "truth");
        ASSERT_NE(truth, nullptr);
        ASSERT_EQ(truth->GetEvaluationInputs(), nullptr);
        if (OzmNode* parent = node->GetParent()) parent->AddChild(truth);
        truth->CopyFrom(*node);
        const OzmAMatrix global = node->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false, true);
        EXPECT_EQ(global.Compare(truth->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false, true), 0.0), 0);
        for (auto evaluate :
             {&OzmNode::EvaluateLocalTranslation, &OzmNode::EvaluateLocalRotation, &OzmNode::EvaluateLocalScaling})
            EXPECT_EQ((node->*evaluate)(kStatic, OzmNode::eSourcePivot, false, true),
                      (truth->*evaluate)(kStatic, OzmNode::eSourcePivot, false, true));
        // A new time reads the node again too.
        const OzmTime later(OzmTime::kTicksPerSecond);
        EXPECT_EQ(node->EvaluateGlobalTransform(later).Compare(truth->EvaluateGlobalTransform(later), 0.0), 0);
        truth->Destroy();
    }

    OzmScene* mScene = nullptr;
    OzmNode* mParent = nullptr;
    OzmNode* mNode = nullptr;
    OzmNode* mOther = nullptr;
};

struct InputChange
{
    const char* name;
    void (*apply)(NodeInputsTest& t);
};

// clang-format off
const InputChange kInputChanges[] = {
    {"translation written", [](NodeInputsTest& t) { SetTriple(t.mNode->LclTranslation, 7, 8, 9); }},
    {"inherit type written as a property", [](NodeInputsTest& t) {
         const int type = OzmTransform::eInheritRrs;
         t.mNode->InheritType.Set(&type, eOzmEnum);
     }},
    {"limit switch written", [](NodeInputsTest& t) {
         SetTriple(t.mNode->TranslationMax, 1, 1, 1);
         t.mNode->GetTranslationLimits().SetMaxActive(true, true, true);
         t.mNode->GetTranslationLimits().SetMax(OzmDouble3(1, 1, 1));
         const bool on = true;
         t.mNode->TranslationActive.Set(&on, eOzmBool);
     }},
    // Neither of these two tells the node.
    {"own value given up for the class's",
     [](NodeInputsTest& t) { t.mNode->LclTranslation.SetValueInheritType(OzmPropertyFlags::eInherit); }},
    {"class default changed", [](NodeInputsTest& t) {
         OzmProperty scaling = t.mNode->GetClassRootProperty().Find("Lcl Scaling");
         SetTriple(scaling, 2, 3, 4);
     }},
    {"copied from another node", [](NodeInputsTest& t) { t.mNode->CopyFrom(*t.mOther); }},
    {"flag changed, values not",
     [](NodeInputsTest& t) { t.mNode->LclRotation.ModifyFlag(OzmPropertyFlags::eHidden, true); }},
    {"user property added, then rotation written", [](NodeInputsTest& t) {
         OzmProperty::Create(t.mNode, OzmDoubleDT, "Mass");
         SetTriple(t.mNode->LclRotation, 0, 0, 45);
     }},
};
// clang-format on

TEST_F(NodeInputsTest, AnEvaluationThatReadsAgainSeesEveryWayAValueChanges)
{
    for (const InputChange& change : kInputChanges)
    {
        SCOPED_TRACE(change.name);
        // Evaluated first: the packed values are taken.
        mNode->EvaluateGlobalTransform();
        ASSERT_NE(mNode->GetEvaluationInputs(), nullptr);
        change.apply(*this);
        ExpectFreshAnswers(mNode);
        // The class default is shared by every test's nodes.
        OzmProperty scaling = mNode->GetClassRootProperty().Find("Lcl Scaling");
        SetTriple(scaling, 1, 1, 1);
        mScene->Destroy();
        SetUp();
    }
}

TEST_F(NodeInputsTest, AReferenceCloneFollowsTheNodeItRefersTo)
{
    OzmNode* clone = static_cast<OzmNode*>(mNode->Clone(OzmObject::eReferenceClone, mScene));
    ASSERT_NE(clone, nullptr);
    mParent->AddChild(clone);
    clone->EvaluateGlobalTransform();
    // The clone's values are the node's: the clone is not told when they change.
    SetTriple(mNode->LclTranslation, 0, 5, 0);
    EXPECT_EQ(clone->EvaluateLocalTranslation(kStatic, OzmNode::eSourcePivot, false, true), OzmVector4(0, 5, 0));
    ExpectFreshAnswers(clone);
}

TEST(NodeInputs, AClassRootMadeAgainIsNotTakenForTheOneBefore)
{
    // The same steps twice, each on a class root table made for the first
    // node and removed with the last, which may sit where the one before
    // did with the same change count.
    OzmManager* manager = OzmManager::Create();
    for (const double scaling : {1.0, 2.0})
    {
        SCOPED_TRACE(scaling);
        OzmNode* node = OzmNode::Create(manager, "node");
        OzmProperty classScaling = node->GetClassRootProperty().Find("Lcl Scaling");
        SetTriple(classScaling, scaling, scaling, scaling);
        EXPECT_EQ(node->EvaluateLocalScaling(), OzmVector4(scaling, scaling, scaling));
        node->Destroy();
    }
    manager->Destroy();
}

TEST_F(NodeInputsTest, ANodeOfADerivedClassIsAskedForEveryValueItsEvaluationReads)
{
    AskingNode* node = AskingNode::Make(mManager, "asking");
    mParent->AddChild(node);
    SetTriple(node->LclTranslation, 1, 1, 1);
    node->EvaluateGlobalTransform();
    const int reads = node->mReads;
    EXPECT_GT(reads, 0);
    node->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false, true);
    EXPECT_GE(node->mReads, 2 * reads);
    EXPECT_EQ(node->GetEvaluationInputs(), nullptr);
}

// Each step of a node's connections, and the parent and scene it leaves.
struct LinkStep
{
    const char* name;
    void (*apply)(NodeInputsTest& t, OzmNode* node);
};

// clang-format off
const LinkStep kLinkSteps[] = {
    {"added to the scene", [](NodeInputsTest& t, OzmNode* node) { t.mScene->AddNode(node); }},
    {"child of the parent", [](NodeInputsTest& t, OzmNode* node) { t.mParent->AddChild(node); }},
    {"moved under another node", [](NodeInputsTest& t, OzmNode* node) { t.mOther->AddChild(node); }},
    {"a second node destination",
     [](NodeInputsTest& t, OzmNode* node) { node->RootProperty.ConnectDstObject(t.mParent); }},
    {"first parent lets go", [](NodeInputsTest& t, OzmNode* node) { t.mOther->RemoveChild(node); }},
    {"a child of its own", [](NodeInputsTest& t, OzmNode* node) { node->AddChild(OzmNode::Create(t.mScene, "kid")); }},
    {"last parent lets go", [](NodeInputsTest& t, OzmNode* node) { t.mParent->RemoveChild(node); }},
    {"out of the scene", [](NodeInputsTest& t, OzmNode* node) { t.mScene->RemoveNode(node); }},
};
// clang-format on

TEST_F(NodeInputsTest, ParentAndSceneFollowEveryConnectionStep)
{
    OzmNode* node = OzmNode::Create(mManager, "walker");
    SetTriple(node->LclTranslation, 0, 0, 1);
    for (const LinkStep& step : kLinkSteps)
    {
        SCOPED_TRACE(step.name);
        step.apply(*this, node);
        OzmDocument* document = node->GetDocument();
        OzmScene* scene = document && document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
        EXPECT_EQ(node->GetEvaluationParent(), node->GetParent());
        EXPECT_EQ(node->GetEvaluationScene(), scene);
        const OzmNode* parent = node->GetParent();
        const OzmAMatrix expected =
            parent
                ? const_cast<OzmNode*>(parent)->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false, true) *
                      node->EvaluateLocalTransform(kStatic, OzmNode::eSourcePivot, false, true)
                : node->EvaluateLocalTransform(kStatic, OzmNode::eSourcePivot, false, true);
        EXPECT_EQ(node->EvaluateGlobalTransform().Compare(expected, 1e-12), 0);
    }
}

TEST_F(NodeInputsTest, ANewDestinationIsLookedUpWhenConnectedNotWhenEvaluated)
{
    OzmNode* node = OzmNode::Create(mManager, "walker");
    mParent->AddChild(node);
    EXPECT_TRUE(node->GetPivotData().mLinksKnown);
    EXPECT_EQ(node->GetPivotData().mParent, mParent);
    EXPECT_EQ(node->GetPivotData().mScene, mScene);
    // Gaining a child leaves what the node knows of its own destinations.
    node->AddChild(OzmNode::Create(mManager, "kid"));
    EXPECT_TRUE(node->GetPivotData().mLinksKnown);
}
}  // namespace
