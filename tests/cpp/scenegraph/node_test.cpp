/*
 * Exercises a scene node one topic at a time: its initial properties, child links and name search,
 * attribute links with their default index, look-at targets, visibility, copying and character
 * links. Nodes and attributes are made in the mManager of the fixture, and the tests drive them
 * through public setters or by writing properties directly, then read the result back along
 * another path. The attribute tests also compare the live instance count of OzmNull with exact
 * numbers, so an OzmNull left alive by another test would upset them. PropertyNames, Double3 and
 * Tree are the shared helpers that list properties, read one by name and build a small hierarchy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/emitter.h"
#include "objects/status.h"
#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/skeleton.h"

namespace {
using NodeTest = SceneFixture;

// Follows the object's own property iteration until it yields an invalid handle, so the result has
// the iteration order that the test below pins by index. Each name is copied into a std::string
// and stays usable without the object.
std::vector<std::string> PropertyNames(const OzmObject& object)
{
    std::vector<std::string> names;
    for (OzmProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p))
        names.push_back(p.GetName().Buffer());
    return names;
}

// Reads through a lookup by name, so a check made with it covers the property's name as well as
// its value. The name has to exist on the object, because the found handle is used directly.
OzmDouble3 Double3(const OzmObject& object, const char* name)
{
    OzmDouble3 value;
    object.FindProperty(name).Get(&value, eOzmDouble3);
    return value;
}

// root -> {a -> {a1, a2}, b}
struct Tree
{
    // The order of the AddChild calls decides the child indexes the tests rely on: a is child 0
    // and b child 1 of root, a1 is child 0 and a2 child 1 of a. Tree has no destructor and only
    // holds pointers, so they are good for as long as the nodes live in the manager.
    explicit Tree(OzmManager* manager)
    {
        root = OzmNode::Create(manager, "root");
        a = OzmNode::Create(manager, "a");
        b = OzmNode::Create(manager, "b");
        a1 = OzmNode::Create(manager, "a1");
        a2 = OzmNode::Create(manager, "a2");
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(a1);
        a->AddChild(a2);
    }
    OzmNode* root;
    OzmNode* a;
    OzmNode* b;
    OzmNode* a1;
    OzmNode* a2;
};
}  // namespace

TEST_F(NodeTest, NewNodeHasItsPropertiesInCreationOrderWithTheirDefaults)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    ASSERT_NE(node, nullptr);
    const std::vector<std::string> names = PropertyNames(*node);
    // An assertion that stops the test, because the indexes up to 66 and the call to back() below
    // would read outside a shorter vector. The sampled positions then catch a reordering that
    // leaves the count at 71.
    ASSERT_EQ(names.size(), 71u);
    EXPECT_EQ(names.front(), "QuaternionInterpolate");
    EXPECT_EQ(names[31], "InheritType");
    EXPECT_EQ(names[59], "LookAtProperty");
    EXPECT_EQ(names[66], "Lcl Translation");
    EXPECT_EQ(names.back(), "Visibility Inheritance");

    EXPECT_EQ(Double3(*node, "Lcl Scaling"), OzmDouble3(1, 1, 1));
    EXPECT_EQ(Double3(*node, "ScalingMax"), OzmDouble3(1, 1, 1));
    EXPECT_EQ(Double3(*node, "ScalingMin"), OzmDouble3(0, 0, 0));
    EXPECT_EQ(Double3(*node, "GeometricScaling"), OzmDouble3(1, 1, 1));
    EXPECT_EQ(node->AxisLen.Get(), 10.0);
    EXPECT_EQ(node->Visibility.Get(), 1.0);
    EXPECT_TRUE(node->Show.Get());
    EXPECT_TRUE(node->NegativePercentShapeSupport.Get());
    EXPECT_TRUE(node->VisibilityInheritance.Get());
    EXPECT_EQ(node->DefaultAttributeIndex.Get(), -1);
    EXPECT_EQ(node->InheritType.GetEnumCount(), 3);
    // Enum values count from zero, so index 6 is the seventh rotation order and index 4 below is
    // the fifth interpolation mode.
    EXPECT_STREQ(node->RotationOrder.GetEnumValue(6), "Spheric XYZ");
    EXPECT_STREQ(node->QuaternionInterpolate.GetEnumValue(4), "Squad");

    // Only the local transform and visibility are animatable; all are static.
    for (OzmProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p))
    {
        const std::string name = p.GetName().Buffer();
        const bool animatable =
            name == "Lcl Translation" || name == "Lcl Rotation" || name == "Lcl Scaling" || name == "Visibility";
        // Comparing the flag with the expected bool checks both directions: the four named
        // properties must have it, and the other 67 of the 71 must not.
        EXPECT_EQ(p.GetFlag(OzmPropertyFlags::eAnimatable), animatable) << name;
        EXPECT_TRUE(p.GetFlag(OzmPropertyFlags::eStatic)) << name;
    }

    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
    EXPECT_TRUE(node->GetVisibility());
    EXPECT_EQ(node->GetShadingMode(), OzmNode::eLightShading);
    EXPECT_EQ(node->GetParent(), nullptr);
    // A node without any attribute still reports a type name and one type flag, although
    // GetNodeAttribute answers null.
    EXPECT_STREQ(node->GetTypeName(), "Null");
    EXPECT_EQ(node->GetTypeFlags().GetCount(), 1);
}

TEST_F(NodeTest, ThreeLevelTreeKeepsChildOrderAndCounts)
{
    Tree t(mManager);
    EXPECT_EQ(t.root->GetChildCount(), 2);
    // The recursive count leaves out the node it is asked of: a, b, a1 and a2 make 4.
    EXPECT_EQ(t.root->GetChildCount(true), 4);
    EXPECT_EQ(t.root->GetChild(0), t.a);
    EXPECT_EQ(t.root->GetChild(1), t.b);
    // An index equal to the count and a negative index both answer null, so callers can probe
    // without checking the count first.
    EXPECT_EQ(t.root->GetChild(2), nullptr);
    EXPECT_EQ(t.root->GetChild(-1), nullptr);
    EXPECT_EQ(t.a->GetChild(1), t.a2);
    EXPECT_EQ(t.a2->GetParent(), t.a);
    EXPECT_EQ(t.a->GetParent(), t.root);

    // Moving a subtree keeps its own children and appends it last.
    EXPECT_TRUE(t.b->AddChild(t.a));
    // AddChild moved a without a RemoveChild before it: root went from two children to one, while
    // its recursive count stays 4 with b, a, a1 and a2.
    EXPECT_EQ(t.root->GetChildCount(), 1);
    EXPECT_EQ(t.root->GetChild(0), t.b);
    EXPECT_EQ(t.a->GetParent(), t.b);
    EXPECT_EQ(t.root->GetChildCount(true), 4);

    // Removing something that is not a child answers it and changes nothing.
    EXPECT_EQ(t.root->RemoveChild(t.a1), t.a1);
    // The call on root returned a1 although a1 is a grandchild there, so the return value of
    // RemoveChild does not tell whether a link was cut. The parent has to be looked at instead.
    EXPECT_EQ(t.a1->GetParent(), t.a);
    EXPECT_EQ(t.root->RemoveChild(nullptr), nullptr);
    EXPECT_EQ(t.a->RemoveChild(t.a1), t.a1);
    EXPECT_EQ(t.a1->GetParent(), nullptr);
    // Removal closes the gap, so a2 moves from index 1 to index 0.
    EXPECT_EQ(t.a->GetChild(0), t.a2);
}

// Two nodes share the name "B": b1 lies below A, and b2 is a direct child that follows A. The
// recursive search enters A first and meets b1 before b2, while the search of direct children can
// only meet b2.
TEST_F(NodeTest, FindChildSearchesEachSubtreeBeforeTheNextSibling)
{
    OzmNode* root = OzmNode::Create(mManager, "root");
    OzmNode* a = OzmNode::Create(mManager, "A");
    OzmNode* b1 = OzmNode::Create(mManager, "B");
    OzmNode* b2 = OzmNode::Create(mManager, "B");
    root->AddChild(a);
    root->AddChild(b2);
    a->AddChild(b1);
    EXPECT_EQ(root->FindChild("B"), b1);
    EXPECT_EQ(root->FindChild("B", false), b2);
    // The match is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(root->FindChild("b"), nullptr);
    EXPECT_EQ(root->FindChild(nullptr), nullptr);
    // The rename separates the current name from the one given at creation. With true as third
    // argument "B" still finds b1 by its first name; with false b1 no longer matches and the
    // search goes on to b2.
    b1->SetName("renamed");
    EXPECT_EQ(root->FindChild("B", true, true), b1);
    EXPECT_EQ(root->FindChild("B", true, false), b2);
}

// Checks that AddChild refuses a child that is the parent itself or one of its ancestors, and that
// a refused call leaves the links as they were.
TEST_F(NodeTest, CyclesAreRefused)
{
    Tree t(mManager);
    struct Case
    {
        OzmNode* mParent;
        OzmNode* mChild;
    };
    // Parent first, then child: a node below itself, a direct parent below its child (root under
    // a, a under a2), and a grandparent (root under a1).
    const Case cases[] = {{t.a, t.a}, {t.a, t.root}, {t.a1, t.root}, {t.a2, t.a}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.mParent->AddChild(c.mChild)) << c.mParent->GetName() << " <- " << c.mChild->GetName();
        // Counted after each refusal, so a link that was cut or made before the refusal would show
        // up at the case that caused it.
        EXPECT_EQ(t.root->GetChildCount(true), 4);
    }
    EXPECT_EQ(t.a->GetParent(), t.root);
    EXPECT_EQ(t.root->GetParent(), nullptr);
    // A sibling's subtree is not an ancestor.
    EXPECT_TRUE(t.a1->AddChild(t.b));
    // b moved from root to a1, one level below a, so the recursive count from root is still the
    // same four nodes.
    EXPECT_EQ(t.root->GetChildCount(true), 4);
}

TEST_F(NodeTest, DeepHierarchiesBuildAndStayTrees)
{
    // Built from the top and from the bottom; neither direction may make
    // the ancestor check walk more than the path above the new parent.
    const int depth = 3000;
    std::vector<OzmNode*> down(depth);
    // Grows the chain at its leaf. At step i the new parent has i - 1 nodes above it and the child
    // has nothing below it.
    for (int i = 0; i < depth; ++i)
    {
        down[i] = OzmNode::Create(mManager, "down");
        if (i > 0)
        {
            ASSERT_TRUE(down[i - 1]->AddChild(down[i]));
        }
    }
    OzmNode* top = OzmNode::Create(mManager, "up");
    // Grows the chain at its top. Each new parent has no ancestors, but the child carries the
    // whole chain so far; a check that searched the child's subtree would visit about 4.5 million
    // nodes over the 2999 steps.
    for (int i = 1; i < depth; ++i)
    {
        OzmNode* parent = OzmNode::Create(mManager, "up");
        ASSERT_TRUE(parent->AddChild(top));
        top = parent;
    }
    // The count excludes the top node, so 3000 nodes in a chain give 2999.
    EXPECT_EQ(down[0]->GetChildCount(true), depth - 1);
    EXPECT_EQ(top->GetChildCount(true), depth - 1);
    EXPECT_FALSE(down[depth - 1]->AddChild(down[0]));
    // Node 1500 lies halfway up the path of leaf 2999, so the ancestor check has to look at the
    // whole path and not just at its two ends. The top of the other chain is no ancestor, and the
    // last call joins both into one chain.
    EXPECT_FALSE(down[depth - 1]->AddChild(down[depth / 2]));
    EXPECT_TRUE(down[depth - 1]->AddChild(top));
}

// Follows attributes a and b through adding, indexing and choosing the default. Null and an
// attribute that is already attached are both refused, so four add calls leave two attributes.
TEST_F(NodeTest, AttributesAttachAndTheFirstBecomesTheDefault)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNull* a = OzmNull::Create(mManager, "a");
    OzmNull* b = OzmNull::Create(mManager, "b");
    OzmStatus status;
    EXPECT_FALSE(node->AddNodeAttribute(nullptr));
    EXPECT_TRUE(node->AddNodeAttribute(a, &status));
    EXPECT_FALSE(status.Error());
    EXPECT_FALSE(node->AddNodeAttribute(a));
    EXPECT_TRUE(node->AddNodeAttribute(b));
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
    // Adding b did not move the default: it stays on the first attribute until an index is set.
    EXPECT_EQ(node->GetNodeAttribute(), a);
    EXPECT_EQ(node->GetNodeAttributeByIndex(1), b);
    EXPECT_EQ(node->GetNodeAttributeByIndex(2), nullptr);
    EXPECT_EQ(node->GetNull(), a);
    EXPECT_STREQ(node->GetTypeName(), "Null");

    EXPECT_EQ(node->GetNodeAttributeIndex(b, &status), 1);
    EXPECT_FALSE(status.Error());
    // The same status object serves all these calls, so each check reads what the call just before
    // it stored. Null is reported as an invalid parameter, while a real attribute that is not on
    // the node is a failure with its own text.
    EXPECT_EQ(node->GetNodeAttributeIndex(nullptr, &status), -1);
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
    OzmNull* stranger = OzmNull::Create(mManager, "stranger");
    EXPECT_EQ(node->GetNodeAttributeIndex(stranger, &status), -1);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "Cannot find node attribute");

    EXPECT_TRUE(node->SetDefaultNodeAttributeIndex(1, &status));
    EXPECT_EQ(node->GetNodeAttribute(), b);
    // With two attributes the valid indexes are 0 and 1. A refused index leaves the earlier
    // default of 1 in place, as the last line of this block checks.
    EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(2, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);

    // The link can be read from the attribute's side too: a lists its node, an index past the end
    // gives null, and an attribute without a node gives null as well.
    EXPECT_EQ(a->GetNodeCount(), 1);
    EXPECT_EQ(a->GetNode(), node);
    EXPECT_EQ(a->GetNode(1), nullptr);
    EXPECT_EQ(stranger->GetNode(), nullptr);
}

// An attribute index counts attributes only, yet the attributes share the node's source list with
// children and connected properties. These checks make sure that the other kinds of source are
// passed over and that a default of -1 selects nothing.
TEST_F(NodeTest, TheDefaultAttributeIsFoundPastOtherSourcesAndNotWithoutADefault)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNode* child = OzmNode::Create(mManager, "child");
    OzmNull* a = OzmNull::Create(mManager, "a");
    OzmNull* b = OzmNull::Create(mManager, "b");
    // A child and a property come before the attributes among the sources.
    ASSERT_TRUE(node->AddChild(child));
    ASSERT_TRUE(node->RootProperty.ConnectSrcProperty(b->Size));
    ASSERT_TRUE(node->AddNodeAttribute(b));
    ASSERT_TRUE(node->AddNodeAttribute(a));
    // Asked before anything made a view of the attributes, then after.
    EXPECT_EQ(node->GetNodeAttribute(), b);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
    EXPECT_EQ(node->GetNodeAttribute(), b);
    // Indexes follow the order of attaching, and b was added before a.
    EXPECT_EQ(node->GetNodeAttributeByIndex(1), a);
    EXPECT_EQ(node->GetNull(), b);

    // A default of -1 (as a file may give it) names none, though both stay.
    const int none = -1;
    // Written straight to the property, which takes the value's address and its type, so no setter
    // gets to check or correct the index.
    node->DefaultAttributeIndex.Set(&none, eOzmInt);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetNull(), nullptr);
    EXPECT_EQ(node->GetNodeAttributeByIndex(0), b);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);

    // Gone from the sources, the first attribute is the next one.
    ASSERT_TRUE(node->DisconnectSrcObject(b));
    // The remaining attribute moves down to index 0, and index 1 is empty again.
    EXPECT_EQ(node->GetNodeAttributeByIndex(0), a);
    EXPECT_EQ(node->GetNodeAttributeByIndex(1), nullptr);

    // Connected as a file connects them, with no view of the sources made
    // yet: the child and the property are passed over all the same.
    OzmNode* read = OzmNode::Create(mManager, "read");
    OzmNode* readChild = OzmNode::Create(mManager, "readChild");
    OzmNull* readNull = OzmNull::Create(mManager, "readNull");
    ASSERT_TRUE(read->RootProperty.ConnectSrcObject(readChild));
    ASSERT_TRUE(read->RootProperty.ConnectSrcProperty(readNull->Size));
    ASSERT_TRUE(read->RootProperty.ConnectSrcObject(readNull));
    const int first = 0;
    // AddNodeAttribute chose the default itself earlier in this test. Here the attribute was
    // connected through RootProperty, so the test writes index 0 on its own.
    read->DefaultAttributeIndex.Set(&first, eOzmInt);
    EXPECT_EQ(read->GetNodeAttribute(), readNull);
    // Asking for the children between two reads of the attribute checks that looking up one kind
    // of source does not disturb the answer for the other.
    EXPECT_EQ(read->GetChildCount(), 1);
    EXPECT_EQ(read->GetNodeAttribute(), readNull);
    ASSERT_TRUE(read->RootProperty.DisconnectSrcObject(readNull));
    // With its one attribute disconnected the node must answer null and not fall back to the child
    // or the property that are still among its sources.
    EXPECT_EQ(read->GetNodeAttribute(), nullptr);
}

// The default is stored as an index, so removing an earlier attribute has to lower that index to
// keep it on the same attribute.
TEST_F(NodeTest, RemovingAnAttributeKeepsTheDefaultOnItsAttribute)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNull* attributes[3];
    // The loop variable is a reference to the array's pointer, so the assignment fills the array
    // itself.
    for (OzmNull*& attribute : attributes)
    {
        attribute = OzmNull::Create(mManager, "n");
        node->AddNodeAttribute(attribute);
    }
    node->SetDefaultNodeAttributeIndex(2);
    // Before this call the default is index 2. Taking out index 0 shifts the others down by one,
    // so the default becomes 1 and still means attributes[2].
    EXPECT_EQ(node->RemoveNodeAttributeByIndex(0), attributes[0]);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), attributes[2]);
    EXPECT_EQ(node->RemoveNodeAttributeByIndex(5), nullptr);
    // This removes the default itself. Left is attributes[1] at index 0, and it takes over as the
    // default.
    EXPECT_EQ(node->RemoveNodeAttribute(attributes[2]), attributes[2]);
    EXPECT_EQ(node->GetNodeAttribute(), attributes[1]);
    // A second removal answers null, unlike RemoveChild, which hands its argument back even when
    // it is no child.
    EXPECT_EQ(node->RemoveNodeAttribute(attributes[2]), nullptr);
    EXPECT_EQ(node->RemoveNodeAttribute(attributes[1]), attributes[1]);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    // Detached, not destroyed.
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 3);
}

TEST_F(NodeTest, SetNodeAttributeReplacesAndDestroysOnlyUnusedAttributes)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNode* other = OzmNode::Create(mManager, "other");
    OzmNull* a = OzmNull::Create(mManager, "a");
    OzmNull* b = OzmNull::Create(mManager, "b");
    OzmNull* shared = OzmNull::Create(mManager, "shared");
    OzmNull* x = OzmNull::Create(mManager, "x");
    node->AddNodeAttribute(a);
    node->AddNodeAttribute(b);
    node->AddNodeAttribute(shared);
    other->AddNodeAttribute(shared);
    EXPECT_EQ(shared->GetNodeCount(), 2);

    // The default is a at index 0, so a is the attribute handed back. The others are dropped as
    // well, and x is left alone on the node at index 0.
    EXPECT_EQ(node->SetNodeAttribute(x), a);
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), x);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    // a is handed back detached, b went, shared stays with the other node.
    EXPECT_EQ(a->GetNodeCount(), 0);
    // Four attributes were made and b is gone: a, shared and x remain.
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 3);
    EXPECT_EQ(other->GetNodeAttribute(), shared);
    EXPECT_EQ(shared->GetNodeCount(), 1);
    // Reading the name goes through the pointer, so it also shows that shared is still a live
    // object.
    EXPECT_STREQ(shared->GetName(), "shared");

    // An attribute already on the node only becomes the default.
    node->AddNodeAttribute(a);
    // The node holds x and a here. Since a is already attached nothing is replaced, which is why
    // the answer is null and the count stays 2.
    EXPECT_EQ(node->SetNodeAttribute(a), nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), a);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);

    // Null clears the node: the default a is returned detached, and x, which no other node uses,
    // is destroyed.
    EXPECT_EQ(node->SetNodeAttribute(nullptr), a);
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 2);  // a and shared
}

TEST_F(NodeTest, SetNodeAttributeWritesTheDefaultIndexAsAPropertyWriteWould)
{
    // Hears which properties change.
    struct Changes : OzmEventHandler
    {
        // Selects the one event type this handler receives; the static_cast in FunctionCall relies
        // on that choice.
        int GetHandlerEventType() const override { return OzmObjectPropertyChanged::StaticTypeId(); }
        void FunctionCall(const OzmEventBase& event) override
        {
            mNames.push_back(static_cast<const OzmObjectPropertyChanged&>(event).mProperty.GetName().Buffer());
        }
        std::vector<std::string> mNames;
    } changes;
    OzmNode* node = OzmNode::Create(mManager, "node");
    // The handler lives on the stack while the node belongs to the manager, so it is detached
    // again at the end of the test, before it goes out of scope.
    ASSERT_TRUE(node->AttachHandler(&changes));
    const OzmProperty& index = node->DefaultAttributeIndex;
    // The checks below follow the switch from inherited to overridden and back, so they mean
    // something only if the index starts out inherited.
    ASSERT_EQ(index.GetValueInheritType(), OzmPropertyFlags::eInherit);

    // The first attribute overrides the class's -1.
    node->SetNodeAttribute(OzmNull::Create(mManager, "a"));
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    EXPECT_EQ(index.GetValueInheritType(), OzmPropertyFlags::eOverride);
    // A replacement leaves the index as it was: nothing is written.
    node->SetNodeAttribute(OzmNull::Create(mManager, "b"));
    // Two calls have been made but one name is recorded: the first changed the index from -1 to 0,
    // the second found 0 already there.
    EXPECT_EQ(changes.mNames, std::vector<std::string>{"DefaultAttributeIndex"});
    // Back at the class's value, the index inherits it again.
    node->SetNodeAttribute(nullptr);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
    EXPECT_EQ(index.GetValueInheritType(), OzmPropertyFlags::eInherit);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(changes.mNames, (std::vector<std::string>{"DefaultAttributeIndex", "DefaultAttributeIndex"}));
    EXPECT_TRUE(node->DetachHandler(&changes));
}

// Destroying a node takes along an attribute that no other node uses. Of the two attributes here,
// alone goes with its node, while shared lives on until its last node, other, is destroyed too.
TEST_F(NodeTest, DestroyingANodeTakesTheAttributesOnlyItUses)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNode* other = OzmNode::Create(mManager, "other");
    OzmNull* alone = OzmNull::Create(mManager, "alone");
    OzmNull* shared = OzmNull::Create(mManager, "shared");
    node->AddNodeAttribute(alone);
    node->AddNodeAttribute(shared);
    other->AddNodeAttribute(shared);
    node->Destroy();
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 1);
    EXPECT_EQ(other->GetNodeAttribute(), shared);
    EXPECT_EQ(shared->GetNode(), other);
    other->Destroy();
    EXPECT_EQ(OzmNull::ClassId.GetInstanceRef(), 0);
}

TEST_F(NodeTest, TypedGettersLookAtTheDefaultAttribute)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmSkeleton* bone = OzmSkeleton::Create(mManager, "bone");
    OzmNull* null = OzmNull::Create(mManager, "null");
    node->AddNodeAttribute(bone);
    node->AddNodeAttribute(null);
    EXPECT_EQ(node->GetSkeleton(), bone);
    // A null attribute is attached, but the default is the bone at index 0. A typed getter answers
    // for the default only and does not search the rest.
    EXPECT_EQ(node->GetNull(), nullptr);
    EXPECT_STREQ(node->GetTypeName(), "Root");
    node->SetDefaultNodeAttributeIndex(1);
    EXPECT_EQ(node->GetSkeleton(), nullptr);
    EXPECT_EQ(node->GetNull(), null);
}

// SetTarget stores the target as a source of LookAtProperty and not in the child list, so it makes
// no parent link.
TEST_F(NodeTest, TargetsAreTheSourcesOfTheReferenceProperties)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNode* target = OzmNode::Create(mManager, "target");
    OzmNode* up = OzmNode::Create(mManager, "up");
    EXPECT_EQ(node->GetTarget(), nullptr);
    node->SetTarget(target);
    node->SetTargetUp(up);
    EXPECT_EQ(node->GetTarget(), target);
    EXPECT_EQ(node->GetTargetUp(), up);
    // A target is no child.
    EXPECT_EQ(node->GetChildCount(), 0);
    EXPECT_EQ(target->GetParent(), nullptr);
    node->SetTarget(up);
    EXPECT_EQ(node->GetTarget(), up);
    // A second SetTarget replaces the first connection; without that the property would have two
    // sources here.
    EXPECT_EQ(node->LookAtProperty.GetSrcObjectCount(), 1);
    node->SetTarget(nullptr);
    EXPECT_EQ(node->GetTarget(), nullptr);

    node->SetPostTargetRotation(OzmVector4(1, 2, 3, 4));
    EXPECT_EQ(node->GetPostTargetRotation(), OzmVector4(1, 2, 3, 4));
}

TEST_F(NodeTest, VisibilityAndVectorAccessorsGoThroughTheProperties)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetVisibility(false);
    EXPECT_EQ(node->Visibility.Get(), 0.0);
    EXPECT_FALSE(node->GetVisibility());
    const double half = 0.5;
    node->Visibility.Set(&half, eOzmDouble);
    EXPECT_TRUE(node->GetVisibility());
    const double nan = std::nan("");
    // Zero alone means hidden. Not-a-number compares unequal to zero and so counts as visible,
    // which a test for greater than zero would get wrong.
    node->Visibility.Set(&nan, eOzmDouble);
    EXPECT_TRUE(node->GetVisibility());

    // The vector is spread over one property for each of x, y and z. The fourth component, 9, has
    // no property to go to and reads back as 0.
    node->SetMaxDampStrength(OzmVector4(1, 2, 3, 9));
    EXPECT_EQ(node->MaxDampStrengthY.Get(), 2.0);
    const OzmVector4 strength = node->GetMaxDampStrength();
    EXPECT_EQ(strength[0], 1.0);
    EXPECT_EQ(strength[2], 3.0);
    EXPECT_EQ(strength[3], 0.0);
    node->SetPreferedAngle(OzmVector4(4, 5, 6));
    EXPECT_EQ(node->PreferedAngleZ.Get(), 6.0);

    node->SetRotationActive(true);
    EXPECT_TRUE(node->RotationActive.Get());
    // Setting the property also switches on the rotation limits in the transform record; the
    // inherit type below reaches both places in the same way.
    EXPECT_TRUE(node->GetRotationLimits().GetActive());
    node->SetTransformationInheritType(OzmTransform::eInheritRrs);
    EXPECT_EQ(node->GetTransformationInheritType(), OzmTransform::eInheritRrs);
    EXPECT_EQ(node->GetTransform().GetInheritType(), OzmTransform::eInheritRrs);
}

TEST_F(NodeTest, CopyFromTakesValuesButNotFileBookkeeping)
{
    OzmNode* source = OzmNode::Create(mManager, "source");
    OzmNode* copy = OzmNode::Create(mManager, "copy");
    const OzmDouble3 where(1, 2, 3);
    source->LclTranslation.Set(&where, eOzmDouble3);
    source->SetVisibility(false);
    source->SetShadingMode(OzmNode::eWireFrame);
    source->SetCullingType(OzmNode::eCullingOnCW);
    // Set on the source so that the copy's unchanged false shows this flag is left out, while the
    // values, modes and limit switch around it are taken over.
    source->SetLoadedFromFile(true);
    source->SetTargetUpVector(OzmVector4(0, 0, 1));
    source->SetRotationActive(true);
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->LclTranslation.Get(), where);
    EXPECT_FALSE(copy->GetVisibility());
    EXPECT_EQ(copy->GetShadingMode(), OzmNode::eWireFrame);
    EXPECT_EQ(copy->GetCullingType(), OzmNode::eCullingOnCW);
    EXPECT_FALSE(copy->GetLoadedFromFile());
    EXPECT_EQ(copy->GetTargetUpVector(), OzmVector4(0, 0, 1));
    EXPECT_TRUE(copy->GetRotationLimits().GetActive());
}

TEST_F(NodeTest, CharacterLinksAndChildNames)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmNode* character = OzmNode::Create(mManager, "character");
    // The return value is the index of the new link. Both links name the same character and differ
    // in the second and fourth arguments, so a search has to compare more than the object.
    EXPECT_EQ(node->AddCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(node->AddCharacterLink(character, 2, 5, 1), 1);
    EXPECT_EQ(node->FindCharacterLink(character, 2, 5, 1), 1);
    EXPECT_EQ(node->FindCharacterLink(nullptr, 2, 5, 1), -1);
    OzmObject* who = nullptr;
    // Starting from -1 makes it visible that the successful call wrote its results.
    int kind = -1, id = -1, sub = -1;
    EXPECT_FALSE(node->GetCharacterLink(2, &who, &kind, &id, &sub));
    // One missing output pointer is enough for a refusal, even though index 0 is valid.
    EXPECT_FALSE(node->GetCharacterLink(0, &who, nullptr, &id, &sub));
    EXPECT_TRUE(node->GetCharacterLink(1, &who, &kind, &id, &sub));
    EXPECT_EQ(who, character);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(sub, 1);
    // Returns the index the link had. The link after it moves from 1 to 0, which the search two
    // lines further down confirms.
    EXPECT_EQ(node->RemoveCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(node->GetCharacterLinkCount(), 1);
    EXPECT_EQ(node->FindCharacterLink(character, 2, 5, 1), 0);

    node->AddChildName("child");
    EXPECT_EQ(node->GetChildNameCount(), 1);
    EXPECT_STREQ(node->GetChildName(0), "child");
    EXPECT_EQ(node->GetChildName(1), nullptr);
}
