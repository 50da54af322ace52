/*
 * Runs a table of targets through Match and NotMatch against objects made in a live manager, then
 * renames an object to show that the filter reads the name when it matches. Two overriding filters
 * show that NotMatch follows the Match of the derived type.
 */
#include <gtest/gtest.h>

#include "object_test_classes.h"
#include "objects/object_filter.h"

namespace {
struct ObjectFilterTest : ::testing::Test, ObjectFixture
{
    // Registered with the manager, which destroys it with everything else.
    OzmObject* Make(const char* name) { return mManager->CreateNewObjectFromClassId(TestThing::ClassId, name); }
};

TEST_F(ObjectFilterTest, NameFilterComparesTheCurrentNameByteForByte)
{
    OzmObject* cube = Make("Cube");
    OzmObject* unnamed = Make("");
    struct Row
    {
        const char* mTarget;
        const OzmObject* mObject;
        bool mMatch;
    };
    // A null target acts as an empty one: it matches the unnamed object and not cube. A null
    // object does not match "Cube".
    const Row rows[] = {
        {"Cube", cube, true},     {"cube", cube, false},    {"Cub", cube, false}, {"Cube ", cube, false},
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
    // Calling through the base type makes NotMatch(x) reach Renamed::Match: the name compare gives
    // true, the override turns it into false, and NotMatch answers true. A null object runs the
    // opposite way.
    const OzmObjectFilter& asFilter = renamed;
    OzmObject* x = Make("x");
    EXPECT_FALSE(everything.NotMatch(nullptr));
    EXPECT_TRUE(asFilter.NotMatch(x));
    EXPECT_FALSE(asFilter.NotMatch(nullptr));
}
}  // namespace
