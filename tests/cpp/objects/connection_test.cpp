#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_test_classes.h"
#include "objects/criteria.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"
#include "support/counting_hooks.h"

namespace {

struct ConnectionTest : ::testing::Test, ObjectFixture
{
    void SetUp() override
    {
        mA = TestThing::Make(mManager, "a");
        mB = TestThing::Make(mManager, "b");
    }
    void TearDown() override
    {
        for (OzmObject* object : mMore) object->Destroy();
        if (mB) mB->Destroy();
        if (mA) mA->Destroy();
    }
    TestThing* More(const char* name)
    {
        TestThing* thing = TestThing::Make(mManager, name);
        mMore.push_back(thing);
        return thing;
    }
    static OzmConnectionPoint* PointOf(const OzmProperty& property)
    {
        OzmPropertyConnectionPoint* record = property.GetTable()->GetConnectionRecord(property.GetId());
        return record ? record->GetConnectionPoint() : nullptr;
    }

    TestThing* mA = nullptr;
    TestThing* mB = nullptr;
    std::vector<OzmObject*> mMore;
};

using E = OzmConnectionEvent;

}  // namespace

TEST_F(ConnectionTest, InvalidEndsAndSelfConnectionsFail)
{
    EXPECT_FALSE(mA->ConnectSrcObject(nullptr));
    EXPECT_FALSE(mA->ConnectSrcProperty(OzmProperty()));
    EXPECT_FALSE(OzmProperty().ConnectSrcObject(mB));
    EXPECT_FALSE(mA->ConnectSrcObject(mA));
    EXPECT_FALSE(mA->Size.ConnectSrcProperty(mA->Size));
    EXPECT_FALSE(mA->DisconnectSrcObject(mB));  // never connected
    EXPECT_EQ(mA->GetSrcObjectCount(), 0);
}

TEST_F(ConnectionTest, DefaultTypeAndBothListsInOrder)
{
    TestThing* c = More("c");
    ASSERT_TRUE(mA->ConnectSrcObject(mB));
    ASSERT_TRUE(mA->ConnectSrcObject(c, OzmConnection::eData));
    EXPECT_EQ(mA->GetSrcObjectCount(), 2);
    EXPECT_EQ(mA->GetSrcObject(0), mB);
    EXPECT_EQ(mA->GetSrcObject(1), c);
    EXPECT_EQ(mA->GetSrcObject(2), nullptr);
    EXPECT_EQ(mA->GetSrcObject(-1), nullptr);
    EXPECT_EQ(mB->GetDstObject(0), mA);
    EXPECT_TRUE(mA->IsConnectedSrcObject(mB));
    EXPECT_TRUE(mB->IsConnectedDstObject(mA));
    EXPECT_FALSE(mB->IsConnectedSrcObject(mA));
    EXPECT_EQ(mA->FindSrcObject("c"), c);
    EXPECT_EQ(mA->FindSrcObject("c", 2), nullptr);
    EXPECT_EQ(mA->FindSrcObject("C"), nullptr);

    OzmConnectionPoint* a = PointOf(mA->RootProperty);
    OzmConnectionPoint* b = PointOf(mB->RootProperty);
    EXPECT_EQ(a->GetSrcType(0), OzmConnection::eDefault);
    EXPECT_EQ(b->GetDstType(0), OzmConnection::eDefault);
    EXPECT_EQ(a->GetSrcType(1), OzmConnection::eData | OzmConnection::eUser);
    EXPECT_EQ(a->GetSrcType(2), OzmConnection::eNone);
}

TEST_F(ConnectionTest, UnidirectionalConnectionsAreRecordedByTheDestinationOnly)
{
    ASSERT_TRUE(mA->ConnectSrcObject(mB, OzmConnection::eUnidirectional));
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
    EXPECT_EQ(mB->GetDstObjectCount(), 0);
    EXPECT_TRUE(mB->IsConnectedDstObject(mA));
    EXPECT_TRUE(mB->DisconnectDstObject(mA));  // from the side that does not list it
    EXPECT_EQ(mA->GetSrcObjectCount(), 0);
    EXPECT_FALSE(mB->IsConnectedDstObject(mA));
}

TEST_F(ConnectionTest, MembershipOfAManySourcedDestinationHoldsWithOneWayEntries)
{
    // Past a few sources, membership may be read off the member's side.
    std::vector<TestThing*> members;
    for (int i = 0; i < 12; ++i)
    {
        members.push_back(More(("m" + std::to_string(i)).c_str()));
        ASSERT_TRUE(mA->ConnectSrcObject(members.back()));
    }
    TestThing* stranger = More("stranger");
    for (TestThing* member : members) EXPECT_TRUE(mA->IsConnectedSrcObject(member)) << member->GetName();
    EXPECT_FALSE(mA->IsConnectedSrcObject(stranger));
    EXPECT_FALSE(mA->IsConnectedSrcObject(mB));

    // A pair first connected one way, then both ways, loses one entry on
    // each side: the destination still lists the source, which no longer
    // lists the destination.
    TestThing* both = More("both");
    TestThing* oneWay = More("oneWay");
    ASSERT_TRUE(mA->ConnectSrcObject(both, OzmConnection::eUnidirectional));
    ASSERT_TRUE(mA->ConnectSrcObject(both));
    ASSERT_TRUE(mA->ConnectSrcObject(oneWay, OzmConnection::eUnidirectional));
    ASSERT_TRUE(mA->DisconnectSrcObject(both));
    EXPECT_EQ(both->GetDstObjectCount(), 0);
    EXPECT_TRUE(mA->IsConnectedSrcObject(both));
    EXPECT_TRUE(both->IsConnectedDstObject(mA));
    EXPECT_TRUE(mA->IsConnectedSrcObject(oneWay));
    EXPECT_TRUE(mA->IsConnectedSrcObject(members.front()));
    EXPECT_FALSE(mA->IsConnectedSrcObject(stranger));
    ASSERT_TRUE(mA->DisconnectSrcObject(both));
    EXPECT_FALSE(mA->IsConnectedSrcObject(both));
}

TEST_F(ConnectionTest, DestroyingEitherEndOfAOneWayConnectionLeavesNoEntryBehind)
{
    // The source goes first: the destination, the only side that lists
    // the pair, loses both of its entries.
    TestThing* gone = TestThing::Make(mManager, "gone");
    ASSERT_TRUE(mA->ConnectSrcObject(mB));
    ASSERT_TRUE(mA->ConnectSrcObject(gone, OzmConnection::eUnidirectional));
    ASSERT_TRUE(mA->ConnectSrcObject(gone, OzmConnection::eUnidirectional));
    EXPECT_EQ(mA->GetSrcObjectCount(), 3);
    gone->Destroy();
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
    EXPECT_EQ(mA->GetSrcObject(0), mB);

    // The destination goes first: the source, destroyed after it, has
    // nothing left to tell (run under the address sanitizer).
    TestThing* holder = TestThing::Make(mManager, "holder");
    TestThing* source = TestThing::Make(mManager, "source");
    ASSERT_TRUE(holder->ConnectSrcObject(source, OzmConnection::eUnidirectional));
    ASSERT_TRUE(holder->ConnectSrcObject(source));
    holder->Destroy();
    EXPECT_EQ(source->GetDstObjectCount(), 0);
    source->Destroy();
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
}

TEST_F(ConnectionTest, ARepeatedPairKeepsItsMembershipUntilItsLastEntryGoes)
{
    ASSERT_TRUE(mA->ConnectSrcObject(mB));
    ASSERT_TRUE(mA->ConnectSrcObject(mB, OzmConnection::eData));
    EXPECT_EQ(mA->GetSrcObjectCount(), 2);
    EXPECT_EQ(mB->GetDstObjectCount(), 2);
    ASSERT_TRUE(mA->DisconnectSrcObject(mB));
    // The first entry went on each side; the second still connects them.
    EXPECT_EQ(PointOf(mA->RootProperty)->GetSrcType(0), OzmConnection::eData | OzmConnection::eUser);
    EXPECT_EQ(mB->GetDstObjectCount(), 1);
    EXPECT_TRUE(mA->IsConnectedSrcObject(mB));
    ASSERT_TRUE(mA->DisconnectSrcObject(mB));
    EXPECT_FALSE(mA->IsConnectedSrcObject(mB));
    EXPECT_FALSE(mA->DisconnectSrcObject(mB));
}

TEST_F(ConnectionTest, ObjectAndPropertyQueriesSeeTheirOwnKind)
{
    ASSERT_TRUE(mA->ConnectSrcObject(mB));
    ASSERT_TRUE(mA->ConnectSrcProperty(mB->Size));
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
    EXPECT_EQ(mA->GetSrcPropertyCount(), 1);
    EXPECT_EQ(mA->GetSrcProperty(0), mB->Size);
    EXPECT_FALSE(mA->GetSrcProperty(1).IsValid());
    EXPECT_EQ(mA->FindSrcProperty("Size"), mB->Size);
    EXPECT_FALSE(mA->FindSrcProperty("b").IsValid());  // the root is not a property source
    EXPECT_EQ(mB->Size.GetDstObjectCount(), 1);
    EXPECT_TRUE(mB->Size.IsConnectedDstObject(mA));
    EXPECT_TRUE(mA->IsConnectedSrcProperty(mB->Size));

    // A reference property reads as its first source object.
    OzmProperty link = OzmProperty::Create(mA->RootProperty, OzmReferenceDT, "Link");
    EXPECT_EQ(OzmPropertyOzmReference(link).Get().mObject, nullptr);
    ASSERT_TRUE(link.ConnectSrcObject(mB));
    EXPECT_EQ(OzmPropertyOzmReference(link).Get().mObject, mB);
}

TEST_F(ConnectionTest, CriteriaQueriesFollowLaterChanges)
{
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    mMore.push_back(sub);
    OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    OzmCriteria things = OzmCriteria::ObjectType(TestThing::ClassId);
    OzmCriteria strict = OzmCriteria::ObjectTypeStrict(TestThing::ClassId);
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 0);  // the view exists before the connections
    ASSERT_TRUE(mA->ConnectSrcObject(mB));
    ASSERT_TRUE(mA->ConnectSrcObject(sub));
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 1);
    EXPECT_EQ(mA->GetSrcObject(subs, 0), sub);
    EXPECT_EQ(mA->GetSrcObject(subs, 1), nullptr);
    EXPECT_EQ(mA->GetSrcObjectCount(things), 2);
    EXPECT_EQ(mA->GetSrcObjectCount(strict), 1);
    EXPECT_EQ(mA->FindSrcObject(things, "sub"), sub);
    EXPECT_EQ(mA->FindSrcObject(strict, "sub"), nullptr);
    EXPECT_EQ(mA->GetSrcObjectCount(OzmCriteria()), 2);

    ASSERT_TRUE(mA->DisconnectSrcObject(sub));
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 0);
    EXPECT_EQ(mA->GetSrcObjectCount(things), 1);

    // Views are kept per criteria and dropped on request.
    OzmConnectionPoint* point = PointOf(mA->RootProperty);
    int views = point->GetSubConnectionCount();
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 0);
    EXPECT_EQ(point->GetSubConnectionCount(), views);
    EXPECT_TRUE(mA->RootProperty.ClearConnectCache());
    EXPECT_EQ(point->GetSubConnectionCount(), 0);
    EXPECT_EQ(mA->GetSrcObjectCount(things), 1);
}

TEST_F(ConnectionTest, FirstDestinationOfAClassAgreesWithTheFilteredView)
{
    // mA's root leads to a property, a plain thing, then a derived one.
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    mMore.push_back(sub);
    TestThing* c = More("c");
    EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(TestThing::ClassId), nullptr);  // no connections yet
    ASSERT_TRUE(c->Size.ConnectSrcObject(mA));
    EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(TestThing::ClassId), nullptr);  // a property is no object
    ASSERT_TRUE(mA->ConnectDstObject(mB));
    ASSERT_TRUE(mA->ConnectDstObject(sub));
    for (const OzmClassId& id : {OzmObject::ClassId, TestThing::ClassId, TestSubThing::ClassId})
        EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(id), mA->GetDstObject(OzmCriteria::ObjectType(id), 0));
    EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(TestThing::ClassId), mB);
    EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(TestSubThing::ClassId), sub);
    ASSERT_TRUE(mA->DisconnectDstObject(mB));
    EXPECT_EQ(mA->RootProperty.GetFirstDstObjectOfClass(TestThing::ClassId), sub);
    EXPECT_EQ(OzmProperty().GetFirstDstObjectOfClass(TestThing::ClassId), nullptr);
}

TEST_F(ConnectionTest, FirstSourceAndLongViewsAgreeWithTheFilterOverInterleavedClasses)
{
    // mA's root takes a property, then plain and derived things in turns,
    // longer than a list that keeps no index.
    ASSERT_TRUE(mA->RootProperty.ConnectSrcProperty(mB->Size));
    std::vector<OzmObject*> sources;
    for (int i = 0; i < 40; ++i)
    {
        OzmObject* thing = i % 3 == 2 ? static_cast<OzmObject*>(TestSubThing::Make(mManager, "sub")) : More("plain");
        if (i % 3 == 2) mMore.push_back(thing);
        ASSERT_TRUE(mA->ConnectSrcObject(thing));
        sources.push_back(thing);
    }
    OzmConnectionPoint* point = PointOf(mA->RootProperty);
    ASSERT_NE(point, nullptr);
    for (const OzmClassId& id : {OzmObject::ClassId, TestThing::ClassId, TestSubThing::ClassId})
    {
        const OzmCriteria criteria =
            OzmCriteria::And(OzmCriteria::ObjectType(id), OzmCriteria::ObjectType(OzmObject::ClassId));
        std::vector<OzmObject*> expected;
        for (OzmObject* source : sources)
            if (source->InstanceIs(id)) expected.push_back(source);
        // Without a view the first source is found by asking, and none is made.
        const int views = point->GetSubConnectionCount();
        OzmConnectionPoint* first = point->FirstSource(criteria.GetFilter());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetOwner()->GetProperty().mTable->GetOwner(), expected.front());
        EXPECT_EQ(point->GetSubConnectionCount(), views);
        // The view filled at once holds the same, in order.
        ASSERT_EQ(mA->GetSrcObjectCount(OzmCriteria::ObjectType(id)), int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(mA->GetSrcObject(OzmCriteria::ObjectType(id), int(i)), expected[i]);
        EXPECT_EQ(point->FirstSource(criteria.GetFilter()), first);  // read from the view now
    }
    EXPECT_EQ(point->FirstSource(nullptr)->GetOwner()->GetProperty().mId, mB->Size.GetId());
}

TEST_F(ConnectionTest, DisconnectAllWithCriteria)
{
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    mMore.push_back(sub);
    TestThing* c = More("c");
    for (OzmObject* source : {static_cast<OzmObject*>(mB), static_cast<OzmObject*>(sub), static_cast<OzmObject*>(c)})
        ASSERT_TRUE(mA->ConnectSrcObject(source));
    EXPECT_TRUE(mA->DisconnectAllSrcObject(OzmCriteria::ObjectTypeStrict(TestThing::ClassId)));
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
    EXPECT_EQ(mA->GetSrcObject(0), sub);
    EXPECT_TRUE(mA->DisconnectAllSrcObject());
    EXPECT_EQ(sub->GetDstObjectCount(), 0);
}

TEST_F(ConnectionTest, AnInstanceDoesNotInheritItsClassRootsConnections)
{
    OzmProperty declared = mA->GetClassRootProperty().Find("Size");
    ASSERT_TRUE(declared.IsValid());
    ASSERT_TRUE(declared.ConnectSrcObject(mB));
    EXPECT_EQ(declared.GetSrcObjectCount(), 1);
    EXPECT_EQ(mA->Size.GetSrcObjectCount(), 0);
    EXPECT_FALSE(mA->Size.IsConnectedSrcObject(mB));
    EXPECT_FALSE(mA->Size.DisconnectSrcObject(mB));
    ASSERT_TRUE(declared.DisconnectSrcObject(mB));
}

TEST_F(ConnectionTest, OwnersAreAskedAndToldInOrder)
{
    ASSERT_TRUE(mA->ConnectSrcObject(mB));  // on the destination: side 0
    const std::vector<int> connect = {E::eAskConnect * 10, E::eBeforeConnect * 10, E::eAfterConnect * 10};
    EXPECT_EQ(mB->mConnectionEvents, connect);
    EXPECT_EQ(mA->mConnectionEvents, connect);

    mB->mConnectionEvents.clear();
    mA->mConnectionEvents.clear();
    mA->mVetoDisconnect = true;
    EXPECT_FALSE(mB->DisconnectDstObject(mA));  // on the source: side 1
    EXPECT_EQ(mB->mConnectionEvents, std::vector<int>{E::eAskDisconnect * 10 + 1});
    EXPECT_EQ(mA->mConnectionEvents, std::vector<int>{E::eAskDisconnect * 10 + 1});
    EXPECT_TRUE(mA->IsConnectedSrcObject(mB));

    // The source refuses: the destination is not asked.
    TestThing* c = More("c");
    c->mVetoConnect = true;
    mA->mConnectionEvents.clear();
    EXPECT_FALSE(mA->ConnectSrcObject(c));
    EXPECT_TRUE(mA->mConnectionEvents.empty());
    EXPECT_EQ(mA->GetSrcObjectCount(), 1);
    mA->mVetoDisconnect = false;
}

TEST_F(ConnectionTest, AnEndDestroyedWhileTheConnectIsToldOfIsNotConnected)
{
    // One owner destroys the other, or itself, when told that the connect
    // is about to be made (the source's owner is told first): nothing is
    // connected, the end left keeps no entry, and only it hears that the
    // connect is done. No owner is told anything once it is gone.
    struct Case
    {
        const char* mName;
        bool mSourceTells, mSourceGoes;
    };
    for (const Case& c :
         {Case{"destination destroys source", false, true}, Case{"destination destroys itself", false, false},
          Case{"source destroys destination", true, false}, Case{"source destroys itself", true, true}})
    {
        SCOPED_TRACE(c.mName);
        TestThing* source = TestThing::Make(mManager, "source");
        TestThing* destination = TestThing::Make(mManager, "destination");
        TestThing* kept = c.mSourceGoes ? destination : source;
        TestThing* teller = c.mSourceTells ? source : destination;
        teller->mDestroyOnBeforeConnect = c.mSourceGoes ? static_cast<OzmObject*>(source) : destination;
        const OzmProperty size = destination->Size;
        EXPECT_FALSE(OzmProperty(size).ConnectSrcObject(source));
        EXPECT_EQ(kept->mConnectionEvents.back(), E::eAfterConnect * 10);
        EXPECT_EQ(kept->GetSrcObjectCount() + kept->GetDstObjectCount(), 0);
        EXPECT_EQ(kept->Size.GetSrcObjectCount(), 0);
        kept->Destroy();
    }
}

TEST_F(ConnectionTest, ADestinationTheSourceDestroysDuringADisconnectIsNotToldOfIt)
{
    // The source's owner, told first, destroys the destination's owner at
    // each event of a disconnect in turn: the destination hears nothing more
    // and the source ends with no destination.
    for (const E::EType at : {E::eAskDisconnect, E::eBeforeDisconnect, E::eAfterDisconnect})
    {
        SCOPED_TRACE(int(at));
        TestThing* source = TestThing::Make(mManager, "source");
        TestThing* destination = TestThing::Make(mManager, "destination");
        ASSERT_TRUE(destination->ConnectSrcObject(source));
        source->mOnEvent = [&](const E& event) {
            if (event.GetType() != at || !destination) return;
            TestThing* doomed = destination;
            destination = nullptr;
            doomed->Destroy();
        };
        // Only a disconnect that went through before the destination went
        // reports success.
        EXPECT_EQ(destination->DisconnectSrcObject(source), at == E::eAfterDisconnect);
        EXPECT_EQ(destination, nullptr);
        source->mOnEvent = nullptr;
        EXPECT_EQ(source->GetDstObjectCount(), 0);
        source->Destroy();
    }
}

TEST_F(ConnectionTest, AnEndDestroyedByAHandlerIsNeitherToldNorDisconnectedAgain)
{
    // mA's handler destroys the source, mB, when told of the event below
    // during mA->DisconnectSrcObject(mB). The nested disconnection (mB's
    // teardown, on the source: side 1) runs inside; afterwards only mA is
    // told and the outer call finds nothing left to disconnect.
    struct Case
    {
        E::EType mDestroyAt;
        std::vector<int> mEvents;  // what mA is told, in order
    };
    const Case cases[] = {
        {E::eAskDisconnect,
         {E::eAskDisconnect * 10, E::eAskDisconnect * 10 + 1, E::eBeforeDisconnect * 10 + 1,
          E::eAfterDisconnect * 10 + 1, E::eBeforeDisconnect * 10, E::eAfterDisconnect * 10}},
        {E::eBeforeDisconnect,
         {E::eAskDisconnect * 10, E::eBeforeDisconnect * 10, E::eAskDisconnect * 10 + 1, E::eBeforeDisconnect * 10 + 1,
          E::eAfterDisconnect * 10 + 1, E::eAfterDisconnect * 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mDestroyAt));
        TestThing* source = More("source");
        mMore.pop_back();
        ASSERT_TRUE(mA->ConnectSrcObject(source));
        ASSERT_TRUE(mA->ConnectSrcObject(mB));
        mA->mConnectionEvents.clear();
        mA->mOnEvent = [&](const E& event) {
            if (event.GetType() != c.mDestroyAt || !source) return;
            TestThing* doomed = source;
            source = nullptr;
            doomed->Destroy();
        };
        EXPECT_FALSE(mA->DisconnectSrcObject(source));
        mA->mOnEvent = nullptr;
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(mA->mConnectionEvents, c.mEvents);
        // The other source keeps its place.
        ASSERT_EQ(mA->GetSrcObjectCount(), 1);
        EXPECT_EQ(mA->GetSrcObject(0), mB);
        ASSERT_TRUE(mA->DisconnectSrcObject(mB));
    }
}

TEST_F(ConnectionTest, DestroyedEndsLeaveEveryListAndView)
{
    TestSubThing* sub = TestSubThing::Make(mManager, "sub");
    OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    ASSERT_TRUE(mA->ConnectSrcObject(sub));
    ASSERT_TRUE(sub->ConnectSrcObject(mB));
    ASSERT_TRUE(mB->Size.ConnectDstProperty(mA->Size));
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 1);
    EXPECT_EQ(mB->GetDstObjectCount(subs), 1);

    // The view's criteria no longer matches when it goes; the view must
    // still drop it.
    sub->SetInstanceClassId(TestThing::ClassId);
    sub->Destroy();
    EXPECT_EQ(mA->GetSrcObjectCount(subs), 0);
    EXPECT_EQ(mA->GetSrcObjectCount(), 0);
    EXPECT_EQ(mB->GetDstObjectCount(subs), 0);
    EXPECT_EQ(mB->GetDstObjectCount(), 0);

    // A destroyed property takes its connections along.
    EXPECT_EQ(mA->Size.GetSrcPropertyCount(), 1);
    OzmProperty extra = OzmProperty::Create(mB->RootProperty, OzmDoubleDT, "Extra");
    ASSERT_TRUE(extra.ConnectDstProperty(mA->Size));
    EXPECT_EQ(mA->Size.GetSrcPropertyCount(), 2);
    EXPECT_TRUE(extra.Destroy());
    EXPECT_EQ(mA->Size.GetSrcPropertyCount(), 1);

    mB->Destroy();
    mB = nullptr;
    EXPECT_EQ(mA->Size.GetSrcPropertyCount(), 0);
}

TEST_F(ConnectionTest, PrimaryDestinationIsOneOfTheDestinations)
{
    TestThing* c = More("c");
    EXPECT_FALSE(mB->SetPrimaryDestination(mA));  // not connected yet
    EXPECT_EQ(mB->GetPrimaryDestination(), nullptr);
    ASSERT_TRUE(mB->ConnectDstObject(mA));
    ASSERT_TRUE(mB->ConnectDstObject(c));
    EXPECT_TRUE(mB->SetPrimaryDestination(c));
    EXPECT_EQ(mB->GetPrimaryDestination(), c);
    EXPECT_FALSE(mB->SetPrimaryDestination(nullptr));
    EXPECT_EQ(mB->GetPrimaryDestination(), c);

    // Destroyed, it is no longer answered.
    mMore.pop_back();
    c->Destroy();
    EXPECT_EQ(mB->GetPrimaryDestination(), nullptr);
}

namespace {
// A filter that takes every point but one.
struct AllBut : OzmConnectionPointFilter
{
    OzmConnectionPoint* mExcluded = nullptr;
    bool Accepts(OzmConnectionPoint* point) override { return point != mExcluded; }
    bool IsEqual(OzmConnectionPointFilter* other) override { return other == this; }
};
}  // namespace

TEST(ConnectionPointTest, ViewsFollowTheirPointAndConnectThroughIt)
{
    OzmConnectionPoint d, s1, s2, s3;
    AllBut filter;
    filter.mExcluded = &s2;
    ASSERT_TRUE(OzmConnectionPoint::Connect(&s1, &d, OzmConnection::eDefault));
    ASSERT_TRUE(OzmConnectionPoint::Connect(&s2, &d, OzmConnection::eDefault));

    OzmConnectionPoint* view = d.GetSubConnection(&filter);
    EXPECT_EQ(d.GetSubConnection(&filter), view);
    EXPECT_EQ(d.GetSubConnection(nullptr), &d);
    ASSERT_EQ(view->GetSrcCount(), 1);  // joined with what was there
    EXPECT_EQ(view->GetSrc(0), &s1);

    // Connecting to the view connects to the point it views.
    ASSERT_TRUE(OzmConnectionPoint::Connect(&s3, view, OzmConnection::eData));
    EXPECT_EQ(d.GetSrcCount(), 3);
    EXPECT_EQ(d.GetSrc(2), &s3);
    EXPECT_EQ(view->GetSrc(1), &s3);
    EXPECT_EQ(s3.GetDst(0), &d);
    EXPECT_FALSE(OzmConnectionPoint::Connect(&s2, view, OzmConnection::eData));  // the view refuses it

    ASSERT_TRUE(OzmConnectionPoint::Disconnect(&s1, &d));
    EXPECT_EQ(view->GetSrcCount(), 1);
    EXPECT_EQ(view->GetSrc(0), &s3);
    d.ClearSubConnections();
    EXPECT_EQ(d.GetSubConnectionCount(), 0);

    // A view made and ended by hand leaves its point's list.
    {
        OzmConnectionPoint own;
        own.SetParent(&d);
        own.SetFilter(&filter, OzmConnectionPoint::eSubConnection);
        EXPECT_EQ(d.GetSubConnectionCount(), 1);
        EXPECT_EQ(own.GetSrcCount(), 1);
    }
    EXPECT_EQ(d.GetSubConnectionCount(), 0);
    d.DisconnectAll();
    EXPECT_EQ(s2.GetDstCount(), 0);
    EXPECT_EQ(s3.GetDstCount(), 0);
}

namespace {
// A point of a derived class that records what ConnectNotify tells it
// (kind * 10 + index + 1) and may refuse.
struct RecordingPoint : OzmConnectionPoint
{
    bool ConnectNotify(ENotify kind, OzmConnectionPoint* self, int index, OzmConnectionPoint* other,
                       OzmConnection::EType type) override
    {
        mTold.push_back(int(kind) * 10 + index + 1);
        if (kind == eAcceptSrcQuery || kind == eAcceptDstQuery) return !mRefuse;
        return OzmConnectionPoint::ConnectNotify(kind, self, index, other, type);
    }
    std::vector<int> mTold;
    bool mRefuse = false;
};
}  // namespace

TEST(ConnectionPointTest, DerivedAndParentedPointsAreAskedAndToldOfAConnect)
{
    using P = OzmConnectionPoint;
    // Which end is a derived point, or a plain point whose parent is one
    // (a plain point passes what it is told to its parent), and whether it
    // refuses; what it hears and whether the connect is made.
    struct Case
    {
        bool mDerivedIsSource;
        bool mThroughParent;
        bool mRefuse;
        std::vector<int> mTold;
    };
    const Case cases[] = {
        {false, false, false, {P::eAcceptSrcQuery * 10, P::eSrcAdding * 10, P::eSrcAdded * 10 + 1}},
        {true, false, false, {P::eAcceptDstQuery * 10, P::eDstAdding * 10, P::eDstAdded * 10 + 1}},
        {false, true, false, {P::eAcceptSrcQuery * 10, P::eSrcAdding * 10, P::eSrcAdded * 10 + 1}},
        {true, true, false, {P::eAcceptDstQuery * 10, P::eDstAdding * 10, P::eDstAdded * 10 + 1}},
        {false, false, true, {P::eAcceptSrcQuery * 10}},
        {true, true, true, {P::eAcceptDstQuery * 10}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.mDerivedIsSource << test.mThroughParent << test.mRefuse);
        RecordingPoint recording;
        recording.mRefuse = test.mRefuse;
        OzmConnectionPoint plain, other, parented;
        if (test.mThroughParent) parented.SetParent(&recording);
        OzmConnectionPoint* end = test.mThroughParent ? &parented : &recording;
        OzmConnectionPoint* source = test.mDerivedIsSource ? end : &other;
        OzmConnectionPoint* destination = test.mDerivedIsSource ? &other : end;
        EXPECT_EQ(OzmConnectionPoint::Connect(source, destination, OzmConnection::eDefault), !test.mRefuse);
        EXPECT_EQ(recording.mTold, test.mTold);
        EXPECT_EQ(destination->GetSrcCount(), test.mRefuse ? 0 : 1);
        EXPECT_EQ(source->GetDstCount(), test.mRefuse ? 0 : 1);
        // Between plain points without parents nothing is told.
        recording.mTold.clear();
        EXPECT_TRUE(OzmConnectionPoint::Connect(&plain, &other, OzmConnection::eDefault));
        EXPECT_TRUE(recording.mTold.empty());
        other.DisconnectAll();
        end->DisconnectAll();
    }
}

TEST(ConnectionPointTest, AnyNumberOfViewsFollowsAConnection)
{
    // More views than a fixed scratch table of 256 would hold.
    std::vector<AllBut> filters(300);
    OzmConnectionPoint d, s1, s2;
    std::vector<OzmConnectionPoint*> views;
    for (AllBut& filter : filters)
    {
        filter.mExcluded = &s2;
        views.push_back(d.GetSubConnection(&filter));
    }
    ASSERT_EQ(d.GetSubConnectionCount(), 300);
    ASSERT_TRUE(OzmConnectionPoint::Connect(&s1, &d, OzmConnection::eDefault));
    ASSERT_TRUE(OzmConnectionPoint::Connect(&s2, &d, OzmConnection::eDefault));
    for (OzmConnectionPoint* view : views)
    {
        ASSERT_EQ(view->GetSrcCount(), 1);
        EXPECT_EQ(view->GetSrc(0), &s1);
    }
    ASSERT_TRUE(OzmConnectionPoint::Disconnect(&s1, &d));
    for (OzmConnectionPoint* view : views) EXPECT_EQ(view->GetSrcCount(), 0);
    d.ClearSubConnections();
}

// A list keeps its first two entries in the point itself and moves them to a
// block when a third comes. Every removal position of short lists must keep
// the others in connection order, on both sides, and a missing or null point
// is never found; no block is taken until the third entry of a side.
TEST(ConnectionPointTest, ShortListsKeepOrderThroughEveryRemoval)
{
    struct Case
    {
        int mCount;
        int mRemoved;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 3}};
    using C = OzmConnection;
    const C::EType types[] = {C::EType(C::eUser | C::eReference), C::EType(C::eSystem | C::eReference),
                              C::EType(C::eUser | C::eContains), C::EType(C::eUser | C::eData)};
    for (const Case& c : cases)
    {
        OzmConnectionPoint hub;
        OzmConnectionPoint peers[4];
        std::vector<OzmConnectionPoint*> model;
        {
            OzmCountingHooks hooks;
            for (int i = 0; i < c.mCount; ++i)
            {
                ASSERT_TRUE(OzmConnectionPoint::Connect(&peers[i], &hub, types[i]));
                ASSERT_TRUE(OzmConnectionPoint::Connect(&hub, &peers[i], OzmConnection::eDefault));
                model.push_back(&peers[i]);
            }
            // Each side: a block for the third entry, none before or after.
            EXPECT_EQ(hooks.Blocks() + hooks.Grows(), c.mCount >= 3 ? 2 : 0) << c.mCount;
        }
        ASSERT_TRUE(OzmConnectionPoint::Disconnect(&peers[c.mRemoved], &hub));
        ASSERT_TRUE(OzmConnectionPoint::Disconnect(&hub, &peers[c.mRemoved]));
        model.erase(model.begin() + c.mRemoved);
        const std::string at = std::to_string(c.mCount) + "/" + std::to_string(c.mRemoved);
        ASSERT_EQ(hub.GetSrcCount(), int(model.size())) << at;
        ASSERT_EQ(hub.GetDstCount(), int(model.size())) << at;
        for (size_t i = 0; i < model.size(); ++i)
        {
            EXPECT_EQ(hub.GetSrc(int(i)), model[i]) << at;
            EXPECT_EQ(hub.GetSrcType(int(i)), types[model[i] - peers]) << at;
            EXPECT_EQ(hub.FindSrc(model[i]), int(i)) << at;
            EXPECT_EQ(hub.GetDst(int(i)), model[i]) << at;
            EXPECT_EQ(hub.FindDst(model[i]), int(i)) << at;
        }
        EXPECT_EQ(hub.FindSrc(&peers[c.mRemoved]), -1) << at;
        EXPECT_FALSE(hub.IsConnectedSrc(&peers[c.mRemoved])) << at;
        EXPECT_EQ(hub.FindSrc(nullptr), -1) << at;
        EXPECT_EQ(hub.FindDst(nullptr), -1) << at;
        EXPECT_FALSE(hub.IsConnectedSrc(nullptr)) << at;
        EXPECT_EQ(peers[c.mRemoved].GetDstCount(), 0) << at;
        // An entry connected afterwards goes last.
        OzmConnectionPoint late;
        ASSERT_TRUE(OzmConnectionPoint::Connect(&late, &hub, OzmConnection::eDefault));
        EXPECT_EQ(hub.GetSrc(int(model.size())), &late) << at;
        EXPECT_EQ(hub.FindSrc(&late), int(model.size())) << at;
    }
}
