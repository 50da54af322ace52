// Version-7 binary files of one 1000 x 1000-point NURBS surface and 10,000
// small NURBS curves (each on a node of its own): save and load, next to
// reading the same file's bytes raw. bench/surface_file_usd_bench.py runs
// this and then usd-core on the same surface and curves, in the same run.
// The geometry follows one formula (below) that the script repeats.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kSide = 1000;
constexpr int kCurves = 10000;
constexpr int kCurvePoints = 5;

// The attribute gets a node of its own directly under the scene's root.
void Attach(OzmScene* scene, OzmNodeAttribute* attribute, const char* name)
{
    OzmNode* node = OzmNode::Create(scene, name);
    node->SetNodeAttribute(attribute);
    scene->GetRootNode()->AddChild(node);
}

// Point (u, v) = (u, v, sin(0.01 u) cos(0.01 v), 1 + (u + v) % 3 / 4);
// clamped uniform cubic knots. Curve c, point k = (c, k, (c + k) % 5, 1),
// quadratic, knots 0 0 0 1 2 3 3 3.
void Build(OzmScene* scene, bool withSurface = true, bool withCurves = true)
{
    if (withSurface)
    {
        OzmNurbsSurface* surface = OzmNurbsSurface::Create(scene, "surface");
        // Orders and counts come before the pointers are fetched, since together they fix the
        // array sizes: 1000 * 1000 points and 1000 + 4 knots per direction.
        surface->SetOrder(4, 4);
        surface->InitControlPoints(kSide, OzmNurbsSurface::eOpen, kSide, OzmNurbsSurface::eOpen);
        OzmVector4* points = surface->GetControlPoints();
        for (int v = 0; v < kSide; ++v)
            for (int u = 0; u < kSide; ++u)
                points[u + kSide * v] =
                    OzmVector4(u, v, std::sin(0.01 * u) * std::cos(0.01 * v), 1.0 + ((u + v) % 3) / 4.0);
        // The clamp yields the repeated ends: i = 0 to 3 give 0, i = 4 to 999 give 1 to 996, and i
        // = 1000 to 1003 give 997.
        for (double* knots : {surface->GetUKnotVector(), surface->GetVKnotVector()})
            for (int i = 0; i < kSide + 4; ++i) knots[i] = std::clamp(i - 3, 0, kSide - 3);
        Attach(scene, surface, "surface");
    }
    if (!withCurves) return;
    char name[32];
    for (int c = 0; c < kCurves; ++c)
    {
        std::snprintf(name, sizeof(name), "curve%d", c);
        OzmNurbsCurve* curve = OzmNurbsCurve::Create(scene, name);
        curve->SetOrder(3);
        curve->InitControlPoints(kCurvePoints, OzmNurbsCurve::eOpen);
        OzmVector4* cp = curve->GetControlPoints();
        for (int k = 0; k < kCurvePoints; ++k) cp[k] = OzmVector4(c, k, (c + k) % 5, 1.0);
        const double knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
        // Eight knots are 5 points plus order 3; a change to kCurvePoints needs a new knot list
        // and a new bound here.
        for (int i = 0; i < 8; ++i) curve->GetKnotVector()[i] = knots[i];
        Attach(scene, curve, name);
    }
}

// Times creating, writing and closing the file; setting up and taking down the writer and its
// settings are left out.
void Save(OzmManager* manager, OzmScene* scene, const std::string& path, bool compress = true)
{
    OzmStatus status;
    // An optional lets the writer be built inside the untimed block and live on after it.
    std::optional<OzmWriterOzm7> writer;
    OzmIOSettings* settings;
    {
        OzmBenchUntimed untimed;
        settings = OzmIOSettings::Create(manager, "out");
        settings->SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", compress);
        writer.emplace(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        writer->SetIOSettings(settings);
    }
    // If the file cannot be created, Write is skipped; FileClose runs in both cases, and the
    // failure is printed at the end.
    const bool ok = writer->FileCreate(path.c_str()) && writer->Write(scene);
    writer->FileClose();
    OzmBenchUntimed untimed;
    // The writer was given the settings, so it goes before they are destroyed.
    writer.reset();
    settings->Destroy();
    if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
}

void Load(const std::string& path)
{
    // Each load gets a new manager and an empty scene, so nothing from an earlier repeat is found
    // in it or counted below.
    OzmManager* manager;
    OzmScene* scene;
    OzmStatus status;
    std::optional<OzmReaderOzm7> reader;
    {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "");
        reader.emplace(*manager, nullptr, 0, status);
    }
    const bool ok = reader->FileOpen(path.c_str()) && reader->Read(scene);
    reader->FileClose();
    OzmBenchUntimed untimed;
    // The check runs untimed. Zero curves are accepted because the surface-alone file has none.
    const int curves = scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmNurbsCurve::ClassId));
    if (!ok || (curves != kCurves && curves != 0))
        std::printf("load failed (%d curves): %s\n", curves, status.GetErrorString());
    // The reader was built on the manager and must be gone before the manager is destroyed.
    reader.reset();
    manager->Destroy();
}

// The file's bytes into memory, as a reader that does nothing with them.
void ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The vector zero-fills its bytes before the read, so the raw figure includes one extra pass
    // over that memory.
    std::vector<char> bytes(std::filesystem::file_size(path));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A read that gets fewer bytes than asked sets the stream's fail state, so a short file is
    // reported too.
    if (!in) std::printf("raw read failed\n");
}
}  // namespace

// With an argument "parts", the surface alone and the curves alone too
// (arrays not compressed).
int main(int argc, char** argv)
{
    const bool parts = argc > 1 && std::string(argv[1]) == "parts";
    // The clock's tick count in the name keeps the folders of separate runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ozm-surface-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "surfaces.ozm").string();
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "Scene");
        Build(scene);
        const OzmBenchRun run{.unit = "file", .repeats = 3};
        for (bool compress : {true, false})
        {
            std::printf("1000 x 1000-point NURBS surface and 10,000 curves, binary, arrays %s\n",
                        compress ? "compressed (the default)" : "not compressed");
            // Saving has to come first: the size and both readers below use the file that its last
            // repeat leaves at path. The second pass overwrites the compressed file with the
            // uncompressed one.
            OzmBenchPrint("save", run, OzmBenchMeasure(run, [&] { Save(manager, scene, path, compress); }));
            std::printf("file size %.1f MB\n", double(std::filesystem::file_size(path)) / 1e6);
            OzmBenchCompare(
                "load", run, [&] { Load(path); }, "reading the same bytes raw", [&] { ReadRaw(path); });
        }
        manager->Destroy();
    }
    // Without "parts" the condition fails at once and nothing runs. Part 0 builds the surface and
    // part 1 the curves, each under a new manager so that the scene holds nothing else.
    for (int part = 0; parts && part < 2; ++part)
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "Scene");
        Build(scene, part == 0, part == 1);
        const OzmBenchRun run{.unit = "file", .repeats = 3};
        OzmBenchPrint(part == 0 ? "save, surface alone" : "save, curves alone", run,
                      OzmBenchMeasure(run, [&] { Save(manager, scene, path, false); }));
        OzmBenchCompare(
            part == 0 ? "load, surface alone" : "load, curves alone", run, [&] { Load(path); },
            "reading the same bytes raw", [&] { ReadRaw(path); });
        manager->Destroy();
    }
    // The file goes first, because remove deletes a folder only when it is empty.
    std::filesystem::remove(path);
    std::filesystem::remove(folder);
    return 0;
}
