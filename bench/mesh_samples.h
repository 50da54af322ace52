#pragma once
// Meshes for the mesh benchmarks, as plain face lists: a grid of quads, and
// a triangulated grid whose points are renumbered and whose triangles are
// shuffled (seeded), so that neighbouring faces lie far apart in memory.
// The same lists feed the SDK's mesh, the plain edge pass and OpenMesh.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

struct OzmBenchFaces
{
    int mPoints = 0;
    // Face f has the corners mCorners[mFirst[f] .. mFirst[f + 1]).
    std::vector<int> mFirst{0};
    std::vector<int> mCorners;
    int FaceCount() const { return int(mFirst.size()) - 1; }
};

inline OzmBenchFaces OzmBenchQuadGrid(int side)
{
    OzmBenchFaces faces;
    faces.mPoints = (side + 1) * (side + 1);
    faces.mCorners.reserve(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int c = y * (side + 1) + x;
            for (int corner : {c, c + 1, c + side + 2, c + side + 1}) faces.mCorners.push_back(corner);
            faces.mFirst.push_back(int(faces.mCorners.size()));
        }
    return faces;
}

// About the given number of triangles (rounded to a square grid).
inline OzmBenchFaces OzmBenchShuffledTriangles(int triangles, uint32_t seed = 7)
{
    int side = 1;
    while (2LL * (side + 1) * (side + 1) <= triangles) ++side;
    std::mt19937 random(seed);
    std::vector<int> number(size_t(side + 1) * (side + 1));
    for (size_t i = 0; i < number.size(); ++i) number[i] = int(i);
    std::shuffle(number.begin(), number.end(), random);
    std::vector<std::array<int, 3>> list;
    list.reserve(size_t(side) * side * 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int c = y * (side + 1) + x;
            list.push_back({number[size_t(c)], number[size_t(c + 1)], number[size_t(c + side + 2)]});
            list.push_back({number[size_t(c)], number[size_t(c + side + 2)], number[size_t(c + side + 1)]});
        }
    std::shuffle(list.begin(), list.end(), random);
    OzmBenchFaces faces;
    faces.mPoints = int(number.size());
    faces.mCorners.reserve(list.size() * 3);
    for (const auto& triangle : list)
    {
        for (int corner : triangle) faces.mCorners.push_back(corner);
        faces.mFirst.push_back(int(faces.mCorners.size()));
    }
    return faces;
}
