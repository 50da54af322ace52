/*
 * Checks the control set of a character: a table of links, effectors and auxiliary effectors
 * addressed by numeric ids, plus a type and a few flags. Storing a node also records a back
 * reference on that node, and the tests follow both sides through setting, clearing and Reset. The
 * plug tests then copy a set into an object whose properties hold the nodes as connections, and
 * read it back into another character to show what survives the trip.
 */
#include <gtest/gtest.h>

#include "animation/character/character.h"
#include "animation/character/control_set.h"
#include "animation/character/control_set_plug.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/data_type.h"
#include "scenegraph/node.h"

namespace {
struct ControlSetTest : SceneFixture
{
    OzmCharacter* mCharacter = OzmCharacter::Create(mManager, "Hero");
    // A reference into mCharacter. Members are initialised in declaration order, so it has to stay
    // below it.
    OzmControlSet& mSet = mCharacter->GetControlSet();
    OzmNode* mN = OzmNode::Create(mManager, "N");
    OzmNode* mM = OzmNode::Create(mManager, "M");

    // In these tests kind 1 stands for a link, 2 for an effector and 3 for an auxiliary effector,
    // with id the slot in that table. The lookup returns an index, so 0 is already a hit and a
    // negative value means none.
    bool HasBackReference(const OzmNode* node, int kind, int id, int sub) const
    {
        return node->FindCharacterLink(mCharacter, kind, id, sub) >= 0;
    }
};

TEST_F(ControlSetTest, NewSet)
{
    EXPECT_EQ(mSet.GetType(), OzmControlSet::eNone);
    EXPECT_TRUE(mSet.GetUseAxis());
    EXPECT_FALSE(mSet.GetLockTransform());
    EXPECT_FALSE(mSet.GetLock3DPick());
    // Link ids run from 0 to 240.
    for (int id = 0; id < 241; ++id) EXPECT_FALSE(mSet.GetControlSetLink(id));
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        EXPECT_FALSE(mSet.GetEffector(id));
        // Starts at set 1 because the default set isn't an auxiliary one; SetEffectorAux refuses
        // it. The node argument may be null when just the presence matters.
        for (int s = 1; s < OzmEffector::eSetIdCount; ++s) EXPECT_FALSE(mSet.GetEffectorAux(id, nullptr, s));
    }
}

TEST_F(ControlSetTest, EffectorsAndAuxiliaryEffectors)
{
    OzmEffector effector;
    effector.mNode = mN;
    ASSERT_TRUE(mSet.SetEffector(3, effector));
    EXPECT_TRUE(HasBackReference(mN, 2, 3, 0));
    // Storing an empty effector is how a slot is cleared, and it must take the node's back
    // reference away too.
    ASSERT_TRUE(mSet.SetEffector(3, OzmEffector()));
    EXPECT_FALSE(mSet.GetEffector(3));
    EXPECT_FALSE(HasBackReference(mN, 2, 3, 0));
    effector.mNode = mM;
    effector.mShow = false;
    ASSERT_TRUE(mSet.SetEffector(3, effector));
    OzmEffector out;
    ASSERT_TRUE(mSet.GetEffector(3, &out));
    EXPECT_EQ(out.mNode, mM);
    EXPECT_FALSE(out.mShow);
    // Effector ids end at 43, so 44 and -1 are the nearest values outside the range.
    EXPECT_FALSE(mSet.SetEffector(44, effector));
    EXPECT_FALSE(mSet.SetEffector(-1, effector));

    EXPECT_FALSE(mSet.SetEffectorAux(0, mN, OzmEffector::eDefaultSet));
    EXPECT_FALSE(mSet.SetEffectorAux(0, mN, 15));
    EXPECT_FALSE(mSet.SetEffectorAux(44, mN));
    // Without a set argument the node goes to eAux1Set, as the read below shows. A null node
    // clears the slot again.
    ASSERT_TRUE(mSet.SetEffectorAux(0, mN));
    OzmNode* node = nullptr;
    ASSERT_TRUE(mSet.GetEffectorAux(0, &node, OzmEffector::eAux1Set));
    EXPECT_EQ(node, mN);
    EXPECT_TRUE(HasBackReference(mN, 3, 0, 0));
    ASSERT_TRUE(mSet.SetEffectorAux(0, nullptr));
    EXPECT_FALSE(mSet.GetEffectorAux(0));
    EXPECT_FALSE(HasBackReference(mN, 3, 0, 0));
}

TEST_F(ControlSetTest, LinksAndReset)
{
    // A name alone is enough for a link to count as set; its node stays null.
    OzmControlSetLink named;
    named.mTemplateName = "OnlyAName";
    ASSERT_TRUE(mSet.SetControlSetLink(7, named));
    OzmControlSetLink withNode;
    withNode.mNode = mN;
    ASSERT_TRUE(mSet.SetControlSetLink(8, withNode));
    EXPECT_TRUE(HasBackReference(mN, 1, 8, 0));
    EXPECT_FALSE(mSet.SetControlSetLink(241, withNode));
    OzmControlSetLink out;
    ASSERT_TRUE(mSet.GetControlSetLink(7, &out));
    EXPECT_EQ(out.mNode, nullptr);
    EXPECT_EQ(out.mTemplateName, OzmString("OnlyAName"));

    OzmEffector effector;
    effector.mNode = mM;
    mSet.SetEffector(OzmEffector::eRightWrist, effector);
    mSet.SetEffectorAux(OzmEffector::eRightWrist, mM, 14);
    mSet.SetType(OzmControlSet::eIkOnly);
    mSet.SetLockTransform(true);
    mSet.SetUseAxis(false);
    // Reset drops whatever refers to a node and restores the type and the transform lock. Two
    // things stay: link 7, which has just a name, and the use-axis flag, still false as set above
    // although a new set has it true.
    mSet.Reset();
    EXPECT_EQ(mSet.GetType(), OzmControlSet::eNone);
    EXPECT_FALSE(mSet.GetLockTransform());
    EXPECT_FALSE(mSet.GetUseAxis());
    EXPECT_TRUE(mSet.GetControlSetLink(7));
    EXPECT_FALSE(mSet.GetControlSetLink(8));
    EXPECT_FALSE(mSet.GetEffector(OzmEffector::eRightWrist));
    EXPECT_FALSE(mSet.GetEffectorAux(OzmEffector::eRightWrist, nullptr, 14));
    // mN was held by link 8, mM by an effector and an auxiliary slot of the same id; no back
    // reference may outlive its entry.
    EXPECT_EQ(mN->GetCharacterLinkCount(), 0);
    EXPECT_EQ(mM->GetCharacterLinkCount(), 0);
}

// Lookup by name is case sensitive and gives -1 for an unknown or null name, while lookup by id
// gives null outside 0 to 43. The loop proves that the two are inverse, so no name occurs twice.
TEST(ControlSetNames, EffectorNames)
{
    EXPECT_EQ(OzmControlSet::GetEffectorNodeId("LeftHandEffector"), 18);
    EXPECT_EQ(OzmControlSet::GetEffectorNodeId("lefthandeffector"), -1);
    EXPECT_EQ(OzmControlSet::GetEffectorNodeId(nullptr), -1);
    EXPECT_STREQ(OzmControlSet::GetEffectorNodeName(0), "HipsEffector");
    EXPECT_STREQ(OzmControlSet::GetEffectorNodeName(43), "RightFootExtraFingerEffector");
    EXPECT_EQ(OzmControlSet::GetEffectorNodeName(44), nullptr);
    EXPECT_EQ(OzmControlSet::GetEffectorNodeName(-1), nullptr);
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
        EXPECT_EQ(OzmControlSet::GetEffectorNodeId(OzmControlSet::GetEffectorNodeName(id)), id);
}

using ControlSetPlugTest = ControlSetTest;

TEST_F(ControlSetPlugTest, PropertiesOfANewPlug)
{
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(mManager, "Plug");
    ASSERT_NE(plug, nullptr);
    EXPECT_STREQ(plug->GetTypeName(), "ControlSetPlug");
    // Fewer than the 241 link ids, since some slots have no property; the names listed further
    // down are among those missing.
    EXPECT_EQ(plug->GetNodePropertyCount(), 221);
    EXPECT_EQ(plug->GetEffectorPropertyCount(), 44);
    EXPECT_TRUE(plug->UseAxis.Get());
    EXPECT_EQ(plug->ControlSetType.Get(), OzmControlSet::eNone);
    EXPECT_EQ(plug->ControlSetType.GetEnumCount(), 3);
    EXPECT_STREQ(plug->ControlSetType.GetEnumValue(1), "FK IK");
    EXPECT_EQ(plug->FindProperty("HipsEffector").GetUserTag(), 1000);
    EXPECT_EQ(plug->FindProperty("Reference").GetUserTag(), 1067);
    for (const char* absent : {"HipsTranslation", "Props0", "Props4", "GameModeParentLeftHipRoll",
                               "GameModeParentRightElbowRoll", "LeftHandFloorContact", "RightHandFloorContact"})
        EXPECT_FALSE(plug->FindProperty(absent).IsValid()) << absent;
    // A second plug sees the same properties.
    OzmControlSetPlug* second = OzmControlSetPlug::Create(mManager, "Second");
    // The count must not grow when another plug is created.
    EXPECT_EQ(second->GetNodePropertyCount(), 221);
    EXPECT_EQ(second->GetEffectorProperty(0).GetName(), OzmString("HipsEffector"));
}

// Nodes, type and the use-axis flag survive the trip. The template name, the effector's show flag
// and the number of the auxiliary set don't, because a property keeps nothing but an ordered list
// of connected nodes.
TEST_F(ControlSetPlugTest, ToPlugThenFromPlugReproducesTheNodesAndType)
{
    OzmControlSetLink link;
    link.mNode = mN;
    link.mTemplateName = "Dropped";
    mSet.SetControlSetLink(OzmCharacter::eLeftFoot, link);
    link.mNode = mM;
    mSet.SetControlSetLink(240, link);
    OzmEffector effector;
    effector.mNode = mM;
    effector.mShow = false;
    mSet.SetEffector(OzmEffector::eChestEnd, effector);
    // Stored in set 2 with set 1 left empty. Position in the list is all that remains, so it comes
    // back in set 1.
    mSet.SetEffectorAux(OzmEffector::eChestEnd, mN, 2);
    mSet.SetType(OzmControlSet::eFkIk);
    mSet.SetUseAxis(false);

    OzmControlSetPlug* plug = OzmControlSetPlug::Create(mManager, "Plug");
    mSet.ToPlug(*plug);
    EXPECT_EQ(plug->ControlSetType.Get(), OzmControlSet::eFkIk);
    EXPECT_EQ(plug->FindProperty("LeftToeBase").GetSrcObject(0), mN);
    // The effector first, then the auxiliary nodes in set order.
    EXPECT_EQ(plug->FindProperty("ChestEndEffector").GetSrcObjectCount(), 2);

    // A fresh character, so whatever it holds afterwards can have come from the plug alone.
    OzmCharacter* other = OzmCharacter::Create(mManager, "Other");
    OzmControlSet& target = other->GetControlSet();
    target.FromPlug(*plug);
    EXPECT_EQ(target.GetType(), OzmControlSet::eFkIk);
    EXPECT_FALSE(target.GetUseAxis());
    OzmControlSetLink out;
    ASSERT_TRUE(target.GetControlSetLink(OzmCharacter::eLeftFoot, &out));
    EXPECT_EQ(out.mNode, mN);
    EXPECT_TRUE(out.mTemplateName.IsEmpty());
    ASSERT_TRUE(target.GetControlSetLink(240, &out));
    EXPECT_EQ(out.mNode, mM);
    ASSERT_TRUE(target.GetEffector(OzmEffector::eChestEnd, &effector));
    EXPECT_EQ(effector.mNode, mM);
    // The same variable went in with mShow false, so true here shows that the read overwrote it
    // with the default.
    EXPECT_TRUE(effector.mShow);
    OzmNode* aux = nullptr;
    // Auxiliary nodes come back in the sets after the effector, in order.
    ASSERT_TRUE(target.GetEffectorAux(OzmEffector::eChestEnd, &aux, 1));
    EXPECT_EQ(aux, mN);
    // FromPlug must register back references for the receiving character as well. HasBackReference
    // can't be used, as it looks for mCharacter.
    EXPECT_TRUE(mN->FindCharacterLink(other, 1, OzmCharacter::eLeftFoot, 0) >= 0);
}
}  // namespace
