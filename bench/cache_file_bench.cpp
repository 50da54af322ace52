// A one-file channel cache of float and double point vectors written and
// read back through OzmCache::Write and OzmCache::Read, beside numpy
// writing the same big-endian bytes with tofile and reading them with
// fromfile and a conversion to float64.
//
//   cache_file_bench [points [frames [folder]]]   (default 1000000 x 100 in $TMPDIR or /tmp)
//
// Files are removed after they are read; times are processor seconds.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "geometry/cache.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
// Times writing and reading one cache per data type, frame by frame, and prints the figures beside
// those a Python script reports for the same sizes. RunOurs writes the frames, closes the file,
// then reads it back through a second cache object, so both loops must derive the frame times from
// kTick in the same way. RunNumpy hands the work to a child process and parses two numbers from
// its output.
constexpr long long kTick = 23520;

double Cpu()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

struct Times
{
    double write = 0, read = 0;
};

Times RunOurs(OzmManager* manager, const std::string& folder, unsigned points, int frames, OzmCache::EVCDataType type)
{
    Times times;
    const std::string path = folder + "/ozm_cache_bench.xml";
    // Three doubles a point, whichever type the file stores: 1,000,000 points need 3,000,000
    // values. Widening to size_t comes before the product, so it is not limited to the range of
    // unsigned.
    std::vector<double> sample(size_t(points) * 3);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = double(i);
    OzmCache* writer = OzmCache::Create(manager, "w");
    writer->SetCacheFileFormat(OzmCache::eVaskoCache);
    writer->SetCacheFileName("ozm_cache_bench.xml", path.c_str());
    OzmStatus status;
    if (!writer->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "pos", OzmCache::eVCC, type, "Points", &status))
    {
        std::fprintf(stderr, "open for write: %s\n", status.GetErrorString());
        std::exit(1);
    }
    double start = Cpu();
    for (int f = 0; f < frames; ++f)
    {
        // Each frame gets different values; the cost of this pass counts towards the write time.
        for (double& v : sample) v += 1.0;
        if (!writer->Write(0, OzmTime(f * 250 * kTick), sample.data(), points)) std::exit(2);
    }
    // Closing comes before the clock stops, so work left until then is included.
    writer->CloseFile();
    times.write = Cpu() - start;
    writer->Destroy();

    OzmCache* reader = OzmCache::Create(manager, "r");
    reader->SetCacheFileFormat(OzmCache::eVaskoCache);
    reader->SetCacheFileName("ozm_cache_bench.xml", path.c_str());
    if (!reader->OpenFileForRead()) std::exit(3);
    double total = 0;
    start = Cpu();
    for (int f = 0; f < frames; ++f)
    {
        unsigned count = points;
        if (!reader->Read(0, OzmTime(f * 250 * kTick), sample.data(), count) || count != points) std::exit(4);
        total += sample.back();
    }
    times.read = Cpu() - start;
    reader->Destroy();
    // The sum takes the last value of each frame, so with 2 points and 2 frames it is 6 + 7 = 13.
    // With no frames it stays 0 and the run ends here with code 5.
    if (total <= 0) std::exit(5);
    std::remove(path.c_str());
    std::remove((folder + "/ozm_cache_bench.mc").c_str());
    return times;
}

Times RunNumpy(const std::string& folder, unsigned points, int frames, int size)
{
    Times times;
    const std::string path = folder + "/ozm_cache_bench.npy";
    const std::string command = "python3 '" OZM_BENCH_SOURCE_DIR "/cache_file_bench.py' '" + path + "' " +
                                std::to_string(points) + " " + std::to_string(frames) + " " + std::to_string(size);
    FILE* pipe = popen(command.c_str(), "r");
    // Unless both numbers arrive, both times become -1, and main prints them with negative ratios
    // instead of stopping.
    if (!pipe || std::fscanf(pipe, "%lf %lf", &times.write, &times.read) != 2) times = Times{-1, -1};
    // pclose waits for the child, so the file is removed only after the script has ended.
    if (pipe) pclose(pipe);
    std::remove(path.c_str());
    return times;
}
}  // namespace

int main(int argc, char** argv)
{
    const unsigned points = argc > 1 ? unsigned(std::atoi(argv[1])) : 1000000u;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
    const char* tmp = getenv("TMPDIR");
    const std::string folder = argc > 3 ? argv[3] : (tmp && *tmp ? tmp : "/tmp");
    OzmManager* manager = OzmManager::Create();
    std::printf("%u points x %d frames, processor seconds\n", points, frames);
    for (auto [type, name, size] : {std::tuple{OzmCache::eFloatVectorArray, "FloatVectorArray", 4},
                                    std::tuple{OzmCache::eDoubleVectorArray, "DoubleVectorArray", 8}})
    {
        const Times ours = RunOurs(manager, folder, points, frames, type);
        const Times peer = RunNumpy(folder, points, frames, size);
        // Ours over numpy: 0.5 s against 0.4 s prints 1.25, and below 1 ours is faster.
        std::printf("%-18s write  ours %7.3f  numpy.tofile   %7.3f  ratio %.2f\n", name, ours.write, peer.write,
                    ours.write / peer.write);
        std::printf("%-18s read   ours %7.3f  numpy.fromfile %7.3f  ratio %.2f\n", name, ours.read, peer.read,
                    ours.read / peer.read);
    }
    manager->Destroy();
    return 0;
}
