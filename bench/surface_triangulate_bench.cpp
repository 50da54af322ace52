// Triangulate of a bicubic NURBS sampled on a side x side grid, with and
// without a skin of 16 clusters, against a bare loop that evaluates the
// same grid by Cox-de Boor (rational, basis per sample precomputed) and
// writes the points and the triangles' corners. geomdl evaluating the same
// surface is timed by surface_triangulate_bench.py.
//   surface_triangulate_bench [divisor] [reuse]
// A divisor above 1 shrinks the grid. Both sides' arrays are new blocks
// from the C runtime; glibc's mmap threshold is pinned at its starting value
// (128 KiB) for the whole process, so every call gets new pages as the first
// call in a process does. Without the pin the threshold follows the largest
// block freed (up to 32 MiB) and the bare loop's 32 MB and 24 MB vectors
// come back from the heap with no page touched anew, while the mesh's larger
// or more numerous blocks do not: "reuse" leaves glibc as it is to show that.
// The calls are timed under the runtime's own allocation hooks, as an
// application has them, not under counting hooks (the SDK may treat blocks
// from hooks differently); one untimed call beforehand, under counting
// hooks, gives the allocations per call.

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "scenegraph/node.h"

namespace {

constexpr int kCount = 12;  // control points per direction
constexpr int kOrder = 4;

// Uniform open knots: order zeros, 1 .. count - order, then order times the
// last value.
std::vector<double> Knots()
{
    std::vector<double> knots;
    for (int i = 0; i < kOrder; ++i) knots.push_back(0.0);
    for (int i = 1; i <= kCount - kOrder; ++i) knots.push_back(i);
    for (int i = 0; i < kOrder; ++i) knots.push_back(kCount - kOrder + 1);
    return knots;
}

OzmVector4 Point(int u, int v)
{
    return OzmVector4(u, v, 0.3 * ((u * 5 + v * 3) % 7), 1.0 + 0.1 * ((u + v) % 3));
}

OzmNurbs* Surface(OzmManager* manager, int steps, bool skinned)
{
    OzmNurbs* nurbs = OzmNurbs::Create(manager, "surface");
    nurbs->SetOrder(kOrder, kOrder);
    nurbs->InitControlPoints(kCount, OzmNurbs::eOpen, kCount, OzmNurbs::eOpen);
    const std::vector<double> knots = Knots();
    for (size_t i = 0; i < knots.size(); ++i)
    {
        nurbs->GetUKnotVector()[i] = knots[i];
        nurbs->GetVKnotVector()[i] = knots[i];
    }
    for (int v = 0; v < kCount; ++v)
        for (int u = 0; u < kCount; ++u) nurbs->GetControlPoints()[v * kCount + u] = Point(u, v);
    nurbs->SetStep(steps, steps);
    if (!skinned) return nurbs;
    OzmSkin* skin = OzmSkin::Create(manager, "skin");
    for (int c = 0; c < 16; ++c)
    {
        OzmCluster* cluster = OzmCluster::Create(manager, "");
        cluster->SetLink(OzmNode::Create(manager, "bone"));
        cluster->SetLinkMode(OzmCluster::eTotalOne);
        // Each cluster a 3 x 3 block of points.
        const int u0 = (c % 4) * 3, v0 = (c / 4) * 3;
        for (int v = v0; v < v0 + 3; ++v)
            for (int u = u0; u < u0 + 3; ++u) cluster->AddControlPointIndex(v * kCount + u, 1.0);
        skin->AddCluster(cluster);
    }
    nurbs->AddDeformer(skin);
    return nurbs;
}

// The basis of the order-4 span holding t: its first control point and the
// four values (Cox-de Boor).
struct Basis
{
    int mFirst;
    double mValue[kOrder];
};

Basis Evaluate(const std::vector<double>& knots, double t)
{
    int span = kOrder - 1;
    while (span + 1 < kCount && t >= knots[span + 1]) ++span;
    Basis basis{span - (kOrder - 1), {1.0, 0.0, 0.0, 0.0}};
    double left[kOrder], right[kOrder];
    for (int j = 1; j < kOrder; ++j)
    {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r)
        {
            const double term = basis.mValue[r] / (right[r + 1] + left[j - r]);
            basis.mValue[r] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        basis.mValue[j] = saved;
    }
    return basis;
}

// Minor page faults taken by the timed calls of one side: a new array's
// pages cost a fault each (a huge page one per 2 MiB) unless the C runtime
// hands back memory it already holds.
struct Faults
{
    long long mMinor = 0;
    long long mCalls = 0;
};

// Allocations of the timed calls: each call makes as many as the counted one.
long long gAllocationsPerCall = 0;
long long gAllocations = 0;
long long Allocations()
{
    return gAllocations;
}

long long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void PrintFaults(const char* ours, const Faults& a, const char* peer, const Faults& b)
{
    auto per = [](const Faults& f) { return f.mCalls ? double(f.mMinor) / double(f.mCalls) : 0.0; };
    std::printf("    minor page faults per call: %s %.0f, %s %.0f\n", ours, per(a), peer, per(b));
}

struct Bare
{
    std::vector<OzmVector4> mPoints;
    std::vector<int> mCorners;
};

void BareLoop(int side, Bare& out)
{
    const std::vector<double> knots = Knots();
    const double end = kCount - kOrder + 1;
    std::vector<Basis> samples;
    samples.resize(size_t(side));
    for (int i = 0; i < side; ++i) samples[size_t(i)] = Evaluate(knots, end * i / (side - 1) * (1 - 1e-12));
    std::vector<OzmVector4> control(kCount * kCount);
    for (int v = 0; v < kCount; ++v)
        for (int u = 0; u < kCount; ++u) control[size_t(v * kCount + u)] = Point(u, v);
    out.mPoints.resize(size_t(side) * side);
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u)
        {
            const Basis& bu = samples[size_t(u)];
            const Basis& bv = samples[size_t(v)];
            double x = 0, y = 0, z = 0, w = 0;
            for (int j = 0; j < kOrder; ++j)
                for (int i = 0; i < kOrder; ++i)
                {
                    const OzmVector4& p = control[size_t((bv.mFirst + j) * kCount + bu.mFirst + i)];
                    const double b = bu.mValue[i] * bv.mValue[j] * p[3];
                    x += b * p[0];
                    y += b * p[1];
                    z += b * p[2];
                    w += b;
                }
            out.mPoints[size_t(v) * side + u] = OzmVector4(x / w, y / w, z / w, 1.0);
        }
    out.mCorners.resize(size_t(side - 1) * (side - 1) * 6);
    int* corner = out.mCorners.data();
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c)
        {
            const int p00 = r * side + c, p01 = p00 + 1, p10 = p00 + side, p11 = p10 + 1;
            corner[0] = p00, corner[1] = p10, corner[2] = p01, corner[3] = p01, corner[4] = p10, corner[5] = p11;
            corner += 6;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    const int divisor = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1;
    const bool reuse = argc > 2 && std::strcmp(argv[2], "reuse") == 0;
    if (!reuse) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // 9 spans per direction: steps 111 give 1000 grid points.
    const int steps = 111 / divisor;
    const int side = 9 * steps + 1;
    OzmManager* manager = OzmManager::Create();
    OzmGeometryConverter converter(manager);
    // Best of five, interleaved with the peer: the machine is shared.
    const OzmBenchRun perPoint{.ops = double(side) * side, .unit = "point", .repeats = 5, .allocations = &Allocations};
    // The bare loop twice: writing into the same arrays every call (no page
    // is ever new), and into new arrays as Triangulate must (a new mesh).
    Bare bare;
    Faults reusedFaults, freshFaults, oursFaults;
    auto reused = [&] {
        const long long before = MinorFaults();
        BareLoop(side, bare);
        reusedFaults.mMinor += MinorFaults() - before, ++reusedFaults.mCalls;
    };
    auto fresh = [&] {
        const long long before = MinorFaults();
        Bare* out = new Bare;
        BareLoop(side, *out);
        freshFaults.mMinor += MinorFaults() - before, ++freshFaults.mCalls;
        OzmBenchUntimed untimed;
        delete out;
    };
    for (bool skinned : {false, true})
    {
        OzmNurbs* nurbs = Surface(manager, steps, skinned);
        auto triangulate = [&] {
            const long long before = MinorFaults();
            OzmMesh* mesh = converter.TriangulateNurbs(nurbs);
            oursFaults.mMinor += MinorFaults() - before, ++oursFaults.mCalls;
            gAllocations += gAllocationsPerCall;
            OzmBenchUntimed untimed;
            if (mesh) mesh->Destroy();
        };
        // The second call counted: the first makes what later calls reuse.
        for (int call = 0; call < 2; ++call)
        {
            OzmCountingHooks counting;
            OzmMesh* mesh = converter.TriangulateNurbs(nurbs);
            gAllocationsPerCall = counting.Blocks() + counting.Grows();
            if (mesh) mesh->Destroy();
        }
        const std::string label = OzmBenchLabel("%dx%d grid%s", side, side, skinned ? ", skin of 16 clusters" : "");
        oursFaults = reusedFaults = Faults{};
        OzmBenchCompare(label, perPoint, triangulate, "bare Cox-de Boor loop", reused);
        PrintFaults("ours", oursFaults, "bare loop", reusedFaults);
        oursFaults = freshFaults = Faults{};
        OzmBenchCompare(label, perPoint, triangulate, "bare loop into new arrays", fresh);
        PrintFaults("ours", oursFaults, "bare loop into new arrays", freshFaults);
        nurbs->Destroy();
    }
    manager->Destroy();
    return 0;
}
