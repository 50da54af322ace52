#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/collection.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/source_walk.h"

namespace {
struct SourceWalkTest : ::testing::Test
{
    SourceWalkTest() : mManager(OzmManager::Create()) {}
    ~SourceWalkTest() override { mManager->Destroy(); }

    OzmManager* mManager;

    OzmObject* Make(const char* name) { return OzmObject::Create(mManager, name); }

    // The names of the set's objects, sorted.
    static std::string Names(const OzmObjectSet& set)
    {
        std::string names;
        std::vector<std::string> sorted;
        for (auto* node = set.Minimum(); node; node = node->Successor()) sorted.push_back(node->GetKey()->GetName());
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& name : sorted) names += name + " ";
        return names;
    }

    int Walk(OzmObjectSet& set, OzmObject* object, int level, const OzmCriteria& criteria = OzmCriteria())
    {
        return CollectSourceObjects(nullptr, set, object, criteria, level);
    }
};
}  // namespace

TEST_F(SourceWalkTest, LevelsOutsideTheRangeAndLonelyObjects)
{
    OzmObject* a = Make("A");
    OzmObject* b = Make("B");
    a->ConnectSrcObject(b);
    OzmObjectSet set;
    for (int level : {0, -1, 256, 1000})
    {
        EXPECT_EQ(Walk(set, a, level), 0) << level;
        EXPECT_EQ(set.GetCount(), 0);
    }
    EXPECT_EQ(Walk(set, nullptr, 3), 0);
    EXPECT_EQ(Walk(set, b, 3), 0);
    EXPECT_EQ(Walk(set, a, 255), 1);
    EXPECT_EQ(Names(set), "B ");
}

TEST_F(SourceWalkTest, ACycleAddsTheStartObjectOnce)
{
    OzmObject* a = Make("A");
    OzmObject* b = Make("B");
    a->ConnectSrcObject(b);
    b->ConnectSrcObject(a);
    OzmObjectSet set;
    EXPECT_EQ(Walk(set, a, 10), 2);
    EXPECT_EQ(Names(set), "A B ");
    EXPECT_EQ(Walk(set, a, 10), 0);  // everything is there already
}

TEST_F(SourceWalkTest, EachLevelAddsOneRing)
{
    // A chain A <- B <- C <- D <- E through root properties.
    OzmObject* chain[5];
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) chain[i] = Make(names[i]);
    for (int i = 0; i < 4; ++i) chain[i]->ConnectSrcObject(chain[i + 1]);
    const char* expected[] = {"", "B ", "B C ", "B C D ", "B C D E ", "B C D E "};
    for (int level = 1; level <= 5; ++level)
    {
        OzmObjectSet set;
        EXPECT_EQ(Walk(set, chain[0], level), level < 5 ? level : 4) << level;
        EXPECT_EQ(Names(set), expected[level]) << level;
    }
}

// B and C are sources of A, C is a source of B and D one of C. Whichever
// of B and C is walked first, level 2 reaches D through C: an object met
// again by a shorter path is entered with the larger level left.
TEST_F(SourceWalkTest, AShorterPathFoundLaterStillCounts)
{
    for (bool cFirst : {false, true})
    {
        SCOPED_TRACE(cFirst ? "C connected first" : "B connected first");
        OzmObject* a = Make("A");
        OzmObject* b = Make("B");
        OzmObject* c = Make("C");
        OzmObject* d = Make("D");
        if (cFirst) a->ConnectSrcObject(c);
        a->ConnectSrcObject(b);
        if (!cFirst) a->ConnectSrcObject(c);
        b->ConnectSrcObject(c);
        c->ConnectSrcObject(d);
        OzmObjectSet set;
        EXPECT_EQ(Walk(set, a, 2), 3);
        EXPECT_EQ(Names(set), "B C D ");
        for (OzmObject* object : {a, b, c, d}) object->Destroy();
    }
}

TEST_F(SourceWalkTest, ChildPropertiesSourcePropertiesAndCriteria)
{
    OzmObject* a = Make("A");
    OzmObject* plain = Make("plain");
    OzmCollection* node = OzmCollection::Create(mManager, "node");
    OzmObject* owner = Make("owner");
    OzmProperty child = OzmProperty::Create(a, OzmDoubleDT, "child");
    child.ConnectSrcObject(plain);
    child.ConnectSrcObject(node);
    OzmProperty ownerValue = OzmProperty::Create(owner, OzmDoubleDT, "value");
    child.ConnectSrcProperty(ownerValue);

    OzmObjectSet all;
    EXPECT_EQ(Walk(all, a, 1), 3);
    EXPECT_EQ(Names(all), "node owner plain ");

    OzmObjectSet nodes;
    EXPECT_EQ(Walk(nodes, a, 1, OzmCriteria::ObjectType(OzmCollection::ClassId)), 1);
    EXPECT_EQ(Names(nodes), "node ");
}

TEST_F(SourceWalkTest, ObjectsAlreadyInTheSetAreNotCountedOrEntered)
{
    OzmObject* a = Make("A");
    OzmObject* b = Make("B");
    OzmObject* c = Make("C");
    a->ConnectSrcObject(b);
    b->ConnectSrcObject(c);
    OzmObjectSet set;
    set.Insert(b);
    EXPECT_EQ(Walk(set, a, 5), 0);
    EXPECT_EQ(Names(set), "B ");
}

TEST_F(SourceWalkTest, APropertyWithManySourcesOfEveryKind)
{
    // More sources than the walk reads ahead: objects, repeated objects,
    // properties of other objects and of the start, and collections that
    // the criteria keep.
    OzmObject* a = Make("A");
    std::vector<OzmObject*> plain;
    std::vector<OzmCollection*> collections;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "s" + std::to_string(i);
        switch (i % 4)
        {
        case 0:
            plain.push_back(Make(name.c_str()));
            a->ConnectSrcObject(plain.back());
            break;
        case 1:
            collections.push_back(OzmCollection::Create(mManager, name.c_str()));
            a->ConnectSrcObject(collections.back());
            break;
        case 2:
            plain.push_back(Make(name.c_str()));
            a->ConnectSrcProperty(OzmProperty::Create(plain.back(), OzmDoubleDT, "value"));
            break;
        default:
            a->ConnectSrcObject(plain.front());  // met already
            break;
        }
    }
    a->ConnectSrcProperty(OzmProperty::Create(a, OzmDoubleDT, "own"));  // leads back to the start

    OzmObjectSet all;
    EXPECT_EQ(Walk(all, a, 1), int(plain.size() + collections.size()) + 1);
    for (OzmObject* object : plain) EXPECT_NE(all.Find(object), nullptr) << object->GetName();
    EXPECT_NE(all.Find(a), nullptr);

    OzmObjectSet some;
    EXPECT_EQ(Walk(some, a, 1, OzmCriteria::ObjectType(OzmCollection::ClassId)), int(collections.size()));
    for (OzmCollection* collection : collections) EXPECT_NE(some.Find(collection), nullptr);
}

TEST_F(SourceWalkTest, LongRingsInAnyAddressOrder)
{
    // 600 sources of A, connected in address order, in three ascending
    // runs and shuffled; each source leads on to the next one (met already)
    // and to one object of its own, and some of the last ring's objects are
    // in the set before the walk.
    constexpr int kCount = 600;
    struct Order
    {
        const char* name;
        int (*position)(int);  // the source connected at i, as a rank in address order
    };
    const Order orders[] = {
        {"ascending", [](int i) { return i; }},
        {"three runs", [](int i) { return (i + 2 * kCount / 3) % kCount; }},
        {"shuffled", [](int i) { return int((uint64_t(i) * 373 + 11) % kCount); }},
    };
    for (const Order& order : orders)
    {
        SCOPED_TRACE(order.name);
        OzmObject* a = Make("A");
        std::vector<OzmObject*> sources, own;
        for (int i = 0; i < kCount; ++i) sources.push_back(Make("s"));
        std::sort(sources.begin(), sources.end());
        for (int i = 0; i < kCount; ++i) a->ConnectSrcObject(sources[size_t(order.position(i))]);
        for (int i = 0; i < kCount; ++i)
        {
            own.push_back(Make("t"));
            sources[size_t(i)]->ConnectSrcObject(sources[size_t((i + 1) % kCount)]);
            sources[size_t(i)]->ConnectSrcObject(own.back());
        }

        OzmObjectSet first;
        EXPECT_EQ(Walk(first, a, 1), kCount);
        EXPECT_EQ(first.GetCount(), kCount);
        for (OzmObject* source : sources) EXPECT_NE(first.Find(source), nullptr);

        OzmObjectSet second;
        for (int i = 0; i < kCount; i += 3) second.Insert(own[size_t(i)]);
        EXPECT_EQ(Walk(second, a, 2), kCount + kCount - kCount / 3);
        EXPECT_EQ(second.GetCount(), 2 * kCount);
        for (OzmObject* object : own) EXPECT_NE(second.Find(object), nullptr);
        EXPECT_EQ(second.Find(a), nullptr);

        a->Destroy();
        for (OzmObject* object : sources) object->Destroy();
        for (OzmObject* object : own) object->Destroy();
    }
}
