#pragma once
// OzmColor: red, green, blue and alpha as doubles. The constructors, Set and
// assignment clamp each component into [0, 1]; direct writes to the members
// are stored as given (IsValid tells).

#include "base/double_tuples.h"

class OzmColor
{
public:
    OzmColor() : mRed(1.0), mGreen(1.0), mBlue(1.0), mAlpha(1.0) {}
    OzmColor(double red, double green, double blue, double alpha = 1.0) { Set(red, green, blue, alpha); }
    OzmColor(const OzmDouble3& rgb, double alpha = 1.0) { Set(rgb[0], rgb[1], rgb[2], alpha); }
    OzmColor(const OzmDouble4& rgba) { Set(rgba[0], rgba[1], rgba[2], rgba[3]); }
    OzmColor(const OzmColor& other) = default;
    OzmColor& operator=(const OzmColor& other)
    {
        Set(other.mRed, other.mGreen, other.mBlue, other.mAlpha);
        return *this;
    }

    void Set(double red, double green, double blue, double alpha = 1.0);
    bool IsValid() const;  // every component in [0, 1]; NaN is not

    // Every component within 1e-6 (a NaN difference is unequal).
    bool operator==(const OzmColor& other) const;
    bool operator!=(const OzmColor& other) const { return !(*this == other); }

    // Component 0 (red) to 3 (alpha).
    double& operator[](int index) { return index == 0 ? mRed : index == 1 ? mGreen : index == 2 ? mBlue : mAlpha; }
    const double& operator[](int index) const
    {
        return index == 0 ? mRed : index == 1 ? mGreen : index == 2 ? mBlue : mAlpha;
    }

    double mRed;
    double mGreen;
    double mBlue;
    double mAlpha;
};
