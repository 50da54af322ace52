// The tree, names, time warps and layer chains of legacy curve nodes.

#include <vector>

#include "vf_curve_node_fixture.h"

namespace {

using VFCurveNodeTree = VFCurveNodeTest;

// The walk starts at the node passed in, not at the base of its chain, so a call on a middle layer
// lists that layer and the later ones. A null node gives an empty list.
std::vector<int> LayerIds(VFCurveNode* node)
{
    std::vector<int> ids;
    for (; node; node = node->GetNextLayer()) ids.push_back(node->GetLayerId());
    return ids;
}

TEST_F(VFCurveNodeTree, ChildrenAreFoundByNameAndIndexAndUnlinkWhenDeleted)
{
    VFCurveNode root("T", "T", nullptr, 0, 0);
    root.Add(MakeConstant("X", 1.0f));
    root.Add(MakeConstant("Y", 2.0f));
    root.Add(MakeConstant("Z", 3.0f));

    EXPECT_EQ(root.Get(-1), nullptr);
    EXPECT_EQ(root.Get(3), nullptr);
    // The child is named "X", so finding it as "x" pins down that the lookup ignores case. A name
    // that is not there gives -1 rather than an index that Get would have to reject.
    EXPECT_EQ(root.Find("x"), 0);
    EXPECT_EQ(root.Find("w"), -1);
    EXPECT_EQ(root.Find(root.Get(2)), 2);

    // Out-of-range removals are ignored.
    EXPECT_EQ(root.Remove(3), nullptr);
    root.Delete(-1);
    root.Delete(7);
    EXPECT_EQ(root.GetCount(), 3);

    // A deleted child leaves its parent's list; the others move down.
    delete root.Get(1);
    // This stops the test on failure, because the next line reads through Get(1), which is null
    // when the list is too short.
    ASSERT_EQ(root.GetCount(), 2);
    EXPECT_STREQ(root.Get(1)->GetName(), "Z");

    // Remove only unlinks. The caller owns the node from here on and has to delete it, and since
    // its parent is already null, that later delete leaves the root's count at 1.
    VFCurveNode* removed = root.Remove(0);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(root.GetCount(), 1);
    delete removed;
    EXPECT_EQ(root.GetCount(), 1);
}

TEST_F(VFCurveNodeTree, AddSortedKeepsNameOrderAndLinksTheParent)
{
    VFCurveNode root("root", "root", nullptr, 0, 0);
    // The names go in out of order and in mixed case. Plain byte order would give C, D, a, b; the
    // expected a, b, C, D shows that the sort ignores case.
    for (const char* name : {"b", "D", "a", "C"}) root.AddSorted(new VFCurveNode(name, name, nullptr, 0, 0));
    ASSERT_EQ(root.GetCount(), 4);
    const char* expected[4] = {"a", "b", "C", "D"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(root.Get(i)->GetName(), expected[i]);
        EXPECT_EQ(root.Get(i)->GetParent(), &root);
    }
    // The child unlinks itself, so the parent never holds a dead pointer.
    delete root.Get(2);
    EXPECT_EQ(root.GetCount(), 3);
    EXPECT_EQ(root.Find("C"), -1);
}

TEST_F(VFCurveNodeTree, FindNodeMatchesNamesAndTheLocalTransformTypes)
{
    VFCurveNode root("root", "root", nullptr, 0, 0);
    VFCurveNode* group = new VFCurveNode("Transform", "Transform", nullptr, 0, 0);
    root.Add(group);
    VFCurveNode* rotation = new VFCurveNode("Lcl Rotation", "Lcl Rotation", VFCurveDataTypeLclRotation, 2, 0);
    group->Add(rotation);
    VFCurveNode* visibility = new VFCurveNode("Visibility", "Visibility", nullptr, 0, 0);
    root.Add(visibility);

    // "R" is nobody's name here: it reaches the node through its local rotation type, and from two
    // levels up. "T" stays null because no node has that name or a matching type, and "root" stays
    // null because the search leaves out the node it starts from.
    EXPECT_EQ(root.FindNode("R"), rotation);
    EXPECT_EQ(root.FindNode("visibility"), visibility);
    EXPECT_EQ(root.FindNode("T"), nullptr);
    EXPECT_EQ(root.FindNode("root"), nullptr);
    // Unlike FindNode, this search stops at direct children. The rotation node is a grandchild of
    // the root, so only the group finds it.
    EXPECT_EQ(root.FindByDataType(VFCurveDataTypeLclRotation), nullptr);
    EXPECT_EQ(group->FindByDataType(VFCurveDataTypeLclRotation), rotation);
    EXPECT_TRUE(root.IsChild(rotation, true));
    EXPECT_FALSE(root.IsChild(rotation, false));
}

TEST_F(VFCurveNodeTree, CreateNamesTheUserNameAndLooksUpTheType)
{
    // A time warp gets an empty user name, while another type given by pointer reuses the node
    // name. The overload that takes a type name looks the type up, and an unknown name still
    // creates a node, only with a null type.
    VFCurveNode* warp = VFCurveNode::Create("Warp", VFCurveDataTypeTimeWarp, 0, 0);
    VFCurveNode* number = VFCurveNode::Create("Weight", VFCurveDataTypeNumber, 0, 0);
    VFCurveNode* named = VFCurveNode::Create("R", "Rotation", "Lcl Rotation", 2, 0);
    VFCurveNode* unknown = VFCurveNode::Create("Q", "Q", "No such type", 0, 0);
    EXPECT_STREQ(warp->GetUserName(), "");
    EXPECT_STREQ(number->GetUserName(), "Weight");
    EXPECT_EQ(named->GetDataType(), VFCurveDataTypeLclRotation);
    EXPECT_STREQ(named->GetUserName(), "Rotation");
    EXPECT_EQ(unknown->GetDataType(), nullptr);
    for (VFCurveNode* n : {warp, number, named, unknown}) delete n;
}

TEST_F(VFCurveNodeTree, QuaternionTypeAddsAndRotationTypeRemovesTheW)
{
    VFCurveNode* node = MakeRotation({{0.0, 1.0f, 2.0f, 3.0f}});
    // MakeRotation built the leaves X, Y and Z, so the fourth child is appended at index 3 and the
    // existing indexes stay valid. Its curve exists but has no keys.
    node->SetLayerType(VFCurveNode::eLayerQuaternion);
    ASSERT_EQ(node->GetCount(), 4);
    VFCurveNode* w = node->Get(3);
    EXPECT_STREQ(w->GetName(), "W");
    EXPECT_EQ(w->GetDataType(), VFCurveDataTypeNumber);
    ASSERT_NE(w->GetCurve(), nullptr);
    EXPECT_EQ(w->GetCurve()->KeyGetCount(), 0);
    EXPECT_EQ(w->GetParent(), node);

    node->SetLayerType(VFCurveNode::eLayerRotation);
    EXPECT_EQ(node->GetCount(), 3);
    // Other widths are left alone.
    VFCurveNode pair("P", "P", nullptr, 0, 0);
    // One child is not the three that the change of type extends, so no W may appear.
    pair.Add(MakeConstant("A", 0.0f));
    pair.SetLayerType(VFCurveNode::eLayerQuaternion);
    EXPECT_EQ(pair.GetCount(), 1);
    delete node;
}

TEST_F(VFCurveNodeTree, EnsureLayerInsertsInIdOrder)
{
    VFCurveNode* base = MakeConstant("A", 1.0f);
    base->AddLayer(1, true);
    // Layer 3 is added to layer 1 and not to the base, which leaves a gap at 2 for EnsureLayer to
    // fill.
    base->GetNextLayer()->AddLayer(3, true);
    ASSERT_EQ(LayerIds(base), (std::vector<int>{0, 1, 3}));

    base->EnsureLayer(2);
    EXPECT_EQ(LayerIds(base), (std::vector<int>{0, 1, 2, 3}));
    // Ids already in the chain, the base's own 0 included, must not add a second layer.
    base->EnsureLayer(1);
    base->EnsureLayer(0);
    EXPECT_EQ(LayerIds(base), (std::vector<int>{0, 1, 2, 3}));
    // An id past the end is appended without filling the gap, so FindLayer(4) below still gives
    // null.
    base->EnsureLayer(5);
    EXPECT_EQ(LayerIds(base), (std::vector<int>{0, 1, 2, 3, 5}));

    VFCurveNode* two = base->FindLayer(2);
    ASSERT_NE(two, nullptr);
    // The reference points at the base of the chain, not at layer 1, which comes just before.
    EXPECT_EQ(two->GetLayerReference(), base);
    EXPECT_NE(two->GetCurve(), nullptr);
    EXPECT_EQ(base->FindLayer(4), nullptr);
    delete base;
}

TEST_F(VFCurveNodeTree, AddedLayersStartNeutral)
{
    struct Case
    {
        int mType;
        int mChildren;
        std::vector<float> mDefaults;
    };
    // Types 0 and 3 expect all zeros and all ones; type 4 expects zeros with a 1 in the fourth
    // place.
    const Case cases[] = {
        {0, 3, {0.0f, 0.0f, 0.0f}},
        {3, 3, {1.0f, 1.0f, 1.0f}},
        {4, 4, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        VFCurveNode node("N", "N", nullptr, 0, 0);
        // The base children hold 5, a value no case expects, so a layer that copied the base
        // instead of starting neutral would fail.
        for (int i = 0; i < c.mChildren; ++i) node.Add(MakeConstant("C", 5.0f));
        node.SetLayerType(c.mType);
        VFCurveNode* layer = node.AddLayer(1, true);
        ASSERT_EQ(layer->GetCount(), c.mChildren);
        for (int i = 0; i < c.mChildren; ++i)
        {
            // The layer's curves have no keys, so the value read here is the curve's default.
            EXPECT_EQ(layer->Get(i)->GetCurve()->GetValue(), c.mDefaults[size_t(i)]);
            EXPECT_EQ(layer->Get(i)->GetCurve()->KeyGetCount(), 0);
        }
    }
}

TEST_F(VFCurveNodeTree, CloneCopiesTheTreeWithOrWithoutKeys)
{
    VFCurveNode* node = MakeRotation({{0.0, 1.0f, 2.0f, 3.0f}, {1.0, 4.0f, 5.0f, 6.0f}});
    node->SetRotationOrder(4);
    node->SetQuaternionInterpolation(eQuatInterpSlerp);

    VFCurveNode* full = node->Clone(false);
    // Here the curves are created without keys, the clone takes layer id 2 and it refers back to
    // its source. The next call, with the third argument false, leaves the leaves without curves.
    VFCurveNode* empty = node->Clone(false, false, true, 2);
    VFCurveNode* bare = node->Clone(false, false, false, -1);
    VFCurveNode* shared = node->Clone(true);
    ASSERT_EQ(full->GetCount(), 3);
    EXPECT_EQ(full->Get(1)->GetCurve()->KeyGetCount(), 2);
    EXPECT_NE(full->Get(1)->GetCurve(), node->Get(1)->GetCurve());
    EXPECT_EQ(full->GetRotationOrder(), 4);
    EXPECT_EQ(full->GetQuaternionInterpolation(), eQuatInterpSlerp);
    EXPECT_EQ(empty->Get(0)->GetCurve()->KeyGetCount(), 0);
    EXPECT_EQ(empty->GetLayerId(), 2);
    EXPECT_EQ(empty->GetLayerReference(), node);
    EXPECT_EQ(bare->Get(0)->GetCurve(), nullptr);
    EXPECT_EQ(shared->GetNameRecord(), node->GetNameRecord());
    // The count of 2 is the source plus the one sharing clone; the other three clones hold no
    // reference to this name record.
    EXPECT_EQ(shared->GetNameRecord()->mRefCount, 2);
    for (VFCurveNode* n : {full, empty, bare, shared, node}) delete n;
}

TEST_F(VFCurveNodeTree, SharedTimeWarpLivesUntilItsLastHolder)
{
    VFCurveNode* warp = MakeConstant("Warp", 1.0f);
    VFCurveNode* a = MakeConstant("A", 0.0f);
    VFCurveNode* b = MakeConstant("B", 0.0f);
    EXPECT_TRUE(a->SetTimeWarp(warp));
    EXPECT_TRUE(b->SetTimeWarp(warp));
    // Each accepted SetTimeWarp adds one reference. The holders release the warp, so the test must
    // not delete it.
    EXPECT_EQ(warp->GetReferenceCount(), 2);
    delete a;
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetTimeWarp()->GetCurve()->KeyGetCount(), 1);
    // ASan reports a leak or a double free if the count goes wrong.
    delete b;
}

TEST_F(VFCurveNodeTree, TimeWarpsThatLeadBackAreRefused)
{
    VFCurveNode* parent = new VFCurveNode("P", "P", nullptr, 0, 0);
    VFCurveNode* child = MakeConstant("C", 0.0f);
    parent->Add(child);
    VFCurveNode* w1 = MakeConstant("W1", 0.0f);
    VFCurveNode* w2 = MakeConstant("W2", 0.0f);

    // Refused in turn are a warp on itself, a loop of two (w1 to w2 and back) and a node's own
    // parent. A refused call takes no reference, hence the zero counts below.
    EXPECT_FALSE(w1->SetTimeWarp(w1));
    EXPECT_TRUE(w1->SetTimeWarp(w2));
    EXPECT_FALSE(w2->SetTimeWarp(w1));
    EXPECT_FALSE(child->SetTimeWarp(parent));
    EXPECT_EQ(w1->GetReferenceCount(), 0);
    EXPECT_EQ(parent->GetReferenceCount(), 0);
    EXPECT_EQ(w2->GetTimeWarp(), nullptr);

    // One slot is enough because the child is a leaf. The call has to return, which a warp leading
    // back to the child could prevent.
    double v[1];
    child->Evaluate(v, Sec(1.0));
    delete parent;
    // w2 is held only by w1 and goes with it, so it gets no delete of its own.
    delete w1;
}

TEST_F(VFCurveNodeTree, ResamplingPeriodIsOneThirtiethOfASecond)
{
    // 30 periods of 4704000 make 141120000 time units in a second.
    EXPECT_EQ(VFCurveSettings::GetResamplingPeriod().Get(), 4704000);
}

}  // namespace
