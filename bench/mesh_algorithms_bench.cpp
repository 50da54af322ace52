// Mesh algorithms on a grid of quads and on shuffled triangle meshes, each
// timed per polygon vertex against a plain C++ loop over the same arrays:
//   normals by control point        vs area-weighted corner sums per point
//   normals per corner, smoothing   vs the same sums plus a per-corner pass
//   tangents for two UV sets        vs triangle frames averaged through a
//                                      hash map keyed by point and UV
//   SplitPoints                     vs copying each corner's point and normal
//   BuildMergeList + merge          vs a hash grid of std::unordered_map
//   BuildMergeList (half duplicated) vs the same hash grid
// openmesh/openmesh_normals_bench times OpenMesh's update_normals on the
// same faces; bench/run_mesh_algorithms_bench.sh runs both.
//   mesh_algorithms_bench [divisor]   (a divisor above 1 shrinks every mesh)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "bench_timer.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "mesh_samples.h"
#include "objects/manager.h"

namespace {

// Keeps the baselines' results alive.
volatile size_t gSink = 0;

struct P3
{
    double x, y, z;
};

// A gently curved surface, so that normals differ from corner to corner.
P3 PositionOf(int point, int width)
{
    // Points are numbered row by row with width points to a row, so with width 317 point 320 lies
    // at x = 3, y = 1. The division has to stay an integer one, or y would drift upwards along
    // each row.
    const double x = point % width;
    const double y = double(point / width);
    return {x, y, 0.1 * std::sin(x * 0.37) * std::cos(y * 0.21)};
}

// The result is indexed by control point number, the same numbers mCorners holds, so the baselines
// look up a corner's position without any mapping.
std::vector<P3> Positions(const OzmBenchFaces& faces, int width)
{
    std::vector<P3> points(size_t(faces.mPoints));
    for (int i = 0; i < faces.mPoints; ++i) points[size_t(i)] = PositionOf(i, width);
    return points;
}

// The cross product of (next - c) with (previous - c), left unnormalised: its length is twice the
// area of the corner's triangle, which is what weights the sums. With c at the origin, next at
// (1,0,0) and previous at (0,1,0) it gives (0,0,1), so counter-clockwise faces point towards +z.
inline P3 Corner(const P3& previous, const P3& c, const P3& next)
{
    const P3 u{previous.x - c.x, previous.y - c.y, previous.z - c.z};
    const P3 v{next.x - c.x, next.y - c.y, next.z - c.z};
    return {v.y * u.z - v.z * u.y, v.z * u.x - v.x * u.z, v.x * u.y - v.y * u.x};
}

inline P3 Unit(P3 v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back as zero instead of NaN. That is the result for a point no face
    // uses, whose sum stays at zero.
    return length > 0 ? P3{v.x / length, v.y / length, v.z / length} : P3{0, 0, 0};
}

std::vector<P3> PlainPointNormals(const OzmBenchFaces& faces, const std::vector<P3>& points)
{
    std::vector<P3> sums(points.size(), P3{0, 0, 0});
    for (int f = 0; f < faces.FaceCount(); ++f)
    {
        // The corners of face f run from mFirst[f] up to mFirst[f + 1], so mFirst needs one entry
        // more than there are faces.
        const int first = faces.mFirst[size_t(f)];
        const int size = faces.mFirst[size_t(f) + 1] - first;
        for (int k = 0; k < size; ++k)
        {
            const int c = faces.mCorners[size_t(first + k)];
            // The neighbours wrap around within the face: in a quad, corner 0 takes corner 3 as
            // its previous one and corner 3 takes corner 0 as its next.
            const int p = faces.mCorners[size_t(first + (k ? k - 1 : size - 1))];
            const int n = faces.mCorners[size_t(first + (k + 1 < size ? k + 1 : 0))];
            const P3 normal = Corner(points[size_t(p)], points[size_t(c)], points[size_t(n)]);
            sums[size_t(c)].x += normal.x;
            sums[size_t(c)].y += normal.y;
            sums[size_t(c)].z += normal.z;
        }
    }
    // Normalising waits until the sums are complete; doing it per corner would throw away the area
    // weights.
    for (P3& s : sums) s = Unit(s);
    return sums;
}

std::vector<P3> PlainCornerNormals(const OzmBenchFaces& faces, const std::vector<P3>& points)
{
    // Smoothing is not consulted here: corners that share a point get the same normal, whatever
    // groups or edges the mesh carries.
    const std::vector<P3> smooth = PlainPointNormals(faces, points);
    std::vector<P3> corners(faces.mCorners.size());
    for (size_t h = 0; h < corners.size(); ++h) corners[h] = smooth[size_t(faces.mCorners[h])];
    return corners;
}

// Triangle frames (fan per face) summed per (point, UV) key in a hash map,
// then looked up per corner.
size_t PlainTangents(const OzmBenchFaces& faces, const std::vector<P3>& points, const std::vector<P3>& normals,
                     int uvSets)
{
    size_t written = 0;
    for (int set = 0; set < uvSets; ++set)
    {
        // Each set starts with an empty map, since the tangents of one set must not be added to
        // those of another.
        std::unordered_map<uint64_t, P3> sums;
        sums.reserve(points.size());
        std::vector<P3> frame(faces.mCorners.size());
        for (int f = 0; f < faces.FaceCount(); ++f)
        {
            const int first = faces.mFirst[size_t(f)];
            const int size = faces.mFirst[size_t(f) + 1] - first;
            // The fan turns a quad into the corner triples 0,1,2 and 0,2,3. A face with fewer than
            // three corners gives no triangle, and its entries in frame keep their initial zeros.
            for (int m = 0; m + 2 < size; ++m)
            {
                const int h[3] = {first, first + m + 1, first + m + 2};
                P3 p[3];
                double u[3], v[3];
                for (int k = 0; k < 3; ++k)
                {
                    p[k] = points[size_t(faces.mCorners[size_t(h[k])])];
                    // The UVs are computed from the position by the formula Run uses to fill the
                    // mesh's UV elements, u = x * (set + 1) and v = y. The two must stay in step
                    // for both sides to work on the same data.
                    u[k] = p[k].x * (set + 1);
                    v[k] = p[k].y;
                }
                const double du1 = u[1] - u[0], dv1 = v[1] - v[0], du2 = u[2] - u[0], dv2 = v[2] - v[0];
                // The tiny term keeps a triangle with exactly zero UV area from dividing by zero:
                // r becomes 1e30 rather than infinity. For determinants of ordinary size it
                // vanishes in rounding.
                const double r = 1.0 / (du1 * dv2 - du2 * dv1 + 1e-30);
                // The tangent is the change of position per unit of u. With points (0,0), (1,0),
                // (1,1) in set 1, du1 = 2, dv1 = 0, du2 = 2 and dv2 = 1, so r = 0.5 and t.x = 0.5:
                // doubling u halves the tangent.
                const P3 t{(dv2 * (p[1].x - p[0].x) - dv1 * (p[2].x - p[0].x)) * r,
                           (dv2 * (p[1].y - p[0].y) - dv1 * (p[2].y - p[0].y)) * r,
                           (dv2 * (p[1].z - p[0].z) - dv1 * (p[2].z - p[0].z)) * r};
                // This assigns rather than adds, so a corner shared by several triangles of the
                // fan keeps the last one's frame. In a quad, corners 0 and 2 end up with that of
                // the second triangle.
                for (int k = 0; k < 3; ++k) frame[size_t(h[k])] = t;
            }
        }
        for (size_t h = 0; h < frame.size(); ++h)
        {
            // The point number alone serves as the key: UVs here depend on the position, so
            // corners at one point share their UV within a set.
            P3& s = sums[uint64_t(faces.mCorners[h])];
            s.x += frame[h].x;
            s.y += frame[h].y;
            s.z += frame[h].z;
        }
        // A second pass is needed because a point's sum is complete only after its last corner has
        // been added.
        for (size_t h = 0; h < frame.size(); ++h)
        {
            const P3& n = normals[size_t(faces.mCorners[h])];
            P3 t = sums[uint64_t(faces.mCorners[h])];
            // Subtracting the part along the normal makes the tangent perpendicular to it, which
            // relies on n having unit length. A zero normal leaves t unchanged.
            const double d = t.x * n.x + t.y * n.y + t.z * n.z;
            frame[h] = Unit({t.x - n.x * d, t.y - n.y * d, t.z - n.z * d});
            // The components of a unit vector do not exceed 2, so this adds nothing; it makes the
            // returned count depend on the computed frames.
            written += frame[h].x > 2;
        }
    }
    return written;
}

// Points are taken in order and compared with the earlier ones in the 27 cells around them. A cell
// is as wide as the merge distance, so a point within that distance cannot lie further away than a
// neighbouring cell.
size_t PlainMergeList(const std::vector<P3>& points)
{
    const double cell = 1e-4;
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(z) * 0x165667B19E3779F9ull;
    };
    // The map holds the newest point of a cell plus one, so the 0 that operator[] creates means an
    // empty cell. In chain, -1 marks the end.
    std::unordered_map<uint64_t, int> heads;
    heads.reserve(points.size());
    std::vector<int> chain(points.size(), -1);
    std::vector<int> list(points.size());
    size_t merged = 0;
    for (size_t j = 0; j < points.size(); ++j)
    {
        const P3& p = points[j];
        const int64_t cx = int64_t(std::floor(p.x / cell)), cy = int64_t(std::floor(p.y / cell)),
                      cz = int64_t(std::floor(p.z / cell));
        int latest = -1;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                {
                    // Two cells may share a key. Their points then hang in one chain, and the
                    // distance test still sorts them out.
                    auto found = heads.find(key(cx + dx, cy + dy, cz + dz));
                    // Indices fall along a chain, so the first hit is the chain's highest, and the
                    // walk can stop once i is no longer above the best match so far.
                    for (int i = found == heads.end() ? -1 : found->second - 1; i > latest; i = chain[size_t(i)])
                    {
                        const P3& q = points[size_t(i)];
                        if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z) <
                            cell * cell)
                        {
                            latest = i;
                            break;
                        }
                    }
                }
        // Taking the match's own entry makes groups grow step by step. For x = 0, 0.00006 and
        // 0.00012, the third point matches the second and so gets 0, though it is more than the
        // merge distance from the first.
        list[j] = latest >= 0 ? list[size_t(latest)] : int(j);
        merged += latest >= 0;
        // The point is entered after its search, so it cannot match itself. If point 5 is the
        // first under its key, chain[5] = -1 and the head becomes 6; a later point 9 gets chain[9]
        // = 5 and head 10.
        int& head = heads[key(cx, cy, cz)];
        chain[j] = head - 1;
        head = int(j) + 1;
    }
    return merged;
}

// One point per corner: each corner's position and normal copied out, the
// corners renumbered.
size_t PlainSplit(const OzmBenchFaces& faces, const std::vector<P3>& points, const std::vector<P3>& normals,
                  std::vector<P3>& splitPoints)
{
    const size_t corners = faces.mCorners.size();
    // The positions go into the caller's vector because Run later hands them to PlainMergeList as
    // its input.
    splitPoints.resize(corners);
    std::vector<P3> splitNormals(corners);
    std::vector<int> renumbered(corners);
    for (size_t h = 0; h < corners; ++h)
    {
        splitPoints[h] = points[size_t(faces.mCorners[h])];
        splitNormals[h] = normals[size_t(faces.mCorners[h])];
        renumbered[h] = int(h);
    }
    return renumbered.size() + splitNormals.size();
}

void Fill(OzmMesh* mesh, const OzmBenchFaces& faces, const std::vector<P3>& points)
{
    // The mesh is emptied first, so Run can call this again on the same mesh for each timed round.
    mesh->Reset();
    mesh->InitControlPoints(faces.mPoints);
    for (int i = 0; i < faces.mPoints; ++i)
        mesh->SetControlPointAt(OzmVector4(points[size_t(i)].x, points[size_t(i)].y, points[size_t(i)].z, 1), i);
    for (int f = 0; f < faces.FaceCount(); ++f)
    {
        mesh->BeginPolygon();
        for (int h = faces.mFirst[size_t(f)]; h < faces.mFirst[size_t(f) + 1]; ++h)
            mesh->AddPolygon(faces.mCorners[size_t(h)]);
    }
}

void RemoveSmoothing(OzmMesh* mesh)
{
    // The loop ends when no smoothing element is left, so each one has to be detached before it is
    // destroyed, or the same pointer would be found again.
    while (OzmLayerElementSmoothing* smoothing = mesh->GetElementSmoothing())
        mesh->RemoveElementSmoothing(smoothing), smoothing->Destroy();
}

void Run(OzmManager* manager, const char* name, const OzmBenchFaces& faces, int width)
{
    OzmMesh* mesh = OzmMesh::Create(manager, name);
    const std::vector<P3> points = Positions(faces, width);
    Fill(mesh, faces, points);
    const int corners = int(faces.mCorners.size());
    std::printf("-- %s, %d corners\n", name, corners);
    // The best of three (two on the largest meshes).
    const OzmBenchRun run{.ops = double(corners), .unit = "corner", .repeats = corners > 3000000 ? 2 : 3};

    std::vector<P3> sink;
    OzmBenchCompare(
        "GenerateNormals by control point", run, [&] { mesh->GenerateNormals(true, true); }, "plain normals by point",
        [&] { sink = PlainPointNormals(faces, points); });

    // This baseline does not depend on smoothing, so it is measured once and its result serves
    // both per-corner comparisons below.
    const OzmBenchResult plainCorners = OzmBenchMeasure(run, [&] { sink = PlainCornerNormals(faces, points); });
    OzmLayerElementSmoothing* groups = mesh->CreateElementSmoothing();
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    for (int f = 0; f < faces.FaceCount(); ++f) groups->GetDirectArray().Add(1);
    OzmBenchCompare(
        "GenerateNormals per corner, groups", run, [&] { mesh->GenerateNormals(true); }, "plain normals per corner",
        plainCorners);
    RemoveSmoothing(mesh);
    // The edge count read below sizes the smoothing array, so the edges have to be built first.
    mesh->BuildMeshEdgeArray();
    OzmLayerElementSmoothing* edges = mesh->CreateElementSmoothing();
    edges->SetMappingMode(OzmLayerElement::eByEdge);
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) edges->GetDirectArray().Add(e % 2);
    OzmBenchCompare(
        "GenerateNormals per corner, smooth edges", run, [&] { mesh->GenerateNormals(true); },
        "plain normals per corner", plainCorners);
    RemoveSmoothing(mesh);

    // Two UV sets by control point (u scaled per set), normals by point.
    mesh->GenerateNormals(true, true);
    for (int set = 0; set < 2; ++set)
    {
        OzmLayerElementUV* uvs = mesh->CreateElementUV(
            set ? "second" : "first", set ? OzmLayerElement::eTextureNormalMap : OzmLayerElement::eTextureDiffuse);
        uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        for (const P3& p : points) uvs->GetDirectArray().Add(OzmVector2(p.x * (set + 1), p.y));
    }
    // Computed outside the timed bodies: the tangent and split baselines take normals as input,
    // just as the mesh already has its own.
    const std::vector<P3> normals = PlainPointNormals(faces, points);
    size_t written = 0;
    OzmBenchCompare(
        "GenerateTangentsDataForAllUVSets", run, [&] { mesh->GenerateTangentsDataForAllUVSets(true); },
        "plain tangents, two sets", [&] { written += PlainTangents(faces, points, normals, 2); });

    // SplitPoints then the merge, on a fresh mesh each round; making it does
    // not count.
    std::vector<P3> splitPoints;
    // The inner braces end the untimed part before SplitPoints runs. The baseline also leaves its
    // corner positions in splitPoints, which the merge comparison below needs, so the two cannot
    // trade places.
    OzmBenchCompare(
        "SplitPoints", run,
        [&] {
            {
                OzmBenchUntimed untimed;
                Fill(mesh, faces, points);
                mesh->GenerateNormals(true);
            }
            mesh->SplitPoints();
        },
        "plain copy per corner", [&] { written += PlainSplit(faces, points, normals, splitPoints); });
    OzmBenchCompare(
        "BuildMergeList + merge", run,
        [&] {
            {
                OzmBenchUntimed untimed;
                Fill(mesh, faces, points);
                mesh->GenerateNormals(true);
                mesh->SplitPoints();
            }
            OzmArray<int> list;
            mesh->BuildMergeList(list);
            mesh->MergePointsForPolygonVerteNormals(list);
        },
        "plain hash grid", [&] { written += PlainMergeList(splitPoints); });
    mesh->Destroy();
    gSink = gSink + written + sink.size();
}

// BuildMergeList on count points of which every second repeats the one
// before within the merge distance.
void RunMergeList(OzmManager* manager, int count)
{
    OzmMesh* mesh = OzmMesh::Create(manager, "points");
    mesh->InitControlPoints(count);
    std::vector<P3> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Points 2k and 2k + 1 share a base, and bases lie 0.01 apart, a thousand to a row. Point
        // 2003 has base 1001, so x = 0.01003 and y = 0.01. The 0.00003 shift is inside the
        // baseline's distance of 0.0001 and the spacing far outside it, so an even count merges
        // exactly half.
        const int base = i / 2;
        points[size_t(i)] = {double(base % 1000) * 0.01 + (i % 2) * 0.00003, double(base / 1000) * 0.01, 0.0};
        mesh->SetControlPointAt(OzmVector4(points[size_t(i)].x, points[size_t(i)].y, 0, 1), i);
    }
    std::printf("-- merge, %d points (every second repeats the one before)\n", count);
    size_t merged = 0;
    OzmArray<int> list;
    OzmBenchCompare(
        "BuildMergeList", {.ops = double(count), .unit = "point", .repeats = 3}, [&] { mesh->BuildMergeList(list); },
        "plain hash grid", [&] { merged = PlainMergeList(points); });
    std::printf("  (%zu merged)\n", merged);
    mesh->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so such an argument falls back to 1, as do zero
    // and negative values.
    const int divisor = argc > 1 && std::atoi(argv[1]) > 1 ? std::atoi(argv[1]) : 1;
    OzmManager* manager = OzmManager::Create();
    for (int side : {316, 1000})
    {
        // The side shrinks by the square root because quads grow with its square: divisor 4 turns
        // 1000 into 500 and a million quads into 250000.
        const int scaled = side / (divisor > 1 ? int(std::sqrt(double(divisor))) : 1);
        Run(manager, "quad grid", OzmBenchQuadGrid(scaled), scaled + 1);
    }
    for (int triangles : {100000, 2000000})
    {
        const OzmBenchFaces faces = OzmBenchShuffledTriangles(triangles / divisor);
        // The points are laid out in a roughly square field: 50000 points would make rows of 223.
        Run(manager, "triangles", faces, int(std::sqrt(double(faces.mPoints))));
    }
    for (int count : {100000, 1000000}) RunMergeList(manager, count / divisor);
    manager->Destroy();
    return 0;
}
