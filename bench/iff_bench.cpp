// IFF files written and read in 1 MiB chunks in one "FOR4" or "FOR8" group,
// beside fwrite/fread of the same bytes and Python's struct plus readinto.
//
//   iff_bench [MiB [folder]]   (default 1024 MiB in $TMPDIR or /tmp)
//
// Each file is removed after it is read; rates are of processor time.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_timer.h"
#include "components/iff/vu_iff_file.h"

namespace {
// Moves the same number of 1 MiB blocks through plain stdio, through the IFF class and through a
// Python script, first for the narrow class and then for the wide one. In each round the plain
// write must come before the plain read and the IFF write before the IFF read, because they share
// one path and each read takes what the last write left. The file is unlinked between these
// stages. Results are printed at the end of each stage, and the Python rows reuse the IFF times
// already measured.
constexpr size_t kChunk = size_t(1) << 20;

}  // namespace

int main(int argc, char** argv)
{
    const int mib = argc > 1 ? std::atoi(argv[1]) : 1024;
    const char* tmp = getenv("TMPDIR");
    const std::string folder = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
    const std::string path = folder + "/ozm_iff_bench.iff";
    std::vector<char> data(kChunk);
    for (size_t i = 0; i < kChunk; i += 4096) data[i] = char(i);
    std::printf("%d MiB in %zu-byte chunks, %s\n", mib, kChunk, folder.c_str());
    OzmBenchRun run;
    // Rates are in millions of bytes: 1024 MiB is about 1073.7 MB.
    run.megabytes = double(mib) * 1.048576;
    run.repeats = 3;
    // Processor time (user and system): wall time through the page cache
    // swings with the machine's other work.
    run.processTime = true;
    size_t sink = 0;

    for (bool wide : {false, true})
    {
        // The return type is spelled out because the two branches create different classes; the
        // code below works through the base class alone.
        auto make = [&]() -> std::unique_ptr<vuIffFile> {
            if (wide) return std::unique_ptr<vuIffFile>(new vuIffFile8);
            return std::unique_ptr<vuIffFile>(new vuIffFile4);
        };
        const OzmBenchResult plainWrite = OzmBenchMeasure(run, [&] {
            FILE* out = std::fopen(path.c_str(), "wb");
            for (int i = 0; i < mib; ++i) std::fwrite(data.data(), 1, kChunk, out);
            std::fclose(out);
        });
        const OzmBenchResult plainRead = OzmBenchMeasure(run, [&] {
            FILE* in = std::fopen(path.c_str(), "rb");
            // The file holds whole blocks, so the first short read is its end. One byte per block
            // goes into the sum, as in the IFF read below, so that neither side pays for going
            // through the data.
            std::vector<char> buffer(kChunk);
            while (std::fread(buffer.data(), 1, kChunk, in) == kChunk) sink += size_t(buffer[0]);
            std::fclose(in);
        });
        unlink(path.c_str());
        const OzmBenchResult write = OzmBenchMeasure(run, [&] {
            auto file = make();
            file->Open(path.c_str(), "w");
            // The group tag is asked of the object, so the same lines write either kind of group.
            // The group is opened before the first chunk and ended before the file is closed.
            file->BeginGroup(file->GetGroupTag(0), vuIffTag('B', 'N', 'C', 'H'));
            for (int i = 0; i < mib; ++i) file->WriteChunk(kIffTagDATA, int64_t(kChunk), data.data());
            file->EndGroup();
            file->Close();
        });
        const OzmBenchResult read = OzmBenchMeasure(run, [&] {
            auto file = make();
            file->Open(path.c_str(), "r");
            vuIffTag tag, type;
            int64_t size = 0;
            // The group header is read first, so that the loop after it meets the chunks inside
            // the group. The loop stops at the first null chunk.
            file->ReadGroupHeader(tag, type);
            while (const void* chunk = file->ReadChunk(tag, size)) sink += size_t(static_cast<const char*>(chunk)[0]);
            file->Close();
        });
        unlink(path.c_str());
        const char* name = wide ? "FOR8" : "FOR4";
        OzmBenchPrint(OzmBenchLabel("vuIffFile%c write %s", wide ? '8' : '4', name), run, write, "fwrite", plainWrite);
        OzmBenchPrint(OzmBenchLabel("vuIffFile%c read %s", wide ? '8' : '4', name), run, read, "fread", plainRead);

        // Python struct + readinto over the same layout.
        const std::string command = "python3 '" OZM_BENCH_SOURCE_DIR "/iff_bench.py' '" + path + "' " +
                                    std::to_string(mib) + " " + std::to_string(kChunk) + (wide ? " 8" : " 4");
        // Start values no real run reaches. If the first run fails they remain, and no Python rows
        // are printed; if a later one fails, the best times so far are still shown.
        double best[2] = {1e30, 1e30};
        for (int r = 0; r < run.repeats; ++r)
        {
            FILE* pipe = popen(command.c_str(), "r");
            double w = 0, rd = 0;
            // The script must print two numbers, the write seconds and then the read seconds. With
            // fewer, the pipe is closed and the remaining repeats are given up.
            if (!pipe || std::fscanf(pipe, "%lf %lf", &w, &rd) != 2)
            {
                if (pipe) pclose(pipe);
                std::printf("python3 peer not run\n");
                break;
            }
            pclose(pipe);
            best[0] = std::min(best[0], w);
            best[1] = std::min(best[1], rd);
        }
        unlink(path.c_str());
        if (best[0] < 1e30)
        {
            OzmBenchResult pyWrite, pyRead;
            pyWrite.seconds = best[0];
            pyRead.seconds = best[1];
            pyWrite.megabytes = pyRead.megabytes = run.megabytes;
            pyWrite.ops = pyRead.ops = 1;
            OzmBenchPrint(OzmBenchLabel("vuIffFile%c write %s", wide ? '8' : '4', name), run, write,
                          "python struct + write", pyWrite);
            OzmBenchPrint(OzmBenchLabel("vuIffFile%c read %s", wide ? '8' : '4', name), run, read,
                          "python struct + readinto", pyRead);
        }
    }
    // Printing the sum gives the bytes taken from the blocks a use, so the reads stay in the
    // program.
    std::printf("(sink %zu)\n", sink);
    return 0;
}
