/*
 * Exercises the handles, accessors and static utilities that sit between scene-level animation
 * curves and the engine-level curves and curve nodes beneath them. Tests build a scene curve, wrap
 * it in a handle or accessor, change or release that wrapper, and then read the scene side again
 * to see whether curve and keys are still intact. The later tests put layers on one shared stack
 * and run the utilities on a node's properties, so the order in which layers and curve nodes are
 * made decides the outcome. Handles do not clean up by themselves here: the tests release them
 * explicitly, a user of a time warp before the warp itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "anim_curve_filter_fixture.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/anim_utilities.h"
#include "animation/curve/vf_curve.h"
#include "animation/legacy/anim_curve_accessor.h"
#include "animation/legacy/anim_curve_node_handle.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/ptr_pair_set.h"
#include "scenegraph/node.h"

namespace {
class AnimUtilitiesTest : public CurveFilterFixture
{
protected:
    AnimUtilitiesTest() : mNode(OzmNode::Create(mScene, "n"))
    {
        // The name counts: the time warp test registers its take object map under the same "take",
        // and the lookup goes from the stack to the map by that name.
        mStack = OzmAnimStack::Create(mScene, "take");
        mScene->ConnectSrcObject(mStack);
    }

    // Layers join the stack in call order, so the first call in a test supplies the base layer and
    // later calls stack on top of it.
    OzmAnimLayer* Layer(const char* name)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, name);
        mStack->AddMember(layer);
        return layer;
    }

    OzmNode* mNode;
    OzmAnimStack* mStack;
};
}  // namespace

TEST_F(AnimUtilitiesTest, CreateTimeWarpUsesTheFallbackNameAndLeavesTheCurveToItsObject)
{
    OzmAnimCurve* curve = Curve({{0.0, 0.0f}, {1.0, 2.0f}});
    OzmAnimCurveNodeHandle warp = OzmAnimCurveNodeHandle::CreateTimeWarp(curve, "warp1");
    ASSERT_FALSE(warp.IsEmpty());
    // The engine node stays unnamed; the label is kept as the user name. The passed "warp1" is
    // used because this curve has no name of its own, whereas the curve called "speed" further
    // down wins over "warp2".
    EXPECT_STREQ(warp.GetNode()->GetName(), "");
    EXPECT_STREQ(warp.GetUserName(), "warp1");
    EXPECT_EQ(warp.GetNode()->GetDataType(), VFCurveDataTypeTimeWarp);
    // Index -1 means the curve held by the node itself; indices from 0 upwards go to the children,
    // as the tree in the next test shows.
    EXPECT_EQ(warp.GetCurve(-1), curve->GetVFCurve());

    // A node taking it as time warp and going again leaves it alive.
    OzmAnimCurveNodeHandle user = OzmAnimCurveNodeHandle::Create("T");
    ASSERT_TRUE(user.GetNode()->SetTimeWarp(warp.GetNode()));
    EXPECT_EQ(user.GetTimeWarp().GetNode(), warp.GetNode());
    user.Release();
    EXPECT_TRUE(user.IsEmpty());
    warp.Release();
    // The curve still has its engine and keys.
    EXPECT_EQ(curve->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(curve->Evaluate(Seconds(1.0)), 2.0f);

    OzmAnimCurve* named = OzmAnimCurve::Create(mScene, "speed");
    OzmAnimCurveNodeHandle namedWarp = OzmAnimCurveNodeHandle::CreateTimeWarp(named, "warp2");
    EXPECT_STREQ(namedWarp.GetUserName(), "speed");
    namedWarp.Release();
    // A scene object that is not a curve cannot become a time warp, and the caller gets an empty
    // handle to test for.
    EXPECT_TRUE(OzmAnimCurveNodeHandle::CreateTimeWarp(mNode, "x").IsEmpty());
}

TEST_F(AnimUtilitiesTest, ReleaseDeletesTreesAndHandsMirrorsBack)
{
    // A tree: its children's curves go with it.
    OzmAnimCurveNodeHandle tree = OzmAnimCurveNodeHandle::Create("T");
    for (const char* name : {"X", "Y"})
    {
        VFCurveNode* leaf = VFCurveNode::Create(name, static_cast<VFCurveDataType*>(nullptr), 0, 0);
        leaf->SetCurve(VFCurveCreate(), true);
        tree.GetNode()->Add(leaf);
    }
    EXPECT_EQ(tree.GetChildCount(), 2);
    EXPECT_NE(tree.GetCurve(1), nullptr);
    // With two children, 1 is the last valid index. Index 2 is answered with a null curve or an
    // empty handle, so callers may probe past the end.
    EXPECT_EQ(tree.GetCurve(2), nullptr);
    EXPECT_TRUE(tree.GetChild(2).IsEmpty());
    EXPECT_EQ(tree.FindNode("Y").GetNode(), tree.GetChild(1).GetNode());
    tree.Release();

    // A leaf gives its curve back first.
    OzmAnimCurve* curve = Curve({{0.0, 1.0f}});
    OzmAnimCurveNodeHandle leaf = OzmAnimCurveNodeHandle::Create("L");
    leaf.SetCurve(curve->GetVFCurve(), -1);
    leaf.Release();
    // Evaluating after the release shows that the engine curve was detached from the deleted leaf
    // and not destroyed with it.
    EXPECT_FLOAT_EQ(curve->Evaluate(Seconds(0.0)), 1.0f);

    // A mirror goes back to its curve node; a copy of the handle then reads
    // as empty and releases nothing.
    OzmAnimCurveNode* node = Node("R", Curve({{0.0, 1.0f}}), nullptr, nullptr);
    OzmAnimCurveNodeHandle mirror = OzmAnimCurveNodeHandle::FromCurveNode(node);
    ASSERT_FALSE(mirror.IsEmpty());
    // Peeking reports the present mirror without building one. That is why it can return null
    // after the release below, where a creating getter would hide the change.
    EXPECT_EQ(mirror.GetNode(), node->PeekVFCurveNode());
    OzmAnimCurveNodeHandle copy = mirror;
    mirror.Release();
    EXPECT_EQ(node->PeekVFCurveNode(), nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    copy.Release();

    // A mirror dropped by a connection change, or a curve node destroyed,
    // leaves the handle empty.
    OzmAnimCurveNodeHandle again = OzmAnimCurveNodeHandle::FromCurveNode(node);
    node->ConnectToChannel(Curve({{0.0, 2.0f}}), 1);
    EXPECT_TRUE(again.IsEmpty());
    // The earlier handle was emptied by the new connection, so a fresh one is taken. Its curve
    // node is then destroyed under it, and the closing release has to cope with having nothing
    // left.
    OzmAnimCurveNodeHandle last = OzmAnimCurveNodeHandle::FromCurveNode(node);
    node->Destroy();
    EXPECT_TRUE(last.IsEmpty());
    last.Release();
}

TEST_F(AnimUtilitiesTest, AccessorReadsBothKindsOfCurve)
{
    // A node is neither kind of curve, so this accessor holds nothing and answers every query here
    // with a fixed default.
    OzmAnimCurveAccessor none(mNode);
    EXPECT_EQ(none.GetVFCurve(), nullptr);
    EXPECT_EQ(none.GetPreExtrapolation(), 1);
    EXPECT_EQ(none.GetPostExtrapolationCount(), 0);
    EXPECT_EQ(none.KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(none.GetValue(), 0.0f);

    OzmAnimCurve* curve = Curve({{0.0, 1.0f}, {1.0, 3.0f}});
    OzmAnimCurveNode* node = Node("R", curve, nullptr, nullptr);
    // Fetched before the engine is swapped, so that the check below looks at a mirror which
    // already existed and had to be updated.
    VFCurveNode* mirror = node->GetVFCurveNode();
    OzmAnimCurveAccessor modern(curve);
    EXPECT_TRUE(modern.IsModern());
    EXPECT_EQ(modern.KeyGetCount(), 2);

    // A legacy curve read elsewhere becomes the curve's engine; the mirror
    // follows it.
    VFCurve* read = VFCurveCreate();
    // One key here against two in the scene curve: a count of 1 after the swap proves that the
    // engine was replaced and not merged.
    read->KeyInsert(Seconds(0.0));
    read->SetPostExtrapolation(VFCurve::eRepetition);
    OzmAnimCurveAccessor legacy(read);
    EXPECT_FALSE(legacy.IsModern());
    EXPECT_EQ(legacy.GetPostExtrapolation(), int(VFCurve::eRepetition));
    modern.SetVFCurve(read);
    EXPECT_EQ(curve->GetVFCurve(), read);
    EXPECT_EQ(curve->KeyGetCount(), 1);
    EXPECT_EQ(int(curve->GetPostExtrapolation()), int(VFCurve::eRepetition));
    EXPECT_EQ(mirror->Get(0)->GetCurve(), read);

    OzmAnimCurve* target = OzmAnimCurve::Create(mScene, "");
    modern.SetValue(4.5);
    // The copy carries the key as well as the plain value, so the target ends up with one key and
    // 4.5.
    modern.CopyInto(target);
    EXPECT_EQ(target->KeyGetCount(), 1);
    EXPECT_FLOAT_EQ(OzmAnimCurveAccessor(target).GetValue(), 4.5f);
}

TEST_F(AnimUtilitiesTest, AnimationTestsLookAtTheFirstCurveNode)
{
    OzmAnimLayer* base = Layer("base");
    EXPECT_FALSE(OzmAnimUtilities::IsAnimated(mNode));
    OzmAnimCurveNode* first = base->CreateCurveNode(mNode->LclTranslation);
    // This curve has no keys but still makes its node the first one on the property. The keyed Y
    // curve on the second layer is therefore not looked at, and the node counts as not animated.
    first->ConnectToChannel(OzmAnimCurve::Create(mScene, ""), 0);
    OzmAnimLayer* second = Layer("second");
    OzmAnimCurveNode* later = second->CreateCurveNode(mNode->LclTranslation);
    later->ConnectToChannel(Curve({{0.0, 1.0f}}), 1);
    EXPECT_FALSE(OzmAnimUtilities::IsAnimated(mNode));
    // A single key on any channel of the first curve node is enough. Afterwards Z answers true,
    // while Y stays false although the later curve node has a key there.
    first->ConnectToChannel(Curve({{0.0, 1.0f}}), 2);
    EXPECT_TRUE(OzmAnimUtilities::IsAnimated(mNode));
    EXPECT_TRUE(OzmAnimUtilities::IsChannelAnimated(mNode, "Lcl Translation", "Z"));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(mNode, "Lcl Translation", "Y"));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(mNode, "Lcl Translation", "Q"));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(mNode, nullptr, "Z"));
}

TEST_F(AnimUtilitiesTest, ShareLayerCurvesOnlyWhereTheSourceIsAnimated)
{
    OzmAnimLayer* base = Layer("base");
    OzmAnimLayer* second = Layer("second");
    OzmNode* other = OzmNode::Create(mScene, "m");
    OzmAnimCurveNode* source = second->CreateCurveNode(mNode->LclRotation);
    OzmAnimCurve* x = Curve({{0.0, 1.0f}});
    OzmAnimCurve* z = Curve({{0.0, 3.0f}});
    source->ConnectToChannel(x, 0);
    source->ConnectToChannel(z, 2);
    // Without a stack there are no layers to walk, so the target property gets no curve node.
    OzmAnimUtilities::ShareLayerCurves(other->LclRotation, mNode->LclRotation, nullptr);
    EXPECT_EQ(other->LclRotation.GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId)), 0);

    OzmAnimUtilities::ShareLayerCurves(other->LclRotation, mNode->LclRotation, mStack);
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    ASSERT_EQ(other->LclRotation.GetSrcObjectCount(nodes), 1);
    auto* shared = static_cast<OzmAnimCurveNode*>(other->LclRotation.GetSrcObject(nodes, 0));
    // The source has a curve node on the second layer only, so the target gets one there and
    // nothing on the base layer. The curves are the same objects, not copies: editing x afterwards
    // affects both nodes. Channel 1 has no source curve and stays unconnected.
    EXPECT_TRUE(second->IsConnectedSrcObject(shared));
    EXPECT_FALSE(base->IsConnectedSrcObject(shared));
    EXPECT_EQ(shared->GetCurve(0), x);
    EXPECT_EQ(shared->GetCurveCount(1), 0);
    EXPECT_EQ(shared->GetCurve(2), z);
}

TEST_F(AnimUtilitiesTest, ApplyTimeWarpFindsTheCurveIdInTheTakeMap)
{
    OzmAnimLayer* base = Layer("base");
    OzmAnimCurveNode* node = base->CreateCurveNode(mNode->LclTranslation);
    OzmAnimCurve* curve = Curve({{0.0, 1.0f}});
    node->ConnectToChannel(curve, 0);
    OzmAnimCurve* warpCurve = Curve({{0.0, 0.0f}, {1.0, 2.0f}});
    OzmAnimCurveNodeHandle warp = OzmAnimCurveNodeHandle::CreateTimeWarp(warpCurve, "w");
    OzmPtrPairSet set;
    // The 7 is an integer id carried in a pointer, not an address. The lookup runs from the curve
    // to id 7 in the take map, and from id 7 to the warp node in this set; both links must exist.
    set.Add(reinterpret_cast<void*>(intptr_t(7)), warp.GetNode());
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::Create("T");

    // Without a map entry nothing happens.
    OzmAnimUtilities::ApplyTimeWarp(node, handle, &set);
    EXPECT_TRUE(handle.GetTimeWarp().IsEmpty());
    OzmTakeObjectMap* map = mScene->CreateTakeObjectMap("take");
    map->mObjects.Add(curve, reinterpret_cast<void*>(intptr_t(7)));
    OzmAnimUtilities::ApplyTimeWarp(node, handle, &set);
    EXPECT_EQ(handle.GetTimeWarp().GetNode(), warp.GetNode());
    handle.Release();
    warp.Release();
}

TEST_F(AnimUtilitiesTest, ImportedLayeredRotationIsBakedUnrolledAndReduced)
{
    OzmAnimLayer* base = Layer("base");
    OzmAnimCurveNode* node = base->CreateCurveNode(mNode->LclRotation);
    OzmAnimCurve* curves[3] = {Curve({{0.0, 0.0f}, {1.0, 0.0f}}), Curve({{0.0, 0.0f}, {1.0, 0.0f}}),
                               Curve({{0.0, 170.0f}, {1.0, -170.0f}})};
    for (int c = 0; c < 3; ++c) node->ConnectToChannel(curves[c], c);
    // As a reader leaves it: a mirror with a further (empty) layer.
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::FromCurveNode(node);
    handle.GetNode()->AddLayer(1, true);
    ASSERT_NE(handle.GetNode()->GetNextLayer(), nullptr);

    std::vector<float> before;
    // Sampled before filtering, because the filter rewrites these same curves. Z falls by 340
    // degrees over 30 intervals, about 11.3 each on average, so neighbouring samples stay close
    // and can be compared one by one afterwards.
    for (int i = 0; i <= 30; ++i) before.push_back(curves[2]->Evaluate(Seconds(i / 30.0)));
    OzmAnimUtilities::FilterImportedCurveNodes(mNode, base);
    // Baked at 1/30 s into the curves the node's channels own, with the
    // same values.
    ASSERT_EQ(curves[2]->KeyGetCount(), 32);
    for (int i = 0; i <= 30; ++i) EXPECT_NEAR(curves[2]->Evaluate(Seconds(i / 30.0)), before[size_t(i)], 1e-3) << i;
    // The constant X and Y curves are reduced.
    EXPECT_EQ(curves[0]->KeyGetCount(), 0);
    handle.Release();
}
