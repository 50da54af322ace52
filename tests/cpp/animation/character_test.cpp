/*
 * Exercises a character's links to nodes, its control set and its input, and checks both ends of a
 * relation: what the character stores and which back-references the node holds. The fixture gives
 * a test a fresh character and two nodes. A link can be driven from either side, by
 * SetCharacterLink or by connecting a node to the link's reference property, and the tests expect
 * the other side to follow until Reset cuts that tie. Later tests look at what remains after a
 * reset, a copy, a clone, or the destruction of a node or of the character.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/control_set.h"
#include "animation/character/control_set_plug.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/data_type.h"
#include "scenegraph/clone_map.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node.h"

namespace {
// The base is constructed before the member initialisers run, so mManager can already be used in
// them.
struct CharacterTest : SceneFixture
{
    OzmCharacter* mCharacter = OzmCharacter::Create(mManager, "Hero");
    OzmNode* mN = OzmNode::Create(mManager, "N");
    OzmNode* mM = OzmNode::Create(mManager, "M");

    // Fields not set here keep their defaults. A null node with a template name makes a link that
    // is filled by name alone.
    OzmCharacterLink LinkTo(OzmNode* node, const char* templateName = "")
    {
        OzmCharacterLink link;
        link.mNode = node;
        link.mTemplateName = templateName;
        return link;
    }

    // The node's back-references to the character, as (kind, id, sub id).
    static std::vector<std::array<int, 3>> BackReferences(const OzmNode* node)
    {
        std::vector<std::array<int, 3>> found;
        for (int i = 0; i < node->GetCharacterLinkCount(); ++i)
        {
            // The character pointer is fetched but dropped, so the result does not tell which
            // character a reference belongs to. Entries keep the node's order, which matters when
            // a whole list is compared.
            OzmObject* character = nullptr;
            int kind = 0, id = 0, sub = 0;
            node->GetCharacterLink(i, &character, &kind, &id, &sub);
            found.push_back({kind, id, sub});
        }
        return found;
    }
};

using Refs = std::vector<std::array<int, 3>>;

TEST_F(CharacterTest, NewCharacter)
{
    ASSERT_NE(mCharacter, nullptr);
    EXPECT_EQ(mCharacter->GetVersion(), 201650);
    EXPECT_EQ(mCharacter->GetConstraintType(), OzmConstraint::eCharacter);
    EXPECT_STREQ(mCharacter->GetTypeName(), "Character");
    EXPECT_EQ(mCharacter->GetTypeFlags().GetCount(), 1);
    EXPECT_EQ(mCharacter->GetInputType(), OzmCharacter::eInputStancePose);
    EXPECT_EQ(mCharacter->GetInputObject(), nullptr);
    // The cast picks the overload that takes an object; a bare nullptr would not say which pointer
    // type is meant.
    EXPECT_EQ(OzmCharacter::Create(static_cast<OzmObject*>(nullptr), "x"), nullptr);

    struct LinkProperty
    {
        const char* name;
        int tag;
    };
    // A link property's tag is 1000 plus the link id: HipsLink has id 0 and tag 1000, and the
    // highest id, 240, gives 1240.
    for (const LinkProperty& p : {LinkProperty{"HipsLink", 1000}, LinkProperty{"ReferenceLink", 1067},
                                  LinkProperty{"LeafRightForeArmRoll5Link", 1240}, LinkProperty{"LeftUpLegLink", 1001}})
    {
        const OzmProperty property = mCharacter->FindProperty(p.name);
        ASSERT_TRUE(property.IsValid()) << p.name;
        EXPECT_EQ(property.GetUserTag(), p.tag);
        EXPECT_EQ(property.GetPropertyDataType(), OzmReferenceObjectDT);
    }
    int links = 0;
    // The walk finds surplus link properties as well as absent ones. A property must pass both the
    // tag and the type test, and the bool then adds 1 to the sum.
    for (OzmProperty p = mCharacter->GetFirstProperty(); p.IsValid(); p = mCharacter->GetNextProperty(p))
        links += p.GetUserTag() >= 1000 && p.GetPropertyDataType() == OzmReferenceObjectDT;
    EXPECT_EQ(links, 241);
    // The pointer getter reaches a link that has neither node nor name, and its property handle is
    // valid from the start.
    for (int id = 0; id < 241; ++id) EXPECT_TRUE(mCharacter->GetCharacterLinkPtr(id)->mLinkProperty.IsValid());
}

TEST_F(CharacterTest, GetCharacterLinkNeedsANodeOrATemplateName)
{
    // An empty link and an id outside 0 to 240 give the same false, so the result alone does not
    // tell the two apart.
    EXPECT_FALSE(mCharacter->GetCharacterLink(OzmCharacter::eHips));
    EXPECT_FALSE(mCharacter->GetCharacterLink(241));
    EXPECT_FALSE(mCharacter->GetCharacterLink(-1));
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(241), nullptr);
    // A refused call must not leave a back-reference on the node it was given.
    EXPECT_FALSE(mCharacter->SetCharacterLink(241, LinkTo(mN)));
    EXPECT_EQ(mN->GetCharacterLinkCount(), 0);

    OzmCharacterLink named = LinkTo(nullptr, "HipsTemplate");
    named.mOffsetT = OzmVector4(1, 2, 3, 1);
    ASSERT_TRUE(mCharacter->SetCharacterLink(OzmCharacter::eHips, named));
    OzmCharacterLink out;
    // The template name alone makes the link count as set, and the offset comes back with it.
    ASSERT_TRUE(mCharacter->GetCharacterLink(OzmCharacter::eHips, &out));
    EXPECT_EQ(out.mTemplateName, OzmString("HipsTemplate"));
    EXPECT_EQ(out.mOffsetT[1], 2);
    // The copy's handle stays its own.
    EXPECT_FALSE(out.mLinkProperty.IsValid());
}

TEST_F(CharacterTest, SetCharacterLinkMovesBackReferencesAndLinkProperty)
{
    ASSERT_TRUE(mCharacter->SetCharacterLink(OzmCharacter::eRightHip, LinkTo(mN)));
    // The triple reads kind 0 for a character link, then the link id, here eRightHip with the
    // value 5, then sub id 0.
    EXPECT_EQ(BackReferences(mN), (Refs{{0, 5, 0}}));
    // Property names do not follow the enumerators: eRightHip belongs to "RightUpLegLink".
    const OzmProperty property = mCharacter->FindProperty("RightUpLegLink");
    ASSERT_EQ(property.GetSrcObjectCount(), 1);
    EXPECT_EQ(property.GetSrcObject(0), mN);
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(5)->mNode, mN);

    // A node connected to the property directly becomes the link's node.
    OzmProperty(property).ConnectSrcObject(mM);
    // Connecting M is enough to move the link: N loses its back-reference and M gains the same
    // triple.
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(5)->mNode, mM);
    EXPECT_EQ(BackReferences(mN), Refs{});
    EXPECT_EQ(BackReferences(mM), (Refs{{0, 5, 0}}));

    // Without the flag the property keeps its sources.
    ASSERT_TRUE(mCharacter->SetCharacterLink(5, LinkTo(mN), false));
    // The two sources are N from the first call and M from the direct connection, which did not
    // push N out.
    EXPECT_EQ(property.GetSrcObjectCount(), 2);
    // The link points to N again, so M has no back-reference although it is still connected to the
    // property.
    EXPECT_EQ(BackReferences(mM), Refs{});
}

TEST_F(CharacterTest, ConnectingAndDisconnectingANodeDrivesTheLink)
{
    OzmProperty hips = mCharacter->FindProperty("HipsLink");
    ASSERT_TRUE(hips.ConnectSrcObject(mN));
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(0)->mNode, mN);
    EXPECT_EQ(BackReferences(mN), (Refs{{0, 0, 0}}));
    // Disconnecting is the reverse path: it clears the stored node and withdraws the
    // back-reference.
    ASSERT_TRUE(hips.DisconnectSrcObject(mN));
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(0)->mNode, nullptr);
    EXPECT_EQ(BackReferences(mN), Refs{});
}

TEST_F(CharacterTest, DestroyedNodeLeavesNoPointerBehind)
{
    OzmNode* a = OzmNode::Create(mManager, "A");
    OzmNode* b = OzmNode::Create(mManager, "B");
    OzmNode* c = OzmNode::Create(mManager, "C");
    // The head link is set without touching its property, the neck link with it, so both ways of
    // holding a node are covered when the nodes go.
    mCharacter->SetCharacterLink(OzmCharacter::eHead, LinkTo(a, "Head"), false);
    mCharacter->SetCharacterLink(OzmCharacter::eNeck, LinkTo(b));
    OzmControlSet& set = mCharacter->GetControlSet();
    OzmControlSetLink setLink;
    // Node c sits in three places of the control set: a link, an effector and an auxiliary slot.
    // Its destruction has to clear them all.
    setLink.mNode = c;
    set.SetControlSetLink(3, setLink);
    OzmEffector effector;
    effector.mNode = c;
    set.SetEffector(OzmEffector::eHead, effector);
    set.SetEffectorAux(OzmEffector::eHead, c, 2);

    a->Destroy();
    b->Destroy();
    c->Destroy();
    OzmCharacterLink out;
    // The head link still reads as set because its template name stays; the node alone is gone.
    // The neck link has no name, so it is examined through the pointer getter.
    ASSERT_TRUE(mCharacter->GetCharacterLink(OzmCharacter::eHead, &out));
    EXPECT_EQ(out.mNode, nullptr);
    EXPECT_EQ(mCharacter->GetCharacterLinkPtr(OzmCharacter::eNeck)->mNode, nullptr);
    EXPECT_FALSE(set.GetControlSetLink(3));
    EXPECT_FALSE(set.GetEffector(OzmEffector::eHead));
    // The output pointer may be null when just the result matters.
    EXPECT_FALSE(set.GetEffectorAux(OzmEffector::eHead, nullptr, 2));
    // Resetting afterwards touches no freed node.
    mCharacter->Reset();
}

TEST_F(CharacterTest, SetInput)
{
    OzmCharacter* other = OzmCharacter::Create(mManager, "Other");
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(mManager, "Plug");
    struct Request
    {
        OzmCharacter::EInputType type;
        OzmObject* object;
        OzmCharacter::EInputType expected;
        OzmObject* input;
    };
    // The rows run in order on one character, so state carries over. The first five leave the
    // stance pose without an input: an actor request, objects that do not fit the type, a null
    // object, and a stance pose given an object. Rows six and seven take effect, and the last
    // request leaves the plug from row seven in place.
    const Request requests[] = {
        {OzmCharacter::eInputActor, other, OzmCharacter::eInputStancePose, nullptr},
        {OzmCharacter::eInputCharacter, plug, OzmCharacter::eInputStancePose, nullptr},
        {OzmCharacter::eInputMarkerSet, other, OzmCharacter::eInputStancePose, nullptr},
        {OzmCharacter::eInputCharacter, nullptr, OzmCharacter::eInputStancePose, nullptr},
        {OzmCharacter::eInputStancePose, other, OzmCharacter::eInputStancePose, nullptr},
        {OzmCharacter::eInputCharacter, other, OzmCharacter::eInputCharacter, other},
        {OzmCharacter::eInputMarkerSet, plug, OzmCharacter::eInputMarkerSet, plug},
        {OzmCharacter::eInputActor, other, OzmCharacter::eInputMarkerSet, plug},
    };
    for (const Request& r : requests)
    {
        mCharacter->SetInput(r.type, r.object);
        EXPECT_EQ(mCharacter->GetInputType(), r.expected) << r.type;
        EXPECT_EQ(mCharacter->GetInputObject(), r.input) << r.type;
    }
    // Two inputs were accepted in turn, yet SourceObject holds one: the new input replaces the
    // old.
    EXPECT_EQ(mCharacter->SourceObject.GetSrcObjectCount(), 1);
    EXPECT_EQ(mCharacter->ControlSet.GetSrcObject(0), plug);
    // The Character property still holds the earlier input although the plug is now the active
    // one.
    EXPECT_EQ(mCharacter->Character.GetSrcObject(0), other);
}

TEST_F(CharacterTest, PlugConnectedToTheCharacterFillsItsControlSetOnce)
{
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(mManager, "Plug");
    // The plug is filled before it is connected, because connecting is the moment its contents
    // pass to the control set.
    const int type = OzmControlSet::eIkOnly;
    plug->ControlSetType.Set(&type, eOzmEnum);
    OzmProperty hips = plug->FindProperty("Hips");
    hips.ConnectSrcObject(mN);
    OzmProperty effector = plug->FindProperty("LeftWristEffector");
    // Order matters here: the first source becomes the effector's node, the second its auxiliary
    // node at index 1.
    effector.ConnectSrcObject(mM);
    effector.ConnectSrcObject(mN);

    // The plug is connected to the character itself, not to one of its properties, and this also
    // switches the input type.
    ASSERT_TRUE(mCharacter->ConnectSrcObject(plug));
    EXPECT_EQ(mCharacter->GetInputType(), OzmCharacter::eInputMarkerSet);
    const OzmControlSet& set = mCharacter->GetControlSet();
    EXPECT_EQ(set.GetType(), OzmControlSet::eIkOnly);
    OzmControlSetLink link;
    ASSERT_TRUE(set.GetControlSetLink(OzmCharacter::eHips, &link));
    EXPECT_EQ(link.mNode, mN);
    OzmEffector out;
    ASSERT_TRUE(set.GetEffector(OzmEffector::eLeftWrist, &out));
    EXPECT_EQ(out.mNode, mM);
    OzmNode* aux = nullptr;
    ASSERT_TRUE(set.GetEffectorAux(OzmEffector::eLeftWrist, &aux, 1));
    EXPECT_EQ(aux, mN);

    // Connecting the same plug a second time is refused.
    EXPECT_FALSE(mCharacter->ConnectSrcObject(plug));
}

TEST_F(CharacterTest, ResetDropsNodesAndStopsUpdatingLinkProperties)
{
    mCharacter->SetCharacterLink(OzmCharacter::eHips, LinkTo(mN, "T"));
    mCharacter->SetInitialName("Initial");
    mCharacter->Reset();
    EXPECT_STREQ(mCharacter->GetInitialName(), "");
    // The link had the template name "T" too, so a false result shows that Reset clears names as
    // well as nodes.
    EXPECT_FALSE(mCharacter->GetCharacterLink(OzmCharacter::eHips));
    EXPECT_EQ(BackReferences(mN), Refs{});
    // Connections stay as they were.
    EXPECT_EQ(mCharacter->FindProperty("HipsLink").GetSrcObjectCount(), 1);

    // The same call filled the property in an earlier test. After Reset the link and the
    // back-reference are still set, but the property stays empty.
    mCharacter->SetCharacterLink(OzmCharacter::eHead, LinkTo(mM));
    EXPECT_EQ(mCharacter->FindProperty("HeadLink").GetSrcObjectCount(), 0);
    EXPECT_EQ(BackReferences(mM), (Refs{{0, OzmCharacter::eHead, 0}}));
}

TEST_F(CharacterTest, CopyFromKeepsOffsetsAndNamesWithoutNodes)
{
    OzmCharacterLink link = LinkTo(mN, "LeftLegTemplate");
    link.mOffsetR = OzmVector4(10, 20, 30, 1);
    link.mAxisLen = 3;
    mCharacter->SetCharacterLink(OzmCharacter::eLeftKnee, link);
    OzmControlSet& set = mCharacter->GetControlSet();
    set.SetType(OzmControlSet::eFkIk);
    set.SetLock3DPick(true);
    OzmControlSetLink setLink;
    setLink.mNode = mM;
    setLink.mTemplateName = "Knee";
    set.SetControlSetLink(OzmCharacter::eLeftKnee, setLink);
    OzmEffector effector;
    effector.mNode = mM;
    effector.mShow = false;
    set.SetEffector(OzmEffector::eLeftKnee, effector);
    const double value = 33;
    mCharacter->Damping.Set(&value, eOzmDouble);

    OzmCharacter* copy = OzmCharacter::Create(mManager, "Copy");
    copy->CopyFrom(*mCharacter);
    EXPECT_EQ(copy->Damping.Get(), 33);
    OzmCharacterLink out;
    ASSERT_TRUE(copy->GetCharacterLink(OzmCharacter::eLeftKnee, &out));
    // Nodes are not copied, while the name, offset and axis length are.
    EXPECT_EQ(out.mNode, nullptr);
    EXPECT_EQ(out.mTemplateName, OzmString("LeftLegTemplate"));
    EXPECT_EQ(out.mOffsetR[2], 30);
    EXPECT_EQ(out.mAxisLen, 3);
    const OzmControlSet& copied = copy->GetControlSet();
    EXPECT_EQ(copied.GetType(), OzmControlSet::eFkIk);
    EXPECT_TRUE(copied.GetLock3DPick());
    // setLink still holds M from above, so a null node afterwards shows that the getter overwrote
    // it.
    ASSERT_TRUE(copied.GetControlSetLink(OzmCharacter::eLeftKnee, &setLink));
    EXPECT_EQ(setLink.mNode, nullptr);
    EXPECT_EQ(setLink.mTemplateName, OzmString("Knee"));
    // An effector without node is reset.
    EXPECT_FALSE(copied.GetEffector(OzmEffector::eLeftKnee));
    // The one entry belongs to the original's link; the copy added none.
    EXPECT_EQ(BackReferences(mN).size(), 1u);
    // Another class is not copied from.
    OzmNode* node = OzmNode::Create(mManager, "Other");
    copy->CopyFrom(*node);
    // The copy was created as "Copy" and took "Hero" from the first CopyFrom. Had the node been
    // copied from, the name would be "Other".
    EXPECT_STREQ(copy->GetName(), "Hero");
}

TEST_F(CharacterTest, CloneRetargetsTheControlSet)
{
    OzmControlSet& set = mCharacter->GetControlSet();
    OzmControlSetLink setLink;
    setLink.mNode = mN;
    setLink.mTemplateName = "T";
    set.SetControlSetLink(OzmCharacter::eHips, setLink);
    OzmEffector effector;
    effector.mNode = mM;
    effector.mRActive = true;
    set.SetEffector(OzmEffector::eHips, effector);
    set.SetEffectorAux(OzmEffector::eHips, mN, 3);
    mCharacter->SetCharacterLink(OzmCharacter::eHips, LinkTo(mN));

    // With a map: mapped nodes are cloned once, others are left out.
    OzmNode* nClone = OzmNode::Create(mManager, "NClone");
    // N is mapped to a clone made beforehand, and the character has an empty record for Clone to
    // fill. M is left out on purpose.
    OzmCloneMap map;
    OzmCloneRecord record;
    record.mClone = nClone;
    map.Add(mN, record);
    map.Add(mCharacter, OzmCloneRecord());
    OzmObject* made = mCharacter->Clone(OzmObject::eDeepClone, nullptr, &map);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->Is(OzmCharacter::ClassId));
    OzmCharacter* clone = static_cast<OzmCharacter*>(made);
    EXPECT_EQ(map.Find(mCharacter)->mClone, clone);
    // A second call with the same map returns the recorded clone instead of making another.
    EXPECT_EQ(mCharacter->Clone(OzmObject::eDeepClone, nullptr, &map), clone);

    const OzmControlSet& cloned = clone->GetControlSet();
    ASSERT_TRUE(cloned.GetControlSetLink(OzmCharacter::eHips, &setLink));
    EXPECT_EQ(setLink.mNode, nClone);
    EXPECT_EQ(setLink.mTemplateName, OzmString("T"));
    OzmNode* aux = nullptr;
    ASSERT_TRUE(cloned.GetEffectorAux(OzmEffector::eHips, &aux, 3));
    EXPECT_EQ(aux, nClone);
    // M has no entry in the map: the effector is left without node.
    EXPECT_FALSE(cloned.GetEffector(OzmEffector::eHips));
    // The clone's own links keep no nodes.
    EXPECT_EQ(clone->GetCharacterLinkPtr(OzmCharacter::eHips)->mNode, nullptr);

    // Without a map the nodes are cloned.
    OzmCharacter* second = static_cast<OzmCharacter*>(mCharacter->Clone());
    // effector still holds M from the setup, so the checks below need the value this call writes:
    // a different node with the same name.
    ASSERT_TRUE(second->GetControlSet().GetEffector(OzmEffector::eHips, &effector));
    ASSERT_NE(effector.mNode, nullptr);
    EXPECT_NE(effector.mNode, mM);
    EXPECT_STREQ(effector.mNode->GetName(), "M");
    EXPECT_TRUE(effector.mRActive);
}

TEST_F(CharacterTest, CollectCharactersTakesTheInputFirst)
{
    OzmCharacter* input = OzmCharacter::Create(mManager, "Input");
    mCharacter->SetInput(OzmCharacter::eInputCharacter, input);
    mCharacter->SetCharacterLink(OzmCharacter::eHips, LinkTo(mN));
    OzmCloneMap map;
    OzmArray<OzmObject*> pending;
    OzmGraphCloner cloner;
    // The search starts at N, reaches the character through its back-reference, and lists that
    // character's input ahead of it.
    cloner.CollectCharacters(mN, map, pending);
    ASSERT_EQ(pending.GetCount(), 2);
    EXPECT_EQ(pending.GetAt(0), input);
    EXPECT_EQ(pending.GetAt(1), mCharacter);
    // Repeating the call with the same map and list adds no duplicates.
    cloner.CollectCharacters(mN, map, pending);
    EXPECT_EQ(pending.GetCount(), 2);
}

TEST_F(CharacterTest, DestroyingTheCharacterWithdrawsEveryBackReference)
{
    mCharacter->SetCharacterLink(OzmCharacter::eHips, LinkTo(mN));
    OzmEffector effector;
    effector.mNode = mN;
    mCharacter->GetControlSet().SetEffector(OzmEffector::eHips, effector);
    mCharacter->GetControlSet().SetEffectorAux(OzmEffector::eHips, mM);
    // N is held twice, by the character link and by the effector; M is held as an auxiliary node.
    // Destroying the character must withdraw them all.
    EXPECT_EQ(BackReferences(mN).size(), 2u);
    mCharacter->Destroy();
    EXPECT_EQ(BackReferences(mN), Refs{});
    EXPECT_EQ(BackReferences(mM), Refs{});
}
}  // namespace
