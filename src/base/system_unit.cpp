/*
 * Holds the preset length units and derives conversion factors, equality and names from a unit's
 * scale. Conversions divide one scale by another through GuardedQuotient and leave the multiplier
 * out, while equality, and with it the search for a name, compares both values. The named presets
 * and the table behind sPredefinedUnits are separate objects with the same values, so a change to
 * one must be made in the other. That pointer is shared state, written by both public
 * constructors.
 */
#include "base/system_unit.h"

#include <cmath>

// The tag selects the constexpr constructor; the public ones assign sPredefinedUnits, which a
// constant initialiser cannot do.
constinit const OzmSystemUnit OzmSystemUnit::mm(0.1, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::cm(1.0, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::dm(10.0, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::m(100.0, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::km(100000.0, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::Inch(2.54, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::Foot(30.48, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::Yard(91.44, 1.0, PresetTag{});
constinit const OzmSystemUnit OzmSystemUnit::Mile(160934.4, 1.0, PresetTag{});

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kTolerance = 1e-6;

// A numerator of exactly zero takes the negative branch: 0 against 2.54 gives about -8.7e-17. The
// denominator is used as given.
double GuardedQuotient(double numerator, double denominator)
{
    if (std::fabs(numerator) <= kEpsilon) numerator = numerator > 0.0 ? kEpsilon : -kEpsilon;
    return numerator / denominator;
}

struct UnitNames
{
    const OzmSystemUnit* unit;
    const char* abbreviated;
    const char* full;
    const char* plural;
};

// Order of recognition: the first preset equal to the unit names it.
// clang-format off
const UnitNames kNames[] = {
    {&OzmSystemUnit::mm, "mm", "millimeter", "Millimeters"},
    {&OzmSystemUnit::cm, "cm", "centimeter", "Centimeters"},
    {&OzmSystemUnit::m, "m", "meter", "Meters"},
    {&OzmSystemUnit::km, "km", "kilometer", "Kilometers"},
    {&OzmSystemUnit::Inch, "in", "inch", "Inches"},
    {&OzmSystemUnit::Foot, "ft", "foot", "Feet"},
    {&OzmSystemUnit::Yard, "yd", "yard", "Yards"},
    {&OzmSystemUnit::Mile, "mi", "mile", "Miles"},
    {&OzmSystemUnit::dm, "dm", "decimeter", "Decimeters"},
};
// clang-format on

}  // namespace

// The order differs from kNames: index 2 is dm here but m there, so a result of PresetIndex must
// not index this table.
constinit const OzmSystemUnit OzmSystemUnit::sPresetTable[kPredefinedUnitCount] = {
    {0.1, 1.0, PresetTag{}},   {1.0, 1.0, PresetTag{}},      {10.0, 1.0, PresetTag{}},
    {100.0, 1.0, PresetTag{}}, {100000.0, 1.0, PresetTag{}}, {2.54, 1.0, PresetTag{}},
    {30.48, 1.0, PresetTag{}}, {91.44, 1.0, PresetTag{}},    {160934.4, 1.0, PresetTag{}},
};

constinit const OzmSystemUnit* OzmSystemUnit::sPredefinedUnits = sPresetTable;

constinit const OzmSystemUnit::ConversionOptions OzmSystemUnit::DefaultConversionOptions = {true, true, true,
                                                                                            true, true, true};

OzmSystemUnit::OzmSystemUnit() : mScaleFactor(cm.mScaleFactor), mMultiplier(cm.mMultiplier)
{
    sPredefinedUnits = sPresetTable;
}

OzmSystemUnit::OzmSystemUnit(double scaleFactor, double multiplier) : mScaleFactor(scaleFactor), mMultiplier(multiplier)
{
    sPredefinedUnits = sPresetTable;
}

double OzmSystemUnit::GetConversionFactorTo(const OzmSystemUnit& target) const
{
    // Metre to millimetre, for example, is 100 / 0.1 = 1000.
    return GuardedQuotient(mScaleFactor, target.mScaleFactor);
}

double OzmSystemUnit::GetConversionFactorFrom(const OzmSystemUnit& source) const
{
    return GuardedQuotient(source.mScaleFactor, mScaleFactor);
}

bool OzmSystemUnit::operator==(const OzmSystemUnit& other) const
{
    // The tolerance is absolute and both parts must match: scale 2.54 with multiplier 2 is not
    // Inch and gets the custom name.
    return std::fabs(mScaleFactor - other.mScaleFactor) <= kTolerance &&
           std::fabs(mMultiplier - other.mMultiplier) <= kTolerance;
}

// The preset scales lie at least 0.9 apart, far beyond the tolerance, so at most one entry can
// match.
int OzmSystemUnit::PresetIndex() const
{
    for (int i = 0; i < int(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (*this == *kNames[i].unit) return i;
    return -1;
}

OzmString OzmSystemUnit::GetScaleFactorAsString(bool abbreviated) const
{
    int index = PresetIndex();
    if (index < 0) return OzmString("custom unit");
    return OzmString(abbreviated ? kNames[index].abbreviated : kNames[index].full);
}

OzmString OzmSystemUnit::GetScaleFactorAsString_Plurial() const
{
    int index = PresetIndex();
    return OzmString(index < 0 ? "Custom unit" : kNames[index].plural);
}
