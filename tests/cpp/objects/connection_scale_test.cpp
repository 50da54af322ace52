// Connections and object lists at sizes where their indexes take over: the
// answers must match a plain model, and the costs must not grow with size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "object_test_classes.h"
#include "support/counting_hooks.h"

namespace {

// Objects here are the manager's: what a test leaves, the manager destroys.
struct ConnectionScaleTest : ::testing::Test, ObjectFixture
{
    OzmObject* One(const char* name) { return mManager->CreateNewObjectFromClassId(TestThing::ClassId, name); }
    std::vector<OzmObject*> Make(int count)
    {
        std::vector<OzmObject*> objects;
        for (int i = 0; i < count; ++i) objects.push_back(One("m"));
        return objects;
    }
    static long long Allocations() { return OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(); }
};

}  // namespace

// Random connects and disconnects, repeated pairs included, against a list
// kept beside them: the order of the sources, membership and the removal of
// the first entry of a pair must agree while the list grows past the size
// where it is indexed and shrinks back.
TEST_F(ConnectionScaleTest, SourcesMatchAModelThroughGrowthAndRemoval)
{
    OzmObject* container = One("container");
    std::vector<OzmObject*> members = Make(40);
    std::vector<OzmObject*> model;
    std::mt19937 random(7);
    std::mt19937 reads(11);
    for (int step = 0; step < 4000; ++step)
    {
        OzmObject* member = members[random() % members.size()];
        // Grow for the first half, shrink for the second.
        const bool grow = (random() % 100) < (step < 2000 ? 70 : 30);
        if (grow)
        {
            ASSERT_TRUE(container->ConnectSrcObject(member));
            model.push_back(member);
        }
        else
        {
            auto at = std::find(model.begin(), model.end(), member);
            EXPECT_EQ(container->DisconnectSrcObject(member), at != model.end());
            if (at != model.end()) model.erase(at);
        }
        if (step % 50 != 0) continue;
        ASSERT_EQ(container->GetSrcObjectCount(), int(model.size())) << step;
        for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(container->GetSrcObject(int(i)), model[i]) << step;
        // Out of order, so that positions are counted past the holes rather
        // than stepped to.
        for (size_t k = 0; k < model.size(); ++k)
        {
            const size_t i = reads() % model.size();
            ASSERT_EQ(container->GetSrcObject(int(i)), model[i]) << step << " at " << i;
        }
        for (OzmObject* candidate : members)
        {
            const bool in = std::find(model.begin(), model.end(), candidate) != model.end();
            ASSERT_EQ(container->IsConnectedSrcObject(candidate), in) << step;
            ASSERT_EQ(candidate->IsConnectedDstObject(container), in) << step;
        }
    }
    // Destroying the members takes every entry of theirs with them.
    for (OzmObject* member : members) member->Destroy();
    EXPECT_EQ(container->GetSrcObjectCount(), 0);
    container->Destroy();
}

// A document torn down loses its members from one end while others left
// from the middle before: the ends, read after every removal, must be the
// model's, from either end.
TEST_F(ConnectionScaleTest, EndsOfAListWithHolesFollowRemovalsFromEitherEnd)
{
    for (const bool fromFront : {true, false})
    {
        SCOPED_TRACE(fromFront ? "from the front" : "from the back");
        OzmObject* container = One("container");
        std::vector<OzmObject*> model = Make(300);
        for (OzmObject* member : model) ASSERT_TRUE(container->ConnectSrcObject(member));
        // The view read below follows every removal, holes included.
        ASSERT_EQ(container->GetSrcObjectCount(), int(model.size()));
        // Holes in the middle, some next to each other.
        for (int i = int(model.size()) - 2; i > 0; i -= 1 + i % 5)
        {
            ASSERT_TRUE(container->DisconnectSrcObject(model[size_t(i)]));
            model.erase(model.begin() + i);
        }
        while (!model.empty())
        {
            const int count = container->GetSrcObjectCount();
            ASSERT_EQ(count, int(model.size()));
            ASSERT_EQ(container->GetSrcObject(0), model.front());
            ASSERT_EQ(container->GetSrcObject(count - 1), model.back());
            // A read in between counts its way past the holes.
            ASSERT_EQ(container->GetSrcObject(count / 2), model[model.size() / 2]);
            OzmObject* gone = fromFront ? model.front() : model.back();
            model.erase(fromFront ? model.begin() : model.end() - 1);
            gone->Destroy();
        }
        EXPECT_EQ(container->GetSrcObjectCount(), 0);
        container->Destroy();
    }
}

// The container's end of a connection takes no block per connection: its
// lists and index grow geometrically. A member's root property keeps its
// connection record in its table and its first two destinations in its
// point; the third moves them into a block with room for a fourth.
TEST_F(ConnectionScaleTest, AllocationsPerConnection)
{
    const int count = 2000;
    OzmObject* const containers[] = {One("first"), One("second"), One("third"), One("fourth")};
    const long long most[] = {64, 64, count + 64, 64};
    std::vector<OzmObject*> members = Make(count);
    // Queries build their filtered views before counting starts.
    for (OzmObject* container : containers) (void)container->GetSrcObjectCount();

    OzmCountingHooks hooks;
    for (int k = 0; k < 4; ++k)
    {
        const long long before = Allocations();
        for (OzmObject* member : members) ASSERT_TRUE(containers[k]->ConnectSrcObject(member));
        EXPECT_LE(Allocations() - before, most[k]) << "connection " << k + 1 << " of each member";
    }

    const long long before = Allocations();
    for (OzmObject* member : members) ASSERT_TRUE(containers[3]->DisconnectSrcObject(member));
    EXPECT_EQ(Allocations() - before, 0);
}

// Objects destroyed in creation order leave holes in the manager's list that
// it closes up; the survivors, and objects made afterwards, are still the
// manager's to destroy, and forgetting an object twice changes nothing.
TEST_F(ConnectionScaleTest, ManagerListSurvivesDestroyInCreationOrder)
{
    std::vector<OzmObject*> objects = Make(300);
    const int liveBefore = TestThing::ClassId.GetInstanceRef();
    int destroyed = 0;
    for (size_t i = 0; i < objects.size(); ++i)
        if (i % 7 != 0)
        {
            objects[i]->Destroy();
            ++destroyed;
        }
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), liveBefore - destroyed);
    mManager->RemoveObject(objects[1]);  // gone already
    std::vector<OzmObject*> later = Make(50);
    // Survivors can still go by themselves, out of order.
    objects[7]->Destroy();
    later[10]->Destroy();
    objects[0]->Destroy();
    EXPECT_EQ(TestThing::ClassId.GetInstanceRef(), liveBefore - destroyed + 50 - 3);
    // The rest goes with the manager (the fixture); the sanitizer build
    // reports a double or missed destruction.
}
