// HTR import of 60 segments over many frames, beside parsing the same
// numbers with std::from_chars alone (the file read into memory, section
// lines skipped as words that are no numbers): the floor any HTR reader
// stands on.
//   htr_bench [frames] [file]   (default 100000; the file is kept)

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/htr_reader.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
// Writes an HTR text of known shape, then times the library's reader against a loop that turns the
// same text into numbers and keeps nothing but their sum. The names, the parent rule and the
// segment count together fix the hierarchy, and the writer uses them for the header and for each
// section. Both timed sides start from the file on disk, so reading it is part of both.
constexpr int kSegments = 60;  // the root and six chains of nine or ten segments

std::string SegmentName(int s)
{
    return s == 0 ? std::string("Hips") : "s" + std::to_string(s);
}

// Segment 0 has no parent, 1 and 11 hang from 0, and 12 hangs from 11. A parent's number is below
// its child's, so parents are listed first.
int Parent(int s)
{
    // Chains of ten below the root: 1..10, 11..20, ...; the last holds nine.
    return s == 0 ? -1 : ((s - 1) % 10 == 0 ? 0 : s - 1);
}

void WriteFile(const std::string& path, int frames)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    std::fprintf(out,
                 "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments %d\nNumFrames %d\n"
                 "DataFrameRate 60\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                 "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n",
                 kSegments, frames);
    for (int s = 0; s < kSegments; ++s)
        std::fprintf(out, "%s\t%s\n", SegmentName(s).c_str(), s == 0 ? "GLOBAL" : SegmentName(Parent(s)).c_str());
    std::fprintf(out, "[BasePosition]\n");
    for (int s = 0; s < kSegments; ++s)
        std::fprintf(out, "%s\t%d\t%d\t0\t0\t0\t%d\t50\n", SegmentName(s).c_str(), s % 7, 40 + s % 3, s % 11);
    // One section per segment, with all its frames in a row: the data runs by segment and then by
    // frame. Frame numbers start at 1, and the remainders keep the rotations within small
    // repeating ranges.
    for (int s = 0; s < kSegments; ++s)
    {
        std::fprintf(out, "[%s]\n", SegmentName(s).c_str());
        for (int f = 0; f < frames; ++f)
            std::fprintf(out, "%d\t%.4f\t%.4f\t%.4f\t%.3f\t%.3f\t%.3f\t1.0\n", f + 1, f * 0.01, s * 0.5, -f * 0.02,
                         (f + s) % 60 * 0.75, s * 0.5, (f * 3 + s) % 40 * -0.5);
    }
    std::fprintf(out, "[EndOfFile]\n");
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

// Adds up the words that start with a number. The parser takes no leading blanks, so words are cut
// out by hand; a section name fails to parse and adds nothing. Blanks at the end of the text leave
// an empty word, which fails in the same way and ends the loop.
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
        if (std::from_chars(word, p, value).ec == std::errc()) sum += value;
    }
    return sum;
}
}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-htr-bench").string();
    std::filesystem::create_directories(folder);
    const std::string path = argc > 2 ? argv[2] : folder + "/bench.htr";
    WriteFile(path, frames);
    std::printf("-- %d segments, %d frames, %.1f MB (%s)\n", kSegments, frames,
                double(std::filesystem::file_size(path)) / 1e6, path.c_str());

    OzmBenchRun run;
    // One operation is one segment's line for one frame: the default 100000 frames make 6000000.
    run.ops = double(frames) * kSegments;
    run.unit = "frame line";
    run.repeats = 3;
    auto ours = [&] {
        OzmManager* manager = nullptr;
        {
            // Creating the manager is kept off the clock until this inner block closes; the scene
            // and settings made below are timed.
            OzmBenchUntimed untimed;
            manager = OzmManager::Create();
        }
        OzmStatus status;
        {
            // The reader lives in a block of its own so that it is gone before the manager it
            // refers to is destroyed. The status is declared outside and outlives it.
            OzmReaderHtr reader(*manager, 0, status);
            reader.SetIOSettings(OzmIOSettings::Create(manager, ""));
            if (!reader.FileOpen(path.c_str()) || !reader.Read(OzmScene::Create(manager, ""))) std::exit(1);
        }
        // Stops the clock for the rest of the lambda, so tearing down the scene does not count.
        OzmBenchUntimed untimed;
        manager->Destroy();
    };
    auto bare = [&] {
        double sum = ParseNumbers(ReadAll(path));
        // The sum is handed on so that the parsing cannot be optimised away.
        OzmBenchOpaque(sum);
    };
    OzmBenchCompare("HTR import", run, ours, "read + std::from_chars", bare);
    return 0;
}
