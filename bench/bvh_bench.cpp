// BVH import of a 100-joint skeleton over many frames, beside parsing the
// same numbers with std::from_chars alone (the file read into memory,
// keywords skipped): the floor any BVH reader stands on. Then the export
// of the imported skeleton. bench/bvh_bench.py runs bvhio on the same file.
//   bvh_bench [frames] [file] [import|parse|export]   (default 100000; the
//   file is kept; a third argument runs that step once, untimed, for a
//   profiler; export writes [file].out)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/bvh_reader.h"
#include "fileio/motion/bvh_writer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Writes a synthetic BVH file, then times importing it against reading the same bytes and parsing
// the numbers alone, and after that times exporting the imported scene. WriteFile must run first,
// since the later steps read the path it filled, and SetUpExport relies on a successful Import for
// the node it selects. Import and Export each use a short-lived reader or writer on a scene made
// by the caller, so one imported scene can be exported repeatedly. A third argument takes a
// separate branch that returns before the measurements.
constexpr int kJoints = 100;  // the root and eleven chains of nine joints

void WriteFile(const std::string& path, int frames)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out, "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                      "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
    // Eleven chains of nine joints give 99, and the root makes 100; a change here must keep
    // kJoints in step, because the motion loop writes three values for each joint after the root.
    for (int chain = 0; chain < 11; ++chain)
    {
        const int length = 9;
        for (int j = 0; j < length; ++j)
            std::fprintf(out, "JOINT j%d_%d\n{\n  OFFSET %d %d 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n", chain,
                         j, j == 0 ? chain - 5 : 0, j == 0 ? 1 : 3);
        std::fprintf(out, "End Site\n{\n  OFFSET 0 2 0\n}\n");
        // The End Site block has closed itself, so these nine braces end the nested joints and the
        // next chain hangs from the root again.
        for (int j = 0; j < length; ++j) std::fprintf(out, "}\n");
    }
    std::fprintf(out, "}\nMOTION\nFrames: %d\nFrame Time: 0.0333333\n", frames);
    for (int f = 0; f < frames; ++f)
    {
        // Six root values in the order of its CHANNELS line. The remainder binds before the
        // product, so frame 100 gives 100 % 90 * 0.5 = 5.0 for the first rotation.
        std::fprintf(out, "%.4f 90.0 %.4f %.3f %.3f %.3f", f * 0.01, -f * 0.02, f % 90 * 0.5, f % 45 * 1.0, 0.25);
        // Together with the root's six this makes 6 + 99 * 3 = 303 numbers a line, the count the
        // channels declare.
        for (int j = 1; j < kJoints; ++j)
            std::fprintf(out, " %.3f %.3f %.3f", (f + j) % 60 * 0.75, j * 0.5, (f * 3 + j) % 40 * -0.5);
        std::fprintf(out, "\n");
    }
    std::fclose(out);
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::exit(1);
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}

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
        // A keyword yields an error and adds nothing, and so does the empty word left after
        // trailing whitespace. Numbers in the hierarchy, such as offsets, are summed along with
        // the motion.
        if (std::from_chars(word, p, value).ec == std::errc()) sum += value;
    }
    return sum;
}

bool Import(OzmManager& manager, OzmScene* scene, OzmIOSettings* settings, const std::string& path)
{
    OzmStatus status;
    OzmReaderBvh reader(manager, 0, status);
    reader.SetIOSettings(settings);
    return reader.FileOpen(path.c_str()) && reader.Read(scene);
}

// The export's settings on the imported skeleton: all frames, rotations
// only below the root.
void SetUpExport(OzmScene* scene, OzmIOSettings* settings, int frames)
{
    // The name must match the ROOT that WriteFile emits.
    scene->GetRootNode()->FindChild("Hips", true)->SetSelected(true);
    settings->SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", frames);
    settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", false);
    settings->SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0);
}

bool Export(OzmManager& manager, OzmScene* scene, OzmIOSettings* settings, const std::string& path)
{
    OzmStatus status;
    OzmWriterBvh writer(manager, 0, status);
    writer.SetIOSettings(settings);
    return writer.FileCreate(path.c_str()) && writer.Write(scene);
}
}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-bvh-bench").string();
    std::filesystem::create_directories(folder);
    const std::string path = argc > 2 ? argv[2] : folder + "/bench.bvh";
    const std::string out = folder + "/out.bvh";
    // The path is written before it is read, so a file named on the command line is replaced, not
    // used as input.
    WriteFile(path, frames);
    std::printf("-- %d joints, %d frames, %.1f MB (%s)\n", kJoints, frames,
                double(std::filesystem::file_size(path)) / 1e6, path.c_str());

    if (argc > 3)
    {
        const std::string step = argv[3];
        if (step == "parse")
        {
            double sum = ParseNumbers(ReadAll(path));
            OzmBenchOpaque(sum);
            return 0;
        }
        if (step != "import" && step != "export") return 1;
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "");
        OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
        bool ok = Import(*manager, scene, settings, path);
        if (ok && step == "export")
        {
            SetUpExport(scene, settings, frames);
            ok = Export(*manager, scene, settings, path + ".out");
        }
        manager->Destroy();
        return ok ? 0 : 1;
    }

    OzmBenchRun run;
    // One op is one joint in one frame: 100000 frames * 100 joints = 10,000,000 ops. Converting
    // frames first makes the product a double, so it cannot overflow an int.
    run.ops = double(frames) * kJoints;
    run.unit = "joint value set";
    run.repeats = 3;
    auto ours = [&] {
        OzmManager* manager = nullptr;
        {
            // The inner scope ends the untimed section before the import starts, while the second
            // one below lasts to the end of the lambda and covers Destroy.
            OzmBenchUntimed untimed;
            manager = OzmManager::Create();
        }
        if (!Import(*manager, OzmScene::Create(manager, ""), OzmIOSettings::Create(manager, ""), path)) std::exit(1);
        OzmBenchUntimed untimed;
        manager->Destroy();
    };
    auto bare = [&] {
        double sum = ParseNumbers(ReadAll(path));
        OzmBenchOpaque(sum);
    };
    OzmBenchCompare("BVH import", run, ours, "read + std::from_chars", bare);

    // Export of the imported skeleton, all its frames.
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    if (!Import(*manager, scene, settings, path)) return 1;
    SetUpExport(scene, settings, frames);
    // The scene is imported once outside the measurement; each pass writes the same output path
    // anew.
    const OzmBenchResult exported = OzmBenchMeasure(run, [&] {
        if (!Export(*manager, scene, settings, out)) std::exit(1);
    });
    OzmBenchPrint("BVH export", run, exported);
    manager->Destroy();
    return 0;
}
