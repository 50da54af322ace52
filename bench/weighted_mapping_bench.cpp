// Normalize of both sides of a weighted mapping between 100 clusters and
// their points, next to a plain pass over the same weights held in
// std::vector that sums and divides each element's weights (and writes no
// mirror). The mapping's time should stay within twice the plain pass,
// and its time per relation flat from 1M to 10M relations.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_timer.h"
#include "scenegraph/weighted_mapping.h"

namespace {
constexpr int kClusters = 100;

struct Plain
{
    struct Element
    {
        int mIndex;
        double mWeight;
    };
    std::vector<std::vector<Element>> mSides[2];
};

double Weight(int cluster, int point)
{
    return 0.05 + double((cluster * 7919 + point * 104729) % 1000) / 1000.0;
}

void NormalizePlain(std::vector<std::vector<Plain::Element>>& side)
{
    for (auto& list : side)
    {
        double sum = 0.0;
        for (const auto& element : list) sum += std::fabs(element.mWeight);
        for (auto& element : list) element.mWeight = sum == 0.0 ? 0.0 : std::fabs(element.mWeight / sum);
    }
}

}  // namespace

int main()
{
    for (int points : {10000, 30000, 100000})
    {
        const double relations = double(kClusters) * points;
        OzmWeightedMapping mapping(kClusters, points);
        Plain plain;
        plain.mSides[0].resize(kClusters);
        plain.mSides[1].resize(size_t(points));
        // Each point is bound to every cluster, cluster by cluster, as a
        // reader fills a skin's clusters.
        for (int c = 0; c < kClusters; ++c)
            for (int p = 0; p < points; ++p)
            {
                const double w = Weight(c, p);
                mapping.Add(c, p, w);
                plain.mSides[0][size_t(c)].push_back({p, w});
                plain.mSides[1][size_t(p)].push_back({c, w});
            }

        OzmBenchCompare(
            OzmBenchLabel("Normalize both sides, %d clusters x %d points", kClusters, points),
            {.ops = relations, .unit = "relation", .repeats = 3},
            [&] {
                mapping.Normalize(OzmWeightedMapping::eDestination, true);
                mapping.Normalize(OzmWeightedMapping::eSource, true);
            },
            "std::vector sum and divide",
            [&] {
                NormalizePlain(plain.mSides[1]);
                NormalizePlain(plain.mSides[0]);
            });
        // Both sides were normalised last by the source side: every
        // cluster's weights sum to 1 on both.
        std::printf("  (check %.3f)\n", mapping.GetRelationSum(OzmWeightedMapping::eSource, 0, true));
    }
    return 0;
}
