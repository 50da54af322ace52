#pragma once
// The polygons of the triangulation benchmarks, shared by triangulator_bench
// and its CGAL counterpart: per size, a pool of seeded stars, combs and
// regular polygons, in turn, that a run cycles through.

#include <vector>

#include "support/polygon_samples.h"

constexpr int kOzmBenchPolygons = 100000;
constexpr int kOzmBenchDistinctPolygons = 1000;
constexpr int kOzmBenchCornerCounts[] = {8, 32, 256};

inline std::vector<std::vector<OzmVector2>> OzmBenchPolygonSamples(int corners)
{
    std::vector<std::vector<OzmVector2>> samples;
    samples.reserve(kOzmBenchDistinctPolygons);
    for (int i = 0; i < kOzmBenchDistinctPolygons; ++i)
    {
        uint64_t seed = uint64_t(corners) * 1000003u + uint64_t(i);
        switch (i % 3)
        {
        case 0:
            samples.push_back(OzmSampleStar(corners, seed));
            break;
        case 1:
            samples.push_back(OzmSampleCombOfSize(corners, seed));
            break;
        default:
            samples.push_back(OzmSampleRegular(corners, seed));
            break;
        }
    }
    return samples;
}
