// AMC import of a 31-bone skeleton over many frames, beside parsing the
// same numbers with std::from_chars alone (the file read into memory, bone
// names skipped): the floor any AMC reader stands on.
//   acclaim_bench [frames]   (default 100000)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/asf_amc_readers.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
// Generates a skeleton and a motion file in the temporary folder, then prints two rows. The first
// imports both files into a new scene on each repeat and counts only the motion part. The second
// parses the frames again and again into one skeleton that is already loaded. Both rows share one
// run description and one peer, which reads the whole motion file again on each call. The skeleton
// has to be read before the motion, with the same settings object, because that object carries it
// from one reader to the next.
constexpr int kBones = 30;  // below the root

void WriteSkeleton(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out, ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n:root\n"
                      "  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n");
    // Ids start at 1 while names start at bone0, so bone0 has id 1. The axis angles cycle through
    // 0 to 6 and 0 to 4 degrees, which gives neighbouring bones different axes.
    for (int b = 0; b < kBones; ++b)
        std::fprintf(out,
                     "  begin\n    id %d\n    name bone%d\n    direction 0 1 0\n    length 2\n"
                     "    axis %d 0 %d XYZ\n    dof rx ry rz\n    limits (-180 180)\n (-180 180)\n (-180 180)\n  end\n",
                     b + 1, b, b % 7, b % 5);
    // Five chains of six bones below the root.
    std::fprintf(out, ":hierarchy\n  begin\n    root");
    for (int c = 0; c < 5; ++c) std::fprintf(out, " bone%d", c * 6);
    std::fprintf(out, "\n");
    // The last bone of each chain gets no child line: b = 5 is skipped, so bone5 ends its chain
    // and bone6 starts the next one as a child of the root.
    for (int b = 0; b < kBones; ++b)
        if (b % 6 != 5) std::fprintf(out, "    bone%d bone%d\n", b, b + 1);
    std::fprintf(out, "  end\n");
    std::fclose(out);
}

void WriteMotion(const std::string& path, int frames)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out, ":FULLY-SPECIFIED\n:DEGREES\n");
    for (int f = 1; f <= frames; ++f)
    {
        // The six root values follow the order declared in the skeleton, translations before
        // rotations. Frame numbers start at 1. At frame 100 the first rotation is 100 % 90 * 0.5 =
        // 5 degrees.
        std::fprintf(out, "%d\nroot %.4f %.4f %.4f %.3f %.3f %.3f\n", f, f * 0.01, 1.5, -f * 0.02, f % 90 * 0.5,
                     f % 45 * 1.0, 0.25);
        for (int b = 0; b < kBones; ++b)
            std::fprintf(out, "bone%d %.4f %.4f %.4f\n", b, (f + b) % 60 * 0.75, b * 0.5, (f * 3 + b) % 40 * -0.5);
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

// Every number of the file through std::from_chars; words are skipped.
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
        // A word such as "bone12" fails at its first letter and adds nothing, and so does the
        // empty word left after the last newline. Frame numbers do parse and are part of the sum.
        if (std::from_chars(word, p, value).ec == std::errc()) sum += value;
    }
    return sum;
}
}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-acclaim-bench").string();
    std::filesystem::create_directories(folder);
    const std::string asf = folder + "/bench.asf";
    const std::string amc = folder + "/bench.amc";
    WriteSkeleton(asf);
    WriteMotion(amc, frames);
    std::printf("-- %d bones, %d frames, %.1f MB motion (%s)\n", kBones + 1, frames,
                double(std::filesystem::file_size(amc)) / 1e6, amc.c_str());

    OzmBenchRun run;
    // The root line counts as a bone line, so 100000 frames make 3,100,000 operations. The lines
    // that hold only a frame number are not counted.
    run.ops = double(frames) * (kBones + 1);
    run.unit = "bone line";
    run.repeats = 3;
    auto ours = [&] {
        OzmManager* manager = nullptr;
        OzmScene* scene = nullptr;
        OzmIOSettings* settings = nullptr;
        OzmStatus status;
        {
            // Creating the manager and reading the skeleton happen on every repeat but stay out of
            // the measured time.
            OzmBenchUntimed untimed;
            manager = OzmManager::Create();
            scene = OzmScene::Create(manager, "");
            settings = OzmIOSettings::Create(manager, "");
            OzmReaderAsf reader(*manager, 0, status);
            reader.SetIOSettings(settings);
            if (!reader.FileOpen(asf.c_str()) || !reader.Read(scene)) std::exit(1);
        }
        {
            // The inner scope destroys the reader before the manager goes, and keeps the reader's
            // own cleanup inside the measured time.
            OzmReaderAmc reader(*manager, 0, status);
            reader.SetIOSettings(settings);
            if (!reader.FileOpen(amc.c_str()) || !reader.Read(scene)) std::exit(1);
        }
        // Declared before Destroy so that the teardown of the whole scene is subtracted when the
        // lambda ends.
        OzmBenchUntimed untimed;
        manager->Destroy();
    };
    auto peer = [&] {
        double sum = ParseNumbers(ReadAll(amc));
        // Without a use of the sum the compiler could drop the parse.
        OzmBenchOpaque(sum);
    };
    OzmBenchCompare("AMC import", run, ours, "read + std::from_chars", peer);

    // The parse alone: the frames into the keys the skeleton holds, no
    // curves made.
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    OzmStatus status;
    OzmReaderAsf asfReader(*manager, 0, status);
    asfReader.SetIOSettings(settings);
    if (!asfReader.FileOpen(asf.c_str()) || !asfReader.Read(scene)) return 1;
    asfReader.FileClose();
    // The cast relies on the ASF reader having just stored its skeleton in these settings.
    auto* skeleton = static_cast<OzmAsfSkeleton*>(settings->mImportMotion.GetSkeleton());
    OzmAmcFile file;
    file.SetIOSettings(settings);
    // Opening and the header scan happen once, outside the timed body, so the row below covers
    // ReadMotion alone.
    if (!file.Open(amc.c_str(), "r") || !file.ScanHeader(settings->mImportMotion)) return 1;
    OzmBenchCompare(
        "AMC frames into held keys", run,
        [&] {
            if (!file.ReadMotion(*skeleton, settings->mImportMotion, true, true)) std::exit(1);
        },
        "read + std::from_chars", peer);
    file.Close();
    manager->Destroy();
    return 0;
}
