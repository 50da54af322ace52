#pragma once
// Seeded simple polygons, counter-clockwise, for the triangulator's tests and
// benchmarks: stars, combs, squares with extra corners along their sides and
// regular polygons. The same seed gives the same polygon on every platform.

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/vector2.h"

class OzmSampleRandom
{
public:
    explicit OzmSampleRandom(uint64_t seed) : mState(seed) {}
    // splitmix64, scaled to [0, 1).
    double Next()
    {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }
    double Between(double low, double high) { return low + (high - low) * Next(); }

private:
    uint64_t mState;
};

// n corners (n even) alternating between an outer and an inner radius,
// each drawn once per star, with a little jitter per corner.
inline std::vector<OzmVector2> OzmSampleStar(int n, uint64_t seed)
{
    OzmSampleRandom random(seed);
    double outer = random.Between(0.8, 1.2);
    double inner = random.Between(0.3, 0.6);
    std::vector<OzmVector2> points;
    points.reserve(size_t(n));
    const double turn = 6.283185307179586 / n;
    for (int i = 0; i < n; ++i)
    {
        double radius = (i % 2 == 0 ? outer : inner) * random.Between(0.95, 1.05);
        double angle = turn * (i + random.Between(-0.2, 0.2));
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// A comb of teeth standing on a bar: 4 * teeth + 2 corners, plus barCorners
// more along the underside of the bar.
inline std::vector<OzmVector2> OzmSampleComb(int teeth, uint64_t seed, int barCorners = 0)
{
    OzmSampleRandom random(seed);
    std::vector<OzmVector2> points;
    points.reserve(size_t(4 * teeth + 2 + barCorners));
    points.emplace_back(0.0, 0.0);
    for (int i = 1; i <= barCorners; ++i) points.emplace_back(double(teeth) * i / (barCorners + 1), 0.0);
    points.emplace_back(double(teeth), 0.0);
    for (int i = teeth - 1; i >= 0; --i)
    {
        double height = random.Between(2.0, 6.0);
        double floor = random.Between(0.5, 1.5);
        points.emplace_back(i + 1.0, floor);
        points.emplace_back(i + 0.5, floor);
        points.emplace_back(i + 0.5, height);
        points.emplace_back(double(i), height);
    }
    return points;
}

// A comb of exactly n corners (n at least 6).
inline std::vector<OzmVector2> OzmSampleCombOfSize(int n, uint64_t seed)
{
    int teeth = (n - 2) / 4;
    return OzmSampleComb(teeth, seed, n - (4 * teeth + 2));
}

// An axis-aligned square with perSide extra corners along each side, so that
// runs of collinear corners occur: 4 * (perSide + 1) corners.
inline std::vector<OzmVector2> OzmSampleCollinearSquare(int perSide, uint64_t seed)
{
    OzmSampleRandom random(seed);
    std::vector<OzmVector2> points;
    const double corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int side = 0; side < 4; ++side)
    {
        const double* from = corners[side];
        const double* to = corners[(side + 1) % 4];
        points.emplace_back(from[0], from[1]);
        // Increasing fractions on a grid of 1/64, so the corners are exact.
        double at = 0.0;
        for (int k = 0; k < perSide; ++k)
        {
            at += (1.0 + std::floor(random.Between(0.0, 3.0))) / 64.0;
            double t = at / (perSide * 4.0 / 64.0 + 1.0 / 64.0) * 0.98;
            points.emplace_back(from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t);
        }
    }
    return points;
}

// n corners on a circle, turned by a seeded angle.
inline std::vector<OzmVector2> OzmSampleRegular(int n, uint64_t seed)
{
    OzmSampleRandom random(seed);
    double start = random.Between(0.0, 1.0);
    std::vector<OzmVector2> points;
    points.reserve(size_t(n));
    const double turn = 6.283185307179586 / n;
    for (int i = 0; i < n; ++i) points.emplace_back(std::cos(start + turn * i), std::sin(start + turn * i));
    return points;
}

// The closed contour 0, 1, ..., n-1, 0.
inline std::vector<int> OzmSampleContour(int n)
{
    std::vector<int> contour;
    contour.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) contour.push_back(i);
    contour.push_back(0);
    return contour;
}
