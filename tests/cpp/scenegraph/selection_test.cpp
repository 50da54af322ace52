/*
 * Checks how a selection node follows the object it points at, and how a selection set reports its
 * members and the component indices its queries find. Each test gets a new scene with an empty
 * node, an empty set and two plain objects. The node starts outside the set, so tests about
 * membership add it first.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {
class SelectionTest : public SceneFixture
{
protected:
    SelectionTest()
        : mScene(OzmScene::Create(mManager, "scene")), mNode(OzmSelectionNode::Create(mScene, "partial")),
          mSet(OzmSelectionSet::Create(mScene, "set")), mA(OzmNode::Create(mScene, "a")),
          mB(OzmNode::Create(mScene, "b"))
    {}

    OzmScene* mScene;
    OzmSelectionNode* mNode;
    OzmSelectionSet* mSet;
    OzmNode* mA;
    OzmNode* mB;
};
}  // namespace

TEST_F(SelectionTest, NewNodeSelectsNothing)
{
    EXPECT_FALSE(mNode->IsValid());
    EXPECT_EQ(mNode->GetSelectionObject(), nullptr);
    EXPECT_FALSE(mNode->mIsTheNodeInSet);
    ASSERT_EQ(mNode->mSubTypeSelectedIndexArrays.GetCount(), 3);
    // The list holds the address of the node's own index array, so indices added to the named
    // array are seen through the list as well.
    EXPECT_EQ(mNode->mSubTypeSelectedIndexArrays.GetAt(2), &mNode->mPolygonIndexArray);
    EXPECT_FALSE(mNode->SetSelectionObject(nullptr));
}

TEST_F(SelectionTest, ReplacingTheObjectKeepsTheNodeInItsSet)
{
    mSet->AddMember(mNode);
    EXPECT_TRUE(mNode->SetSelectionObject(mA));
    EXPECT_TRUE(mNode->SetSelectionObject(mB));
    EXPECT_EQ(mNode->GetSrcObjectCount(), 1);
    EXPECT_EQ(mNode->GetSelectionObject(), mB);
    EXPECT_TRUE(mSet->IsMember(mNode));
}

TEST_F(SelectionTest, DestroyedObjectTakesTheNodeOutOfItsSet)
{
    mSet->AddMember(mNode);
    mNode->SetSelectionObject(mA);
    mA->Destroy();
    EXPECT_FALSE(mNode->IsValid());
    EXPECT_FALSE(mSet->IsMember(mNode));
}

TEST_F(SelectionTest, ComponentSelectionsComeFromTheObjectsSelectionNode)
{
    mNode->SetSelectionObject(mA);
    mNode->mVertexIndexArray.Add(4);
    mNode->mEdgeIndexArray.Add(5);
    mNode->mPolygonIndexArray.Add(6);
    OzmArray<int> found;
    // The node need not be in this set.
    mSet->GetVertexSelection(mA, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetAt(0), 4);
    // A query replaces what the array held. Passing the node itself and passing its object both
    // lead to the same index lists.
    mSet->GetEdgeSelection(mNode, found);
    EXPECT_EQ(found.GetAt(0), 5);
    mSet->GetFaceSelection(mA, found);
    EXPECT_EQ(found.GetAt(0), 6);
    // No selection node points at mB, so the array keeps the 6 from the call before; null also
    // leaves its one entry.
    mSet->GetFaceSelection(mB, found);
    EXPECT_EQ(found.GetAt(0), 6);
    mSet->GetFaceSelection(nullptr, found);
    EXPECT_EQ(found.GetCount(), 1);
}

TEST_F(SelectionTest, MembersSplitIntoNodesAndObjects)
{
    mSet->AddMember(mA);
    mSet->AddMember(mNode);
    OzmArray<OzmSelectionNode*> nodes;
    OzmArray<OzmObject*> objects;
    mSet->GetSelectionNodesAndDirectObjects(nodes, objects);
    // The second call appends to both arrays instead of clearing them: one node and one object
    // become two of each.
    mSet->GetSelectionNodesAndDirectObjects(nodes, objects);
    ASSERT_EQ(nodes.GetCount(), 2);
    EXPECT_EQ(nodes.GetAt(0), mNode);
    ASSERT_EQ(objects.GetCount(), 2);
    EXPECT_EQ(objects.GetAt(1), mA);
    EXPECT_TRUE(mSet->SelectionSetAnnotation.IsValid());
}
