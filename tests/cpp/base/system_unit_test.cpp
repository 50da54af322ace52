/*
 * Checks the unit class against a table of expected scales and names, then its equality,
 * conversion factors and default options. Scales are in centimetres, so a conversion factor is one
 * scale divided by another. The preset table is reached through a static pointer that tests and
 * constructors share, and one test redirects it and relies on a constructor to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/system_unit.h"

namespace {

// Serves as both the threshold below which a numerator is replaced and the size of the value put
// in its place.
constexpr double kEpsilon = 2.220446049250313e-16;

// One expected preset. Rows stand in the same order as the class's own table, because the test
// reads both with one index.
struct Preset
{
    const OzmSystemUnit* unit;
    double scale;
    const char* abbreviated;
    const char* full;
    const char* plural;
};

// clang-format off
const Preset kPresets[] = {
    {&OzmSystemUnit::mm, 0.1, "mm", "millimeter", "Millimeters"},
    {&OzmSystemUnit::cm, 1.0, "cm", "centimeter", "Centimeters"},
    {&OzmSystemUnit::dm, 10.0, "dm", "decimeter", "Decimeters"},
    {&OzmSystemUnit::m, 100.0, "m", "meter", "Meters"},
    {&OzmSystemUnit::km, 100000.0, "km", "kilometer", "Kilometers"},
    {&OzmSystemUnit::Inch, 2.54, "in", "inch", "Inches"},
    {&OzmSystemUnit::Foot, 30.48, "ft", "foot", "Feet"},
    {&OzmSystemUnit::Yard, 91.44, "yd", "yard", "Yards"},
    {&OzmSystemUnit::Mile, 160934.4, "mi", "mile", "Miles"},
};
// clang-format on

std::string Names(const OzmSystemUnit& unit)
{
    // Gives, for example, "mm|millimeter|Millimeters": the default argument yields the
    // abbreviation, false the full singular name.
    return std::string(unit.GetScaleFactorAsString().Buffer()) + "|" + unit.GetScaleFactorAsString(false).Buffer() +
           "|" + unit.GetScaleFactorAsString_Plurial().Buffer();
}

TEST(SystemUnitTest, PresetsTableAndNames)
{
    const OzmSystemUnit* table = OzmSystemUnit::sPredefinedUnits;
    ASSERT_NE(table, nullptr);
    // The bound is the class's count, so kPresets needs a row for each predefined unit, at the
    // matching position.
    for (int i = 0; i < OzmSystemUnit::kPredefinedUnitCount; ++i)
    {
        const Preset& p = kPresets[i];
        SCOPED_TRACE(p.abbreviated);
        EXPECT_EQ(p.unit->GetScaleFactor(), p.scale);
        EXPECT_EQ(p.unit->GetMultiplier(), 1.0);
        EXPECT_EQ(table[i].GetScaleFactor(), p.scale);
        EXPECT_EQ(table[i].GetMultiplier(), 1.0);
        EXPECT_EQ(Names(*p.unit), std::string(p.abbreviated) + "|" + p.full + "|" + p.plural);
        // A unit built from the same scale is recognised as the preset.
        EXPECT_EQ(Names(OzmSystemUnit(p.scale)), Names(*p.unit));
    }
}

TEST(SystemUnitTest, ConstructionAndEquality)
{
    OzmSystemUnit unit;
    EXPECT_EQ(unit.GetScaleFactor(), 1.0);
    EXPECT_EQ(unit.GetMultiplier(), 1.0);
    // Equality allows a small difference: 5e-7 in the scale still passes, 1e-5 does not. The
    // multiplier is compared in the same way below.
    EXPECT_TRUE(OzmSystemUnit(1.0) == OzmSystemUnit(1.0000005));
    EXPECT_FALSE(OzmSystemUnit(1.0) == OzmSystemUnit(1.00001));
    EXPECT_TRUE(OzmSystemUnit(1.0, 2.0) != OzmSystemUnit(1.0, 2.00001));
    EXPECT_TRUE(OzmSystemUnit(1.0, 2.0) == OzmSystemUnit(1.0, 2.0000009));
    EXPECT_TRUE(OzmSystemUnit(2.54) == OzmSystemUnit::Inch);
}

TEST(SystemUnitTest, NamesOfNearAndCustomUnits)
{
    EXPECT_EQ(Names(OzmSystemUnit(2.54 + 9e-7)), "in|inch|Inches");
    // A multiplier other than 1 makes the unit custom, even when its scale is exactly that of a
    // preset.
    EXPECT_EQ(Names(OzmSystemUnit(2.54, 2.0)), "custom unit|custom unit|Custom unit");
    EXPECT_EQ(Names(OzmSystemUnit(100.0, 2.0)), "custom unit|custom unit|Custom unit");
    EXPECT_EQ(Names(OzmSystemUnit(3.0)), "custom unit|custom unit|Custom unit");
}

TEST(SystemUnitTest, ConversionFactors)
{
    EXPECT_EQ(OzmSystemUnit::m.GetConversionFactorTo(OzmSystemUnit::cm), 100.0);
    EXPECT_EQ(OzmSystemUnit::cm.GetConversionFactorFrom(OzmSystemUnit::m), 100.0);
    EXPECT_EQ(OzmSystemUnit::cm.GetConversionFactorTo(OzmSystemUnit::m), 0.01);
    // 30.48 / 2.54 is subject to rounding, so this compares within a few units in the last place
    // instead of exactly.
    EXPECT_DOUBLE_EQ(OzmSystemUnit::Foot.GetConversionFactorTo(OzmSystemUnit::Inch), 12.0);
    // Multipliers take no part.
    EXPECT_EQ(OzmSystemUnit(100.0, 3.0).GetConversionFactorTo(OzmSystemUnit(1.0, 7.0)), 100.0);
}

TEST(SystemUnitTest, TinyNumeratorIsReplaced)
{
    const OzmSystemUnit ten(10.0);
    // A zero numerator becomes minus epsilon, as only a positive one gets plus epsilon; the
    // division by 10 follows the replacement.
    EXPECT_EQ(ten.GetConversionFactorFrom(OzmSystemUnit(0.0)), -kEpsilon / 10.0);
    EXPECT_EQ(ten.GetConversionFactorFrom(OzmSystemUnit(1e-17)), kEpsilon / 10.0);
    EXPECT_EQ(ten.GetConversionFactorFrom(OzmSystemUnit(-1e-17)), -kEpsilon / 10.0);
    EXPECT_EQ(OzmSystemUnit(0.0).GetConversionFactorTo(ten), -kEpsilon / 10.0);
    EXPECT_EQ(OzmSystemUnit(kEpsilon).GetConversionFactorTo(ten), kEpsilon / 10.0);
    // Just above the threshold the numerator is kept.
    EXPECT_EQ(OzmSystemUnit(4 * kEpsilon).GetConversionFactorTo(OzmSystemUnit(2.0)), 2 * kEpsilon);
    // The denominator is used as it is.
    EXPECT_TRUE(std::isinf(ten.GetConversionFactorTo(OzmSystemUnit(0.0))));
}

TEST(SystemUnitTest, ConstructionRestoresThePresetTable)
{
    const OzmSystemUnit other(42.0);
    // The pointer now leads to a single local unit, so it has to be restored before this function
    // returns.
    OzmSystemUnit::sPredefinedUnits = &other;
    OzmSystemUnit copy(other);  // copying is not a construction of a new unit
    (void)copy;
    EXPECT_EQ(OzmSystemUnit::sPredefinedUnits, &other);
    // Constructing from a scale resets the shared pointer as a side effect.
    OzmSystemUnit fresh(5.0);
    // Stops the test here on failure, since index 8 below would lie outside the single unit.
    ASSERT_NE(OzmSystemUnit::sPredefinedUnits, &other);
    EXPECT_EQ(OzmSystemUnit::sPredefinedUnits[0].GetScaleFactor(), 0.1);
    EXPECT_EQ(OzmSystemUnit::sPredefinedUnits[8].GetScaleFactor(), 160934.4);
}

TEST(SystemUnitTest, ConversionOptions)
{
    // A default-constructed options object has all flags off, unlike DefaultConversionOptions,
    // which has them all on.
    OzmSystemUnit::ConversionOptions none;
    const OzmSystemUnit::ConversionOptions& all = OzmSystemUnit::DefaultConversionOptions;
    EXPECT_FALSE(none.mConvertRrsNodes || none.mConvertLimits || none.mConvertClusters || none.mConvertLightIntensity ||
                 none.mConvertPhotometricLProperties || none.mConvertCameraClipPlanes);
    EXPECT_TRUE(all.mConvertRrsNodes && all.mConvertLimits && all.mConvertClusters && all.mConvertLightIntensity &&
                all.mConvertPhotometricLProperties && all.mConvertCameraClipPlanes);
}

}  // namespace
