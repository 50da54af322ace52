/*
 * Tests the camera switcher: its name list, its default index, copying, and the static Replace,
 * which puts a new switcher in a pointer slot and destroys the old one together with its node.
 * Lifetime is checked by counting live nodes and switchers before and after, and memory by
 * counting blocks while the hooks object is in place. The slot must start as null, since Replace
 * looks at the switcher it holds before overwriting it.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/node.h"
#include "support/counting_hooks.h"

namespace {
using CameraSwitcherTest = SceneFixture;

// The caller gets the switcher alone; its node is reached through GetNode(0) and goes when Replace
// drops the switcher.
OzmCameraSwitcher* OnNode(OzmManager* manager, const char* name)
{
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(manager, name);
    OzmNode::Create(manager, name)->SetNodeAttribute(switcher);
    return switcher;
}

int Live(const OzmClassId& classId)
{
    return classId.GetInstanceRef();
}
}  // namespace

TEST_F(CameraSwitcherTest, NewSwitcherAndNameList)
{
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(mManager, "switcher");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 1);
    EXPECT_TRUE(switcher->CameraIndex.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_EQ(switcher->GetAttributeType(), OzmNodeAttribute::eCameraSwitcher);
    EXPECT_EQ(switcher->GetTypeFlags().GetCount(), 0);
    EXPECT_EQ(switcher->GetCameraNameListCount(), 0);
    switcher->ClearCameraNameList();
    EXPECT_EQ(switcher->GetCameraNameListCount(), 0);

    EXPECT_EQ(switcher->AppendCameraName("a"), 0);
    EXPECT_EQ(switcher->AppendCameraName("b"), 1);
    // A null name still takes a slot and is stored as an empty string, so a null result from
    // GetCameraNameAt means the index is out of range.
    EXPECT_EQ(switcher->AppendCameraName(nullptr), 2);
    EXPECT_STREQ(switcher->GetCameraNameAt(1), "b");
    EXPECT_STREQ(switcher->GetCameraNameAt(2), "");
    EXPECT_EQ(switcher->GetCameraNameAt(3), nullptr);
    EXPECT_EQ(switcher->GetCameraNameAt(-1), nullptr);

    // The index is not checked against the list: 4 is kept with three names present.
    switcher->SetDefaultCameraIndex(4);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 4);
    switcher->ClearCameraNameList();
    EXPECT_EQ(switcher->GetCameraNameListCount(), 0);
}

TEST_F(CameraSwitcherTest, CopyReplacesNamesWithIndependentCopies)
{
    OzmCameraSwitcher* source = OzmCameraSwitcher::Create(mManager, "source");
    OzmCameraSwitcher* target = OzmCameraSwitcher::Create(mManager, "target");
    source->AppendCameraName("one");
    source->AppendCameraName("two");
    source->SetDefaultCameraIndex(2);
    target->AppendCameraName("old");

    target->CopyFrom(*source);
    ASSERT_EQ(target->GetCameraNameListCount(), 2);
    EXPECT_STREQ(target->GetCameraNameAt(0), "one");
    EXPECT_STREQ(target->GetCameraNameAt(1), "two");
    // Addresses are compared here, not text: the target must hold its own copy, as the source is
    // destroyed next.
    EXPECT_NE(target->GetCameraNameAt(0), source->GetCameraNameAt(0));
    EXPECT_EQ(target->GetDefaultCameraIndex(), 2);
    source->Destroy();
    EXPECT_STREQ(target->GetCameraNameAt(1), "two");

    // A source of another class leaves the names as they are.
    target->CopyFrom(*OzmNull::Create(mManager, "null"));
    EXPECT_EQ(target->GetCameraNameListCount(), 2);
}

TEST_F(CameraSwitcherTest, NamesGoThroughTheHooksAndAreFreed)
{
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(mManager, "switcher");
    OzmCountingHooks hooks;
    for (int i = 0; i < 20; ++i) switcher->AppendCameraName("a camera name long enough to need a block");
    EXPECT_GE(OzmCountingHooks::Blocks(), 40);  // each name and its text
    // Growing the list may already have freed blocks, so later frees are counted from here: 20
    // names of two blocks and one for the list make 41.
    const long long frees = OzmCountingHooks::Frees();
    switcher->ClearCameraNameList();
    EXPECT_GE(OzmCountingHooks::Frees() - frees, 41);  // and the list's block
}

TEST_F(CameraSwitcherTest, ReplacingDestroysThePreviousNode)
{
    OzmCameraSwitcher* slot = nullptr;
    OzmCameraSwitcher* first = OnNode(mManager, "first");
    OzmCameraSwitcher::Replace(slot, first);
    EXPECT_EQ(slot, first);
    // Taken with first in the slot, so making second and destroying first must cancel out.
    const int nodes = Live(OzmNode::ClassId);
    const int switchers = Live(OzmCameraSwitcher::ClassId);

    OzmCameraSwitcher* second = OnNode(mManager, "second");
    OzmCameraSwitcher::Replace(slot, second);
    EXPECT_EQ(slot, second);
    EXPECT_EQ(Live(OzmNode::ClassId), nodes);  // one made, one destroyed
    EXPECT_EQ(Live(OzmCameraSwitcher::ClassId), switchers);

    OzmCameraSwitcher::Replace(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Live(OzmCameraSwitcher::ClassId), switchers - 1);
    EXPECT_EQ(Live(OzmNode::ClassId), nodes - 1);
}

TEST_F(CameraSwitcherTest, ReplacingWithTheSameSwitcherChangesNothing)
{
    OzmCameraSwitcher* slot = nullptr;
    OzmCameraSwitcher* switcher = OnNode(mManager, "switcher");
    OzmCameraSwitcher::Replace(slot, switcher);
    OzmNode* node = switcher->GetNode(0);
    const int switchers = Live(OzmCameraSwitcher::ClassId);
    // The slot already holds this switcher; destroying the old one first would leave the slot
    // pointing at a dead object.
    OzmCameraSwitcher::Replace(slot, switcher);
    ASSERT_EQ(slot, switcher);
    EXPECT_EQ(Live(OzmCameraSwitcher::ClassId), switchers);
    EXPECT_EQ(slot->GetNode(0), node);
    EXPECT_EQ(slot->GetDefaultCameraIndex(), 1);
}

TEST_F(CameraSwitcherTest, ReplacingWithASwitcherOnTheSameNodeKeepsIt)
{
    OzmCameraSwitcher* slot = nullptr;
    OzmCameraSwitcher* first = OnNode(mManager, "switcher");
    OzmCameraSwitcher::Replace(slot, first);
    OzmNode* node = first->GetNode(0);
    OzmCameraSwitcher* second = OzmCameraSwitcher::Create(mManager, "second");
    // Now second sits on the node that first was on, so Replace must spare that node or it would
    // take second down with it.
    node->SetNodeAttribute(second);
    OzmCameraSwitcher::Replace(slot, second);
    ASSERT_EQ(slot, second);
    EXPECT_EQ(second->GetNode(0), node);
    EXPECT_EQ(second->GetDefaultCameraIndex(), 1);
}
