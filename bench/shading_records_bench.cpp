// Save and load of n materials, n file textures and n videos (each texture
// fed by its video, each material using its texture) in a binary file,
// beside reading the same bytes raw from the file. Loading should stay
// within 15x of the raw read.
//
// Arguments: n (20000). BENCH_DIR: where the file goes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/file_texture.h"
#include "geometry/surface_material.h"
#include "geometry/video.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace fs = std::filesystem;

namespace {
// Writes a scene of linked materials, textures and videos to a binary file in a fresh temporary
// directory, then times loading it against a plain read of the same bytes. The save has to come
// first, since both readers use the file its last repeat leaves behind. Failures in any step
// gather in one flag, which decides the exit code.
bool Save(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    OzmStatus status;
    OzmWriterOzm7 writer(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    // FileClose comes first in the expression so that the file is closed even when creating or
    // writing it failed.
    return writer.FileClose() && ok;
}

bool Load(const std::string& path, int expected)
{
    OzmManager* manager = nullptr;
    OzmScene* scene = nullptr;
    {
        // Making the empty manager and scene is kept out of the load's time.
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "read");
    }
    OzmStatus status;
    bool ok = false;
    {
        // The inner scope ends the reader before the manager it refers to is destroyed, and counts
        // its teardown as part of the load.
        OzmReaderOzm7 reader(*manager, nullptr, 0, status);
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
        reader.FileClose();
    }
    // This lasts until the return, so neither the count checks nor destroying the loaded objects
    // is measured.
    OzmBenchUntimed untimed;
    ok = ok && scene->GetVideoCount() == expected && scene->GetMaterialCount() == expected;
    manager->Destroy();
    return ok;
}

size_t ReadRaw(const std::string& path, std::vector<char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    // Each chunk overwrites the last in the same buffer; only the byte total is kept, and a read
    // of 0 ends the loop.
    for (size_t got; (got = std::fread(bytes.data(), 1, bytes.size(), file)) > 0;) total += got;
    std::fclose(file);
    return total;
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const char* where = std::getenv("BENCH_DIR");
    // The temporary path behind c_str() lives until the end of this full expression, long enough
    // for the new path to copy it.
    std::string pattern =
        (fs::path(where ? where : fs::temp_directory_path().c_str()) / "shading-records-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on pattern holds the name of the
    // real directory.
    if (!mkdtemp(pattern.data())) return 1;
    const std::string path = (fs::path(pattern) / "shading.ozm").string();

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    for (int i = 0; i < count; ++i)
    {
        const std::string name = std::to_string(i);
        OzmSurfacePhong* material = OzmSurfacePhong::Create(scene, ("material" + name).c_str());
        OzmFileTexture* texture = OzmFileTexture::Create(scene, ("texture" + name).c_str());
        OzmVideo* video = OzmVideo::Create(scene, ("video" + name).c_str());
        video->SetFileName(("/pictures/p" + name + ".png").c_str());
        texture->ConnectSrcObject(video);
        material->Diffuse.ConnectSrcObject(texture);
    }

    // Three objects per count: the default 20000 gives 60000 operations.
    const OzmBenchRun run{.ops = 3.0 * count, .unit = "object", .repeats = 3, .pick = OzmBenchPick::eMedian};
    bool ok = true;
    gOzmBenchLabelWidth = 46;
    // Save is called before ok is tested, so every repeat does the full work and one failure still
    // sticks.
    const OzmBenchResult saved = OzmBenchMeasure(run, [&] { ok = Save(manager, scene, path) && ok; });
    OzmBenchPrint(OzmBenchLabel("Save %d materials, textures, videos", count), run, saved);
    // The 1 MiB buffer is allocated once, outside the measured reads.
    std::vector<char> bytes(size_t(1) << 20);
    OzmBenchCompare(
        OzmBenchLabel("Load %d materials, textures, videos", count), run, [&] { ok = Load(path, count) && ok; },
        "fread of the file", [&] { ok = ReadRaw(path, bytes) > 0 && ok; });
    std::printf("file: %.1f MiB\n", double(fs::file_size(path)) / (1 << 20));
    manager->Destroy();
    fs::remove_all(pattern);
    if (!ok) std::printf("a step failed\n");
    return ok ? 0 : 1;
}
