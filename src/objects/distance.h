#pragma once
// OzmDistance: a single-precision length with its unit.

#include "base/ozm_string.h"
#include "base/system_unit.h"

class OzmDistance
{
public:
    OzmDistance() : mValue(0.0f), mUnit(OzmSystemUnit::cm) {}
    OzmDistance(float value, const OzmSystemUnit& unit) : mValue(value), mUnit(unit) {}
    // The unit by name, without regard to case ("cm", "inches", "'", ...);
    // an unknown or null name gives centimetres.
    OzmDistance(float value, const char* unitName);

    float value() const { return mValue; }
    OzmSystemUnit unit() const { return mUnit; }
    // The unit's abbreviated name.
    OzmString unitName() const { return mUnit.GetScaleFactorAsString(true); }

    // The value converted to unit (double precision, rounded to float).
    float valueAs(const OzmSystemUnit& unit) const;
    // The value in inches.
    float internalValue() const { return valueAs(OzmSystemUnit::Inch); }

    // Values exactly equal (NaN never) and units equal.
    bool operator==(const OzmDistance& other) const { return mValue == other.mValue && mUnit == other.mUnit; }
    bool operator!=(const OzmDistance& other) const { return !(*this == other); }

private:
    float mValue;
    OzmSystemUnit mUnit;
};
