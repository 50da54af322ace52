// DXF colour indexes and RGB, both ways.

#include <gtest/gtest.h>

#include "fileio/dxf/dxf_colors.h"

namespace {
struct IndexCase
{
    int index;
    double r, g, b;
};

const IndexCase kIndexes[] = {
    {1, 1, 0, 0},
    {7, 1, 1, 1},
    {8, 0.502, 0.502, 0.502},
    {9, 0.753, 0.753, 0.753},
    {30, 1, 0.5, 0},
    {31, 1, 0.75, 0.5},
    {142, 0, 0.4875, 0.65},
    {250, 0.33, 0.33, 0.33},
    {251, 0.464, 0.464, 0.464},
    {252, 0.598, 0.598, 0.598},
    {253, 0.732, 0.732, 0.732},
    {254, 0.866, 0.866, 0.866},
    {255, 1, 1, 1},
    {10, 1, 0, 0},
    {249, 0.15, 0.075, 0.09375},
};

TEST(DxfColors, IndexesGiveTheirRgb)
{
    for (const IndexCase& row : kIndexes)
    {
        OzmDouble3 rgb(-1, -1, -1);
        OzmDxfColorIndexToRgb(row.index, rgb);
        EXPECT_NEAR(rgb[0], row.r, 1e-12) << row.index;
        EXPECT_NEAR(rgb[1], row.g, 1e-12) << row.index;
        EXPECT_NEAR(rgb[2], row.b, 1e-12) << row.index;
    }
}

TEST(DxfColors, IndexesOutsideTheTableLeaveTheColour)
{
    for (int index : {0, 256, -1, 9999, INT_MIN, INT_MAX})
    {
        OzmDouble3 rgb(0.25, 0.5, 0.75);
        OzmDxfColorIndexToRgb(index, rgb);
        EXPECT_EQ(rgb, OzmDouble3(0.25, 0.5, 0.75)) << index;
    }
}

struct RgbCase
{
    double r, g, b;
    int index;
};

const RgbCase kColors[] = {
    {1, 0, 0, 1},
    {0, 1, 1, 4},
    {0.502, 0.502, 0.502, 8},
    {0, 0, 0, 250},
    {1, 0.5, 0, 30},
    {0.95, 0.95, 0.95, 255},
    {0.9, 0.9, 0.85, 254},
    {0.3, 0.3, 0.3, 250},
    // Exactly half grey is a grey step, not the table's 8.
    {0.5, 0.5, 0.5, 251},
    {0, 0.4875, 0.65, 142},
    {-1, -2, -3, 250},
};

TEST(DxfColors, RgbGivesTheNearestIndex)
{
    for (const RgbCase& row : kColors)
        EXPECT_EQ(OzmDxfRgbToColorIndex(OzmDouble3(row.r, row.g, row.b)), row.index)
            << row.r << " " << row.g << " " << row.b;
}

TEST(DxfColors, EveryIndexComesBackFromItsRgb)
{
    // The wheel and the grey steps are what the nearest-index rule picks
    // from: each index's own colour leads back to it, but for the wheel's
    // and the greys' copies of the seven primaries, which give the primary.
    for (int index = 1; index <= 255; ++index)
    {
        OzmDouble3 rgb(0, 0, 0);
        OzmDxfColorIndexToRgb(index, rgb);
        int expected = index;
        for (int primary = 1; primary <= 7; ++primary)
        {
            OzmDouble3 other(0, 0, 0);
            OzmDxfColorIndexToRgb(primary, other);
            if (other == rgb && expected == index) expected = primary;
        }
        EXPECT_EQ(OzmDxfRgbToColorIndex(rgb), expected) << index;
    }
}
}  // namespace
