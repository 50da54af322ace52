/*
 * Checks skins and the clusters they hold: default values, control point lists, links to nodes and
 * geometries, matrices, copying and cloning. Clusters are connected to a skin and nodes to a
 * cluster, and the tests follow those connections through adding, removing, resetting and
 * duplicating. Control points are kept as an index array and a weight array that run in parallel,
 * so most checks compare both. The objects are created in the fixture's manager, which is
 * destroyed after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "scenegraph/clone_map.h"
#include "scenegraph/node.h"

namespace {
// Copies the array into a vector, so that a single EXPECT_EQ compares length, order and values and
// prints the contents when it fails.
template <class T>
std::vector<T> Values(const OzmArray<T>& array)
{
    std::vector<T> values;
    for (int i = 0; i < array.GetCount(); ++i) values.push_back(array.GetAt(i));
    return values;
}

// Gives each test a new manager and an empty skin. Copying is disabled because the destructor
// destroys the manager, and a second fixture holding the same pointer would destroy it again.
struct SkinTest : ::testing::Test
{
    SkinTest() : mManager(OzmManager::Create()), mSkin(OzmSkin::Create(mManager, "skin")) {}
    ~SkinTest() override { mManager->Destroy(); }
    SkinTest(const SkinTest&) = delete;
    SkinTest& operator=(const SkinTest&) = delete;

    // Makes a cluster with two weighted points, index 1 at 0.25 and index 4 at 0.75, which the
    // copy test looks for later. The cluster is not added to the skin; that is left to the caller.
    OzmCluster* NewCluster(const char* name, OzmNode* link = nullptr)
    {
        OzmCluster* cluster = OzmCluster::Create(mManager, name);
        cluster->SetLink(link);
        cluster->AddControlPointIndex(1, 0.25);
        cluster->AddControlPointIndex(4, 0.75);
        return cluster;
    }

    OzmManager* mManager;
    OzmSkin* mSkin;
};

TEST_F(SkinTest, NewSkinAndClusterDefaults)
{
    EXPECT_EQ(mSkin->GetSkinningType(), OzmSkin::eRigid);
    EXPECT_EQ(mSkin->GetDeformAccuracy(), 50.0);
    EXPECT_EQ(mSkin->GetClusterCount(), 0);
    EXPECT_EQ(mSkin->GetControlPointIndicesCount(), 0);
    EXPECT_EQ(mSkin->GetDeformerType(), OzmDeformer::eSkin);
    EXPECT_EQ(mSkin->GetTypeFlags().GetCount(), 1);

    OzmCluster* cluster = OzmCluster::Create(mManager, "c");
    EXPECT_EQ(cluster->GetSubDeformerType(), OzmSubDeformer::eCluster);
    EXPECT_EQ(cluster->GetLinkMode(), OzmCluster::eAdditive);
    EXPECT_EQ(cluster->GetLink(), nullptr);
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    EXPECT_FALSE(cluster->IsTransformParentSet());
    OzmAMatrix m;
    // The matrix starts with a translation, so an identity result proves that the getter
    // overwrites its argument and does not leave it alone.
    m.SetT(OzmVector4(1, 2, 3));
    EXPECT_TRUE(cluster->GetTransformLinkMatrix(m).IsIdentity());
    EXPECT_TRUE(cluster->SrcModelReference.GetFlag(OzmPropertyFlags::eStatic));
}

// Skin blend weights are clamped, cluster weights kept; both ignore a
// negative index and keep their two arrays the same length.
TEST_F(SkinTest, ControlPointsAndWeights)
{
    // Of these five calls four leave an entry. Index -1 is dropped, 1.7 becomes 1.0, -2.0 becomes
    // 0.0, the call without a weight stores 0.0, and 0.4 stays. Index 3 is given twice and keeps
    // both entries, as duplicates are not merged.
    mSkin->AddControlPointIndex(-1, 0.5);
    mSkin->AddControlPointIndex(3, 1.7);
    mSkin->AddControlPointIndex(3, -2.0);
    mSkin->AddControlPointIndex(5);
    mSkin->AddControlPointIndex(6, 0.4);
    EXPECT_EQ(Values(mSkin->GetControlPointIndices()), (std::vector<int>{3, 3, 5, 6}));
    EXPECT_EQ(Values(mSkin->GetControlPointBlendWeights()), (std::vector<double>{1.0, 0.0, 0.0, 0.4}));

    // Cutting to two and growing back to four does not bring 5 and 6 back: the new places hold
    // index 0 and weight 0.0.
    mSkin->SetControlPointIWCount(2);
    mSkin->SetControlPointIWCount(4);
    EXPECT_EQ(Values(mSkin->GetControlPointIndices()), (std::vector<int>{3, 3, 0, 0}));
    EXPECT_EQ(Values(mSkin->GetControlPointBlendWeights()), (std::vector<double>{1.0, 0.0, 0.0, 0.0}));
    // A negative count is ignored and leaves the four entries, whereas zero empties both arrays.
    mSkin->SetControlPointIWCount(-1);
    EXPECT_EQ(mSkin->GetControlPointIndicesCount(), 4);
    mSkin->SetControlPointIWCount(0);
    EXPECT_EQ(mSkin->GetControlPointIndicesCount(), 0);
    EXPECT_EQ(mSkin->GetControlPointBlendWeights().GetCount(), 0);

    OzmCluster* cluster = OzmCluster::Create(mManager, "c");
    cluster->AddControlPointIndex(-4, 1.0);
    // Unlike the skin's blend weights, 2.5 and -3.0 are stored outside the range 0 to 1.
    cluster->AddControlPointIndex(2, 2.5);
    cluster->AddControlPointIndex(0, -3.0);
    EXPECT_EQ(Values(cluster->GetControlPointIndices()), (std::vector<int>{2, 0}));
    EXPECT_EQ(Values(cluster->GetControlPointWeights()), (std::vector<double>{2.5, -3.0}));
    cluster->SetControlPointIWCount(3);
    EXPECT_EQ(Values(cluster->GetControlPointWeights()), (std::vector<double>{2.5, -3.0, 0.0}));
    // A run appends as one at a time would: a negative index is skipped
    // with its weight.
    const int runIndices[] = {5, -1, 7, 4};
    const double runWeights[] = {0.25, 9.0, 0.75, 1.5};
    // Four pairs are passed and three arrive, so the count goes from 3 to 6. The weight 9.0
    // belongs to index -1 and must vanish with it, or the later weights would move to the wrong
    // points.
    cluster->AddControlPoints(runIndices, runWeights, 4);
    EXPECT_EQ(Values(cluster->GetControlPointIndices()), (std::vector<int>{2, 0, 0, 5, 7, 4}));
    EXPECT_EQ(Values(cluster->GetControlPointWeights()), (std::vector<double>{2.5, -3.0, 0.0, 0.25, 0.75, 1.5}));
    // An extension is written in place after the relations held, then cut
    // down to what was written.
    int* indices = nullptr;
    double* weights = nullptr;
    // An extension by nothing reports false, so a caller must look at the result before using the
    // pointers.
    EXPECT_FALSE(cluster->ExtendControlPoints(0, indices, weights));
    // The pointers are written through right below, hence the assert. They point at the first new
    // place, not at the start of the arrays, so indices[0] is entry 6 of the cluster.
    ASSERT_TRUE(cluster->ExtendControlPoints(3, indices, weights));
    indices[0] = 9;
    weights[0] = 0.5;
    // Six entries were held and one of the three new ones was written, so the count is cut from 9
    // to 7.
    cluster->SetControlPointIWCount(7);
    EXPECT_EQ(Values(cluster->GetControlPointIndices()), (std::vector<int>{2, 0, 0, 5, 7, 4, 9}));
    EXPECT_EQ(Values(cluster->GetControlPointWeights()), (std::vector<double>{2.5, -3.0, 0.0, 0.25, 0.75, 1.5, 0.5}));
}

TEST_F(SkinTest, ClusterListAndGeometryLink)
{
    OzmCluster* a = NewCluster("a");
    OzmCluster* b = NewCluster("b");
    EXPECT_FALSE(mSkin->AddCluster(nullptr));
    EXPECT_TRUE(mSkin->AddCluster(a));
    EXPECT_TRUE(mSkin->AddCluster(b));
    EXPECT_EQ(mSkin->GetCluster(1), b);
    EXPECT_EQ(mSkin->GetCluster(-1), nullptr);
    EXPECT_EQ(mSkin->GetCluster(2), nullptr);
    // Removal returns the cluster that was taken out, and null once it is no longer in the list.
    // The later cluster moves down, so b is then at index 0.
    EXPECT_EQ(mSkin->RemoveCluster(a), a);
    EXPECT_EQ(mSkin->RemoveCluster(a), nullptr);
    EXPECT_EQ(mSkin->GetCluster(0), b);

    OzmGeometry* g1 = OzmGeometry::Create(mManager, "g1");
    OzmGeometry* g2 = OzmGeometry::Create(mManager, "g2");
    EXPECT_TRUE(mSkin->SetGeometry(g1));
    // A skin deforms one geometry at a time: setting g2 also takes the skin off g1, whose deformer
    // count falls back to 0.
    EXPECT_TRUE(mSkin->SetGeometry(g2));
    EXPECT_EQ(mSkin->GetGeometry(), g2);
    EXPECT_EQ(g1->GetDeformerCount(), 0);
    EXPECT_EQ(g2->GetDeformer(0, OzmDeformer::eSkin), mSkin);
    EXPECT_TRUE(mSkin->SetGeometry(nullptr));
    EXPECT_EQ(mSkin->GetGeometry(), nullptr);
}

TEST_F(SkinTest, LinkAndAssociateModel)
{
    OzmNode* a = OzmNode::Create(mManager, "A");
    OzmNode* b = OzmNode::Create(mManager, "B");
    OzmCluster* cluster = OzmCluster::Create(mManager, "c");
    cluster->SetLink(nullptr);
    EXPECT_EQ(cluster->GetLink(), nullptr);
    cluster->SetLink(a);
    // A second link is added beside the first and does not replace it. GetLink returns the node
    // connected first, A, while the link name follows the last call, B.
    cluster->SetLink(b);
    EXPECT_EQ(cluster->GetLink(), a);
    EXPECT_TRUE(cluster->IsConnectedSrcObject(b));
    EXPECT_STREQ(cluster->GetLinkName(), "B");

    cluster->SetAssociateModel(a);
    // Here the second call does replace the first, which is why one source remains on the
    // reference property.
    cluster->SetAssociateModel(b);
    EXPECT_EQ(cluster->GetAssociateModel(), b);
    EXPECT_EQ(cluster->SrcModelReference.GetSrcObjectCount(), 1);
    EXPECT_STREQ(cluster->GetAssociateModelName(), "B");

    cluster->SetUserData("id", nullptr);
    EXPECT_STREQ(cluster->GetUserDataId(), "id");
    EXPECT_STREQ(cluster->GetUserDataValue(), "");

    // Reset drops the current link only: B, linked second, takes over.
    cluster->SetLinkMode(OzmCluster::eTotalOne);
    // Setting even an identity matrix marks the parent transform as set, so the check after Reset
    // has something to clear.
    cluster->SetTransformParentMatrix(OzmAMatrix());
    cluster->Reset();
    EXPECT_EQ(cluster->GetLink(), b);
    EXPECT_FALSE(cluster->IsConnectedSrcObject(a));
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    EXPECT_STREQ(cluster->GetAssociateModelName(), "");
    EXPECT_STREQ(cluster->GetUserDataId(), "");
    EXPECT_EQ(cluster->GetLinkMode(), OzmCluster::eAdditive);
    EXPECT_FALSE(cluster->IsTransformParentSet());

    cluster->SetAssociateModel(a);
    // A null model clears the stored name as well as the connection.
    cluster->SetAssociateModel(nullptr);
    EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
    EXPECT_STREQ(cluster->GetAssociateModelName(), "");
}

// The getters rebuild each matrix from its translation, rotation and
// scaling; the copy takes the stored matrices as they are.
TEST_F(SkinTest, ShearedMatrixReadsBackWithoutShear)
{
    OzmAMatrix trs;
    trs.SetTRS(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 3, 4));
    OzmAMatrix shear;
    // An off-diagonal term alone shears, and the product with a rotated, unevenly scaled matrix
    // cannot be written as one translation, rotation and scaling.
    shear[1][0] = 0.5;  // y picks up x
    const OzmAMatrix sheared = shear * trs;

    OzmCluster* cluster = OzmCluster::Create(mManager, "c");
    cluster->SetTransformMatrix(sheared);
    cluster->SetTransformLinkMatrix(trs);
    OzmAMatrix out;
    OzmAMatrix& result = cluster->GetTransformMatrix(out);
    // The getter returns the caller's own matrix, so the result can be used directly in an
    // expression.
    EXPECT_EQ(&result, &out);
    EXPECT_FALSE(out == sheared);
    OzmAMatrix expected;
    // The expected value is built from the same three parts of the sheared matrix, which lets the
    // test use exact equality without a tolerance.
    expected.SetTRS(sheared.GetT(), sheared.GetR(), sheared.GetS());
    EXPECT_TRUE(out == expected);
    // This matrix was built from translation, rotation and scaling to begin with, so rebuilding it
    // loses nothing.
    EXPECT_TRUE(cluster->GetTransformLinkMatrix(out) == trs);

    OzmCluster* copy = OzmCluster::Create(mManager, "copy");
    copy->CopyFrom(*cluster);
    OzmAMatrix copied;
    EXPECT_TRUE(copy->GetTransformMatrix(copied) == expected);
    // The source never had a parent transform, and copying must not make it look set.
    EXPECT_FALSE(copy->IsTransformParentSet());
}

TEST_F(SkinTest, CopyAppendsNewClustersWithTheSameLinks)
{
    OzmNode* bone = OzmNode::Create(mManager, "bone");
    // All three clusters link to the same bone, so the copies have to share that node with the
    // originals.
    for (const char* name : {"c0", "c1", "c2"}) mSkin->AddCluster(NewCluster(name, bone));
    mSkin->SetSkinningType(OzmSkin::eDualQuaternion);
    mSkin->SetDeformAccuracy(12.0);
    mSkin->AddControlPointIndex(2, 0.5);

    OzmSkin* target = OzmSkin::Create(mManager, "target");
    // A cluster of its own shows that copying appends: it stays at index 0 and the copies take 1
    // to 3. That offset is why the loop compares with i - 1.
    OzmCluster* own = NewCluster("own");
    target->AddCluster(own);
    target->CopyFrom(*mSkin);
    ASSERT_EQ(target->GetClusterCount(), 4);
    EXPECT_EQ(target->GetCluster(0), own);
    for (int i = 1; i < 4; ++i)
    {
        OzmCluster* copy = target->GetCluster(i);
        EXPECT_NE(copy, mSkin->GetCluster(i - 1));
        EXPECT_EQ(copy->GetLink(), bone);
        EXPECT_EQ(Values(copy->GetControlPointWeights()), (std::vector<double>{0.25, 0.75}));
    }
    // The source keeps its clusters and their links, so copying connects the bone to more clusters
    // and does not move it.
    EXPECT_EQ(mSkin->GetClusterCount(), 3);
    EXPECT_EQ(mSkin->GetCluster(0)->GetLink(), bone);
    EXPECT_EQ(target->GetSkinningType(), OzmSkin::eDualQuaternion);
    EXPECT_EQ(target->GetDeformAccuracy(), 12.0);
    EXPECT_EQ(Values(target->GetControlPointBlendWeights()), (std::vector<double>{0.5}));
}

TEST_F(SkinTest, DeepCloneRecordsEachCluster)
{
    OzmCluster* a = NewCluster("a");
    OzmCluster* b = NewCluster("b");
    mSkin->AddCluster(a);
    mSkin->AddCluster(b);

    OzmCloneMap map;
    auto* clone = static_cast<OzmSkin*>(mSkin->Clone(OzmObject::eDeepClone, nullptr, &map));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClusterCount(), 2);
    // Two records for two clusters: the skin's own clone is not entered in the map by this call.
    EXPECT_EQ(map.GetCount(), 2);
    for (OzmCluster* original : {a, b})
    {
        // The map is searched by the original, and the record leads to its clone.
        const OzmCloneRecord* record = map.Find(original);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mSourcePolicy, 2);
        EXPECT_EQ(record->mDestinationPolicy, 1);
        EXPECT_EQ(record->mCloneType, OzmObject::eDeepClone);
    }
    // Clones keep the order of their originals, so a maps to index 0 and b to index 1.
    EXPECT_EQ(map.Find(a)->mClone, clone->GetCluster(0));
    EXPECT_EQ(map.Find(b)->mClone, clone->GetCluster(1));
    EXPECT_STREQ(clone->GetCluster(0)->GetName(), "a");

    // A reference clone copies without the clone flag: the copy itself
    // duplicates the clusters, and nothing is recorded.
    OzmCloneMap none;
    auto* reference = static_cast<OzmSkin*>(mSkin->Clone(OzmObject::eReferenceClone, nullptr, &none));
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->GetClusterCount(), 2);
    // Even a reference clone gets clusters of its own, so changing one of them does not change a.
    EXPECT_NE(reference->GetCluster(0), a);
    EXPECT_EQ(none.GetCount(), 0);
}
}  // namespace
