/*
 * Checks how a pose keeps pairs of node and matrix, how it finds and removes them, and how a bind
 * pose is validated. The fixture gives a test one scene with nodes a, b and c under its root, and
 * an empty pose. Tests add entries, read them back by index, node or name, and compare them with
 * the source objects connected to the pose's Nodes property. Bad arguments are expected to give
 * -1, null, false or a default value.
 */
#include <gtest/gtest.h>

#include "objects/status.h"
#include "objects/user_notification.h"
#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
// Changes a single element of a default matrix, so entries added with 1.0 and 2.0 can be told
// apart.
OzmMatrix Shifted(double x)
{
    OzmMatrix matrix;
    matrix.Set(3, 0, x);
    return matrix;
}

class PoseTest : public SceneFixture
{
protected:
    PoseTest() : mScene(OzmScene::Create(mManager, "scene")), mPose(OzmPose::Create(mScene, "pose"))
    {
        // Creation order fixes the index: Node(0) is a, Node(1) is b and Node(2) is c.
        for (const char* name : {"a", "b", "c"})
        {
            OzmNode* node = OzmNode::Create(mScene, name);
            mScene->GetRootNode()->AddChild(node);
            mNodes.push_back(node);
        }
    }

    OzmNode* Node(int index) { return mNodes[index]; }

    // Must stay before mPose: members are initialised in the order they are declared, and the pose
    // is created in this scene.
    OzmScene* mScene;
    OzmPose* mPose;
    std::vector<OzmNode*> mNodes;
};
}  // namespace

TEST_F(PoseTest, NewPoseIsAnEmptyRestPose)
{
    EXPECT_TRUE(mPose->IsRestPose());
    EXPECT_STREQ(mPose->GetTypeName(), "RestPose");
    EXPECT_EQ(mPose->GetCount(), 0);
    EXPECT_TRUE(mPose->Nodes.GetFlag(OzmPropertyFlags::eNotSavable));
    mPose->SetIsBindPose(true);
    EXPECT_TRUE(mPose->IsBindPose());
    EXPECT_STREQ(mPose->GetTypeName(), "BindPose");
}

TEST_F(PoseTest, AddKeepsTheFirstEntryOfANode)
{
    EXPECT_EQ(mPose->Add(nullptr, OzmMatrix()), -1);
    EXPECT_EQ(mPose->Add(Node(0), Shifted(1.0)), 0);
    // Answers the index of the entry already there; the new matrix and the local flag are both
    // dropped, as the next lines show.
    EXPECT_EQ(mPose->Add(Node(0), Shifted(2.0), true), 0);
    EXPECT_EQ(mPose->GetMatrix(0), Shifted(1.0));
    EXPECT_FALSE(mPose->IsLocalMatrix(0));
    EXPECT_EQ(mPose->Nodes.GetSrcObjectCount(), 1);
    // Without several bind poses a differing matrix is refused, an equal one found.
    EXPECT_EQ(mPose->Add(Node(0), Shifted(2.0), false, false), -1);
    EXPECT_EQ(mPose->Add(Node(0), Shifted(1.0), false, false), 0);
}

TEST_F(PoseTest, BindPosesOfTheManagerConflictRestPosesDoNot)
{
    OzmScene* other = OzmScene::Create(mManager, "other");
    OzmPose* elsewhere = OzmPose::Create(other, "elsewhere");
    elsewhere->SetIsBindPose(true);
    // The node belongs to mScene, not to this pose's scene, so the conflict below reaches across
    // scenes.
    elsewhere->Add(Node(0), Shifted(1.0));
    EXPECT_EQ(mPose->Add(Node(0), Shifted(2.0), false, false), 0);  // a rest pose
    OzmPose* bind = OzmPose::Create(mScene, "bind");
    bind->SetIsBindPose(true);
    EXPECT_EQ(bind->Add(Node(0), Shifted(2.0), false, false), -1);
    // The refused call above stored nothing, so this one gets index 0. Its matrix equals the one
    // in elsewhere; the 2.0 held by the rest pose mPose does not count.
    EXPECT_EQ(bind->Add(Node(0), Shifted(1.0), false, false), 0);
}

TEST_F(PoseTest, BadIndexesGiveNeutralAnswers)
{
    mPose->Add(Node(0), Shifted(1.0));
    EXPECT_EQ(mPose->GetMatrix(-1), OzmMatrix());
    EXPECT_EQ(mPose->GetNode(1), nullptr);
    EXPECT_FALSE(mPose->IsLocalMatrix(5));
    EXPECT_STREQ(mPose->GetNodeName(5).GetCurrentName(), "");
    mPose->Remove(1);
    mPose->Remove(-1);
    EXPECT_EQ(mPose->GetCount(), 1);
}

TEST_F(PoseTest, RemoveReconnectsTheRemainingNodesInOrder)
{
    for (int i = 0; i < 3; ++i) mPose->Add(Node(i), Shifted(i));
    mPose->Remove(0);
    ASSERT_EQ(mPose->Nodes.GetSrcObjectCount(), 2);
    EXPECT_EQ(mPose->Nodes.GetSrcObject(0), Node(1));
    EXPECT_EQ(mPose->Nodes.GetSrcObject(1), Node(2));
    // The matrix moves with its node: the former entry 2 is now entry 1 and still carries 2.0.
    EXPECT_EQ(mPose->GetMatrix(1), Shifted(2.0));
}

TEST_F(PoseTest, FindByNodeAndByNameWithoutPrefix)
{
    mPose->Add(Node(0), OzmMatrix());
    mPose->Add(Node(1), OzmMatrix());
    // Renamed after it was added, so its initial name is still b while its current one has
    // changed.
    Node(1)->SetName("renamed");
    EXPECT_EQ(mPose->Find(Node(1)), 1);
    EXPECT_EQ(mPose->Find(Node(2)), -1);
    EXPECT_EQ(mPose->Find(OzmNameHandler("Model::a")), 0);
    OzmNameHandler current("Model::renamed");
    EXPECT_EQ(mPose->Find(current, OzmPose::eCurrentNameComponent), 1);
    EXPECT_EQ(mPose->Find(current, OzmPose::eInitialNameComponent), -1);
    // With neither name component selected there is nothing to compare, so no entry matches.
    EXPECT_EQ(mPose->Find(current, 0), -1);
}

TEST_F(PoseTest, CopyTakesEntriesAndRereadsNodes)
{
    mPose->SetIsBindPose(true);
    mPose->Add(Node(0), Shifted(1.0), true);
    OzmPose* copy = OzmPose::Create(mScene, "copy");
    copy->CopyFrom(*mPose);
    EXPECT_TRUE(copy->IsBindPose());
    ASSERT_EQ(copy->GetCount(), 1);
    EXPECT_EQ(copy->GetNode(0), Node(0));
    EXPECT_TRUE(copy->IsLocalMatrix(0));
}

TEST_F(PoseTest, PosesContainingANodeAppendPoseAndIndex)
{
    mPose->Add(Node(1), OzmMatrix());
    OzmPose* bind = OzmPose::Create(mScene, "bind");
    bind->SetIsBindPose(true);
    bind->Add(Node(0), OzmMatrix());
    bind->Add(Node(1), OzmMatrix());
    OzmArray<OzmPose*> poses;
    OzmArray<int> indexes;
    EXPECT_TRUE(OzmPose::GetPosesContaining(mScene, Node(1), poses, indexes));
    EXPECT_TRUE(OzmPose::GetPosesContaining(*mManager, Node(1), poses, indexes));
    // The arrays are appended to, not cleared: two hits from the scene, then two more from the
    // manager. Within bind, Node(1) was added second, hence index 1 below.
    ASSERT_EQ(poses.GetCount(), 4);
    EXPECT_EQ(poses.GetAt(1), bind);
    EXPECT_EQ(indexes.GetAt(1), 1);
    poses.Clear();
    indexes.Clear();
    EXPECT_TRUE(OzmPose::GetBindPoseContaining(mScene, Node(1), poses, indexes));
    EXPECT_FALSE(OzmPose::GetRestPoseContaining(mScene, Node(0), poses, indexes));
    // One hit from the bind pose search; the rest pose search for Node(0), which is held by bind
    // alone, appends nothing.
    EXPECT_EQ(poses.GetCount(), 1);
    EXPECT_FALSE(OzmPose::GetPosesContaining(static_cast<OzmScene*>(nullptr), Node(1), poses, indexes));
}

TEST_F(PoseTest, BindPoseValidation)
{
    OzmStatus status;
    EXPECT_FALSE(mPose->IsValidBindPose(Node(0), 0.0001, &status));
    EXPECT_STREQ(status.GetErrorString(), "Invalid bind pose object");

    // root -> a (skeleton) -> mid -> leaf: leaf's ancestor mid is missing.
    OzmNode* mid = OzmNode::Create(mScene, "mid");
    OzmNode* leaf = OzmNode::Create(mScene, "leaf");
    Node(0)->SetNodeAttribute(OzmSkeleton::Create(mScene, "bone"));
    Node(0)->AddChild(mid);
    mid->AddChild(leaf);
    OzmPose* bind = OzmPose::Create(mScene, "bind");
    bind->SetIsBindPose(true);
    bind->Add(Node(0), OzmMatrix());
    bind->Add(leaf, OzmMatrix());
    EXPECT_FALSE(bind->IsValidBindPose(nullptr, 0.0001, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
    EXPECT_FALSE(bind->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not all the parents are stored in this BindPose");
    OzmArray<OzmNode*> ancestors, deformers, deformerAncestors, wrong;
    EXPECT_FALSE(bind->IsValidBindPoseVerbose(mScene->GetRootNode(), ancestors, deformers, deformerAncestors, wrong));
    ASSERT_EQ(ancestors.GetCount(), 1);
    EXPECT_EQ(ancestors.GetAt(0), mid);
    // Adding mid last closes the gap: the entry order a, leaf, mid does not matter to the check,
    // and the root passed in need not be stored.
    bind->Add(mid, OzmMatrix());
    EXPECT_TRUE(bind->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
}

TEST_F(PoseTest, DestroyedNodeLeavesItsEntryWithoutNode)
{
    for (int i = 0; i < 3; ++i) mPose->Add(Node(i), Shifted(i));
    Node(1)->Destroy();
    EXPECT_EQ(mPose->GetCount(), 3);
    EXPECT_EQ(mPose->GetNode(0), Node(0));
    // The slot stays, so later entries keep their indexes until Remove takes it out.
    EXPECT_EQ(mPose->GetNode(1), nullptr);
    EXPECT_EQ(mPose->GetNode(2), Node(2));
    EXPECT_EQ(mPose->Find(Node(2)), 2);
    mPose->Remove(1);
    EXPECT_EQ(mPose->GetNode(1), Node(2));
}
