#pragma once
// Small numeric helpers of the polygon tessellator: tolerance tests on
// points, a parametric line and one-dimensional intervals.

// A point of the tessellator; the 2D tests read x and y only.
struct OzmTessPoint
{
    double x, y, z;
};

// True when the points differ by strictly less than tolerance on each axis.
bool OzmTessPointsNear3(const OzmTessPoint& a, const OzmTessPoint& b, double tolerance);
bool OzmTessPointsNear2(const OzmTessPoint& a, const OzmTessPoint& b, double tolerance);

// The line origin + t * direction.
class OzmTessLine
{
public:
    // Through a (t = 0) and b (t = 1).
    OzmTessLine(const OzmTessPoint& a, const OzmTessPoint& b);

    OzmTessPoint PointAt(double t) const;
    // d of the plane n.X + d = 0 with the direction as normal, through the origin.
    double PlaneOffset() const;

    const OzmTessPoint& GetOrigin() const { return mOrigin; }
    const OzmTessPoint& GetDirection() const { return mDirection; }

private:
    OzmTessPoint mOrigin;
    OzmTessPoint mDirection;
};

// [lower, upper]; empty when lower is above upper.
class OzmTessInterval
{
public:
    OzmTessInterval(double lower, double upper) : mLower(lower), mUpper(upper) {}
    // The single value [value, value].
    explicit OzmTessInterval(double value) : mLower(value), mUpper(value) {}

    void Set(double value) { mLower = mUpper = value; }
    // Widens the interval to hold value; an empty interval stays empty.
    void Extend(double value);
    // Whether the two intervals meet once this one is widened by tolerance on
    // both sides. An empty interval is taken to overlap everything: it stands
    // for bounds not known yet.
    bool Overlaps(const OzmTessInterval& other, double tolerance) const;

    bool IsEmpty() const { return mLower > mUpper; }
    double GetLower() const { return mLower; }
    double GetUpper() const { return mUpper; }

private:
    double mLower;
    double mUpper;
};

// An affine map of the tessellator: rows 0 to 2 the linear part, row 3 the
// translation.
struct OzmTessTransform43
{
    // scale on the diagonal of the linear part, every other element 0.
    explicit OzmTessTransform43(double scale);

    double mRows[4][3];
};

// The identity map, built when the library loads.
extern const OzmTessTransform43 gOzmTessIdentityTransform;
