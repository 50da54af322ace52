/*
 * Checks OzmDistance, a float value paired with a unit: how a unit name chooses the unit, how
 * values convert and when two distances are equal. A table of names drives the constructor that
 * takes text, and separate tests cover the defaults, conversions and comparisons. Units are
 * compared by their scale factor, which is a number of centimetres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/distance.h"
#include "support/param_names.h"

namespace {

struct NameCase
{
    const char* name;
    const OzmSystemUnit* unit;
};

// Handles the null row itself, since streaming a null character pointer is undefined behaviour.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << (c.name ? c.name : "null");
}

class DistanceUnitName : public ::testing::TestWithParam<NameCase>
{};

TEST_P(DistanceUnitName, ChoosesTheUnit)
{
    OzmDistance distance(3.0f, GetParam().name);
    EXPECT_EQ(distance.unit().GetScaleFactor(), GetParam().unit->GetScaleFactor());
    EXPECT_EQ(distance.unit().GetMultiplier(), 1.0);
    // Naming a unit only labels the value. Nothing is converted, so 3.0 stays 3.0 whatever the
    // unit.
    EXPECT_EQ(distance.value(), 3.0f);
}

// Names match in upper or lower case, but only as a whole: "inch " with its trailing space and two
// single quotes both fall back to centimetres.
INSTANTIATE_TEST_SUITE_P(
    Names, DistanceUnitName,
    ::testing::Values(NameCase{"mm", &OzmSystemUnit::mm}, NameCase{"Millimetre", &OzmSystemUnit::mm},
                      NameCase{"MILLIMETERS", &OzmSystemUnit::mm}, NameCase{"millimetres", &OzmSystemUnit::mm},
                      NameCase{"millimeter", &OzmSystemUnit::mm}, NameCase{"CM", &OzmSystemUnit::cm},
                      NameCase{"centimetres", &OzmSystemUnit::cm}, NameCase{"dm", &OzmSystemUnit::dm},
                      NameCase{"Decimeters", &OzmSystemUnit::dm}, NameCase{"decimetre", &OzmSystemUnit::dm},
                      NameCase{"m", &OzmSystemUnit::m}, NameCase{"Metres", &OzmSystemUnit::m},
                      NameCase{"meter", &OzmSystemUnit::m}, NameCase{"km", &OzmSystemUnit::km},
                      NameCase{"kilometres", &OzmSystemUnit::km}, NameCase{"in", &OzmSystemUnit::Inch},
                      NameCase{"INCHES", &OzmSystemUnit::Inch}, NameCase{"\"", &OzmSystemUnit::Inch},
                      NameCase{"ft", &OzmSystemUnit::Foot}, NameCase{"Feet", &OzmSystemUnit::Foot},
                      NameCase{"'", &OzmSystemUnit::Foot}, NameCase{"yd", &OzmSystemUnit::Yard},
                      NameCase{"yards", &OzmSystemUnit::Yard}, NameCase{"mi", &OzmSystemUnit::Mile},
                      NameCase{"Miles", &OzmSystemUnit::Mile},
                      // Anything else is centimetres.
                      NameCase{"parsec", &OzmSystemUnit::cm}, NameCase{"", &OzmSystemUnit::cm},
                      NameCase{"inch ", &OzmSystemUnit::cm}, NameCase{"''", &OzmSystemUnit::cm},
                      NameCase{nullptr, &OzmSystemUnit::cm}),
    OzmPrintedParamName());

TEST(DistanceTest, DefaultAndUnitName)
{
    // Pins the object's size at compile time, so an added or widened member is noticed here.
    static_assert(sizeof(OzmDistance) == 24);
    OzmDistance zero;
    EXPECT_EQ(zero.value(), 0.0f);
    EXPECT_TRUE(zero.unit() == OzmSystemUnit::cm);
    EXPECT_STREQ(zero.unitName().Buffer(), "cm");
    EXPECT_STREQ(OzmDistance(1.0f, "feet").unitName().Buffer(), "ft");
    // No named unit has a scale factor of 7 centimetres, so the general name is returned.
    EXPECT_STREQ(OzmDistance(1.0f, OzmSystemUnit(7.0)).unitName().Buffer(), "custom unit");
}

TEST(DistanceTest, Conversions)
{
    // The internal value is in inches: 5 inches stay 5, and 2.54 centimetres become 1.
    EXPECT_EQ(OzmDistance(5.0f, "INCHES").internalValue(), 5.0f);
    EXPECT_EQ(OzmDistance(2.54f, "CM").internalValue(), 1.0f);
    // Converts by the ratio of the scale factors: 1.5 times 100 over 1 gives 150.
    EXPECT_EQ(OzmDistance(1.5f, "m").valueAs(OzmSystemUnit::cm), 150.0f);
    EXPECT_EQ(OzmDistance(1.0f, "ft").valueAs(OzmSystemUnit::Inch), 12.0f);
    // Computed in double, then rounded once.
    EXPECT_EQ(OzmDistance(0.1f, "km").valueAs(OzmSystemUnit::mm), float(double(0.1f) * 1e6));
}

TEST(DistanceTest, Equality)
{
    // Scale factors are compared with a tolerance, so a difference of 0.0000005 still counts as
    // the same unit.
    EXPECT_TRUE(OzmDistance(1.0f, "m") == OzmDistance(1.0f, OzmSystemUnit(100.0000005)));
    EXPECT_FALSE(OzmDistance(1.0f, "m") == OzmDistance(100.0f, "cm"));  // same length, other unit
    // The multiplier is part of the comparison: the scale factor of 100 agrees, but 2.0 differs
    // from the 1.0 of the named unit.
    EXPECT_TRUE(OzmDistance(1.0f, "m") != OzmDistance(1.0f, OzmSystemUnit(100.0, 2.0)));
    // NaN equals nothing, not even itself, and the two operators have to agree on that.
    EXPECT_FALSE(OzmDistance(NAN, "m") == OzmDistance(NAN, "m"));
    EXPECT_TRUE(OzmDistance(NAN, "m") != OzmDistance(NAN, "m"));
}

}  // namespace
