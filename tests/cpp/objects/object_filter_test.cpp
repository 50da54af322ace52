#include <gtest/gtest.h>

#include "objects/object_filter.h"
#include "object_test_classes.h"

namespace {
struct ObjectFilterTest : ::testing::Test, ObjectFixture
{
};

TEST_F(ObjectFilterTest, NameFilterComparesTheCurrentNameByteForByte)
{
    TestThing* cube = TestThing::Make(mManager, "Cube");
    TestThing* unnamed = TestThing::Make(mManager, "");
    struct Row
    {
        const char* mTarget;
        const OzmObject* mObject;
        bool mMatch;
    };
    const Row rows[] = {
        {"Cube", cube, true},    {"cube", cube, false},      {"Cub", cube, false}, {"Cube ", cube, false},
        {"Cube", nullptr, false}, {nullptr, unnamed, true}, {"", unnamed, true},  {nullptr, cube, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mTarget ? row.mTarget : "(null)");
        const OzmNameFilter filter(row.mTarget);
        EXPECT_EQ(filter.Match(row.mObject), row.mMatch);
        EXPECT_EQ(filter.NotMatch(row.mObject), !row.mMatch);
    }
    cube->SetName("Sphere");
    EXPECT_TRUE(OzmNameFilter("Sphere").Match(cube));
}

TEST_F(ObjectFilterTest, NotMatchNegatesTheOverridingMatch)
{
    struct Everything : OzmObjectFilter
    {
        bool Match(const OzmObject*) const override { return true; }
    };
    struct Renamed : OzmNameFilter
    {
        Renamed() : OzmNameFilter("x") {}
        bool Match(const OzmObject* object) const override { return !OzmNameFilter::Match(object); }
    };
    const Everything everything;
    const Renamed renamed;
    const OzmObjectFilter& asFilter = renamed;
    TestThing* x = TestThing::Make(mManager, "x");
    EXPECT_FALSE(everything.NotMatch(nullptr));
    EXPECT_TRUE(asFilter.NotMatch(x));
    EXPECT_FALSE(asFilter.NotMatch(nullptr));
}
}  // namespace
