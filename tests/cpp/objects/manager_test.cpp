#include <gtest/gtest.h>

#include "objects/manager.h"

TEST(OzmManager, FileFormatVersionIsSevenSevenZero)
{
    int major = -1, minor = -1, revision = -1;
    OzmManager::GetFileFormatVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(revision, 0);
}
