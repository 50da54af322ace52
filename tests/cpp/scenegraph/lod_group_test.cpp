/*
 * Exercises the two growing lists of an OzmLODGroup, thresholds and display levels, which are
 * stored as children of the compound properties "Thresholds" and "DisplayLevels". Entries are
 * named Level0, Level1 and so on, and each list keeps its own count. ThresholdsUsedAsPercentage
 * decides which overloads succeed: the OzmDistance ones while it is off, the double ones while it
 * is on. Switching it changes how entries are read, not the entries themselves.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "scenegraph/lod_group.h"

namespace {
class LodGroupTest : public SceneFixture
{
protected:
    // Creates the group in the constructor, after the base fixture has supplied mManager, so each
    // test starts with an empty group in distance mode.
    LodGroupTest() : mGroup(OzmLODGroup::Create(mManager, "lod")) {}

    // Set wants an address; the by-value parameter provides one that lives for the length of the
    // call.
    void UsePercentages(bool on) { mGroup->ThresholdsUsedAsPercentage.Set(&on, eOzmBool); }

    OzmLODGroup* mGroup;
};

const OzmDistance kFiveCm(5.0f, OzmSystemUnit::cm);
}  // namespace

TEST_F(LodGroupTest, NewGroupHasNoLevels)
{
    ASSERT_NE(mGroup, nullptr);
    EXPECT_EQ(mGroup->GetAttributeType(), OzmNodeAttribute::eLODGroup);
    EXPECT_STREQ(mGroup->GetTypeName(), "LodGroup");
    EXPECT_FALSE(mGroup->ThresholdsUsedAsPercentage.Get());
    EXPECT_FALSE(mGroup->MinMaxDistance.Get());
    EXPECT_EQ(mGroup->MinDistance.Get(), -100.0);
    EXPECT_EQ(mGroup->MaxDistance.Get(), 100.0);
    EXPECT_FALSE(mGroup->WorldSpace.Get());
    EXPECT_EQ(mGroup->FindProperty("Thresholds").GetPropertyDataType(), OzmCompoundDT);
    EXPECT_EQ(mGroup->FindProperty("DisplayLevels").GetPropertyDataType(), OzmCompoundDT);
    EXPECT_EQ(mGroup->GetNumThresholds(), 0);
    EXPECT_EQ(mGroup->GetNumDisplayLevels(), 0);
    OzmLODGroup::EDisplayLevel level = OzmLODGroup::eShow;
    // Reading index 0 of an empty list fails through the return value, without adding an entry.
    EXPECT_FALSE(mGroup->GetDisplayLevel(0, level));
    OzmDistance distance;
    EXPECT_FALSE(mGroup->GetThreshold(0, distance));
}

TEST_F(LodGroupTest, DistanceThresholdsAppendInOrder)
{
    ASSERT_TRUE(mGroup->AddThreshold(kFiveCm));
    EXPECT_EQ(mGroup->GetNumThresholds(), 1);
    const OzmProperty level0 = mGroup->FindPropertyHierarchical("Thresholds|Level0");
    ASSERT_TRUE(level0.IsValid());
    EXPECT_EQ(level0.GetPropertyDataType(), OzmDistanceDT);
    // A double is a percentage, which is refused in distance mode, and the count must stay as it
    // was.
    EXPECT_FALSE(mGroup->AddThreshold(50.0));
    EXPECT_EQ(mGroup->GetNumThresholds(), 1);

    // Past the end fails, at the end appends, inside overwrites.
    EXPECT_FALSE(mGroup->SetThreshold(2, kFiveCm));
    EXPECT_FALSE(mGroup->SetThreshold(-1, kFiveCm));
    // Index 1 equals the current count, so this appends and the count goes from 1 to 2; index 0
    // below exists and is overwritten, leaving it at 2.
    EXPECT_TRUE(mGroup->SetThreshold(1, OzmDistance(20.0f, OzmSystemUnit::m)));
    EXPECT_EQ(mGroup->GetNumThresholds(), 2);
    EXPECT_TRUE(mGroup->SetThreshold(0, OzmDistance(7.0f, OzmSystemUnit::cm)));
    EXPECT_EQ(mGroup->GetNumThresholds(), 2);

    OzmDistance out;
    ASSERT_TRUE(mGroup->GetThreshold(1, out));
    EXPECT_EQ(out, OzmDistance(20.0f, OzmSystemUnit::m));
    ASSERT_TRUE(mGroup->GetThreshold(0, out));
    EXPECT_EQ(out.value(), 7.0f);
    EXPECT_FALSE(mGroup->GetThreshold(2, out));
    double percentage = -1.0;
    // The call reports failure because the group is in distance mode, yet it still writes the
    // stored number: 7 cm comes out as 7.0 in place of -1.0. Callers must go by the return value
    // and not by whether the output changed.
    EXPECT_FALSE(mGroup->GetThreshold(0, percentage));
    EXPECT_EQ(percentage, 7.0);
}

TEST_F(LodGroupTest, PercentageThresholdsAreCentimetreDistances)
{
    UsePercentages(true);
    // The refusal works the other way round here: with percentages on, a distance is turned away.
    EXPECT_FALSE(mGroup->AddThreshold(kFiveCm));
    ASSERT_TRUE(mGroup->AddThreshold(50.0));
    ASSERT_TRUE(mGroup->AddThreshold(12.5));
    double percentage = 0.0;
    ASSERT_TRUE(mGroup->GetThreshold(1, percentage));
    // 12.5 can be held exactly as a float, so an exact comparison is fine.
    EXPECT_EQ(percentage, 12.5);

    OzmDistance out;
    // Again false with the output filled in: 50 percent is stored as a distance of 50 cm.
    EXPECT_FALSE(mGroup->GetThreshold(0, out));
    EXPECT_EQ(out, OzmDistance(50.0f, OzmSystemUnit::cm));
}

TEST_F(LodGroupTest, SwitchingModesKeepsTheEntries)
{
    ASSERT_TRUE(mGroup->AddThreshold(kFiveCm));
    UsePercentages(true);
    OzmDistance out;
    EXPECT_FALSE(mGroup->GetThreshold(0, out));
    EXPECT_EQ(out, kFiveCm);
    double percentage = 0.0;
    // The entry added as 5 cm now reads as 5 percent. Only the number is carried over; nothing is
    // converted.
    EXPECT_TRUE(mGroup->GetThreshold(0, percentage));
    EXPECT_EQ(percentage, 5.0);
}

TEST_F(LodGroupTest, DisplayLevelsAppendAndOverwrite)
{
    ASSERT_TRUE(mGroup->AddDisplayLevel(OzmLODGroup::eShow));
    ASSERT_TRUE(mGroup->AddDisplayLevel(OzmLODGroup::eUseLOD));
    EXPECT_EQ(mGroup->GetNumDisplayLevels(), 2);
    EXPECT_EQ(mGroup->FindPropertyHierarchical("DisplayLevels|Level1").GetPropertyDataType(), OzmEnumDT);
    // With two entries, 2 would append and 3 would leave a gap, so it fails.
    EXPECT_FALSE(mGroup->SetDisplayLevel(3, OzmLODGroup::eHide));
    ASSERT_TRUE(mGroup->SetDisplayLevel(0, OzmLODGroup::eHide));
    EXPECT_EQ(mGroup->GetNumDisplayLevels(), 2);

    // Starts at a value other than the one expected, so a call that wrote nothing would be
    // noticed.
    OzmLODGroup::EDisplayLevel level = OzmLODGroup::eUseLOD;
    ASSERT_TRUE(mGroup->GetDisplayLevel(0, level));
    EXPECT_EQ(level, OzmLODGroup::eHide);
    ASSERT_TRUE(mGroup->GetDisplayLevel(1, level));
    EXPECT_EQ(level, OzmLODGroup::eUseLOD);
    EXPECT_FALSE(mGroup->GetDisplayLevel(2, level));
    EXPECT_FALSE(mGroup->GetDisplayLevel(-1, level));
    // Thresholds are counted apart.
    EXPECT_EQ(mGroup->GetNumThresholds(), 0);
}

TEST_F(LodGroupTest, LevelsOfOneGroupAreNotAnothers)
{
    ASSERT_TRUE(mGroup->AddThreshold(kFiveCm));
    ASSERT_TRUE(mGroup->AddDisplayLevel(OzmLODGroup::eHide));
    OzmLODGroup* other = OzmLODGroup::Create(mManager, "other");
    EXPECT_EQ(other->GetNumThresholds(), 0);
    EXPECT_EQ(other->GetNumDisplayLevels(), 0);
}

TEST_F(LodGroupTest, CopyBringsTheLevelsAndCountsThem)
{
    ASSERT_TRUE(mGroup->AddThreshold(kFiveCm));
    ASSERT_TRUE(mGroup->AddThreshold(OzmDistance(9.0f, OzmSystemUnit::cm)));
    ASSERT_TRUE(mGroup->AddDisplayLevel(OzmLODGroup::eHide));
    OzmLODGroup* copy = OzmLODGroup::Create(mManager, "copy");
    EXPECT_EQ(copy->GetNumThresholds(), 0);
    // The entries are created on the copy by CopyFrom, so the count has to follow them and not
    // stay at the 0 seen above.
    copy->CopyFrom(*mGroup);
    EXPECT_EQ(copy->GetNumThresholds(), 2);
    EXPECT_EQ(copy->GetNumDisplayLevels(), 1);
    OzmDistance out;
    ASSERT_TRUE(copy->GetThreshold(1, out));
    EXPECT_EQ(out.value(), 9.0f);
    // The copy's entries are its own.
    ASSERT_TRUE(copy->SetThreshold(0, OzmDistance(1.0f, OzmSystemUnit::cm)));
    ASSERT_TRUE(mGroup->GetThreshold(0, out));
    EXPECT_EQ(out, kFiveCm);
    // Appending uses the count as the next index: with 2 entries copied, the new one must become
    // the third and not overwrite a copied one.
    ASSERT_TRUE(copy->AddThreshold(kFiveCm));
    EXPECT_EQ(copy->GetNumThresholds(), 3);
}
