// Polygon triangulation: 100k seeded simple polygons of 8, 32 and 256
// corners (stars, combs, regular polygons) through one reused triangulator,
// beside plain ear clipping (what a user would write by hand) over the same
// polygons. Prints the time per polygon; cgal/cgal_triangulation_bench runs
// the same polygons through CGAL (bench/run_triangulation_bench.sh runs
// both). An argument replaces the number of polygons.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timer.h"
#include "geometry/tessellation/polygon_triangulator.h"
#include "triangulation_samples.h"

namespace {
// Ear clipping of a counter-clockwise simple polygon: a corner is cut off
// when it is convex and no other remaining corner lies in or on its
// triangle; when no ear is found in a whole turn, the current corner goes
// anyway.
class EarClipper
{
public:
    void Triangulate(const std::vector<OzmVector2>& points, std::vector<int>& triangles)
    {
        const int n = int(points.size());
        triangles.clear();
        mPrevious.resize(size_t(n));
        mNext.resize(size_t(n));
        for (int i = 0; i < n; ++i)
        {
            mPrevious[size_t(i)] = (i + n - 1) % n;
            mNext[size_t(i)] = (i + 1) % n;
        }
        int v = 0;
        int left = n;
        int tries = 0;
        while (left > 3)
        {
            const int p = mPrevious[size_t(v)], q = mNext[size_t(v)];
            if (IsEar(points, p, v, q) || tries > left)
            {
                triangles.insert(triangles.end(), {p, v, q});
                mNext[size_t(p)] = q;
                mPrevious[size_t(q)] = p;
                --left;
                tries = 0;
                v = p;
            }
            else
            {
                v = q;
                ++tries;
            }
        }
        triangles.insert(triangles.end(), {mPrevious[size_t(v)], v, mNext[size_t(v)]});
    }

private:
    static double Cross(const OzmVector2& a, const OzmVector2& b, const OzmVector2& c)
    {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    }

    bool IsEar(const std::vector<OzmVector2>& points, int p, int v, int q) const
    {
        const OzmVector2 &a = points[size_t(p)], &b = points[size_t(v)], &c = points[size_t(q)];
        if (Cross(a, b, c) <= 0) return false;
        for (int k = mNext[size_t(q)]; k != p; k = mNext[size_t(k)])
        {
            const OzmVector2& x = points[size_t(k)];
            if (Cross(a, b, x) >= 0 && Cross(b, c, x) >= 0 && Cross(c, a, x) >= 0) return false;
        }
        return true;
    }

    std::vector<int> mPrevious, mNext;
};
}  // namespace

int main(int argc, char** argv)
{
    int polygons = argc > 1 ? std::atoi(argv[1]) : kOzmBenchPolygons;
    for (int corners : kOzmBenchCornerCounts)
    {
        std::vector<std::vector<OzmVector2>> samples = OzmBenchPolygonSamples(corners);
        std::vector<int> contour = OzmSampleContour(corners);
        int length = int(contour.size());
        OzmPolygonTriangulator triangulator;
        OzmArray<int> triangles;
        long long emitted = 0;
        int failed = 0;
        EarClipper clipper;
        std::vector<int> clipped;
        long long clippedCount = 0;
        // Ear clipping takes time square in the corners: fewer polygons
        // give its time per polygon.
        const int peerPolygons = std::min(polygons, 2 * kOzmBenchDistinctPolygons);
        OzmBenchCompare(
            OzmBenchLabel("ozm triangulate %d corners (per polygon)", corners), {.rounds = polygons, .unit = "polygon"},
            [&](int i) {
                const std::vector<OzmVector2>& points = samples[size_t(i % kOzmBenchDistinctPolygons)];
                if (!triangulator.TriangulatePolygon(points.data(), corners, corners, contour.data(), length, &length,
                                                     1, true, triangles))
                    ++failed;
                emitted += triangles.GetCount() / 3;
            },
            "ear clipping", {.rounds = peerPolygons, .unit = "polygon"},
            [&](int i) {
                clipper.Triangulate(samples[size_t(i % kOzmBenchDistinctPolygons)], clipped);
                clippedCount += (long long)clipped.size() / 3;
            });
        std::printf("  %d polygons, %lld triangles, %d failed (ear clipping: %d polygons, %lld triangles)\n", polygons,
                    emitted, failed, peerPolygons, clippedCount);
    }
    return 0;
}
