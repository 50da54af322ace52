// Optical-marker import: a TRC file of 100 markers over many frames beside
// parsing the same numbers with std::from_chars alone (the file read into
// memory, names skipped), the floor any TRC reader stands on; then a C3D
// file of float points through our reader. bench/c3d_bench.py reads a C3D
// file with ezc3d and with us in one run.
//   marker_bench [trc frames] [c3d frames]   (defaults 50000 and 20000)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/marker_formats.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kTrcMarkers = 100;

// Writes the header, two rows of column titles, a blank line and then one row per frame. The
// program ends with code 1 if the file cannot be opened.
void WriteTrc(const std::string& path, int frames)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out,
                 "PathFileType\t4\t(X/Y/Z)\tbench.trc\n"
                 "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                 "OrigNumFrames\n120.00\t120.00\t%d\t%d\tmm\t120.00\t1\t%d\nFrame#\tTime",
                 frames, kTrcMarkers, frames);
    // A marker owns three columns. Its name stands over the first, and the two extra tabs leave
    // the other two blank.
    for (int m = 0; m < kTrcMarkers; ++m) std::fprintf(out, "\tM%d\t\t", m);
    std::fprintf(out, "\n\t");
    for (int m = 1; m <= kTrcMarkers; ++m) std::fprintf(out, "\tX%d\tY%d\tZ%d", m, m, m);
    std::fprintf(out, "\n\n");
    for (int f = 0; f < frames; ++f)
    {
        // Frame numbers start at 1 but time starts at 0: f = 120 is written as frame 121 at 1.000
        // seconds.
        std::fprintf(out, "%d\t%.3f", f + 1, f / 120.0);
        // The remainders keep the values bounded however long the file is. For f = 501 and m = 2
        // the row holds 2.73100, 1006.50000 and -58.50000.
        for (int m = 0; m < kTrcMarkers; ++m)
            std::fprintf(out, "\t%.5f\t%.5f\t%.5f", (f % 500) * 0.731 + m, 1000.0 + m * 3.25, -(f % 77) * 1.5);
        std::fprintf(out, " \n");
    }
    std::fclose(out);
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::exit(1);
    char buffer[1 << 16];
    // The last block is usually shorter than the buffer, so only the n bytes just read are
    // appended.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}

// Every tab- or blank-separated field that is a number.
double ParseNumbers(const std::string& text)
{
    double sum = 0.0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end)
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        const char* word = p;
        while (p < end && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') ++p;
        double value = 0.0;
        // A word such as M0 gives an error and adds nothing. So does the empty word left when the
        // text ends in separators.
        if (std::from_chars(word, p, value).ec == std::errc()) sum += value;
    }
    return sum;
}

// Runs one whole import with a fresh manager. Making and destroying the manager is kept off the
// clock, while building the reader, its settings and the scene counts as import time.
template <class Reader>
void Import(const std::string& path)
{
    OzmManager* manager = nullptr;
    {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
    }
    OzmStatus status;
    {
        // The inner block ends the reader's life before the manager it was built on is destroyed.
        Reader reader(*manager, 0, status);
        reader.SetIOSettings(OzmIOSettings::Create(manager, ""));
        if (!reader.FileOpen(path.c_str()) || !reader.Read(OzmScene::Create(manager, "")))
        {
            std::fprintf(stderr, "import failed: %s\n", status.GetErrorString());
            std::exit(1);
        }
    }
    // Lives to the end of the function, so it covers the Destroy call below.
    OzmBenchUntimed untimed;
    manager->Destroy();
}

// A C3D file of float points, written by our own writer.
void WriteC3d(const std::string& path, int markers, int frames)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    for (int m = 0; m < markers; ++m)
    {
        OzmNode* node = OzmNode::Create(scene, ("M" + std::to_string(m)).c_str());
        // Each marker gets its own fixed position: marker 4 stands at (2, 104, -1).
        OzmDouble3 t(m * 0.5, 100.0 + m, -m * 0.25);
        node->LclTranslation.Set(&t, eOzmDouble3);
        node->SetSelected(true);
        scene->GetRootNode()->AddChild(node);
    }
    OzmStatus status;
    OzmWriterC3d writer(*manager, 0, status);
    writer.SetIOSettings(settings);
    writer.GetWriteOptions();
    settings->SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", frames);
    settings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 120.0);
    // The steps run in this order and stop at the first that fails. Closing is part of the test,
    // so a file that could not be finished is not timed either.
    if (!writer.FileCreate(path.c_str()) || !writer.Write(scene) || !writer.FileClose()) std::exit(1);
    manager->Destroy();
}
}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number counts as 0 frames, since atoi reports no error.
    const int trcFrames = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int c3dFrames = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-marker-bench").string();
    std::filesystem::create_directories(folder);
    const std::string trc = folder + "/bench.trc";
    // The file is written before any timing starts, and every round of both sides reads this same
    // file.
    WriteTrc(trc, trcFrames);
    std::printf("-- TRC: %d markers, %d frames, %.1f MB\n", kTrcMarkers, trcFrames,
                double(std::filesystem::file_size(trc)) / 1e6);
    OzmBenchRun run;
    // One point is one marker in one frame, so the default is 50000 * 100 = 5,000,000 points a
    // round.
    run.ops = double(trcFrames) * kTrcMarkers;
    run.unit = "point";
    run.repeats = 3;
    OzmBenchCompare(
        "TRC import", run, [&] { Import<OzmReaderTrc>(trc); }, "read + std::from_chars",
        [&] {
            double sum = ParseNumbers(ReadAll(trc));
            // Makes the sum count as used, so the parsing cannot be optimised away.
            OzmBenchOpaque(sum);
        });

    const std::string c3d = folder + "/bench.c3d";
    WriteC3d(c3d, 200, c3dFrames);
    std::printf("-- C3D: 200 markers, %d frames, %.1f MB\n", c3dFrames, double(std::filesystem::file_size(c3d)) / 1e6);
    // Unit and repeats carry over from the TRC run. The 200 must match the marker count given to
    // WriteC3d, or the time per point is wrong.
    run.ops = double(c3dFrames) * 200;
    const OzmBenchResult imported = OzmBenchMeasure(run, [&] { Import<OzmReaderC3d>(c3d); });
    OzmBenchPrint("C3D import", run, imported);
    return 0;
}
