/*
 * Takes objects through their life in a live manager: creation through a class, casts, naming,
 * property events, comparison, copying, and destruction with or without their sources. The Size
 * property of TestThing, 1.0 by default, is the value that tests change and compare. The
 * destruction tests read class instance counts and connection counts afterwards, because pointers
 * to destroyed objects can no longer be followed. Objects that are expected to survive are then
 * destroyed by hand, before the fixture ends the manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "object_test_classes.h"
#include "objects/criteria.h"
#include "objects/property_table.h"
#include "support/counting_hooks.h"

namespace {

// GoogleTest builds a new fixture for each test, so the manager is new and the two test classes
// are registered again. Instance counts and prefixes set on those classes therefore do not carry
// over from one test to the next.
struct ObjectTest : ::testing::Test, ObjectFixture
{};

double SizeOf(const TestThing* thing)
{
    return OzmPropertyDouble1(thing->Size).Get();
}

void SetSize(TestThing* thing, double value)
{
    thing->Size.Set(&value, eOzmDouble);
}

// Counts what it hears and tells when it is destroyed.
class Listener : public OzmEventHandler
{
public:
    // The flag behind destroyed is written by the destructor, so it has to outlive the handler.
    // Null means that nobody wants to know.
    Listener(int type, bool* destroyed = nullptr) : mType(type), mDestroyed(destroyed) {}
    ~Listener() override
    {
        if (mDestroyed) *mDestroyed = true;
    }
    int GetHandlerEventType() const override { return mType; }
    void FunctionCall(const OzmEventBase& event) override
    {
        mNames.push_back(event.GetEventName());
        // The cast is unchecked, so this handler may only receive property changes. A Listener
        // made for another event type relies on the sender comparing GetHandlerEventType() before
        // it calls.
        mProperties.push_back(static_cast<const OzmObjectPropertyChanged&>(event).mProperty);
    }

    int mType;
    bool* mDestroyed;
    std::vector<std::string> mNames;
    std::vector<OzmProperty> mProperties;
};

}  // namespace

TEST_F(ObjectTest, CreatedThroughItsClass)
{
    OzmObject* first = OzmObject::Create(mManager, "first");
    OzmObject* second = OzmObject::Create(mManager, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Nothing else may be created between the two objects, since the ids are expected to be
    // consecutive.
    EXPECT_EQ(second->GetUniqueID(), first->GetUniqueID() + 1);
    EXPECT_EQ(first->GetAllObjectFlags(), OzmObject::eInitialized | OzmObject::eSavable | OzmObject::eContentLoaded);
    EXPECT_TRUE(first->ContentIsLocked());
    EXPECT_FALSE(first->GetSelected());
    EXPECT_EQ(first->GetManager(), mManager);
    EXPECT_EQ(first->RootProperty.GetOzmObject(), first);
    EXPECT_EQ(first->RootProperty.GetName(), "first");
    EXPECT_EQ(OzmObject::ClassId.GetInstanceRef(), 2);

    first->SetSelected(true);
    EXPECT_TRUE(first->GetAllObjectFlags() & OzmObject::eSelected);
    // One matching bit of the mask is enough: first is selected but not hidden and answers true,
    // while second has neither flag.
    EXPECT_TRUE(first->GetObjectFlags(OzmObject::EObjectFlag(OzmObject::eSelected | OzmObject::eHidden)));
    EXPECT_FALSE(second->GetObjectFlags(OzmObject::EObjectFlag(OzmObject::eSelected | OzmObject::eHidden)));

    // The casts choose between the manager and the container overload; a bare nullptr would be
    // ambiguous.
    EXPECT_EQ(OzmObject::Create(static_cast<OzmManager*>(nullptr), "x"), nullptr);
    EXPECT_EQ(OzmObject::Create(static_cast<OzmObject*>(nullptr), "x"), nullptr);
    OzmObject* member = OzmObject::Create(first, "member");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(first->GetSrcObject(0), member);  // made inside its container

    // The container goes last, so the raw pointer to its member is used while the member surely
    // still exists.
    for (OzmObject* object : {member, second, first}) object->Destroy();
    EXPECT_EQ(OzmObject::ClassId.GetInstanceRef(), 0);
}

TEST_F(ObjectTest, CastAnswersAnObjectOfTheClassOrOfADerivedOne)
{
    OzmObject* plain = OzmObject::Create(mManager, "plain");
    OzmObject* thing = TestThing::Make(mManager, "thing");
    OzmObject* sub = TestSubThing::Make(mManager, "sub");
    EXPECT_EQ(OzmCast<TestThing>(static_cast<OzmObject*>(nullptr)), nullptr);
    EXPECT_EQ(OzmCast<TestThing>(plain), nullptr);
    EXPECT_EQ(OzmCast<TestThing>(thing), thing);
    EXPECT_EQ(OzmCast<TestThing>(sub), sub);
    EXPECT_EQ(OzmCast<TestSubThing>(thing), nullptr);
    const OzmObject* constant = sub;
    EXPECT_EQ(OzmCast<TestThing>(constant), sub);
    // A class without a registration (one the SDK does not define yet)
    // matches no object.
    const OzmClassId registered = TestSubThing::ClassId;
    // sub->GetClassId() reads this same static, so for the moment both sides of the cast hold an
    // unregistered id. Two such ids must not count as a match. The saved id is put back before the
    // fixture ends the manager, which still holds sub.
    TestSubThing::ClassId = OzmClassId();
    EXPECT_EQ(OzmCast<TestSubThing>(sub), nullptr);
    TestSubThing::ClassId = registered;
}

TEST_F(ObjectTest, ClassRootIsBuiltByTheFirstObjectAndDroppedWithTheLast)
{
    TestThing* a = TestThing::Make(mManager, "a");
    TestThing* b = TestThing::Make(mManager, "b");
    // Creating a declares the properties with force set, creating b without it. The fixture
    // cleared the list, so these two entries come from this test alone.
    EXPECT_EQ(TestThing::sDefined, (std::vector<bool>{true, false}));
    OzmProperty classRoot = a->GetClassRootProperty();
    ASSERT_TRUE(classRoot.IsValid());
    // The object's own table has the class root's table as its parent, which is how a default kept
    // once in the class root is seen by a and b.
    EXPECT_EQ(a->RootProperty.GetTable()->GetParent(), classRoot.GetTable());
    // The declaration moved up into the class root: both see its default.
    EXPECT_TRUE(classRoot.Find("Size").IsValid());
    EXPECT_EQ(SizeOf(a), 1.0);
    EXPECT_EQ(SizeOf(b), 1.0);

    a->Destroy();
    EXPECT_TRUE(b->GetClassRootProperty().IsValid());

    // An object that never went through its class is not taken off the
    // class's count when it goes.
    struct Loose : TestThing
    {
        // Made with plain new, it skips ClassId.Create and FinishAllocate, yet it still reports
        // TestThing's class id because it does not override GetClassId.
        explicit Loose(OzmManager* manager) : TestThing(manager, "loose") {}
    };
    (new Loose(mManager))->Destroy();
    // Only b is counted here. Had Loose been taken off as well, the count would have gone from 1
    // to 0 and the class root would have been dropped while b still depends on it.
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), 1);
    EXPECT_TRUE(b->GetClassRootProperty().IsValid());
    b->Destroy();
    EXPECT_FALSE(TestThing::ClassId.GetRootClassDefaultProperty()->IsValid());

    TestThing* c = TestThing::Make(mManager, "c");
    EXPECT_EQ(TestThing::sDefined.back(), true);  // declared again
    EXPECT_EQ(SizeOf(c), 1.0);
    c->Destroy();
}

TEST_F(ObjectTest, NamesAndPrefixes)
{
    struct Case
    {
        const char* mText;
        // The text after the "::", or the whole text where there is none: "a:b::c:d" gives "c:d",
        // so single colons do not cut.
        const char* mStripped;
        // Cuts after the last colon of either kind, so "a:b::c:d" gives "d" where stripping gives
        // "c:d".
        const char* mRemoved;
        // The old prefix is stripped before the new one is put in front: "Geometry::Cube" becomes
        // "Model::Cube". When nothing is left after stripping, as with "Geometry::", the result
        // stays empty and gets no prefix.
        const char* mReplaced;       // with the prefix "Model::"
        // With nothing to put in front, this equals the stripped text in all the rows.
        const char* mReplacedEmpty;  // with the empty prefix
    };
    // clang-format off
    const Case cases[] = {
        {"Model::Cube", "Cube", "Cube", "Model::Cube", "Cube"},
        {"Cube", "Cube", "Cube", "Model::Cube", "Cube"},
        {"Geometry::Cube", "Cube", "Cube", "Model::Cube", "Cube"},
        {"a:b::c:d", "c:d", "d", "Model::c:d", "c:d"},
        {"Geometry::", "", "", "", ""},
        {"", "", "", "", ""},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        EXPECT_STREQ(OzmObject::StripPrefix(c.mText), c.mStripped);
        EXPECT_EQ(OzmObject::StripPrefix(OzmString(c.mText)), c.mStripped);
        EXPECT_EQ(OzmObject::RemovePrefix(c.mText), c.mRemoved);
        EXPECT_EQ(OzmReplaceNamePrefix("Model::", c.mText), c.mReplaced);
        EXPECT_EQ(OzmReplaceNamePrefix("", c.mText), c.mReplacedEmpty);
    }

    OzmObject* object = OzmObject::Create(mManager, "start");
    EXPECT_STREQ(object->GetNameSpacePrefix(), "");
    EXPECT_EQ(object->GetNameWithNameSpacePrefix(), "start");
    object->SetName("renamed");
    EXPECT_STREQ(object->GetName(), "renamed");
    EXPECT_STREQ(object->GetInitialName(), "start");
    // SetName above left the initial name alone, but SetInitialName replaces the current name as
    // well.
    object->SetInitialName("again");
    EXPECT_STREQ(object->GetName(), "again");
    object->SetName("ns:leaf");
    // No namespace is set yet, so the colon means nothing and the name comes back whole. Once "ns"
    // is set, the leading "ns:" is cut.
    EXPECT_EQ(object->GetNameOnly(), "ns:leaf");
    object->SetNameSpace(OzmString("ns"));
    EXPECT_EQ(object->GetNameOnly(), "leaf");
    // A name without its namespace is the name only, whole.
    object->SetName("plain");
    EXPECT_EQ(object->GetNameOnly(), "plain");
    object->Destroy();

    TestThing* thing = TestThing::Make(mManager, "t");
    // The prefix is set on the class after thing was made and still shows in its name, so it is
    // looked up at the call and not stored at creation.
    TestThing::ClassId.SetObjectTypePrefix("Thing::");
    EXPECT_EQ(thing->GetNameWithNameSpacePrefix(), "Thing::t");
    thing->Destroy();
}

TEST_F(ObjectTest, PropertyChangesReachMatchingHandlers)
{
    TestThing* thing = TestThing::Make(mManager, "t");
    {
        // No handlers: setting a value tells nobody and allocates nothing
        // beyond what the value itself needs.
        SetSize(thing, 5.0);
        // Counting starts after the first set, which may have to give the object a value of its
        // own in place of the class default. The second set only overwrites what is there.
        OzmCountingHooks hooks;
        SetSize(thing, 6.0);
        EXPECT_EQ(hooks.Blocks(), 0);
    }

    bool destroyed = false;
    // Made on the heap because an attached handler goes with its object: thing->Destroy() below
    // deletes it and so sets destroyed.
    Listener* listener = new Listener(OzmObjectPropertyChanged::StaticTypeId(), &destroyed);
    Listener* other = new Listener(OzmEventBase::TypeIdForName("SomethingElse"));
    ASSERT_TRUE(thing->AttachHandler(listener));
    ASSERT_TRUE(thing->AttachHandler(other));
    EXPECT_NE(OzmObjectPropertyChanged::StaticTypeId(), other->GetHandlerEventType());
    EXPECT_EQ(OzmEventBase::TypeIdForName("OzmObjectPropertyChanged"), OzmObjectPropertyChanged::StaticTypeId());

    SetSize(thing, 7.0);
    // Exactly one entry: the two earlier sets came before the handler was attached, and one set
    // sends one event.
    ASSERT_EQ(listener->mNames, std::vector<std::string>{"OzmObjectPropertyChanged"});
    EXPECT_EQ(listener->mProperties[0], thing->Size);
    EXPECT_TRUE(other->mNames.empty());

    // Detaching leaves the handler alive, as it is attached again below. A second detach finds
    // nothing and answers false.
    EXPECT_TRUE(thing->DetachHandler(other));
    EXPECT_FALSE(thing->DetachHandler(other));
    EXPECT_EQ(thing->GetHandlerCount(), 1);
    ASSERT_TRUE(thing->AttachHandler(other));
    delete other;  // a handler destroyed first leaves the list
    EXPECT_EQ(thing->GetHandlerCount(), 1);
    thing->Destroy();
    EXPECT_TRUE(destroyed);
}

TEST_F(ObjectTest, EqualityComparesClassAndValues)
{
    TestThing* a = TestThing::Make(mManager, "a");
    TestThing* b = TestThing::Make(mManager, "b");
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    // The names differ, so equality does not look at them.
    EXPECT_TRUE(*a == *b);
    SetSize(b, 3.0);
    EXPECT_TRUE(*a != *b);
    SetSize(a, 3.0);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *sub);
    // The question is put to a, which lacks the property, so a comparison that walked only a's own
    // properties would miss the difference.
    OzmProperty::Create(b->RootProperty, OzmDoubleDT, "Extra");
    EXPECT_FALSE(*a == *b);
    for (OzmObject* object : {static_cast<OzmObject*>(sub), static_cast<OzmObject*>(b), static_cast<OzmObject*>(a)})
        object->Destroy();
}

TEST_F(ObjectTest, EqualityComparesCompoundPropertiesByTheirChildren)
{
    // A compound carries no value of its own: what it holds is its children.
    TestThing* a = TestThing::Make(mManager, "a");
    TestThing* b = TestThing::Make(mManager, "b");
    OzmProperty childA;
    OzmProperty childB;
    for (TestThing* thing : {a, b})
    {
        OzmProperty group = OzmProperty::Create(thing->RootProperty, OzmCompoundDT, "Group");
        OzmProperty child = OzmProperty::Create(group, OzmDoubleDT, "Child");
        // An event property also has to compare equal between the two, or the checks below would
        // fail before a child is touched.
        OzmProperty::Create(thing->RootProperty, OzmEventDT, "Signal");
        (thing == a ? childA : childB) = child;
    }
    EXPECT_TRUE(*a == *a);
    EXPECT_TRUE(*a == *b);
    const double value = 2.0;
    // Only the child differs now, at 2.0 against the default, so the comparison has to go down
    // into the group to notice it.
    childB.Set(&value, eOzmDouble);
    EXPECT_TRUE(*a != *b);
    childA.Set(&value, eOzmDouble);
    EXPECT_TRUE(*a == *b);
    // A compound the other object lacks still makes them unequal.
    OzmProperty::Create(OzmProperty::Create(a->RootProperty, OzmCompoundDT, "Only in a"), OzmDoubleDT, "x");
    // Two plain properties on b offset the compound and its child on a. Both objects gained the
    // same number, so comparing counts alone could not tell them apart.
    OzmProperty::Create(b->RootProperty, OzmDoubleDT, "Only in b");
    OzmProperty::Create(b->RootProperty, OzmDoubleDT, "Also only in b");
    EXPECT_FALSE(*a == *b);
    a->Destroy();
    b->Destroy();
}

TEST_F(ObjectTest, CopyAndClone)
{
    TestThing* source = TestThing::Make(mManager, "source");
    SetSize(source, 4.0);
    OzmProperty::Create(source->RootProperty, OzmDoubleDT, "Added");

    TestThing* copy = TestThing::Make(mManager, "copy");
    // CopyFrom returns its own object and takes over the name, the values and even "Added", which
    // the copy did not have before.
    EXPECT_EQ(&copy->CopyFrom(*source), copy);
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_EQ(SizeOf(copy), 4.0);
    EXPECT_TRUE(copy->FindProperty("Added").IsValid());
    // Goes back to the default of the class, 1.0, not to the value that the object held before the
    // copy.
    copy->ResetPropertiesToClassDefaults();
    EXPECT_EQ(SizeOf(copy), 1.0);

    OzmObject* deep = source->Clone(OzmObject::eDeepClone);
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->GetClassId() == TestThing::ClassId);
    EXPECT_TRUE(*deep == *source);
    EXPECT_FALSE(deep->IsAReferenceTo());

    // Unlike the deep clone, this one stays linked to its source, and the link can be read from
    // both ends. An index past the last reference gives null.
    OzmObject* reference = source->Clone(OzmObject::eReferenceClone);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->IsAReferenceTo());
    EXPECT_EQ(reference->GetReferenceTo(), source);
    EXPECT_EQ(source->GetReferencedByCount(), 1);
    EXPECT_EQ(source->GetReferencedBy(0), reference);
    EXPECT_EQ(source->GetReferencedBy(1), nullptr);
    // A clone type that Clone does not support gives null instead of an object.
    EXPECT_EQ(source->Clone(OzmObject::ECloneType(2)), nullptr);

    // The source goes first: its reference keeps its values.
    source->Destroy();
    // 4.0 was set on the source, while the class default is 1.0, so a reference that merely fell
    // back to its class would fail here.
    EXPECT_EQ(SizeOf(static_cast<TestThing*>(reference)), 4.0);
    for (OzmObject* object : {reference, deep, static_cast<OzmObject*>(copy)}) object->Destroy();
}

TEST_F(ObjectTest, UrlLocalizeContentAndUserData)
{
    OzmObject* plain = OzmObject::Create(mManager, "plain");
    // The address is kept in a "Url" property. TestThing declares one; a plain object does not, so
    // setting fails and reading gives an empty string.
    EXPECT_FALSE(plain->SetUrl("file.ozm"));
    EXPECT_EQ(plain->GetUrl(), "");
    TestThing* thing = TestThing::Make(mManager, "t");
    EXPECT_TRUE(thing->SetUrl("file.ozm"));
    EXPECT_EQ(thing->GetUrl(), "file.ozm");

    // Without a translation the fallback is returned, and without a fallback the id itself.
    EXPECT_STREQ(plain->Localize("id"), "id");
    EXPECT_STREQ(plain->Localize("id", "fallback"), "fallback");

    EXPECT_EQ(plain->ContentLoad(), 0);  // no peripheral
    EXPECT_EQ(plain->ContentUnload(), 0);
    plain->ContentDecrementLockCount();
    plain->ContentDecrementLockCount();
    EXPECT_FALSE(plain->ContentIsLocked());

    int a = 0, b = 0;
    EXPECT_EQ(plain->GetUserData(1), nullptr);
    plain->SetUserData(1, &a);
    plain->SetUserData(2, &b);
    // Entries are kept by id: setting 1 again replaces &a with &b and leaves entry 2 alone. An id
    // that was never set gives null.
    plain->SetUserData(1, &b);
    EXPECT_EQ(plain->GetUserData(1), &b);
    EXPECT_EQ(plain->GetUserData(2), &b);
    thing->Destroy();
    plain->Destroy();
}

namespace {
// The built-in classes the destroy-with-owner rules name, found by name.
struct OwnerPolicyTest : ObjectTest
{
    OzmClassId mNode;
    OzmClassId mAttribute;

    void SetUp() override
    {
        mNode = OzmFindClass("OzmNode");
        mAttribute = OzmFindClass("OzmNodeAttribute");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests never
        // create objects through an invalid class id.
        ASSERT_TRUE(mNode.IsValid());
        ASSERT_TRUE(mAttribute.IsValid());
    }
};
}  // namespace

TEST_F(OwnerPolicyTest, SourcesGoWithTheirOwnerAsTheRulesSay)
{
    OzmObject* node = mNode.Create(mManager, "node", nullptr);
    OzmObject* other = mNode.Create(mManager, "other", nullptr);
    OzmObject* alone = mAttribute.Create(mManager, "alone", nullptr);
    OzmObject* shared = mAttribute.Create(mManager, "shared", nullptr);
    OzmObject* plain = TestThing::Make(mManager, "plain");
    for (OzmObject* source : {alone, shared, plain}) ASSERT_TRUE(node->ConnectSrcObject(source));
    // This second owner is the only difference between shared and alone, and it decides which of
    // the two outlives node.
    ASSERT_TRUE(other->ConnectSrcObject(shared));

    node->Destroy(true);
    // The attribute used by this node alone went with it, the shared one
    // stayed even though the destruction was recursive; the plain source
    // went because it was recursive.
    EXPECT_EQ(other->GetSrcObjectCount(), 1);
    EXPECT_EQ(other->GetSrcObject(0), shared);
    EXPECT_EQ(shared->GetDstObjectCount(), 1);
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(mAttribute.GetInstanceRef(), 1);

    OzmObject* kept = TestThing::Make(mManager, "kept");
    ASSERT_TRUE(other->ConnectSrcObject(kept));
    other->Destroy();  // not recursive: a plain source stays, the attribute goes
    // The survivor has lost its link to the destroyed owner, so no connection points at freed
    // memory.
    EXPECT_EQ(kept->GetDstObjectCount(), 0);
    EXPECT_EQ(mAttribute.GetInstanceRef(), 0);
    kept->Destroy();
}

TEST_F(ObjectTest, SourcesOnEitherSideOfAPropertySourceGoWithTheirOwner)
{
    TestThing* owner = TestThing::Make(mManager, "owner");
    TestThing* outsider = TestThing::Make(mManager, "outsider");
    TestThing* before = TestThing::Make(mManager, "before");
    TestThing* after = TestThing::Make(mManager, "after");
    TestSubThing* sub = static_cast<TestSubThing*>(TestSubThing::ClassId.Create(mManager, "sub", nullptr));
    ASSERT_TRUE(owner->ConnectSrcObject(before));
    // A property on the root is a source, but not an object that goes along.
    ASSERT_TRUE(owner->RootProperty.ConnectSrcProperty(outsider->Size));
    ASSERT_TRUE(owner->ConnectSrcObject(after));
    ASSERT_TRUE(owner->ConnectSrcObject(sub));
    // Views by kind, made before the destruction.
    EXPECT_EQ(owner->GetSrcObjectCount(OzmCriteria::ObjectType(TestSubThing::ClassId)), 1);
    // Asked after the filtered count, so the view by kind must not narrow the plain one. The
    // property connected between before and after is left out, so positions among objects and
    // among all sources differ from there on.
    EXPECT_EQ(owner->GetSrcObjectCount(), 3);

    owner->Destroy(true);
    // before, after and sub went; the outsider stays, connected to nothing.
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), 1);
    EXPECT_EQ(TestSubThing::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(outsider->Size.GetDstPropertyCount(), 0);
    outsider->Destroy();
}

TEST_F(ObjectTest, RecursiveDestructionOfACycleFreesEachObjectOnce)
{
    TestThing* a = TestThing::Make(mManager, "a");
    TestThing* b = TestThing::Make(mManager, "b");
    TestThing* c = TestThing::Make(mManager, "c");
    ASSERT_TRUE(a->ConnectSrcObject(b));
    ASSERT_TRUE(b->ConnectSrcObject(c));
    ASSERT_TRUE(c->ConnectSrcObject(a));
    // The sources lead from a to b, to c and back to a, which is already being destroyed and must
    // not be started a second time. The instance count goes from 3 to 0.
    a->Destroy(true);
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), 0);
}

TEST_F(ObjectTest, SkippingSourcesKeepsThemConnectedToNothing)
{
    TestThing* owner = TestThing::Make(mManager, "owner");
    TestThing* source = TestThing::Make(mManager, "source");
    ASSERT_TRUE(owner->ConnectSrcObject(source));
    // The switch belongs to no single object and stays on until it is reset, so it is turned off
    // right after the call. Left on, it would also affect later destructions, including the
    // fixture's. While on, it wins over the recursive argument.
    OzmSetTearDownSkipsSources(true);
    owner->Destroy(true);
    OzmSetTearDownSkipsSources(false);
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), 1);
    EXPECT_EQ(source->GetDstObjectCount(), 0);
    source->Destroy();
}
