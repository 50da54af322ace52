// A scene with one video whose file is embedded on export and extracted on
// import (binary, through files), beside a plain copy of the same file and
// zlib compressing it at level 1, all in the same run. Each direction
// should stay within 1.5x of the copy.
//
// Arguments: the file's size in MiB (200). BENCH_DIR: where the work goes.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/file_texture.h"
#include "geometry/video.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace fs = std::filesystem;

namespace {
bool Export(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    // This makes the writer put the video's bytes into the scene file, which is the work being
    // measured.
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
    OzmWriterOzm7 writer(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    writer.SetIOSettings(settings);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    // FileClose stands on the left so that it runs even after a failed create or write, and its
    // own failure also makes the export fail.
    ok = writer.FileClose() && ok;
    settings->Destroy();
    return ok;
}

// Each import has its own manager, so a repeat starts from an empty scene and leaves the exported
// one untouched.
bool Import(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "read");
    OzmStatus status;
    bool ok = false;
    {
        // The inner scope ends the reader's life before the manager it refers to is destroyed.
        OzmReaderOzm7 reader(*manager, nullptr, 0, status);
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
        reader.FileClose();
    }
    // A successful read is not enough: the scene must hold exactly one video, and the file it
    // names must be on disk. This has to be asked before Destroy takes the scene away.
    ok = ok && scene->GetVideoCount() == 1 && OzmFileExists(scene->GetVideo(0)->GetFileName().Buffer());
    manager->Destroy();
    return ok;
}

// The file's bytes deflated at level 1, read and packed in 1 MiB pieces.
size_t Deflate(const std::string& path, std::vector<unsigned char>& out)
{
    // Zero initialisation matters: null allocator fields tell deflateInit to use zlib's own
    // allocation.
    z_stream stream{};
    deflateInit(&stream, 1);
    std::vector<unsigned char> in(size_t(1) << 20);
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH)
    {
        const size_t got = std::fread(in.data(), 1, in.size(), file);
        // A short read marks the end. A file of exactly 200 MiB fills 200 reads, and a 201st
        // returning 0 bytes then finishes the stream with no input.
        flush = got < in.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = in.data();
        stream.avail_in = unsigned(got);
        // A full output buffer means deflate may hold more, so it is called again until some room
        // is left over. The buffer must not be empty, or that would never happen.
        do {
            stream.next_out = out.data();
            stream.avail_out = unsigned(out.size());
            deflate(&stream, flush);
            // Each round overwrites the same buffer: only the packed size is kept, not the data.
            total += out.size() - stream.avail_out;
        } while (stream.avail_out == 0);
    }
    std::fclose(file);
    deflateEnd(&stream);
    return total;
}
}  // namespace

int main(int argc, char** argv)
{
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* where = std::getenv("BENCH_DIR");
    std::string pattern = (fs::path(where ? where : fs::temp_directory_path().c_str()) / "video-embed-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on the pattern holds the real folder name.
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path work = pattern;
    const std::string video = (work / "movie.mov").string();
    {
        // Video files are compressed already: random bytes stand for one.
        std::vector<char> block(size_t(1) << 20);
        // The fixed seed gives the same file contents on each run with the same size.
        std::mt19937 random(11);
        // The enclosing braces close the stream, flushing its last bytes before the file is copied
        // or embedded.
        std::ofstream out(video, std::ios::binary);
        for (int m = 0; m < mebibytes; ++m)
        {
            for (char& c : block) c = char(random());
            out.write(block.data(), std::streamsize(block.size()));
        }
    }

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    OzmFileTexture* texture = OzmFileTexture::Create(scene, "texture");
    OzmVideo* clip = OzmVideo::Create(scene, "movie");
    clip->SetFileName(video.c_str());
    texture->ConnectSrcObject(clip);

    const std::string path = (work / "out" / "scene.ozm").string();
    const std::string copy = (work / "copy.mov").string();
    fs::create_directories(work / "out");
    // Sizes are given in MiB but rates in MB: 200 MiB counts as 209.7 MB.
    const OzmBenchRun run{.unit = "file", .repeats = 3, .megabytes = double(mebibytes) * 1.048576};
    bool ok = true;
    // The copy is measured first because the later lines are all compared with it. Deleting the
    // old copy is untimed, and the inner braces end that pause before the copy begins.
    const OzmBenchResult copied = OzmBenchMeasure(run, [&] {
        {
            OzmBenchUntimed untimed;
            fs::remove(copy);
        }
        // With ok on the right, the step still runs after an earlier failure, and a later success
        // cannot hide that failure.
        ok = OzmFileCopy(copy.c_str(), video.c_str()) && ok;
    });
    // Allocated once outside the measurement, so the zlib time does not include it.
    std::vector<unsigned char> packed(size_t(1) << 20);
    const OzmBenchResult zlib = OzmBenchMeasure(run, [&] { ok = Deflate(video, packed) > 0 && ok; });
    gOzmBenchLabelWidth = 44;
    OzmBenchPrint("zlib level 1 of the file", run, zlib, "file copy", copied);
    OzmBenchCompare(
        OzmBenchLabel("Export embedding one %d MiB video", mebibytes), run,
        [&] {
            {
                OzmBenchUntimed untimed;
                fs::remove(path);
            }
            ok = Export(manager, scene, path) && ok;
        },
        "file copy", copied);
    // Import reads the scene file that the last export left behind, so this comparison must follow
    // the export one.
    OzmBenchCompare(
        OzmBenchLabel("Import extracting one %d MiB video", mebibytes), run,
        [&] {
            {
                OzmBenchUntimed untimed;
                // Clearing the folder beside the scene file makes each repeat extract into a fresh
                // place instead of meeting the previous repeat's files.
                fs::remove_all(work / "out" / "scene.ozd");
            }
            ok = Import(path) && ok;
        },
        "file copy", copied);
    manager->Destroy();
    fs::remove_all(work);
    // Failures do not stop the run, so the timings above are printed regardless; this message and
    // the exit code tell whether they count.
    if (!ok) std::printf("a step failed\n");
    return ok ? 0 : 1;
}
