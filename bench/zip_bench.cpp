// Extraction of an archive of motion files (about 200 MB packed with the
// default size), beside Python's zipfile extracting the same archive in the
// same run. The archive is made by Python's zipfile on the first run and
// kept in the bench folder; ours is OzmReaderZip::FileOpen (extraction,
// limits and the content choice), Python's is ZipFile.extractall, timed
// with the interpreter's start (some 20 ms).
//   zip_bench [files] [megabytes per file]   (default 100 x 5)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/zip/zip_reader.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/directory.h"

namespace {
// Random frame lines of a BVH-like text: they pack as real captures do
// (about 2.3 times), so 500 MB of text is some 200 MB packed.
const char* const kMakeArchive = R"(
import random, sys, zipfile
path, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
rng = random.Random(7)
line = lambda: " ".join("%.4f" % rng.uniform(-180, 180) for _ in range(12)) + "\n"
block = "".join(line() for _ in range(2000))
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    for i in range(files):
        head = "HIERARCHY\nROOT Hips%d\n" % i
        body = head + (block * (size // len(block) + 1))[: size - len(head)]
        archive.writestr("takes/take%03d.bvh" % i, body)
)";

const char* const kExtract = R"(
import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)";

int Run(const std::string& script, const std::string& arguments)
{
    const std::string command = "python3 -c '" + script + "' " + arguments;
    return std::system(command.c_str());
}
}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string folder = (std::filesystem::temp_directory_path() / "ozm-zip-bench").string();
    const std::string out = folder + "/out";
    std::filesystem::create_directories(out);
    const std::string archive = folder + "/takes-" + std::to_string(files) + "x" + std::to_string(megabytes) + ".zip";
    if (!std::filesystem::exists(archive) &&
        Run(kMakeArchive, archive + " " + std::to_string(files) + " " + std::to_string(megabytes)) != 0)
        return 1;
    const double packed = double(std::filesystem::file_size(archive)) / 1e6;
    const double unpacked = double(files) * megabytes * 1.048576;
    std::printf("-- %d files, %.0f MB packed, %.0f MB unpacked (%s)\n", files, packed, unpacked, archive.c_str());

    auto clear = [&] {
        OzmBenchUntimed untimed;
        OzmPlatformDeleteFolderTree(out.c_str());
        std::filesystem::create_directories(out);
    };
    OzmBenchRun run;
    run.megabytes = unpacked;
    run.repeats = 3;
    OzmManager* manager = OzmManager::Create();
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    auto ours = [&] {
        clear();
        OzmStatus status;
        OzmReaderZip reader(*manager, 0, status, out.c_str());
        reader.SetIOSettings(settings);
        if (!reader.FileOpen(archive.c_str()))
        {
            std::fprintf(stderr, "zip: %s\n", status.GetErrorString());
            std::exit(1);
        }
    };
    auto python = [&] {
        clear();
        if (Run(kExtract, archive + " " + out) != 0) std::exit(1);
    };
    OzmBenchCompare("Zip extraction", run, ours, "Python zipfile extractall", python);
    clear();
    manager->Destroy();
    return 0;
}
