/*
 * Checks collections, whose members are objects connected as sources, and display layers, which
 * are collections that refuse an object already held by another layer. Each test builds its sets
 * and members through the fixture's manager, changes membership or a property, and reads the
 * result back through counts, positions, names or flags. Tests share no objects of their own, but
 * class registration and property defaults belong to the classes, so a value set on one layer must
 * not show on another.
 */
#include <gtest/gtest.h>

#include "object_test_classes.h"
#include "objects/class_registry.h"
#include "objects/collection.h"
#include "objects/display_layer.h"

namespace {
struct CollectionTest : ::testing::Test, ObjectFixture
{
    // Registered with the manager, which destroys it with everything else.
    template <class T>
    T* Make(const char* name)
    {
        // The cast is unchecked and is right because T::ClassId is also the class asked for; a T
        // without a ClassId of its own would pick up its base's and make the cast wrong.
        return static_cast<T*>(mManager->CreateNewObjectFromClassId(T::ClassId, name));
    }
};

TEST_F(CollectionTest, ClassesAreRegisteredUnderTheirParents)
{
    struct Row
    {
        OzmClassId mClass;
        const char* mName;
        OzmClassId mParent;
        const char* mFileType;
    };
    // A display layer has the same file type name as its parent class, so that name alone can't
    // tell the two apart, while GetTypeName below gives "DisplayLayer".
    const Row rows[] = {
        {OzmCollection::ClassId, "OzmCollection", OzmObject::ClassId, "Collection"},
        {OzmCollectionExclusive::ClassId, "OzmCollectionExclusive", OzmCollection::ClassId, "CollectionExclusive"},
        {OzmDisplayLayer::ClassId, "OzmDisplayLayer", OzmCollectionExclusive::ClassId, "CollectionExclusive"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        ASSERT_TRUE(row.mClass.IsValid());
        EXPECT_EQ(OzmFindClass(row.mName), row.mClass);
        EXPECT_EQ(row.mClass.GetParent(), row.mParent);
        EXPECT_STREQ(row.mClass.GetOzmFileTypeName(), row.mFileType);
    }
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(mManager, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetClassId(), OzmDisplayLayer::ClassId);
    EXPECT_STREQ(layer->GetTypeName(), "DisplayLayer");
    // The cast picks the overload that takes an object rather than a manager; a bare nullptr could
    // fit either.
    EXPECT_EQ(OzmCollection::Create(static_cast<OzmObject*>(nullptr), "none"), nullptr);
}

TEST_F(CollectionTest, MembersAreTheSourceObjects)
{
    OzmCollection* set = OzmCollection::Create(mManager, "set");
    TestThing* a = Make<TestThing>("a");
    TestSubThing* b = Make<TestSubThing>("b");
    ASSERT_TRUE(set && a && b);

    EXPECT_TRUE(set->AddMember(a));
    EXPECT_TRUE(set->AddMember(b));
    EXPECT_TRUE(set->IsMember(a));
    EXPECT_EQ(set->GetMemberCount(), 2);
    // Counting by class includes derived classes: b alone is a TestSubThing, though both members
    // are TestThings.
    EXPECT_EQ(set->GetMemberCount(TestSubThing::ClassId), 1);
    EXPECT_EQ(set->GetMember(1), b);
    // Found by class, b comes back although a stands before it in the set.
    EXPECT_EQ(set->GetMember(TestSubThing::ClassId), b);
    EXPECT_EQ(set->GetMember(2), nullptr);
    EXPECT_EQ(set->GetMember(-1), nullptr);
    // Both class and name must match: b passes as a TestThing by derivation, while a below has the
    // right name but is no TestSubThing.
    EXPECT_EQ(set->FindMember(TestThing::ClassId, "b"), b);
    EXPECT_EQ(set->FindMember(TestSubThing::ClassId, "a"), nullptr);

    EXPECT_TRUE(set->RemoveMember(a));
    EXPECT_FALSE(set->IsMember(a));
    EXPECT_EQ(set->GetMember(), b);

    set->Clear();
    EXPECT_EQ(set->GetMemberCount(), 0);
    // Clearing an already empty set must be harmless.
    set->Clear();
    EXPECT_EQ(set->GetMemberCount(), 0);
    // Clearing drops connections only: the objects live on.
    EXPECT_STREQ(b->GetName(), "b");
}

TEST_F(CollectionTest, SetSelectedAllSelectsMembersOnly)
{
    OzmCollection* set = OzmCollection::Create(mManager, "set");
    TestThing* a = Make<TestThing>("a");
    TestThing* b = Make<TestThing>("b");
    TestThing* outsider = Make<TestThing>("outsider");
    set->AddMember(a);
    set->AddMember(b);

    set->SetSelectedAll(true);
    EXPECT_TRUE(a->GetSelected());
    EXPECT_TRUE(b->GetSelected());
    // Selecting all reaches the members and leaves the set's own flag alone.
    EXPECT_FALSE(set->GetSelected());
    EXPECT_FALSE(outsider->GetSelected());
    set->SetSelectedAll(false);
    EXPECT_FALSE(a->GetSelected());
}

TEST_F(CollectionTest, AnObjectBelongsToOneDisplayLayerAtATime)
{
    OzmDisplayLayer* first = OzmDisplayLayer::Create(mManager, "first");
    OzmDisplayLayer* second = OzmDisplayLayer::Create(mManager, "second");
    OzmCollection* plain = OzmCollection::Create(mManager, "plain");
    TestThing* thing = Make<TestThing>("thing");

    EXPECT_TRUE(first->AddMember(thing));
    // The second layer refuses the object rather than taking it from the first, so moving it needs
    // RemoveMember on the old layer before AddMember on the new one, as done below.
    EXPECT_FALSE(second->AddMember(thing));
    EXPECT_FALSE(second->IsMember(thing));
    // A plain collection does not count against the layer, nor the layer
    // against it.
    EXPECT_TRUE(plain->AddMember(thing));
    EXPECT_TRUE(first->IsMember(thing));

    EXPECT_TRUE(first->RemoveMember(thing));
    EXPECT_TRUE(second->AddMember(thing));
    EXPECT_EQ(second->GetMemberCount(), 1);
    EXPECT_FALSE(second->AddMember(nullptr));
}

TEST_F(CollectionTest, DisplayLayerPropertiesStartAtTheirDefaults)
{
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(mManager, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Color.Get(), OzmDouble3(0.8, 0.8, 0.8));
    EXPECT_TRUE(layer->Show.Get());
    EXPECT_FALSE(layer->Freeze.Get());
    EXPECT_FALSE(layer->LODBox.Get());
    for (const char* name : {"Color", "Show", "Freeze", "LODBox"})
    {
        SCOPED_TRACE(name);
        OzmProperty property = layer->FindProperty(name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic));
    }
    // A second layer shares the class defaults, not the first one's values.
    bool hidden = false;
    // Set takes the address of a value together with its type, so the variable must really be the
    // bool that eOzmBool announces.
    layer->Show.Set(&hidden, eOzmBool);
    OzmDisplayLayer* other = OzmDisplayLayer::Create(mManager, "other");
    EXPECT_TRUE(other->Show.Get());
    EXPECT_FALSE(layer->Show.Get());
}
}  // namespace
