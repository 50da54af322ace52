// The oldest native version's shape names and weight animation: curve nodes
// of the take renamed with the shapes, and legacy channel curves merged onto
// the weight properties.

#include <gtest/gtest.h>

#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "objects/data_type.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Sets up a scene with one stack and one animation layer, since curves can't be made for a
// geometry outside a scene. The stack's name, "Take 001", is what the tests pass to
// BeginLegacyShapeNames and EndLegacyShapeNames to select it.
struct LegacyShapeAnimationTest : SceneFixture
{
    LegacyShapeAnimationTest() : mScene(OzmScene::Create(mManager, "scene"))
    {
        mStack = OzmAnimStack::Create(mScene, "Take 001");
        mScene->ConnectSrcObject(mStack);
        mLayer = OzmAnimLayer::Create(mScene, "base");
        // The layer has to be a member of the stack: the renaming looks up curve nodes in the
        // first layer of the named take.
        mStack->AddMember(mLayer);
    }

    // A geometry on a node of the scene with one channel per target name.
    template <class T>
    T* MakeGeometry(std::initializer_list<const char*> targets)
    {
        T* geometry = T::Create(mScene, "g");
        OzmNode* node = OzmNode::Create(mScene, "n");
        // The shape renaming needs a geometry that sits on a node; without one
        // BeginLegacyShapeNames does nothing.
        node->SetNodeAttribute(geometry);
        mScene->GetRootNode()->AddChild(node);
        OzmBlendShape* blend = OzmBlendShape::Create(mScene, "bs");
        for (const char* name : targets)
        {
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, name);
            blend->AddBlendShapeChannel(channel);
            // Channel and target shape share one name, so the tests can look for "smile" without
            // caring which of the two supplied it.
            channel->AddTargetShape(OzmShape::Create(mScene, name));
        }
        geometry->AddDeformer(blend);
        return geometry;
    }

    // An animatable double property of the geometry keyed with value at 0.
    OzmAnimCurve* KeyedProperty(OzmGeometry* geometry, const char* name, float value)
    {
        // The property must exist before FindProperty can return it.
        geometry->EnsureAnimatableDoubleProperty(name);
        OzmProperty property = geometry->FindProperty(name);
        // Passing true creates the curve, and with it the curve node in mLayer, if the property
        // has none yet. Callers assert on the returned pointer, so a null is passed on and not
        // keyed.
        OzmAnimCurve* curve = property.GetCurve(mLayer, true);
        if (curve) curve->KeySetValue(curve->KeyAdd(OzmTime(0)), value);
        return curve;
    }

    // Gathers the curves of one channel in order so they can be compared as a whole; a null node
    // gives an empty list.
    static std::vector<OzmAnimCurve*> Curves(OzmAnimCurveNode* node, int channel)
    {
        std::vector<OzmAnimCurve*> curves;
        for (int i = 0; node && i < node->GetCurveCount(channel); ++i) curves.push_back(node->GetCurve(channel, i));
        return curves;
    }

    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
};

TEST_F(LegacyShapeAnimationTest, TakeCurveNodesFollowTheShapeNames)
{
    OzmGeometry* geometry = MakeGeometry<OzmGeometry>({"smile", "frown"});
    OzmBlendShapeChannel* animated = geometry->GetChannel(0, 0);
    ASSERT_NE(animated->DeformPercent.GetCurve(mLayer, true), nullptr);
    OzmAnimCurveNode* node = animated->DeformPercent.GetCurveNode(mLayer);
    ASSERT_NE(node, nullptr);
    // A name that neither step would produce, so each later name is known to come from the
    // renaming.
    node->SetName("percent");

    // Begin trades names: the shapes become "Shape 01" and "Shape 02" by position, while the curve
    // node takes the name the shape had.
    geometry->BeginLegacyShapeNames("Take 001");
    EXPECT_STREQ(geometry->GetShape(0, 0, 0)->GetName(), "Shape 01");
    EXPECT_STREQ(geometry->GetShape(0, 1, 0)->GetName(), "Shape 02");
    // The curve node in the take's first layer carries the shape's own name.
    EXPECT_STREQ(node->GetName(), "smile");

    // End gives the shapes their names back and leaves the curve node with the numbered name plus
    // " (Shape)". The node isn't returned to "percent".
    geometry->EndLegacyShapeNames("Take 001");
    EXPECT_STREQ(geometry->GetShape(0, 0, 0)->GetName(), "smile");
    EXPECT_STREQ(node->GetName(), "Shape 01 (Shape)");
    // A shape without animation gets its name back too.
    EXPECT_STREQ(geometry->GetShape(0, 1, 0)->GetName(), "frown");
}

TEST_F(LegacyShapeAnimationTest, AnotherTakeLeavesTheCurveNodesAlone)
{
    OzmGeometry* geometry = MakeGeometry<OzmGeometry>({"smile"});
    OzmProperty& percent = geometry->GetChannel(0, 0)->DeformPercent;
    ASSERT_NE(percent.GetCurve(mLayer, true), nullptr);
    OzmAnimCurveNode* node = percent.GetCurveNode(mLayer);
    // The node's name from its creation is the reference here, as no step for another take should
    // touch it.
    const OzmString before(node->GetName());

    // No stack has this name, so only the shapes are renamed and restored; the renaming of shapes
    // doesn't depend on finding the take.
    geometry->BeginLegacyShapeNames("Take 002");
    EXPECT_STREQ(geometry->GetShape(0, 0, 0)->GetName(), "Shape 01");
    EXPECT_EQ(OzmString(node->GetName()), before);
    geometry->EndLegacyShapeNames("Take 002");
    EXPECT_STREQ(geometry->GetShape(0, 0, 0)->GetName(), "smile");
    EXPECT_EQ(OzmString(node->GetName()), before);
}

TEST_F(LegacyShapeAnimationTest, MeshesKeepTheirShapeNamesAndUseTheWeightProperty)
{
    OzmMesh* mesh = MakeGeometry<OzmMesh>({"smile"});
    // A geometry property named after the shape comes before the channel's
    // percentage.
    ASSERT_NE(KeyedProperty(mesh, "smile", 1.0f), nullptr);
    OzmAnimCurveNode* weightNode = mesh->FindProperty("smile").GetCurveNode(mLayer);
    ASSERT_NE(weightNode, nullptr);
    weightNode->SetName("weight");

    mesh->BeginLegacyShapeNames("Take 001");
    // Unlike on a plain geometry, the shape isn't numbered, so the legacy channel name is built
    // from "smile" itself and not from "Shape 01".
    EXPECT_STREQ(mesh->GetShape(0, 0, 0)->GetName(), "smile");
    EXPECT_STREQ(mesh->GetLegacyChannelName(0), "smile (Shape)");
    EXPECT_STREQ(weightNode->GetName(), "smile");
    mesh->EndLegacyShapeNames("Take 001");
    EXPECT_STREQ(mesh->GetShape(0, 0, 0)->GetName(), "smile");
    // The node of the geometry's own "smile" property is the one renamed, to the shape's name at
    // Begin and to the legacy channel name at End.
    EXPECT_STREQ(weightNode->GetName(), "smile (Shape)");
}

TEST_F(LegacyShapeAnimationTest, EndWithoutBeginChangesNothing)
{
    OzmGeometry* geometry = MakeGeometry<OzmGeometry>({"smile"});
    OzmProperty& percent = geometry->GetChannel(0, 0)->DeformPercent;
    ASSERT_NE(percent.GetCurve(mLayer, true), nullptr);
    OzmAnimCurveNode* node = percent.GetCurveNode(mLayer);
    node->SetName("percent");
    // End relies on what Begin recorded. With nothing recorded, both the shape and the curve node
    // keep their names.
    geometry->EndLegacyShapeNames("Take 001");
    EXPECT_STREQ(geometry->GetShape(0, 0, 0)->GetName(), "smile");
    EXPECT_STREQ(node->GetName(), "percent");
}

TEST_F(LegacyShapeAnimationTest, LegacyChannelCurvesMergeOntoTheWeight)
{
    // A legacy channel is recognised by either form: the shape's own name or its number, each
    // followed by " (Shape)".
    for (const char* legacyName : {"smile (Shape)", "Shape 01 (Shape)"})
    {
        SCOPED_TRACE(legacyName);
        OzmGeometry* geometry = MakeGeometry<OzmGeometry>({"smile"});
        OzmAnimCurve* own = KeyedProperty(geometry, "smile", 1.0f);
        OzmAnimCurve* legacy = KeyedProperty(geometry, legacyName, 2.0f);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(legacy, nullptr);
        OzmAnimCurveNode* into = geometry->FindProperty("smile").GetCurveNode(mLayer);
        OzmProperty legacyProperty = geometry->FindProperty(legacyName);

        geometry->ImportLegacyShapeAnimation(mLayer);
        // The legacy curve joins channel 0 of the weight's node behind the curve already there,
        // and it is the same curve object, not a copy.
        EXPECT_EQ(Curves(into, 0), (std::vector<OzmAnimCurve*>{own, legacy}));
        EXPECT_EQ(legacyProperty.GetCurveNode(mLayer), nullptr);
        // Only the weight's node is left in the layer; the legacy property's node is gone once its
        // curve has moved.
        EXPECT_EQ(mLayer->GetMemberCount(OzmAnimCurveNode::ClassId), 1);
        // Both passes share mLayer, so this node has to go or the second pass would count two
        // nodes where it expects one.
        into->Destroy();
    }
}

TEST_F(LegacyShapeAnimationTest, MergeRefusals)
{
    // A mesh merges nothing.
    OzmMesh* mesh = MakeGeometry<OzmMesh>({"smile"});
    ASSERT_NE(KeyedProperty(mesh, "smile", 1.0f), nullptr);
    ASSERT_NE(KeyedProperty(mesh, "smile (Shape)", 2.0f), nullptr);
    mesh->ImportLegacyShapeAnimation(mLayer);
    EXPECT_NE(mesh->FindProperty("smile (Shape)").GetCurveNode(mLayer), nullptr);

    // Nor a weight without a curve node in the layer, nor a legacy channel
    // whose node has other channels.
    OzmGeometry* geometry = MakeGeometry<OzmGeometry>({"smile", "frown"});
    // The weight property exists but gets no curve, so it has no curve node to merge the legacy
    // curve into.
    geometry->EnsureAnimatableDoubleProperty("smile");
    ASSERT_NE(KeyedProperty(geometry, "smile (Shape)", 2.0f), nullptr);
    ASSERT_NE(KeyedProperty(geometry, "frown", 1.0f), nullptr);
    // A three-component property stands in for the legacy channel. Only its "X" is keyed, yet its
    // node has more than one channel and must be left alone.
    OzmProperty vector = OzmProperty::Create(geometry, OzmDouble3DT, "frown (Shape)");
    vector.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    ASSERT_NE(vector.GetCurve(mLayer, "X", true), nullptr);
    // The count is taken after all the set-up, so it includes the mesh's nodes too; a merge of any
    // pair would lower it.
    const int nodes = mLayer->GetMemberCount(OzmAnimCurveNode::ClassId);
    geometry->ImportLegacyShapeAnimation(mLayer);
    EXPECT_EQ(mLayer->GetMemberCount(OzmAnimCurveNode::ClassId), nodes);
    // The "frown" weight still has just its own curve: nothing came over from the three-component
    // node.
    EXPECT_EQ(geometry->FindProperty("frown").GetCurveNode(mLayer)->GetCurveCount(0), 1);

    // Nothing for a null layer.
    geometry->ImportLegacyShapeAnimation(nullptr);
    EXPECT_EQ(mLayer->GetMemberCount(OzmAnimCurveNode::ClassId), nodes);
}
}  // namespace
