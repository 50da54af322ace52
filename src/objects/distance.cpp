/*
 * Builds a length from a number and a unit name, and converts it to other units. Names are looked
 * up in a fixed table that lists abbreviations, singular and plural forms and both spellings of
 * metre, so a new unit or spelling needs only a new row.
 */
#include "objects/distance.h"
#include "platform/text_case.h"

namespace {

struct UnitName
{
    const char* name;
    // The address and not a copy, so filling the table does not depend on the units having been
    // constructed first.
    const OzmSystemUnit* unit;
};

// clang-format off
const UnitName kUnitNames[] = {
    {"mm", &OzmSystemUnit::mm},          {"millimeter", &OzmSystemUnit::mm},  {"millimetre", &OzmSystemUnit::mm},
    {"millimeters", &OzmSystemUnit::mm}, {"millimetres", &OzmSystemUnit::mm}, {"cm", &OzmSystemUnit::cm},
    {"centimeter", &OzmSystemUnit::cm},  {"centimetre", &OzmSystemUnit::cm},  {"centimeters", &OzmSystemUnit::cm},
    {"centimetres", &OzmSystemUnit::cm}, {"dm", &OzmSystemUnit::dm},          {"decimeter", &OzmSystemUnit::dm},
    {"decimetre", &OzmSystemUnit::dm},   {"decimeters", &OzmSystemUnit::dm},  {"decimetres", &OzmSystemUnit::dm},
    {"m", &OzmSystemUnit::m},            {"meter", &OzmSystemUnit::m},        {"metre", &OzmSystemUnit::m},
    {"meters", &OzmSystemUnit::m},       {"metres", &OzmSystemUnit::m},       {"km", &OzmSystemUnit::km},
    {"kilometer", &OzmSystemUnit::km},   {"kilometre", &OzmSystemUnit::km},   {"kilometers", &OzmSystemUnit::km},
    {"kilometres", &OzmSystemUnit::km},  {"in", &OzmSystemUnit::Inch},        {"inch", &OzmSystemUnit::Inch},
    {"\"", &OzmSystemUnit::Inch},        {"inches", &OzmSystemUnit::Inch},    {"ft", &OzmSystemUnit::Foot},
    {"foot", &OzmSystemUnit::Foot},      {"'", &OzmSystemUnit::Foot},         {"feet", &OzmSystemUnit::Foot},
    {"yd", &OzmSystemUnit::Yard},        {"yard", &OzmSystemUnit::Yard},      {"yards", &OzmSystemUnit::Yard},
    {"mi", &OzmSystemUnit::Mile},        {"mile", &OzmSystemUnit::Mile},      {"miles", &OzmSystemUnit::Mile},
};
// clang-format on

const OzmSystemUnit& UnitFromName(const char* name)
{
    if (name)
        for (const UnitName& entry : kUnitNames)
            if (OzmPlatformCompareNoCase(name, entry.name) == 0) return *entry.unit;
    // Null and unlisted names both end here, so a misspelt unit is not reported: 5 with "foo"
    // becomes 5 cm.
    return OzmSystemUnit::cm;
}

}  // namespace

OzmDistance::OzmDistance(float value, const char* unitName) : mValue(value), mUnit(UnitFromName(unitName)) {}

float OzmDistance::valueAs(const OzmSystemUnit& unit) const
{
    // The product is formed in double and rounded once at the end; 2 inches asked for in
    // centimetres give 2 * 2.54 = 5.08.
    return float(double(mValue) * mUnit.GetConversionFactorTo(unit));
}
