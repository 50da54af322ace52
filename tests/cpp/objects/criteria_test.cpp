/*
 * Tests the criteria that select connected objects by class or by being a property. Equal criteria
 * come from a shared cache as one counted node, so much of the checking compares node pointers and
 * reference counts. The later tests put the same question to the helper functions and to the
 * member queries that build filtered views, and need the same answer before and after the views
 * exist.
 */
#include <gtest/gtest.h>

#include "object_test_classes.h"
#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/property_connection_point.h"
#include "support/counting_hooks.h"

namespace {
struct CriteriaTest : ::testing::Test, ObjectFixture
{};
}  // namespace

TEST_F(CriteriaTest, EqualCriteriaShareOneNode)
{
    OzmCriteria first = OzmCriteria::ObjectType(TestThing::ClassId);
    OzmCriteria second = OzmCriteria::ObjectType(TestThing::ClassId);
    EXPECT_EQ(first.GetNode(), second.GetNode());
    EXPECT_NE(OzmCriteria::ObjectTypeStrict(TestThing::ClassId).GetNode(), first.GetNode());
    EXPECT_EQ(OzmCriteria::IsProperty().GetNode(), OzmCriteria::IsProperty().GetNode());
    {
        // Asking again costs a lookup, not an allocation.
        OzmCountingHooks hooks;
        OzmCriteria again = OzmCriteria::ObjectType(TestThing::ClassId);
        OzmCriteria both = OzmCriteria::And(first, again);
        OzmCriteria bothAgain = OzmCriteria::And(first, again);
        EXPECT_EQ(both.GetNode(), bothAgain.GetNode());
        // Read after And has been asked twice, so the blocks its first call may need are already
        // counted. Only an allocation by the third request could change the number.
        long long made = hooks.Blocks();
        OzmCriteria thirdTime = OzmCriteria::And(first, again);
        EXPECT_EQ(hooks.Blocks(), made);
    }

    OzmCriteria a = OzmCriteria::ObjectType(TestThing::ClassId);
    OzmCriteria b = OzmCriteria::IsProperty();
    OzmCriteria ab = OzmCriteria::And(a, b);
    OzmCriteria ba = OzmCriteria::And(b, a);
    // Order counts: an And keeps its operands as given, so swapping them makes a different node
    // even though both would match the same properties.
    EXPECT_NE(ab.GetNode(), ba.GetNode());
    EXPECT_FALSE(ab.GetNode()->SameAs(ba.GetNode()));
    // The property query is the same only as itself, also inside an And.
    EXPECT_FALSE(b.GetNode()->SameAs(a.GetNode()));
    EXPECT_FALSE(OzmCriteria::And(b, a).GetFilter()->IsEqual(OzmCriteria::And(a, a).GetFilter()));
    EXPECT_TRUE(ab.GetFilter()->IsEqual(OzmCriteria::And(a, b).GetFilter()));
    // An empty criteria adds no condition, so And hands back the other operand's own node and
    // builds nothing around it.
    EXPECT_EQ(OzmCriteria::And(a, OzmCriteria()).GetNode(), a.GetNode());

    // Copies and assignments share the node and count it.
    int references = a.GetNode()->GetReferences();
    {
        OzmCriteria copy(a);
        copy = copy;
        OzmCriteria assigned;
        assigned = a;
        // One reference for copy and one for assigned. The self-assignment must leave the count as
        // it was: with 5 before, the result is 7, not 8.
        EXPECT_EQ(a.GetNode()->GetReferences(), references + 2);
    }
    EXPECT_EQ(a.GetNode()->GetReferences(), references);
}

TEST_F(CriteriaTest, MatchingByClassAndKind)
{
    TestThing* thing = TestThing::Make(mManager, "thing");
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    // Holds the expected answers for the root property of thing, the root property of sub and the
    // Size property of thing. In the last row the class test passes for the roots only and the
    // property test for Size only, so And refuses all three.
    struct Case
    {
        OzmCriteria mCriteria;
        bool mThing, mSub, mChild;
    };
    // clang-format off
    const Case cases[] = {
        {OzmCriteria::ObjectType(TestThing::ClassId), true, true, false},
        {OzmCriteria::ObjectType(TestSubThing::ClassId), false, true, false},
        {OzmCriteria::ObjectTypeStrict(TestThing::ClassId), true, false, false},
        {OzmCriteria::ObjectType(OzmObject::ClassId), true, true, false},
        {OzmCriteria::IsProperty(), false, false, true},
        {OzmCriteria::And(OzmCriteria::ObjectType(OzmObject::ClassId), OzmCriteria::IsProperty()), false, false, false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.mCriteria.Matches(thing->RootProperty.GetReference()), c.mThing);
        EXPECT_EQ(c.mCriteria.Matches(sub->RootProperty.GetReference()), c.mSub);
        EXPECT_EQ(c.mCriteria.Matches(thing->Size.GetReference()), c.mChild);
    }
    // The class an object answers as is its instance class.
    thing->SetInstanceClassId(TestSubThing::ClassId);
    // The C++ object is still a TestThing; the strict test goes by the class id just set.
    EXPECT_TRUE(OzmCriteria::ObjectTypeStrict(TestSubThing::ClassId).Matches(thing->RootProperty.GetReference()));
    sub->Destroy();
    thing->Destroy();
}

TEST_F(CriteriaTest, FiltersOfOtherKindsAreNeverEqual)
{
    // A filter that claims a criteria's id but has no node behind it.
    struct Impostor : OzmConnectionPointFilter
    {
        // Comparing ids alone would call the two equal, so IsEqual has to establish what kind of
        // filter it was given before it looks for a node.
        unsigned GetUniqueId() const override { return OzmCriteriaNode::eIsProperty; }
    };
    Impostor impostor;
    EXPECT_FALSE(OzmCriteria::IsProperty().GetFilter()->IsEqual(&impostor));

    OzmConnectionPoint view;  // a point without a property
    EXPECT_FALSE(OzmCriteria::IsProperty().GetFilter()->Accepts(&view));
}

TEST(CriteriaCache, DestroyingTheCacheKeepsHeldNodesAlive)
{
    OzmCriteria held = OzmCriteria::IsProperty();
    EXPECT_GT(OzmCriteriaCacheNodeCount(), 0);
    OzmCriteriaCacheDestroy();
    EXPECT_EQ(OzmCriteriaCacheNodeCount(), 0);
    // The cache has dropped its reference and the one left belongs to held, so the node now lives
    // as long as that handle.
    EXPECT_EQ(held.GetNode()->GetReferences(), 1);
    // The object is null here, so this criteria must decide without touching it.
    EXPECT_TRUE(held.Matches(OzmPropertyReference(nullptr, 5)));
    EXPECT_NE(OzmCriteria::IsProperty().GetNode(), nullptr);  // a new cache
}

TEST_F(CriteriaTest, FirstSourceObjectAgreesWithTheViewBeforeAndAfterItIsMade)
{
    TestThing* holder = TestThing::Make(mManager, "holder");
    TestThing* thing = TestThing::Make(mManager, "thing");
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    TestThing* other = TestThing::Make(mManager, "other");
    const OzmCriteria none;
    const OzmCriteria things = OzmCriteria::ObjectType(TestThing::ClassId);
    const OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    const OzmCriteria strict = OzmCriteria::ObjectTypeStrict(TestThing::ClassId);
    const OzmCriteria properties = OzmCriteria::IsProperty();
    // No connection point at all, then one without sources.
    EXPECT_EQ(OzmFirstSrcObject(holder->RootProperty, things), nullptr);
    EXPECT_FALSE(OzmHasSrcObjects(holder->RootProperty, none));
    holder->RootProperty.ConnectDstObject(other);
    EXPECT_EQ(OzmFirstSrcObject(holder->RootProperty, things), nullptr);
    EXPECT_FALSE(OzmHasSrcObjects(holder->RootProperty, none));
    // A property source first: it is no object, whatever the criteria.
    ASSERT_TRUE(holder->RootProperty.ConnectSrcProperty(other->Size));
    // Connection order decides what is first. Here sub comes before thing, and since its class
    // derives from TestThing it also answers the non-strict query; only the strict one moves on to
    // thing.
    ASSERT_TRUE(holder->RootProperty.ConnectSrcObject(sub));
    ASSERT_TRUE(holder->RootProperty.ConnectSrcObject(thing));
    struct Case
    {
        const OzmCriteria* mCriteria;
        OzmObject* mFirst;
    };
    const Case cases[] = {{&none, sub}, {&things, sub}, {&subs, sub}, {&strict, thing}, {&properties, nullptr}};
    // Asking whether there is any leaves no view behind.
    for (const Case& c : cases) EXPECT_EQ(OzmHasSrcObjects(holder->RootProperty, *c.mCriteria), c.mFirst != nullptr);
    // This has to stand before the loop below, where GetSrcObject makes views and the count would
    // no longer be zero.
    EXPECT_EQ(OzmOwnConnectionPoint(holder->RootProperty.GetReference())->GetSubConnectionCount(), 0);
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
        {
            // In the first pass both helpers run before GetSrcObject has been asked for this
            // criteria; swapping the order would leave the case without a view untested.
            EXPECT_EQ(OzmFirstSrcObject(holder->RootProperty, *c.mCriteria), c.mFirst) << pass;
            EXPECT_EQ(OzmHasSrcObjects(holder->RootProperty, *c.mCriteria), c.mFirst != nullptr) << pass;
            // The second pass reads the views the first one's queries made.
            EXPECT_EQ(holder->RootProperty.GetSrcObject(*c.mCriteria, 0), c.mFirst) << pass;
        }
    // The views follow a disconnect; so does the answer.
    ASSERT_TRUE(holder->RootProperty.DisconnectSrcObject(sub));
    EXPECT_EQ(OzmFirstSrcObject(holder->RootProperty, things), thing);
    EXPECT_EQ(OzmFirstSrcObject(holder->RootProperty, subs), nullptr);
    EXPECT_TRUE(OzmHasSrcObjects(holder->RootProperty, things));
    EXPECT_FALSE(OzmHasSrcObjects(holder->RootProperty, subs));
}

TEST_F(CriteriaTest, SourceObjectCountAgreesWithTheViewOnShortAndLongLists)
{
    const OzmCriteria none;
    const OzmCriteria things = OzmCriteria::ObjectType(TestThing::ClassId);
    const OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    const OzmCriteria strict = OzmCriteria::ObjectTypeStrict(TestThing::ClassId);
    const OzmCriteria properties = OzmCriteria::IsProperty();
    const OzmCriteria* criteria[] = {&none, &things, &subs, &strict, &properties};
    // Around the length counted without a view: a property source first,
    // then subs and things taking turns.
    for (int sources : {0, 1, 3, 8, 9, 12})
    {
        TestThing* holder = TestThing::Make(mManager, "holder");
        TestThing* other = TestThing::Make(mManager, "other");
        EXPECT_EQ(OzmCountSrcObjects(holder->RootProperty, things), 0);
        // With zero sources this still gives the holder a connection point, a different case from
        // the bare holder asked just above.
        holder->RootProperty.ConnectDstObject(other);
        // For 9 sources this gives one property, four subs at odd positions and four things at
        // even ones, so the strict criteria meets four of eight objects.
        for (int i = 0; i < sources; ++i)
        {
            if (i == 0)
                ASSERT_TRUE(holder->RootProperty.ConnectSrcProperty(other->Size));
            else if (i % 2)
                ASSERT_TRUE(holder->RootProperty.ConnectSrcObject(TestSubThing::Make(mManager, "sub")));
            else
                ASSERT_TRUE(holder->RootProperty.ConnectSrcObject(TestThing::Make(mManager, "thing")));
        }
        for (int pass = 0; pass < 2; ++pass)
            for (const OzmCriteria* c : criteria)
            {
                // Kept in a variable so that it is worked out before GetSrcObjectCount can make
                // the view; as two arguments of one call their order would not be certain.
                const int count = OzmCountSrcObjects(holder->RootProperty, *c);
                // The second pass reads the views the first one's queries made.
                EXPECT_EQ(count, holder->RootProperty.GetSrcObjectCount(*c)) << sources << " " << pass;
            }
        // The views follow a disconnect; so does the count.
        if (sources > 1)
        {
            // A single source is the property alone, so there is an object to disconnect only from
            // two sources upward. Nine sources drop to eight here, another of the lengths tested.
            OzmObject* first = holder->RootProperty.GetSrcObject(0);
            ASSERT_TRUE(holder->RootProperty.DisconnectSrcObject(first));
            for (const OzmCriteria* c : criteria)
                EXPECT_EQ(OzmCountSrcObjects(holder->RootProperty, *c), holder->RootProperty.GetSrcObjectCount(*c))
                    << sources;
        }
    }
}
