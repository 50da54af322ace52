#include <gtest/gtest.h>

#include "object_test_classes.h"
#include "objects/manager.h"
#include "objects/watched_pointer.h"

namespace {
struct WatchedPointerTest : ::testing::Test, ObjectFixture
{
    OzmObject* Make(const char* name) { return mManager->CreateNewObjectFromClassId(OzmObject::ClassId, name); }
};

TEST_F(WatchedPointerTest, TurnsNullWhenTheObjectIsDestroyed)
{
    OzmWatchedPointer<OzmObject> first, second;
    OzmObject* a = Make("a");
    first = a;
    second = a;  // two pointers, two watches
    EXPECT_EQ(first.Get(), a);
    a->Destroy();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);

    // Another manager's teardown frees its objects while the pointer lives.
    OzmManager* other = OzmManager::Create();
    OzmWatchedPointer<OzmObject> last;
    last = other->CreateNewObjectFromClassId(OzmObject::ClassId, "c");
    ASSERT_NE(last.Get(), nullptr);
    other->Destroy();
    EXPECT_EQ(last.Get(), nullptr);
}

TEST_F(WatchedPointerTest, ResetAndDestructionLeaveTheObjectAlone)
{
    OzmObject* a = Make("a");
    OzmObject* b = Make("b");
    {
        OzmWatchedPointer<OzmObject> pointer;
        pointer = a;
        pointer = b;  // a is watched no more
        a->Destroy();
        EXPECT_EQ(pointer.Get(), b);
        pointer = nullptr;
        EXPECT_EQ(pointer.Get(), nullptr);
        pointer = b;
    }
    // The pointer went first: b's end must not touch it.
    b->Destroy();
}
}  // namespace
