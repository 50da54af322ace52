// OBJ import and export of a mesh of about a million triangles with
// positions, texture coordinates and normals. Import beside rapidobj and
// Assimp (each only where the build found it: bench/run_obj_bench.sh brings
// both, and times trimesh on the same file); export beside bare loops
// writing the same lines with fprintf and with std::to_chars.
//   obj_bench [grid side] [--keep]   (default 708: 2 × 707² ≈ 1.0M triangles)
//   obj_bench --import file.obj       (one import and nothing else: for
//                                     /usr/bin/time -v and callgrind)
// The files go to a new temporary folder, removed at the end unless --keep
// is given; its path is printed last ("folder: ...").

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "bench_timer.h"
#include "fileio/obj/obj_reader.h"
#include "fileio/obj/obj_writer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#ifdef OZM_BENCH_RAPIDOBJ
#include "rapidobj.hpp"
#endif
#ifdef OZM_BENCH_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif

namespace {
// Runs the body repeats times and returns the smallest processor time of one run, in seconds. The
// minimum is taken because other work on the machine tends to add to a run's figure. With repeats
// at zero the body never runs and the result is 0.0.
template <class Body>
double BestCpu(Body&& body, int repeats)
{
    double best = 0.0;
    for (int i = 0; i < repeats; ++i)
    {
        const double start = OzmBenchCpuSeconds();
        body();
        const double took = OzmBenchCpuSeconds() - start;
        // The first run has to set best whatever it took, since no later time could be below the
        // initial 0.0.
        if (i == 0 || took < best) best = took;
    }
    return best;
}

// Turns each side's best run into nanoseconds per operation: 0.5 s over 1,000,000 triangles gives
// 500 ns. The ratio is ours over the peer, so below 1 means ours used less processor time, the
// opposite sense to the ratio in CompareWallRounds. All runs of ours finish before the peer's
// first.
template <class Ours, class Theirs>
void CompareCpu(const char* what, const OzmBenchRun& run, Ours&& ours, const char* peer, Theirs&& theirs)
{
    const double a = BestCpu(ours, run.repeats) * 1e9 / run.ops;
    const double b = BestCpu(theirs, run.repeats) * 1e9 / run.ops;
    std::printf("%-8s processor time %10.2f ns/%s  vs %-24s %10.2f ns/%s  ratio %6.2f\n", what, a, run.unit, peer, b,
                run.unit, a / b);
}

// The monotonic clock is not moved by changes to the system date, but its zero point is arbitrary,
// so only the difference of two calls means anything.
double WallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Takes its own copy to sort, so the caller's vectors stay in round order. At least one value is
// needed. Seven values give the one at index 3; four give the mean of those at indices 1 and 2.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Wall time in rounds, each running ours and then the peer: the median of
// the per-round ratios peer / ours (above 1: ours is faster) and their
// range, for a peer that reads with threads (run under taskset to give
// both the same CPUs).
template <class Ours, class Theirs>
void CompareWallRounds(const char* what, const OzmBenchRun& run, Ours&& ours, const char* peer, Theirs&& theirs,
                       int rounds)
{
    // Seconds for ours, seconds for the peer, and their quotient, one entry per round in each
    // vector.
    std::vector<double> a, b, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        double start = WallSeconds();
        ours();
        a.push_back(WallSeconds() - start);
        start = WallSeconds();
        theirs();
        b.push_back(WallSeconds() - start);
        // Dividing inside the round pairs two runs made right after each other, so a slow spell of
        // the machine that covers both largely cancels out.
        ratios.push_back(b.back() / a.back());
    }
    // The ratio printed is the median of the per-round ratios, which need not equal the quotient
    // of the two median times on the same line.
    std::printf("%-8s wall time      %10.2f ns/%s  vs %-24s %10.2f ns/%s  %s/ours median %5.2f (range %.2f-%.2f, "
                "%d rounds)\n",
                what, Median(a) * 1e9 / run.ops, run.unit, peer, Median(b) * 1e9 / run.ops, run.unit, peer,
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), rounds);
}

// A square height field stored row by row: point (i, j) has index j * side + i and its coordinates
// start at three times that. Every three entries of triangles make one face.
struct Grid
{
    int side;
    std::vector<double> positions;  // x y z per point
    std::vector<int> triangles;     // point indices, 0-based
};

// Builds side × side points and 2 × (side - 1)² triangles: side 3 gives 9 points and 8 triangles,
// the default 708 gives 501,264 points and 999,698 triangles. A side of 1 gives a point and no
// faces.
Grid MakeGrid(int side)
{
    Grid grid{side, {}, {}};
    grid.positions.reserve(size_t(side) * side * 3);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            grid.positions.push_back(i * 0.01);
            grid.positions.push_back(j * 0.01);
            // A fixed pattern of heights from 0 to 0.099, the same on every run: i = 10, j = 5
            // gives 135 % 100 = 35, so 0.035.
            grid.positions.push_back(0.001 * ((i * 7 + j * 13) % 100));
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            // The four corners of one cell, split along the diagonal a-d with both triangles wound
            // the same way. With side 3 the first cell has a = 0, b = 1, c = 3, d = 4 and yields 0
            // 1 4 and 0 4 3.
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            grid.triangles.insert(grid.triangles.end(), {a, b, d, a, d, c});
        }
    return grid;
}

// The file: one "v", "vt" and "vn" per point, faces "f a/a/a ...".
void WriteGridFile(const Grid& grid, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) std::exit(1);
    const size_t points = grid.positions.size() / 3;
    for (size_t p = 0; p < points; ++p)
        std::fprintf(file, "v %f %f %f\n", grid.positions[3 * p], grid.positions[3 * p + 1], grid.positions[3 * p + 2]);
    for (size_t p = 0; p < points; ++p)
        std::fprintf(file, "vt %f %f\n", grid.positions[3 * p], grid.positions[3 * p + 1]);
    for (size_t p = 0; p < points; ++p) std::fprintf(file, "vn 0.000000 0.000000 1.000000\n");
    for (size_t t = 0; t < grid.triangles.size(); t += 3)
    {
        // OBJ counts from 1, the grid from 0. One number serves for position, texture coordinate
        // and normal because each point wrote one of each, in the same order.
        const int a = grid.triangles[t] + 1, b = grid.triangles[t + 1] + 1, c = grid.triangles[t + 2] + 1;
        std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    }
    std::fclose(file);
}

// The scene is created under the given manager, and callers release it by destroying that manager.
// A failed import ends the process, so no timing is ever printed for one.
OzmScene* ImportOurs(OzmManager* manager, const std::string& path)
{
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    OzmReaderObj reader(*manager, 0, status);
    if (!reader.FileOpen(path.c_str()) || !reader.Read(scene))
    {
        std::fprintf(stderr, "import failed: %s\n", status.GetErrorString());
        std::exit(1);
    }
    return scene;
}

// The lines our writer writes for the grid, by a bare loop.
void WriteLoopFprintf(const Grid& grid, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    const size_t points = grid.positions.size() / 3;
    std::fprintf(file, "g grid\n");
    // For printf, %lf means the same as %f: six decimals, as the std::to_chars loop also asks for,
    // so both loops produce the same text.
    for (size_t p = 0; p < points; ++p)
        std::fprintf(file, "v %lf %lf %lf\n", grid.positions[3 * p], grid.positions[3 * p + 1],
                     grid.positions[3 * p + 2]);
    for (size_t p = 0; p < points; ++p)
        std::fprintf(file, "vt %lf %lf\n", grid.positions[3 * p], grid.positions[3 * p + 1]);
    for (size_t p = 0; p < points; ++p) std::fprintf(file, "vn %lf %lf %lf\n", 0.0, 0.0, 1.0);
    for (size_t t = 0; t < grid.triangles.size(); t += 3)
    {
        const int a = grid.triangles[t] + 1, b = grid.triangles[t + 1] + 1, c = grid.triangles[t + 2] + 1;
        std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    }
    std::fclose(file);
}

// Same lines as WriteLoopFprintf, but formatted into one string that goes to the file in blocks of
// a little over 1 MiB.
void WriteLoopToChars(const Grid& grid, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    std::string text;
    // Twice the flush threshold: flush runs after every line, so the text passes 1 MiB by less
    // than one line and never outgrows this buffer.
    text.reserve(1 << 21);
    char number[64];
    auto real = [&](double value) {
        // std::to_chars writes no terminating zero; the length comes from the end pointer it
        // returns.
        text.append(
            number,
            size_t(std::to_chars(number, number + sizeof(number), value, std::chars_format::fixed, 6).ptr - number));
    };
    auto integer = [&](int value) {
        text.append(number, size_t(std::to_chars(number, number + sizeof(number), value).ptr - number));
    };
    auto flush = [&] {
        if (text.size() > (1 << 20))
        {
            std::fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    };
    const size_t points = grid.positions.size() / 3;
    text += "g grid\n";
    for (size_t p = 0; p < points; ++p)
    {
        text += "v ";
        real(grid.positions[3 * p]);
        text += ' ';
        real(grid.positions[3 * p + 1]);
        text += ' ';
        real(grid.positions[3 * p + 2]);
        text += '\n';
        flush();
    }
    for (size_t p = 0; p < points; ++p)
    {
        text += "vt ";
        real(grid.positions[3 * p]);
        text += ' ';
        real(grid.positions[3 * p + 1]);
        text += '\n';
        flush();
    }
    for (size_t p = 0; p < points; ++p)
    {
        text += "vn ";
        real(0.0);
        text += ' ';
        real(0.0);
        text += ' ';
        real(1.0);
        text += '\n';
        flush();
    }
    for (size_t t = 0; t < grid.triangles.size(); t += 3)
    {
        text += 'f';
        for (int k = 0; k < 3; ++k)
        {
            const int v = grid.triangles[t + size_t(k)] + 1;
            text += ' ';
            integer(v);
            text += '/';
            integer(v);
            text += '/';
            integer(v);
        }
        text += '\n';
        flush();
    }
    // Whatever the last flush left below the threshold still has to be written.
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--import") == 0)
    {
        OzmManager* manager = OzmManager::Create();
        ImportOurs(manager, argv[2]);
        manager->Destroy();
        return 0;
    }
    int side = 708;
    bool keep = false;
    // Any argument other than --keep is read as the grid side, and the last one given wins.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else
            side = std::atoi(argv[i]);
    // A folder of our own: runs side by side never share files.
    std::string folder = (std::filesystem::temp_directory_path() / "ozm-obj-bench-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on folder holds the real name.
    if (!mkdtemp(folder.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/grid.obj";
    const Grid grid = MakeGrid(side);
    WriteGridFile(grid, path);
    const double triangles = double(grid.triangles.size() / 3);
    std::printf("-- %.0f triangles, %.1f MB file (%s)\n", triangles, double(std::filesystem::file_size(path)) / 1e6,
                path.c_str());

    OzmBenchRun run;
    run.ops = triangles;
    run.unit = "triangle";
    run.repeats = 3;
    // Creating and destroying the manager is part of the measured time, so the figure covers
    // freeing the scene too.
    auto ours = [&] {
        OzmManager* manager = OzmManager::Create();
        ImportOurs(manager, path);
        manager->Destroy();
    };
#ifdef OZM_BENCH_RAPIDOBJ
    auto rapid = [&] {
        rapidobj::Result result = rapidobj::ParseFile(path);
        if (result.error) std::exit(1);
        OzmBenchOpaque(result);
    };
    OzmBenchCompare("Import", run, ours, "rapidobj ParseFile", rapid);
    CompareCpu("Import", run, ours, "rapidobj ParseFile", rapid);
    // An odd number of rounds makes each median a value that was really measured.
    CompareWallRounds("Import", run, ours, "rapidobj ParseFile", rapid, 7);
#endif
#ifdef OZM_BENCH_ASSIMP
    auto assimp = [&] {
        // The importer owns the aiScene and frees it at the end of the lambda, so this peer's
        // teardown is timed like ours. Flags of 0 ask for no post-processing steps.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene) std::exit(1);
        OzmBenchOpaque(scene);
    };
    OzmBenchCompare("Import", run, ours, "Assimp ReadFile", assimp);
    CompareCpu("Import", run, ours, "Assimp ReadFile", assimp);
#endif
#if !defined(OZM_BENCH_RAPIDOBJ) && !defined(OZM_BENCH_ASSIMP)
    OzmBenchPrint("Import", run, OzmBenchMeasure(run, ours));
#endif

    // Export of the imported mesh.
    OzmManager* manager = OzmManager::Create();
    // Imported once outside the timed lambda, so the export figures hold no import work.
    OzmScene* scene = ImportOurs(manager, path);
    const std::string out = folder + "/out.obj";
    auto write = [&] {
        OzmStatus status;
        OzmWriterObj writer(*manager, 0, status);
        if (!writer.FileCreate(out.c_str()) || !writer.Write(scene)) std::exit(1);
        // Closing belongs to the measured work, as the fclose does in both loops.
        writer.FileClose();
    };
    OzmBenchCompare("Export", run, write, "fprintf loop", [&] { WriteLoopFprintf(grid, folder + "/printf.obj"); });
    auto toChars = [&] { WriteLoopToChars(grid, folder + "/to_chars.obj"); };
    OzmBenchCompare("Export", run, write, "std::to_chars loop", toChars);
    CompareCpu("Export", run, write, "std::to_chars loop", toChars);
    manager->Destroy();
    if (!keep) std::filesystem::remove_all(folder);
    std::printf("folder: %s%s\n", folder.c_str(), keep ? "" : " (removed)");
    return 0;
}
