/*
 * Tests OzmNodeGatherer, which walks down from a root node and collects nodes by mode, together
 * with the translation, rotation and scaling curve nodes that animate them. The fixture builds one
 * fixed tree; Gathered runs a fresh gatherer over it and returns the names in the order found.
 * Tests that need a root of their own, or state kept between calls, drive a gatherer directly,
 * since results pile up until Clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/node_gatherer.h"
#include "cpp/animation/conversion_fixture.h"
#include "scenegraph/camera.h"

namespace {
struct NodeGathererTest : ConversionFixture
{
    // root: a (b (c), cam (d)), e (f (g))
    NodeGathererTest()
    {
        // A node added without a parent lands under the scene root. The order of these calls is
        // the child order that the expected lists rely on.
        a = AddNode("a");
        b = AddNode("b", a);
        c = AddNode("c", b);
        cam = AddNode("cam", a);
        cam->SetNodeAttribute(OzmCamera::Create(mScene, "camera"));
        d = AddNode("d", cam);
        e = AddNode("e");
        f = AddNode("f", e);
        g = AddNode("g", f);
    }

    static std::vector<std::string> Names(const OzmNodeGatherer& gatherer)
    {
        std::vector<std::string> names;
        const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
        for (int i = 0; i < nodes.GetCount(); ++i) names.push_back(nodes.GetAt(i)->GetName());
        return names;
    }

    std::vector<std::string> Gathered(int mode, std::initializer_list<int> excluded = {})
    {
        OzmArray<int> types;
        for (int type : excluded) types.Add(type);
        OzmNodeGatherer gatherer;
        gatherer.Gather(mScene->GetRootNode(), mode, types);
        // An EXPECT because ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(gatherer.GetRoot(), mScene->GetRootNode());
        return Names(gatherer);
    }

    OzmNode *a, *b, *c, *cam, *d, *e, *f, *g;
};

using NameList = std::vector<std::string>;

TEST_F(NodeGathererTest, ChildrenModeTakesTheTopLevelOnly)
{
    // The root itself is not in the result, in this mode or the next.
    EXPECT_EQ(Gathered(OzmNodeGatherer::eChildren), (NameList{"a", "e"}));
}

TEST_F(NodeGathererTest, DescendantsModeWalksDepthFirstInChildOrder)
{
    // A parent comes before its children and a whole subtree before the next sibling, so e follows
    // d.
    EXPECT_EQ(Gathered(OzmNodeGatherer::eDescendants), (NameList{"a", "b", "c", "cam", "d", "e", "f", "g"}));
}

TEST_F(NodeGathererTest, AnExcludedAttributeTypeRemovesItsNodesAndTheirSubtrees)
{
    // d has no attribute of its own but goes with its parent cam, which leaves 8 - 2 = 6 nodes.
    EXPECT_EQ(Gathered(OzmNodeGatherer::eDescendants, {OzmNodeAttribute::eCamera}),
              (NameList{"a", "b", "c", "e", "f", "g"}));
    // No node carries either type, and nodes without an attribute are not excluded, so all 8 stay.
    EXPECT_EQ(Gathered(OzmNodeGatherer::eDescendants, {OzmNodeAttribute::eLight, OzmNodeAttribute::eMesh}).size(), 8u);
    e->SetNodeAttribute(OzmCamera::Create(mScene, "second"));
    EXPECT_EQ(Gathered(OzmNodeGatherer::eChildren, {OzmNodeAttribute::eCamera}), (NameList{"a"}));
}

TEST_F(NodeGathererTest, RrsModeTakesDeepRrsNodesAndWalksThroughTheOthers)
{
    e->SetTransformationInheritType(OzmTransform::eInheritRrs);  // a child of the root: never taken
    g->SetTransformationInheritType(OzmTransform::eInheritRrs);
    c->SetTransformationInheritType(OzmTransform::eInheritRrs);
    // The walk passes through a and b to reach c. It also goes on below e, although e itself is
    // not taken, or g would be missing.
    EXPECT_EQ(Gathered(OzmNodeGatherer::eRrsNodes), (NameList{"c", "g"}));

    // Nodes of no scene are taken whatever their inherit type.
    OzmNode* loose = OzmNode::Create(mManager, "loose");
    OzmNode* looseChild = OzmNode::Create(mManager, "looseChild");
    OzmNode* looseGrandchild = OzmNode::Create(mManager, "looseGrandchild");
    loose->AddChild(looseChild);
    looseChild->AddChild(looseGrandchild);
    OzmArray<int> none;
    OzmNodeGatherer gatherer;
    gatherer.Gather(loose, OzmNodeGatherer::eRrsNodes, none);
    // looseChild sits directly under the start node and is left out just as e was; the depth rule
    // holds without a scene too.
    EXPECT_EQ(Names(gatherer), (NameList{"looseGrandchild"}));
    // True takes a node that is in a scene and does not have the RRS type: this one has no scene,
    // g has the type, and null is simply false.
    EXPECT_FALSE(OzmNodeGatherer::IsNonRrsSceneNode(looseGrandchild));
    EXPECT_TRUE(OzmNodeGatherer::IsNonRrsSceneNode(f));
    EXPECT_FALSE(OzmNodeGatherer::IsNonRrsSceneNode(g));
    EXPECT_FALSE(OzmNodeGatherer::IsNonRrsSceneNode(nullptr));
    loose->Destroy(true);
}

TEST_F(NodeGathererTest, CurveNodesComeFromTheBaseLayerOfEveryStack)
{
    OzmAnimCurveNode* t1 = mLayer->CreateCurveNode(a->LclTranslation);
    OzmAnimCurveNode* r1 = mLayer->CreateCurveNode(a->LclRotation);
    OzmAnimStack* second = AddStack("second");
    OzmAnimCurveNode* t2 = second->GetLayer(0)->CreateCurveNode(a->LclTranslation);
    OzmAnimCurveNode* s2 = second->GetLayer(0)->CreateCurveNode(e->LclScaling);
    // Not in a base layer: not gathered.
    OzmAnimLayer* upper = OzmAnimLayer::Create(mScene, "upper");
    mStack->AddMember(upper);
    upper->CreateCurveNode(a->LclTranslation);
    // Below the top level: not gathered in mode 0.
    mLayer->CreateCurveNode(b->LclTranslation);

    OzmArray<int> none;
    OzmNodeGatherer gatherer;
    gatherer.Gather(mScene->GetRootNode(), OzmNodeGatherer::eChildren, none);
    // Curve nodes come in stack order, the first stack's before the second's.
    ASSERT_EQ(gatherer.GetTranslationCurveNodes().GetCount(), 2);
    EXPECT_EQ(gatherer.GetTranslationCurveNodes().GetAt(0), t1);
    EXPECT_EQ(gatherer.GetTranslationCurveNodes().GetAt(1), t2);
    ASSERT_EQ(gatherer.GetRotationCurveNodes().GetCount(), 1);
    EXPECT_EQ(gatherer.GetRotationCurveNodes().GetAt(0), r1);
    ASSERT_EQ(gatherer.GetScalingCurveNodes().GetCount(), 1);
    EXPECT_EQ(gatherer.GetScalingCurveNodes().GetAt(0), s2);

    // A second walk appends; Clear empties everything.
    gatherer.Gather(mScene->GetRootNode(), OzmNodeGatherer::eChildren, none);
    // Nothing is filtered as a duplicate: a and e twice make 4 nodes, t1 and t2 twice make 4
    // translation curve nodes.
    EXPECT_EQ(gatherer.GetNodes().GetCount(), 4);
    EXPECT_EQ(gatherer.GetTranslationCurveNodes().GetCount(), 4);
    gatherer.Clear();
    EXPECT_EQ(gatherer.GetNodes().GetCount(), 0);
    EXPECT_EQ(gatherer.GetTranslationCurveNodes().GetCount(), 0);
    EXPECT_EQ(gatherer.GetRoot(), nullptr);
}

TEST_F(NodeGathererTest, ANullRootGathersNothing)
{
    OzmArray<int> none;
    OzmNodeGatherer gatherer;
    gatherer.Gather(nullptr, OzmNodeGatherer::eDescendants, none);
    // Each entry point must accept null by itself; one gatherer takes all three calls, so a node
    // added by any of them would show in the count.
    gatherer.Visit(nullptr, OzmNodeGatherer::eDescendants, none);
    gatherer.AddCurveNodes(nullptr);
    EXPECT_EQ(gatherer.GetNodes().GetCount(), 0);
}

}  // namespace
