/*
 * Holds two, three, four or sixteen doubles in plain arrays that callers reach by index or through
 * a raw pointer. The three tuples are separate classes of the same shape, and the 4x4 type is
 * built from four OzmDouble4 rows, whose zeroing, indexing and comparison it reuses.
 */
#pragma once
// Plain tuples of doubles that carry property values. They compare exactly
// (no tolerance, NaN never equal) and index without checks.

class OzmDouble2
{
public:
    constexpr OzmDouble2() : mData{0.0, 0.0} {}
    constexpr OzmDouble2(double v0, double v1) : mData{v0, v1} {}

    // The index must be 0 or 1; the wider tuples take up to 2 and 3.
    double& operator[](int index) { return mData[index]; }
    const double& operator[](int index) const { return mData[index]; }
    // The pointer leads into the object itself and is valid only as long as the object lives.
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    // By the rules of ==, 0.0 equals -0.0, and a tuple holding a NaN differs even from itself.
    bool operator==(const OzmDouble2& other) const { return mData[0] == other.mData[0] && mData[1] == other.mData[1]; }
    bool operator!=(const OzmDouble2& other) const { return !(*this == other); }

    double mData[2];
};

class OzmDouble3
{
public:
    constexpr OzmDouble3() : mData{0.0, 0.0, 0.0} {}
    constexpr OzmDouble3(double v0, double v1, double v2) : mData{v0, v1, v2} {}

    double& operator[](int index) { return mData[index]; }
    const double& operator[](int index) const { return mData[index]; }
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    bool operator==(const OzmDouble3& other) const
    {
        return mData[0] == other.mData[0] && mData[1] == other.mData[1] && mData[2] == other.mData[2];
    }
    bool operator!=(const OzmDouble3& other) const { return !(*this == other); }

    double mData[3];
};

class OzmDouble4
{
public:
    constexpr OzmDouble4() : mData{0.0, 0.0, 0.0, 0.0} {}
    constexpr OzmDouble4(double v0, double v1, double v2, double v3) : mData{v0, v1, v2, v3} {}

    double& operator[](int index) { return mData[index]; }
    const double& operator[](int index) const { return mData[index]; }
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    bool operator==(const OzmDouble4& other) const
    {
        return mData[0] == other.mData[0] && mData[1] == other.mData[1] && mData[2] == other.mData[2] &&
               mData[3] == other.mData[3];
    }
    bool operator!=(const OzmDouble4& other) const { return !(*this == other); }

    double mData[4];
};

// Four rows of four doubles, row-major: element (r, c) is row r, column c.
class OzmDouble4x4
{
public:
    // Each row's default constructor writes zeros, so this gives the zero matrix, not the
    // identity.
    constexpr OzmDouble4x4() = default;
    constexpr OzmDouble4x4(const OzmDouble4& row0, const OzmDouble4& row1, const OzmDouble4& row2,
                           const OzmDouble4& row3)
        : mData{row0, row1, row2, row3}
    {}

    // Returns a whole row, so a second index picks the column: m[2][1] is row 2, column 1.
    OzmDouble4& operator[](int row) { return mData[row]; }
    const OzmDouble4& operator[](int row) const { return mData[row]; }
    // Element (r, c) lies at r * 4 + c, so (2, 1) is at 9. This holds only while OzmDouble4 has no
    // field but its four doubles, which leaves no gap between rows.
    double* Buffer() { return mData[0].mData; }
    const double* Buffer() const { return mData[0].mData; }

    bool operator==(const OzmDouble4x4& other) const
    {
        return mData[0] == other.mData[0] && mData[1] == other.mData[1] && mData[2] == other.mData[2] &&
               mData[3] == other.mData[3];
    }
    bool operator!=(const OzmDouble4x4& other) const { return !(*this == other); }

    OzmDouble4 mData[4];
};
