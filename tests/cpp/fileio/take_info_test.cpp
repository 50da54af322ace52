/*
 * Checks the starting values of a take and that copying or assigning one gives it layer records of
 * its own.
 */
#include <gtest/gtest.h>

#include "objects/take_info.h"

TEST(OzmTakeInfo, StartsSelectedRelativeAndWithoutLayers)
{
    OzmTakeInfo take;
    EXPECT_TRUE(take.mSelect);
    EXPECT_EQ(take.mImportOffsetType, OzmTakeInfo::eRelative);
    EXPECT_EQ(take.GetLayerInfoCount(), 0);
    EXPECT_EQ(take.mCurrentLayer, -1);
    EXPECT_EQ(take.mImportOffset.Get(), 0);
    EXPECT_TRUE(take.mName.IsEmpty());
}

TEST(OzmTakeInfo, CopiesHaveLayersOfTheirOwn)
{
    OzmTakeInfo take;
    take.mName = "Take 001";
    take.mImportName = "Walk";
    take.mSelect = false;
    take.mImportOffset = OzmTime(77);
    take.mImportOffsetType = OzmTakeInfo::eAbsolute;
    take.mLocalTimeSpan = OzmTimeSpan(OzmTime(1), OzmTime(9));
    take.AddLayerInfo("Base", 1);
    take.AddLayerInfo("Upper", 2);
    take.AddLayerInfo("Face", 3);
    take.mCurrentLayer = 2;

    OzmTakeInfo copy(take);
    OzmTakeInfo assigned;
    // The target already holds a layer, which the assignment must drop: 3 layers are expected
    // below, not 4.
    assigned.AddLayerInfo("stale", 9);
    assigned = take;
    for (OzmTakeInfo* other : {&copy, &assigned})
    {
        EXPECT_STREQ(other->mName.Buffer(), "Take 001");
        EXPECT_STREQ(other->mImportName.Buffer(), "Walk");
        EXPECT_FALSE(other->mSelect);
        EXPECT_EQ(other->mImportOffset.Get(), 77);
        EXPECT_EQ(other->mImportOffsetType, OzmTakeInfo::eAbsolute);
        EXPECT_EQ(other->mLocalTimeSpan.GetStop().Get(), 9);
        EXPECT_EQ(other->mCurrentLayer, 2);
        ASSERT_EQ(other->GetLayerInfoCount(), 3);
        for (int i = 0; i < 3; ++i)
        {
            // Different pointers with equal contents show a deep copy; with shared records the
            // rename below would reach the source as well.
            EXPECT_NE(other->GetLayerInfo(i), take.GetLayerInfo(i));
            EXPECT_EQ(other->GetLayerInfo(i)->mName, take.GetLayerInfo(i)->mName);
            EXPECT_EQ(other->GetLayerInfo(i)->mLayerId, i + 1);
        }
    }
    copy.GetLayerInfo(0)->mName = "Renamed";
    EXPECT_STREQ(take.GetLayerInfo(0)->mName.Buffer(), "Base");

    // Copying the layers of a take without any empties the list.
    take.CopyLayers(OzmTakeInfo());
    EXPECT_EQ(take.GetLayerInfoCount(), 0);
    // With no layers left the old index 2 would point at nothing, so it goes back to -1.
    EXPECT_EQ(take.mCurrentLayer, -1);
}
