/*
 * Exercises the converter's copying, node attribute replacement, blend shape removal and blend
 * shape transfer, and pins the negative answer of four further operations. GoogleTest builds a
 * fresh fixture for every test, so the tests share no objects and may run in any order. The usual
 * path is to build a small mesh or node graph in the fixture's manager, make one converter call,
 * then check the links and ask Alive which objects still exist.
 */
#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/shape.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
TEST_F(ConverterTest, CopyConvertsIntoTheSameManager)
{
    OzmGeometryConverter copy(mConverter);
    EXPECT_EQ(copy.GetManager(), mManager);
    // The copy has to do real work, not merely report its manager: the mesh it creates must land
    // in the same manager.
    OzmMesh* result = copy.TriangulateMeshPlanar(UnitQuad());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetManager(), mManager);
}

TEST_F(ConverterTest, ReplaceNodeAttributeOnSharedNodesDestroysOnce)
{
    OzmMesh* old = UnitQuad();
    OzmNode* nodes[3] = {OzmNode::Create(mManager, "a"), OzmNode::Create(mManager, "b"),
                         OzmNode::Create(mManager, "c")};
    for (OzmNode* node : nodes) node->SetNodeAttribute(old);
    OzmMesh* fresh = OzmMesh::Create(mManager, "fresh");

    // Only the middle node is named in the call, yet the loop below expects the other two nodes to
    // have moved as well. The old attribute is destroyed, so a node left behind would point at a
    // dead object.
    mConverter.ReplaceNodeAttribute(nodes[1], fresh);
    for (OzmNode* node : nodes)
    {
        EXPECT_EQ(node->GetNodeAttribute(), fresh);
        // A count of 1 shows that the new attribute took the old one's place instead of being
        // added beside it.
        EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    }
    EXPECT_FALSE(Alive(old));

    // Null arguments, or a node without attribute, change nothing.
    mConverter.ReplaceNodeAttribute(nullptr, fresh);
    mConverter.ReplaceNodeAttribute(OzmNode::Create(mManager, "bare"), fresh);
    mConverter.ReplaceNodeAttribute(nodes[0], nullptr);
    EXPECT_TRUE(Alive(fresh));
}

TEST_F(ConverterTest, DestroyBlendShapesRemovesShapesAndChannels)
{
    for (bool destroyCurves : {false, true})
    {
        OzmMesh* mesh = UnitQuad();
        OzmBlendShape* shapes[2] = {OzmBlendShape::Create(mManager, "a"), OzmBlendShape::Create(mManager, "b")};
        OzmBlendShapeChannel* channels[3] = {OzmBlendShapeChannel::Create(mManager, "x"),
                                             OzmBlendShapeChannel::Create(mManager, "y"),
                                             OzmBlendShapeChannel::Create(mManager, "z")};
        // The channels are split two and one, so removal has to walk several shapes as well as
        // several channels within one shape.
        shapes[0]->AddBlendShapeChannel(channels[0]);
        shapes[0]->AddBlendShapeChannel(channels[1]);
        shapes[1]->AddBlendShapeChannel(channels[2]);
        for (OzmBlendShape* shape : shapes) mesh->AddDeformer(shape);
        OzmShape* target = OzmShape::Create(mManager, "target");
        channels[0]->AddTargetShape(target);

        // The curve flag must not alter what happens to shapes and channels; both values run
        // through the same expectations, with new objects in each round.
        mConverter.DestroyBlendShapes(mesh, destroyCurves);
        EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eBlendShape), 0);
        for (OzmBlendShape* shape : shapes) EXPECT_FALSE(Alive(shape));
        for (OzmBlendShapeChannel* channel : channels) EXPECT_FALSE(Alive(channel));
        EXPECT_TRUE(Alive(mesh));
    }
    mConverter.DestroyBlendShapes(nullptr, true);
}

TEST_F(ConverterTest, BlendShapesGoWithAReplacedMesh)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmMesh* mesh = OzmMesh::Create(scene, "mesh");
    mesh->InitControlPoints(4);
    mesh->BeginPolygon();
    for (int c : {0, 1, 2, 3}) mesh->AddPolygon(c);
    OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "ch");
    blendShape->AddBlendShapeChannel(channel);
    mesh->AddDeformer(blendShape);
    const double percent = 40.0;
    channel->DeformPercent.Set(&percent, eOzmDouble);

    // No animation stack: the deep clone carries the value, nothing is
    // handed over or created.
    const int before = mManager->GetObjectCount();
    mConverter.TransferBlendShapeAnimation(scene, mesh, OzmMesh::Create(mManager, "bare"));
    // The one extra object is the "bare" mesh, which is created as the call's argument after the
    // count was taken. The transfer itself therefore adds none.
    EXPECT_EQ(mManager->GetObjectCount(), before + 1);

    // Replacing destroys the source mesh, and its blend shape and channel must go with it. The
    // value 40 can then be read only from the result's own channel.
    auto* result = static_cast<OzmMesh*>(mConverter.Triangulate(mesh, true));
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(Alive(blendShape));
    EXPECT_FALSE(Alive(channel));
    ASSERT_NE(result->GetChannel(0, 0), nullptr);
    EXPECT_EQ(result->GetChannel(0, 0)->DeformPercent.Get(), 40.0);
}

TEST_F(ConverterTest, OperationsNotAvailableYetAnswerNothing)
{
    EXPECT_FALSE(mConverter.SplitMeshPerMaterial(UnitQuad(), true));
    EXPECT_FALSE(mConverter.SplitMeshesPerMaterial(nullptr, true));
    EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(UnitQuad()));
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(nullptr, nullptr, nullptr));
}
}  // namespace
