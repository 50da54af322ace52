// What nodes and bind poses learn about geometries through the hooks the
// geometry layer installs: the pivot reset of a node's geometry and the
// skin clusters a bind pose is checked against.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/node_geometry_hooks.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
// Replaces just the translation of a default matrix, so two of these matrices differ only by the
// offset between their positions. The bind pose tests below rely on this to work out relative
// matrices by hand.
OzmAMatrix Translation(double x, double y, double z)
{
    OzmAMatrix matrix;
    matrix.SetT(OzmVector4(x, y, z));
    return matrix;
}

// Keeps the array's order, so comparing the result with a list also checks the order in which
// nodes were reported.
std::vector<std::string> Names(const OzmArray<OzmNode*>& nodes)
{
    std::vector<std::string> names;
    for (int i = 0; i < nodes.GetCount(); ++i) names.push_back(nodes.GetAt(i)->GetName());
    return names;
}

// Objects made through the manager or the scene are never freed one by one here; destroying the
// manager ends them. mManager must stay declared before mScene, because members are initialised in
// declaration order and the scene is created from the manager. Copying is deleted since a second
// fixture would destroy the same manager again.
struct NodeGeometryHooksTest : ::testing::Test
{
    NodeGeometryHooksTest() : mManager(OzmManager::Create()), mScene(OzmScene::Create(mManager, "scene")) {}
    ~NodeGeometryHooksTest() override { mManager->Destroy(); }
    NodeGeometryHooksTest(const NodeGeometryHooksTest&) = delete;
    NodeGeometryHooksTest& operator=(const NodeGeometryHooksTest&) = delete;

    OzmNode* NewNode(const char* name, OzmNode* parent)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        parent->AddChild(node);
        return node;
    }

    // Gives the mesh its node's name and makes it the node's attribute through SetNodeAttribute,
    // so GetGeometry on that node answers this mesh.
    OzmMesh* NewMesh(OzmNode* node, const OzmAMatrix& pivot)
    {
        OzmMesh* mesh = OzmMesh::Create(mScene, node->GetName());
        mesh->SetPivot(pivot);
        node->SetNodeAttribute(mesh);
        return mesh;
    }

    // GetPivot works through a matrix the caller supplies. Returning by value hands the caller its
    // own copy, which outlives the local.
    static OzmAMatrix PivotOf(const OzmMesh* mesh)
    {
        OzmAMatrix pivot;
        return mesh->GetPivot(pivot);
    }

    OzmManager* mManager;
    OzmScene* mScene;
};

// The four meshes start with the same non-identity pivot, so a pivot that is still equal to moved
// afterwards was not touched. top and child lie in the subtree being reset, outside is a sibling
// of top, and lit is in the subtree but has a light as its default attribute.
TEST_F(NodeGeometryHooksTest, ResettingAPivotSetResetsTheGeometryPivotsBelow)
{
    OzmNode* top = NewNode("top", mScene->GetRootNode());
    OzmNode* child = NewNode("child", top);
    OzmNode* lit = NewNode("lit", top);
    OzmNode* outside = NewNode("outside", mScene->GetRootNode());
    const OzmAMatrix moved = Translation(1.0, 2.0, 3.0);
    OzmMesh* topMesh = NewMesh(top, moved);
    OzmMesh* childMesh = NewMesh(child, moved);
    OzmMesh* outsideMesh = NewMesh(outside, moved);
    // A mesh that is not the node's default attribute is not its geometry.
    lit->SetNodeAttribute(OzmLight::Create(mScene, "light"));
    OzmMesh* second = OzmMesh::Create(mScene, "second");
    second->SetPivot(moved);
    lit->AddNodeAttribute(second);

    // Called on top alone: the reset has to reach child through the hierarchy.
    top->ResetPivotSet(OzmNode::eDestinationPivot);

    EXPECT_TRUE(PivotOf(topMesh).IsIdentity());
    EXPECT_TRUE(PivotOf(childMesh).IsIdentity());
    EXPECT_EQ(PivotOf(second), moved);
    EXPECT_EQ(PivotOf(outsideMesh), moved);
    // Explains why second kept its pivot: lit has a mesh attached, yet it answers no geometry
    // while the light is its default.
    EXPECT_EQ(lit->GetGeometry(), nullptr);
    EXPECT_EQ(top->GetGeometry(), topMesh);
}

// root -> rig (null) -> hips (skeleton) -> arm (skeleton); root -> body
// (mesh) whose skin has a cluster linked to arm and one without link.
class SkinnedBindPoseTest : public NodeGeometryHooksTest
{
protected:
    // Builds the chain the validation follows: body's mesh holds the skin, the skin holds the
    // clusters, and a cluster links to arm. rig gets no attribute, which makes it a plain group
    // above the skeleton.
    SkinnedBindPoseTest()
    {
        mRig = NewNode("rig", mScene->GetRootNode());
        mHips = NewNode("hips", mRig);
        mArm = NewNode("arm", mHips);
        mHips->SetNodeAttribute(OzmSkeleton::Create(mScene, "hipsBone"));
        mArm->SetNodeAttribute(OzmSkeleton::Create(mScene, "armBone"));
        mBody = NewNode("body", mScene->GetRootNode());
        OzmMesh* mesh = NewMesh(mBody, OzmAMatrix());
        OzmSkin* skin = OzmSkin::Create(mScene, "skin");
        mesh->AddDeformer(skin);
        OzmCluster* cluster = OzmCluster::Create(mScene, "cluster");
        cluster->SetLink(mArm);
        // The cluster records where body and arm stood at bind time. A pose is later compared with
        // the relation between these two matrices, not with either one alone.
        cluster->SetTransformMatrix(mBodyAtBind);
        cluster->SetTransformLinkMatrix(mArmAtBind);
        skin->AddCluster(cluster);
        // A cluster without a link has no node that could be missing, so the tests below expect it
        // to add nothing to the findings.
        skin->AddCluster(OzmCluster::Create(mScene, "unlinked"));
    }

    // A bind pose of body and, as asked, the skeleton nodes; arm stored
    // with the given matrix.
    OzmPose* NewBindPose(bool hips, bool arm, const OzmAMatrix& armMatrix)
    {
        OzmPose* pose = OzmPose::Create(mScene, "bind");
        pose->SetIsBindPose(true);
        pose->Add(mBody, OzmMatrix(mBodyAtBind));
        // No cluster links to hips, so its matrix is not compared with one; it is stored to
        // satisfy the check for parents. rig is not stored by this helper.
        if (hips) pose->Add(mHips, OzmMatrix(Translation(1.0, 0.0, 0.0)));
        if (arm) pose->Add(mArm, OzmMatrix(armMatrix));
        return pose;
    }

    // The four arrays are filled by one verbose call, in the order of its parameters. A new
    // Findings per call keeps results of an earlier pose out of the counts.
    struct Findings
    {
        OzmArray<OzmNode*> mAncestors, mDeformers, mDeformerAncestors, mWrong;
    };

    // Uses the tolerance 0.0001 that the tests also pass to IsValidBindPose, so both forms judge a
    // pose by the same measure.
    bool Verbose(OzmPose* pose, Findings& findings, OzmStatus* status = nullptr)
    {
        return pose->IsValidBindPoseVerbose(mScene->GetRootNode(), findings.mAncestors, findings.mDeformers,
                                            findings.mDeformerAncestors, findings.mWrong, 0.0001, status);
    }

    // Default member initialisers run before the constructor body, which already hands both
    // matrices to the cluster. From body (0, 1, 0) to arm (1, 2, 3) the offset is (1, 1, 3).
    const OzmAMatrix mBodyAtBind = Translation(0.0, 1.0, 0.0);
    const OzmAMatrix mArmAtBind = Translation(1.0, 2.0, 3.0);
    OzmNode* mRig = nullptr;
    OzmNode* mHips = nullptr;
    OzmNode* mArm = nullptr;
    OzmNode* mBody = nullptr;
};

TEST_F(SkinnedBindPoseTest, MatricesThatAgreeWithTheClustersValidate)
{
    OzmStatus status;
    // The relative matrices agree though both ends moved together.
    OzmPose* pose = OzmPose::Create(mScene, "moved");
    pose->SetIsBindPose(true);
    // Body moves by 5 in x and arm does too: (6, 2, 3) minus (5, 1, 0) is again (1, 1, 3), the
    // offset at bind time.
    pose->Add(mBody, OzmMatrix(Translation(5.0, 1.0, 0.0)));
    // hips has to be stored because it is the parent of the stored arm, but its matrix may differ
    // from the one NewBindPose uses.
    pose->Add(mHips, OzmMatrix());
    pose->Add(mArm, OzmMatrix(Translation(6.0, 2.0, 3.0)));
    EXPECT_TRUE(pose->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_FALSE(status.Error());
}

TEST_F(SkinnedBindPoseTest, AStoredMatrixOffByMoreThanTheToleranceIsReported)
{
    OzmStatus status;
    // Arm is off by 0.01 in x, which lies between the two tolerances used here: above 0.0001 and
    // below 0.1. Both skeleton nodes are stored, so the mismatch is the one thing left to report.
    OzmPose* pose = NewBindPose(true, true, Translation(1.01, 2.0, 3.0));
    EXPECT_FALSE(pose->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
    EXPECT_STREQ(status.GetErrorString(), "The relative matrices do not match");
    Findings findings;
    EXPECT_FALSE(Verbose(pose, findings));
    EXPECT_EQ(Names(findings.mWrong), std::vector<std::string>{"arm"});
    EXPECT_EQ(findings.mDeformers.GetCount() + findings.mDeformerAncestors.GetCount(), 0);
    // A looser tolerance accepts it.
    EXPECT_TRUE(pose->IsValidBindPose(mScene->GetRootNode(), 0.1, &status));
}

TEST_F(SkinnedBindPoseTest, MissingLinkNodesAndTheirAncestorsAreReported)
{
    struct Case
    {
        const char* mName;
        bool mHips;
        bool mArm;
        const char* mMessage;
        // Expected names in reporting order. Ancestors of a missing link come nearest first, hips
        // before rig. mAncestors belongs to nodes that are stored, mDeformerAncestors to links
        // that are not.
        std::vector<std::string> mAncestors, mDeformers, mDeformerAncestors;
    };
    // A plain group right under the root counts for stored nodes only.
    const Case cases[] = {
        {"link and its ancestors missing",
         false,
         false,
         "Not all the deformers are stored in this BindPose",
         {},
         {"arm"},
         {"hips", "rig"}},
        {"link missing", true, false, "Not all the deformers are stored in this BindPose", {}, {"arm"}, {}},
        {"ancestor of a stored link missing",
         false,
         true,
         "Not all the parents are stored in this BindPose",
         {"hips"},
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        OzmPose* pose = NewBindPose(c.mHips, c.mArm, mArmAtBind);
        OzmStatus status;
        // The plain form gives one message even when several things are missing: in the first case
        // both the link and its ancestors are absent, and the message is the one about deformers.
        EXPECT_FALSE(pose->IsValidBindPose(mScene->GetRootNode(), 0.0001, &status));
        EXPECT_STREQ(status.GetErrorString(), c.mMessage);
        Findings findings;
        EXPECT_FALSE(Verbose(pose, findings));
        EXPECT_EQ(Names(findings.mAncestors), c.mAncestors);
        EXPECT_EQ(Names(findings.mDeformers), c.mDeformers);
        EXPECT_EQ(Names(findings.mDeformerAncestors), c.mDeformerAncestors);
        // Arm is either absent or stored with its bind matrix, so no case may report a wrong
        // matrix as well.
        EXPECT_EQ(findings.mWrong.GetCount(), 0);
        // Removes the pose so that the next case does not run with it still in the scene.
        pose->Destroy();
    }
}

TEST_F(SkinnedBindPoseTest, TheNotificationFormListsMissingDeformersAndTheirAncestors)
{
    // The same pose as the first case of the test above, so the names must match what the array
    // form reports there.
    OzmPose* pose = NewBindPose(false, false, mArmAtBind);
    // A local, so it is gone before the fixture's destructor destroys the manager it was built
    // with.
    OzmUserNotification notification(mManager);
    notification.InitAccumulator();
    OzmStatus status;
    EXPECT_FALSE(pose->IsValidBindPoseVerbose(mScene->GetRootNode(), &notification, 0.0001, &status));
    // An id without an entry gives an empty list instead of a null access, so an entry that was
    // never added and one without details look alike to the checks below.
    auto details = [&](int id) {
        std::vector<std::string> texts;
        const OzmAccumulatorEntry* entry = notification.GetEntry(id);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) texts.push_back(entry->GetDetail(i).Buffer());
        return texts;
    };
    EXPECT_EQ(details(OzmUserNotification::eBindPoseNotAllDeformingNodes), std::vector<std::string>{"arm"});
    EXPECT_EQ(details(OzmUserNotification::eBindPoseNotAllAncestorsDefinitionNodes),
              (std::vector<std::string>{"hips", "rig"}));
    // Body is the one stored node and hangs directly under the root, so no stored node lacks a
    // parent.
    EXPECT_TRUE(details(OzmUserNotification::eBindPoseNotAllAncestorsNodes).empty());
}
}  // namespace
