// Typed views of a point's sources (criteria queries and the one-pass
// collection) against a plain filter of a model of the sources, while
// connects, disconnects, destroys and connections through other properties
// come in random order, on short lists and on long ones with removals from
// the middle, and when an object changes class.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "object_test_classes.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

namespace {

struct ModelEntry
{
    OzmObject* mObject;
    bool mProperty;  // the object's "Size", not its root
};

struct ClassViewTest : ::testing::Test, ObjectFixture
{
    ClassViewTest()
    {
        // A class known only as an instance class: its objects are built as
        // TestSubThing.
        mLeaf = mManager->RegisterClass("TestLeaf", TestSubThing::ClassId, &TestSubThing::Allocate);
    }

    OzmObject* Make(int kind)
    {
        switch (kind % 4)
        {
        case 0:
            return OzmObject::Create(mManager, "plain");
        case 1:
            return TestThing::Make(mManager, "thing");
        case 2:
            return TestSubThing::Make(mManager, "sub");
        default:
        {
            OzmObject* leaf = TestSubThing::Make(mManager, "leaf");
            leaf->SetInstanceClassId(mLeaf);
            return leaf;
        }
        }
    }

    struct Query
    {
        const char* mName;
        OzmCriteria mCriteria;
        bool (*mSelects)(const OzmObject*, const ClassViewTest&);
    };
    std::vector<Query> Queries() const
    {
        return {
            {"ObjectType(OzmObject)", OzmCriteria::ObjectType(OzmObject::ClassId),
             [](const OzmObject*, const ClassViewTest&) { return true; }},
            {"ObjectType(TestThing)", OzmCriteria::ObjectType(TestThing::ClassId),
             [](const OzmObject* o, const ClassViewTest&) { return o->InstanceIs(TestThing::ClassId); }},
            {"ObjectType(TestSubThing)", OzmCriteria::ObjectType(TestSubThing::ClassId),
             [](const OzmObject* o, const ClassViewTest&) { return o->InstanceIs(TestSubThing::ClassId); }},
            {"ObjectType(TestLeaf)", OzmCriteria::ObjectType(mLeaf),
             [](const OzmObject* o, const ClassViewTest& t) { return o->InstanceIs(t.mLeaf); }},
            {"ObjectTypeStrict(TestSubThing)", OzmCriteria::ObjectTypeStrict(TestSubThing::ClassId),
             [](const OzmObject* o, const ClassViewTest&) { return o->GetInstanceClassId() == TestSubThing::ClassId; }},
            {"ObjectType(OzmDocument)", OzmCriteria::ObjectType(OzmDocument::ClassId),
             [](const OzmObject*, const ClassViewTest&) { return false; }},
        };
    }

    // Every typed view of the container's root, read through the criteria
    // queries (index and find forms) and the collection, against the model.
    void Check(OzmObject* container, const std::vector<ModelEntry>& model, const std::string& where) const
    {
        for (const Query& query : Queries())
        {
            std::vector<OzmObject*> expected;
            for (const ModelEntry& entry : model)
                if (!entry.mProperty && query.mSelects(entry.mObject, *this)) expected.push_back(entry.mObject);
            const std::string at = where + " " + query.mName;
            ASSERT_EQ(container->GetSrcObjectCount(query.mCriteria), int(expected.size())) << at;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(container->GetSrcObject(query.mCriteria, int(i)), expected[i]) << at << " #" << i;
            EXPECT_EQ(container->GetSrcObject(query.mCriteria, int(expected.size())), nullptr) << at;
            OzmArray<OzmObject*> collected;
            OzmCollectSrcObjects(container->RootProperty, query.mCriteria, collected);
            ASSERT_EQ(collected.GetCount(), int(expected.size())) << at;
            for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(collected.GetAt(int(i)), expected[i]) << at;
        }
        int properties = 0;
        for (const ModelEntry& entry : model) properties += entry.mProperty ? 1 : 0;
        ASSERT_EQ(container->GetSrcPropertyCount(), properties) << where;
    }

    static OzmConnectionPoint* PointOf(const OzmProperty& property)
    {
        OzmPropertyConnectionPoint* record = property.GetTable()->GetConnectionRecord(property.GetId());
        return record ? record->GetConnectionPoint() : nullptr;
    }
    static OzmConnectionPoint* PointOf(const ModelEntry& entry)
    {
        return PointOf(entry.mProperty ? entry.mObject->FindProperty("Size") : entry.mObject->RootProperty);
    }

    // The container's own list of sources, read by index in every order
    // (forwards, backwards, by jumps) and searched, against the model.
    static void CheckPoint(OzmObject* container, const std::vector<ModelEntry>& model, std::mt19937& random,
                           const std::string& where)
    {
        OzmConnectionPoint* point = PointOf(container->RootProperty);
        ASSERT_NE(point, nullptr) << where;
        const int count = int(model.size());
        ASSERT_EQ(point->GetSrcCount(), count) << where;
        std::vector<OzmConnectionPoint*> expected;
        for (const ModelEntry& entry : model) expected.push_back(PointOf(entry));
        for (int i = 0; i < count; ++i) ASSERT_EQ(point->GetSrc(i), expected[size_t(i)]) << where << " #" << i;
        for (int i = count - 1; i >= 0; --i) ASSERT_EQ(point->GetSrc(i), expected[size_t(i)]) << where << " #" << i;
        for (int k = 0; k < 200 && count > 0; ++k)
        {
            const int i = int(random() % unsigned(count));
            ASSERT_EQ(point->GetSrc(i), expected[size_t(i)]) << where << " jump #" << i;
            const int first = int(std::find(expected.begin(), expected.end(), expected[size_t(i)]) - expected.begin());
            ASSERT_EQ(point->FindSrc(expected[size_t(i)]), first) << where << " find #" << i;
            ASSERT_TRUE(point->IsConnectedSrc(expected[size_t(i)])) << where;
        }
        EXPECT_EQ(point->GetSrc(count), nullptr) << where;
    }

    void ClassChangeAfterConnecting(int otherViews);

    OzmClassId mLeaf;
};

}  // namespace

// Views are made early and kept up by every edit, or dropped and built
// again from the whole list; either way they must read as the filter of the
// sources in connection order (subclasses and instance classes included).
TEST_F(ClassViewTest, TypedViewsMatchAFilterOfTheSourcesThroughRandomEdits)
{
    OzmObject* container = TestThing::Make(mManager, "container");
    OzmProperty containerSize = container->FindProperty("Size");
    std::vector<OzmObject*> pool;
    for (int i = 0; i < 48; ++i) pool.push_back(Make(i));
    std::vector<ModelEntry> model;
    std::mt19937 random(11);
    Check(container, model, "empty");
    for (int step = 0; step < 3000; ++step)
    {
        const int pick = int(random() % pool.size());
        OzmObject* member = pool[size_t(pick)];
        OzmProperty size = member->FindProperty("Size");
        const bool grow = int(random() % 100) < (step < 1500 ? 65 : 35);
        const int what = int(random() % 10);
        if (grow && what < 6)
        {
            ASSERT_TRUE(container->ConnectSrcObject(member));
            model.push_back({member, false});
        }
        else if (grow && what < 8 && size.IsValid())
        {
            ASSERT_TRUE(container->ConnectSrcProperty(size));
            model.push_back({member, true});
        }
        else if (grow)
            // A connection through another property of the container leaves
            // its root's views alone.
            containerSize.ConnectSrcObject(member);
        else if (what < 5)
        {
            auto at = std::find_if(model.begin(), model.end(),
                                   [&](const ModelEntry& e) { return e.mObject == member && !e.mProperty; });
            EXPECT_EQ(container->DisconnectSrcObject(member), at != model.end()) << step;
            if (at != model.end()) model.erase(at);
        }
        else if (what < 7 && size.IsValid())
        {
            auto at = std::find_if(model.begin(), model.end(),
                                   [&](const ModelEntry& e) { return e.mObject == member && e.mProperty; });
            EXPECT_EQ(container->DisconnectSrcProperty(size), at != model.end()) << step;
            if (at != model.end()) model.erase(at);
        }
        else
        {
            // Destroyed: every entry of the object and of its properties goes.
            member->Destroy();
            model.erase(
                std::remove_if(model.begin(), model.end(), [&](const ModelEntry& e) { return e.mObject == member; }),
                model.end());
            pool[size_t(pick)] = Make(int(random() % 4));
        }
        if (step % 400 == 399) container->RootProperty.ClearConnectCache();
        if (step % 25 == 0) Check(container, model, "step " + std::to_string(step));
    }
    Check(container, model, "end");
}

// Long lists (duplicates among them) lose entries from the middle, gain
// others at the end and lose every entry of a destroyed object, with views
// made before, made again from a list with holes, and kept through it all:
// the list, its positions and searches, and every view stay the model's,
// in connection order. The same for a long list of destinations.
TEST_F(ClassViewTest, LongListsKeepOrderAndViewsThroughRemovalsFromTheMiddle)
{
    OzmObject* container = TestThing::Make(mManager, "container");
    std::vector<OzmObject*> pool;
    for (int i = 0; i < 600; ++i) pool.push_back(Make(i));
    std::vector<ModelEntry> model;
    std::mt19937 random(23);
    // Views that follow every edit from the start.
    Check(container, model, "empty");
    auto connect = [&](OzmObject* member) {
        const bool property = random() % 8 == 0 && member->FindProperty("Size").IsValid();
        if (property)
            ASSERT_TRUE(container->ConnectSrcProperty(member->FindProperty("Size")));
        else
            ASSERT_TRUE(container->ConnectSrcObject(member));
        model.push_back({member, property});
    };
    for (int i = 0; i < 2500; ++i) connect(pool[random() % pool.size()]);
    CheckPoint(container, model, random, "filled");
    Check(container, model, "filled");

    for (int step = 0; step < 2400; ++step)
    {
        const int what = int(random() % 100);
        if (what < 70 && !model.empty())
        {
            // The first entry of whatever sits at a random place goes.
            const ModelEntry picked = model[random() % model.size()];
            auto first = std::find_if(model.begin(), model.end(), [&](const ModelEntry& e) {
                return e.mObject == picked.mObject && e.mProperty == picked.mProperty;
            });
            if (picked.mProperty)
                ASSERT_TRUE(container->DisconnectSrcProperty(picked.mObject->FindProperty("Size"))) << step;
            else
                ASSERT_TRUE(container->DisconnectSrcObject(picked.mObject)) << step;
            model.erase(first);
        }
        else if (what < 92)
            connect(pool[random() % pool.size()]);
        else if (what < 94)
        {
            const size_t pick = random() % pool.size();
            OzmObject* member = pool[pick];
            member->Destroy();
            model.erase(
                std::remove_if(model.begin(), model.end(), [&](const ModelEntry& e) { return e.mObject == member; }),
                model.end());
            pool[pick] = Make(int(random() % 4));
        }
        else if (what < 95)
            // Views made again from the list as it is, holes and all.
            container->RootProperty.ClearConnectCache();
        if (step % 200 == 199)
        {
            CheckPoint(container, model, random, "step " + std::to_string(step));
            Check(container, model, "step " + std::to_string(step));
        }
    }
    // Emptied from the middle outwards.
    while (!model.empty())
    {
        const ModelEntry picked = model[model.size() / 2];
        auto first = std::find_if(model.begin(), model.end(), [&](const ModelEntry& e) {
            return e.mObject == picked.mObject && e.mProperty == picked.mProperty;
        });
        if (picked.mProperty)
            ASSERT_TRUE(container->DisconnectSrcProperty(picked.mObject->FindProperty("Size")));
        else
            ASSERT_TRUE(container->DisconnectSrcObject(picked.mObject));
        model.erase(first);
        if (model.size() % 300 == 0) CheckPoint(container, model, random, "emptying " + std::to_string(model.size()));
    }
    Check(container, model, "emptied");

    // One source with many destinations.
    OzmObject* source = TestThing::Make(mManager, "source");
    std::vector<OzmObject*> destinations;
    for (int i = 0; i < 400; ++i)
    {
        destinations.push_back(pool[random() % pool.size()]);
        ASSERT_TRUE(source->ConnectDstObject(destinations.back()));
    }
    const OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    ASSERT_GE(source->GetDstObjectCount(subs), 0);  // a view that follows the removals
    for (int step = 0; step < 300; ++step)
    {
        const size_t at = random() % destinations.size();
        OzmObject* gone = destinations[at];
        ASSERT_TRUE(source->DisconnectDstObject(gone));
        destinations.erase(std::find(destinations.begin(), destinations.end(), gone));
        if (step % 50 != 49) continue;
        std::vector<OzmObject*> expectedSubs;
        ASSERT_EQ(source->GetDstObjectCount(), int(destinations.size()));
        for (size_t i = 0; i < destinations.size(); ++i)
        {
            ASSERT_EQ(source->GetDstObject(int(i)), destinations[i]) << step;
            if (destinations[i]->InstanceIs(TestSubThing::ClassId)) expectedSubs.push_back(destinations[i]);
        }
        ASSERT_EQ(source->GetDstObjectCount(subs), int(expectedSubs.size())) << step;
        for (size_t i = 0; i < expectedSubs.size(); ++i)
            ASSERT_EQ(source->GetDstObject(subs, int(i)), expectedSubs[i]) << step;
    }
}

// A class change after connecting: a view built afterwards and a collection
// follow the new class; a view built before keeps what it took, and still
// lets the object go when it is disconnected. With otherViews more views of
// other classes beside, connects and disconnects find the views that take
// part by class rather than asking each.
void ClassViewTest::ClassChangeAfterConnecting(int otherViews)
{
    OzmObject* container = TestThing::Make(mManager, "container");
    const OzmCriteria others[] = {
        OzmCriteria::ObjectType(OzmDocument::ClassId),        OzmCriteria::ObjectTypeStrict(OzmDocument::ClassId),
        OzmCriteria::ObjectTypeStrict(OzmObject::ClassId),    OzmCriteria::ObjectType(mLeaf),
        OzmCriteria::ObjectTypeStrict(TestSubThing::ClassId), OzmCriteria::ObjectTypeStrict(mLeaf),
    };
    std::vector<OzmObject*> members;
    // More members than a short list holds, so answers by class are kept.
    for (int i = 0; i < 40; ++i)
    {
        members.push_back(Make(i));
        ASSERT_TRUE(container->ConnectSrcObject(members.back()));
    }
    for (int i = 0; i < otherViews; ++i) (void)container->GetSrcObjectCount(others[i % 6]);
    const OzmCriteria subs = OzmCriteria::ObjectType(TestSubThing::ClassId);
    const OzmCriteria things = OzmCriteria::ObjectType(TestThing::ClassId);
    const int subsBefore = container->GetSrcObjectCount(subs);
    const int thingsBefore = container->GetSrcObjectCount(things);
    ASSERT_EQ(subsBefore, 20);  // TestSubThing and TestLeaf
    ASSERT_EQ(thingsBefore, 30);
    // The indexed form reads the same views.
    ASSERT_NE(container->GetSrcObject(subs, 0), nullptr);
    ASSERT_NE(container->GetSrcObject(things, 0), nullptr);
    // A member that comes and goes has the views sorted by class before the
    // class changes.
    OzmObject* visitor = Make(2);
    ASSERT_TRUE(container->ConnectSrcObject(visitor));
    ASSERT_TRUE(container->DisconnectSrcObject(visitor));
    ASSERT_EQ(container->GetSrcObjectCount(subs), subsBefore);

    OzmObject* changed = members[2];  // a TestSubThing, now a plain TestThing
    ASSERT_TRUE(changed->InstanceIs(TestSubThing::ClassId));
    changed->SetInstanceClassId(TestThing::ClassId);
    ASSERT_FALSE(changed->InstanceIs(TestSubThing::ClassId));

    // The views built before keep it, and a collection reads them.
    EXPECT_EQ(container->GetSrcObjectCount(subs), subsBefore);
    OzmArray<OzmObject*> collected;
    OzmCollectSrcObjects(container->RootProperty, subs, collected);
    EXPECT_EQ(collected.GetCount(), subsBefore);
    EXPECT_GE(collected.Find(changed), 0);

    // A new member of the class the object left still goes to the view.
    OzmObject* late = Make(2);
    ASSERT_TRUE(container->ConnectSrcObject(late));
    EXPECT_EQ(container->GetSrcObjectCount(subs), subsBefore + 1);
    EXPECT_EQ(container->GetSrcObject(subs, subsBefore), late);

    // The old view lets the changed object go.
    ASSERT_TRUE(container->DisconnectSrcObject(changed));
    EXPECT_EQ(container->GetSrcObjectCount(subs), subsBefore);
    for (int i = 0; i < container->GetSrcObjectCount(subs); ++i) EXPECT_NE(container->GetSrcObject(subs, i), changed);
    EXPECT_EQ(container->GetSrcObjectCount(things), thingsBefore);

    // Connected again with its new class, it is a TestThing only, and goes
    // to a view made since as well.
    const OzmCriteria strictThings = OzmCriteria::ObjectTypeStrict(TestThing::ClassId);
    const int strictBefore = container->GetSrcObjectCount(strictThings);
    ASSERT_TRUE(container->ConnectSrcObject(changed));
    EXPECT_EQ(container->GetSrcObjectCount(subs), subsBefore);
    EXPECT_EQ(container->GetSrcObject(things, thingsBefore), changed);
    ASSERT_EQ(container->GetSrcObjectCount(strictThings), strictBefore + 1);
    EXPECT_EQ(container->GetSrcObject(strictThings, strictBefore), changed);

    // Built again, views and collections are the filter of the sources by
    // current class.
    container->RootProperty.ClearConnectCache();
    std::vector<OzmObject*> expected;
    for (OzmObject* member : members)
        if (member != changed && member->InstanceIs(TestSubThing::ClassId)) expected.push_back(member);
    expected.push_back(late);
    collected.Clear();
    OzmCollectSrcObjects(container->RootProperty, subs, collected);
    ASSERT_EQ(collected.GetCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(collected.GetAt(int(i)), expected[i]);
    ASSERT_EQ(container->GetSrcObjectCount(subs), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(container->GetSrcObject(subs, int(i)), expected[i]);
    changed->Destroy();
    EXPECT_EQ(container->GetSrcObjectCount(things), thingsBefore);
}

TEST_F(ClassViewTest, ClassChangeAfterConnecting)
{
    ClassChangeAfterConnecting(0);
}

TEST_F(ClassViewTest, ClassChangeAfterConnectingBesideViewsOfOtherClasses)
{
    ClassChangeAfterConnecting(6);
}
