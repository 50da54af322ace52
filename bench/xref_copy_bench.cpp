// The XRef copy processor gathering the files that objects reference,
// beside Python's shutil.copyfile copying the same files in the same run:
// 300 files of 4 MiB, one object per file with an XRef URL naming it
// relative to a search folder. Each repeat copies into a fresh folder, the
// two taking turns to go first; the median of five is shown, in MB/s. Then
// the processor's rerun without ForceCopy over the same objects, which
// finds every copy up to date, beside the first run. Needs python3 on the
// path; the files go to $BENCH_DIR (else the temporary folder). Run by hand:
//   build/dev/bench/xref_copy_bench [COUNT [MIB]]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "objects/collection.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"
#include "scenegraph/processor_xref_copy.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
// Copies SOURCE/f<i>.bin for i < COUNT into TARGET and prints the seconds.
const char kPeer[] = R"(
import os, shutil, sys, time
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(target)
start = time.perf_counter()
for i in range(count):
    shutil.copyfile(os.path.join(source, f"f{i}.bin"), os.path.join(target, f"f{i}.bin"))
print(time.perf_counter() - start)
)";

// The peer's own timing of one copy of every file, without the start of
// the interpreter.
double RunPeer(const std::string& source, const std::string& target, int count)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string counted = std::to_string(count);
    std::vector<char*> argv = {const_cast<char*>("python3"),
                               const_cast<char*>("-c"),
                               const_cast<char*>(kPeer),
                               const_cast<char*>(source.c_str()),
                               const_cast<char*>(target.c_str()),
                               counted.data(),
                               nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    // Everything up to the end, so that the peer never writes into a
    // closed pipe.
    std::string text;
    char piece[64];
    for (ssize_t got;
         spawned == 0 && ((got = read(pipeEnds[0], piece, sizeof(piece))) > 0 || (got < 0 && errno == EINTR));)
        if (got > 0) text.append(piece, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text.c_str()) : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;
    const int mebibytes = argc > 2 ? std::atoi(argv[2]) : 4;
    const int repeats = 5;
    const char* where = std::getenv("BENCH_DIR");
    std::string pattern = (fs::path(where ? where : fs::temp_directory_path().c_str()) / "xref-copy-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path work = pattern;
    const fs::path source = work / "source";
    fs::create_directories(source);
    std::vector<char> block(size_t(1) << 20);
    std::mt19937 random(7);
    for (char& c : block) c = char(random());
    for (int i = 0; i < count; ++i)
    {
        std::ofstream out(source / ("f" + std::to_string(i) + ".bin"), std::ios::binary);
        for (int m = 0; m < mebibytes; ++m) out.write(block.data(), std::streamsize(block.size()));
    }

    OzmManager* manager = OzmManager::Create();
    manager->GetXRefManager()->AddProject("sources", source.c_str());
    OzmCollection* objects = OzmCollection::Create(manager, "objects");
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = OzmObject::Create(manager, "object");
        OzmProperty url = OzmProperty::Create(object, OzmXRefUrlDT, "File");
        const OzmString value(("f" + std::to_string(i) + ".bin").c_str());
        url.Set(&value, eOzmString);
        objects->AddMember(object);
    }
    OzmProcessorXRefCopy* processor = OzmProcessorXRefCopy::Create(manager, "copy");

    const double megabytes = double(count) * mebibytes * 1048576.0 / 1e6;
    const OzmBenchRun run{.unit = "file", .megabytes = megabytes};
    std::vector<double> ours, peers;
    long long allocations = 0;
    bool copied = true;
    for (int r = 0; r < repeats; ++r)
    {
        const fs::path peerTarget = work / ("shutil" + std::to_string(r));
        const fs::path ourTarget = work / ("ours" + std::to_string(r));
        const OzmString output(ourTarget.c_str());
        processor->OutputDirectory.Set(&output, eOzmString);
        // Each starts with the earlier copies written out, and they take
        // turns going first: the disk's write-back falls on neither.
        OzmBenchResult once;
        for (int turn = 0; turn < 2; ++turn)
        {
            sync();
            if ((turn + r) % 2 == 0)
                peers.push_back(RunPeer(source.string(), peerTarget.string(), count));
            else
                once = OzmBenchMeasure(run, [&] { copied = processor->ProcessCollection(objects) && copied; });
        }
        ours.push_back(once.seconds);
        allocations += (long long)(once.allocations);
        if (r + 1 < repeats)
        {
            fs::remove_all(ourTarget);
            fs::remove_all(peerTarget);
        }
    }
    OzmBenchResult first{.seconds = Median(ours),
                         .ops = double(count),
                         .megabytes = megabytes,
                         .allocations = double(allocations) / repeats};
    const OzmBenchResult peer{.seconds = Median(peers), .ops = double(count), .megabytes = megabytes};
    OzmBenchPrint(OzmBenchLabel("XRef copy, %d files of %d MiB", count, mebibytes), run, first,
                  "Python shutil.copyfile", peer);

    // The last copies are still there: nothing needs copying.
    const bool no = false;
    processor->ForceCopy.Set(&no, eOzmBool);
    const OzmBenchRun timed{.ops = double(count), .unit = "file", .repeats = repeats, .pick = OzmBenchPick::eMedian};
    first.megabytes = 0;
    OzmBenchCompare(
        "XRef copy rerun without ForceCopy", timed, [&] { copied = processor->ProcessCollection(objects) && copied; },
        "the first run", first);

    manager->Destroy();
    fs::remove_all(work);
    const bool peered = std::find(peers.begin(), peers.end(), 0.0) == peers.end();
    if (!copied || !peered) std::fprintf(stderr, "a run failed\n");
    return copied && peered ? 0 : 1;
}
