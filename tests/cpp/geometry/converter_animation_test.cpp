// Blend-shape animation handed over by the converter, with real stacks,
// layers and keyed curves.

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Builds a scene whose four-point mesh carries one blend-shape channel, then checks what becomes
// of that channel's weight and curves when the converter triangulates the mesh, transfers its
// animation or destroys its blend shapes. The constructor wires up stack, mesh and channel, tests
// add layers and keys on top, and the keys are read back as plain values for comparison. A layer
// has to be made before a curve can be keyed in it, and keying always goes to the current
// mChannel.
struct ConverterAnimationTest : ConverterTest
{
    ConverterAnimationTest() : mScene(OzmScene::Create(mManager, "scene"))
    {
        mStack = OzmAnimStack::Create(mScene, "take");
        mScene->ConnectSrcObject(mStack);
        mMesh = OzmMesh::Create(mScene, "mesh");
        mMesh->InitControlPoints(4);
        // Points fill a unit square row by row: i = 1 gives (1, 0), i = 2 gives (0, 1).
        for (int i = 0; i < 4; ++i) mMesh->SetControlPointAt(OzmVector4(i % 2, i / 2, 0), i);
        mMesh->BeginPolygon();
        // Swapping 3 and 2 walks the perimeter; plain index order would make the quad cross
        // itself.
        for (int c : {0, 1, 3, 2}) mMesh->AddPolygon(c);
        mMesh->EndPolygon();
        OzmNode* node = OzmNode::Create(mScene, "node");
        node->SetNodeAttribute(mMesh);
        mScene->GetRootNode()->AddChild(node);
        OzmBlendShape* blend = OzmBlendShape::Create(mScene, "blend");
        mChannel = OzmBlendShapeChannel::Create(mScene, "smile");
        blend->AddBlendShapeChannel(mChannel);
        mMesh->AddDeformer(blend);
        // A static weight unlike the key values used below, so a later 40 cannot be mistaken for a
        // key.
        Put(mChannel->DeformPercent, 40.0);
    }

    // Set reads through a pointer, so the by-value parameter supplies an addressable double that
    // matches the eOzmDouble tag.
    static void Put(OzmProperty& property, double value) { property.Set(&value, eOzmDouble); }

    OzmAnimLayer* AddLayer(const char* name)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, name);
        mStack->AddMember(layer);
        return layer;
    }

    // A curve with the values given at 0, 1, 2 .. seconds on the channel's
    // weight in layer.
    OzmAnimCurve* Key(OzmAnimLayer* layer, std::initializer_list<float> values)
    {
        OzmAnimCurveNode* node = layer->CreateCurveNode(mChannel->DeformPercent);
        OzmAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
        int second = 0;
        for (float v : values) curve->KeySetValue(curve->KeyAdd(OzmTime(second++ * OzmTime::kTicksPerSecond)), v);
        return curve;
    }

    // A null curve yields an empty list, so a missing curve shows up as a failed comparison
    // instead of a crash.
    static std::vector<float> Keys(const OzmAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i) values.push_back(curve->KeyGetValue(i));
        return values;
    }

    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmMesh* mMesh;
    OzmBlendShapeChannel* mChannel;
};

TEST_F(ConverterAnimationTest, TriangulateHandsKeyedChannelCurvesToTheNewMesh)
{
    OzmAnimLayer* keyed = AddLayer("keyed");
    OzmAnimLayer* bare = AddLayer("bare");
    OzmAnimCurve* curve = Key(keyed, {10.0f, 90.0f, 30.0f});

    auto* result = static_cast<OzmMesh*>(mConverter.Triangulate(mMesh, false));
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, mMesh);
    OzmBlendShapeChannel* channel = result->GetChannel(0, 0);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel, mChannel);
    // The copy is looked up through the source's layer: the new channel is animated in the same
    // layer, by a curve of its own.
    auto* copy = static_cast<OzmAnimCurve*>(result->GetShapeChannel(0, 0, keyed, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, curve);
    EXPECT_EQ(Keys(copy), (std::vector<float>{10.0f, 90.0f, 30.0f}));
    EXPECT_EQ(copy->KeyGetTime(2), OzmTime(2 * OzmTime::kTicksPerSecond));
    // The source keeps its own curve; the bare layer gets no curve.
    EXPECT_EQ(mMesh->GetShapeChannel(0, 0, keyed, false), curve);
    EXPECT_EQ(result->GetShapeChannel(0, 0, bare, false), nullptr);
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
}

TEST_F(ConverterAnimationTest, TransferWithoutCurvesCopiesTheWeight)
{
    AddLayer("bare");
    OzmMesh* other = OzmMesh::Create(mScene, "other");
    OzmBlendShape* blend = OzmBlendShape::Create(mScene, "otherBlend");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "otherChannel");
    blend->AddBlendShapeChannel(channel);
    other->AddDeformer(blend);

    // The channel names differ, so the pairing cannot rest on them; both channels sit at blend
    // shape 0, channel 0.
    mConverter.TransferBlendShapeAnimation(mScene, mMesh, other);
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);

    // A scene without stacks changes nothing, even without blend shapes on
    // the new geometry.
    mStack->Destroy();
    Put(mChannel->DeformPercent, 75.0);
    const int before = mManager->GetObjectCount();
    mConverter.TransferBlendShapeAnimation(mScene, mMesh, OzmMesh::Create(mManager, "bare"));
    // The one extra object is the mesh created in the call's argument, after the count was taken;
    // the transfer itself adds none.
    EXPECT_EQ(mManager->GetObjectCount(), before + 1);
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
}

TEST_F(ConverterAnimationTest, DestroyBlendShapesReleasesChannelCurves)
{
    for (bool destroyCurves : {false, true})
    {
        SCOPED_TRACE(destroyCurves ? "destroying curves" : "keeping curves");
        // The first pass strips the mesh, so the second needs a new channel, and mChannel must
        // point to it before Key runs.
        if (!mMesh->GetChannel(0, 0))
        {
            OzmBlendShape* blend = OzmBlendShape::Create(mScene, "blend");
            mChannel = OzmBlendShapeChannel::Create(mScene, "smile");
            blend->AddBlendShapeChannel(mChannel);
            mMesh->AddDeformer(blend);
        }
        OzmAnimLayer* layer = AddLayer("layer");
        OzmAnimCurve* own = Key(layer, {0.0f, 100.0f});
        // Fetched while the channel still exists, so that its fate can be asked about afterwards.
        OzmAnimCurveNode* node = OzmAnimEvalClassic::GetPropertyCurveNode(mChannel->DeformPercent, layer);
        ASSERT_NE(node, nullptr);
        // A second curve also drives another value.
        OzmAnimCurve* shared = node->CreateCurve(node->GetName(), 0);
        OzmAnimCurveNode* other = OzmAnimCurveNode::Create(mScene, "other");
        other->AddChannel("X", 0.0);
        // This second user is what must keep the curve alive, even when curves are to be
        // destroyed.
        ASSERT_TRUE(other->ConnectToChannel(shared, 0));

        mConverter.DestroyBlendShapes(mMesh, destroyCurves);
        EXPECT_EQ(mMesh->GetDeformerCount(OzmDeformer::eBlendShape), 0);
        EXPECT_FALSE(Alive(node));
        EXPECT_EQ(Alive(own), !destroyCurves);
        // A kept curve must also be detached from the destroyed node; it can be queried only in
        // the pass that leaves it alive.
        if (!destroyCurves)
        {
            EXPECT_EQ(own->GetDstPropertyCount(), 0);
        }
        ASSERT_TRUE(Alive(shared));
        EXPECT_EQ(other->GetCurve(0), shared);
    }
}
}  // namespace
