// Polygon triangulation: 100k seeded simple polygons of 8, 32 and 256
// corners (stars, combs, regular polygons) through one reused triangulator.
// Prints the time per polygon and per corner; cgal/cgal_triangulation_bench
// runs the same polygons through CGAL (bench/run_triangulation_bench.sh
// runs both). An argument replaces the number of polygons.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timer.h"
#include "geometry/tessellation/polygon_triangulator.h"
#include "triangulation_samples.h"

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
        char label[64];
        std::snprintf(label, sizeof label, "ozm triangulate %d corners (per polygon)", corners);
        OzmBenchTime(label, polygons, [&](int i) {
            const std::vector<OzmVector2>& points = samples[size_t(i % kOzmBenchDistinctPolygons)];
            if (!triangulator.TriangulatePolygon(points.data(), corners, corners, contour.data(), length, &length, 1,
                                                 true, triangles))
                ++failed;
            emitted += triangles.GetCount() / 3;
        });
        std::printf("  %d polygons, %lld triangles, %d failed\n", polygons, emitted, failed);
    }
    return 0;
}
