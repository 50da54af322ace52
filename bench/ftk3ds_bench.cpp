// The 3DS chunk toolkit over a file of many meshes, written here with the
// chunk builder: the header tree alone, and the tree with every
// POINT_ARRAY, FACE_ARRAY and TEX_VERTS decoded, next to reading the
// file's bytes raw and, where Assimp is installed, next to Assimp importing
// the same file. Arguments: meshes and faces per mesh (2000 and 2800 by
// default, about 100 MB).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "support/chunk_builder_3ds.h"

#ifdef OZM_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {
// Writes a 3DS file of equal meshes, then times three ways through it: plain fread, the toolkit's
// chunk tree, and the tree with the geometry arrays decoded. The file goes out mesh by mesh with
// two outer sizes left at zero, which are filled in by seeking back at the end. Each timed
// function opens and closes the file itself and returns a count, which is summed so that the work
// has a visible use. The file is removed after the last measurement.
void WriteScene(const std::string& path, int meshes, int faces)
{
    // Faces form a strip in which two successive faces share a starting vertex. With 2800 faces
    // there are 1402 vertices, and the last face uses 1399, 1400 and 1401. The counts are stored
    // in 16 bits, so faces per mesh must not pass 65535.
    const int vertices = faces / 2 + 2;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(1);
    ChunkBuilder3ds b;
    // The top and MDATA sizes are patched once the meshes are written.
    b.Header(0x4D4D, 0).Begin(0x0002).U32(3).End().Header(0x3D3D, 0);
    uint64_t total = b.Size();
    std::fwrite(b.Data().data(), 1, b.Size(), out);
    // Emptying the builder after each write keeps one mesh in memory and makes the next Size count
    // new bytes alone.
    b.Take();
    for (int m = 0; m < meshes; ++m)
    {
        b.Begin(0x4000).Str("mesh" + std::to_string(m)).Begin(0x4100);
        b.Begin(0x4110).U16(uint16_t(vertices));
        for (int v = 0; v < vertices; ++v) b.Point(float(v), float(m), float(v & 7));
        b.End();
        b.Begin(0x4140).U16(uint16_t(vertices));
        for (int v = 0; v < vertices; ++v) b.F32(float(v) / float(vertices)).F32(0.5f);
        b.End();
        b.Begin(0x4120).U16(uint16_t(faces));
        for (int f = 0; f < faces; ++f) b.U16(uint16_t(f / 2)).U16(uint16_t(f / 2 + 1)).U16(uint16_t(f / 2 + 2)).U16(7);
        b.End();
        b.End().End();
        total += b.Size();
        std::fwrite(b.Data().data(), 1, b.Size(), out);
        b.Take();
    }
    // A chunk's size includes its own header of a 2-byte tag and a 4-byte size. The top header
    // takes 6 bytes and the first small chunk 10, so the second outer chunk starts at 16 and its
    // size field lies at 18; the top one's lies at 2.
    const uint32_t top = uint32_t(total), mdata = uint32_t(total - 16);
    std::fseek(out, 2, SEEK_SET);
    std::fwrite(&top, 4, 1, out);
    std::fseek(out, 18, SEEK_SET);
    std::fwrite(&mdata, 4, 1, out);
    std::fclose(out);
}

// Builds the chunk tree and, when asked, decodes the arrays under it. Returns the number of
// vertices, faces and texture coordinates decoded, or 0 for the tree alone.
size_t ReadTree(const std::string& path, bool decode)
{
    Ftk3dsLock lock;
    Ftk3dsFile* file = Ftk3dsOpenFile(path.c_str(), "rb");
    Ftk3dsDatabase* db = nullptr;
    Ftk3dsInitDatabase(&db);
    Ftk3dsCreateDatabase(file, db);
    size_t values = 0;
    if (decode)
    {
        Ftk3dsChunk* mdata = nullptr;
        Ftk3dsFindChunk(db->top, 0x3D3D, &mdata);
        // Walks three levels below the found chunk: named object, mesh, arrays. If the chunk was
        // not found the loop does not run. A default mesh adds 1402 + 2800 + 1402 = 5604 values.
        for (Ftk3dsChunk* named = mdata ? mdata->children : nullptr; named; named = named->next)
            for (Ftk3dsChunk* mesh = named->children; mesh; mesh = mesh->next)
                for (Ftk3dsChunk* c = mesh->children; c; c = c->next)
                {
                    void* record = Ftk3dsReadChunkData(c);
                    if (c->tag == 0x4110) values += static_cast<Ftk3dsPointArrayRecord*>(record)->vertices;
                    if (c->tag == 0x4120) values += static_cast<Ftk3dsFaceArrayRecord*>(record)->faces;
                    if (c->tag == 0x4140) values += static_cast<Ftk3dsTexVertsRecord*>(record)->numCoords;
                    // Releasing each record at once keeps the decoded data of one chunk in memory
                    // instead of that of the whole file.
                    Ftk3dsReleaseLoadedData(c);
                }
    }
    // The error state belongs to the toolkit, not to this file, so it is reported here and cleared
    // below before the next pass.
    if (Ftk3dsErrorPending()) std::fprintf(stderr, "toolkit: %s\n", Ftk3dsLastErrorText());
    Ftk3dsReleaseDatabase(&db);
    Ftk3dsCloseAllFiles();
    Ftk3dsClearErrors();
    return values;
}

// Reads in 1 MiB pieces without looking at them, which gives the lower bound for anything that
// must read the whole file.
size_t ReadRaw(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) total += got;
    std::fclose(in);
    return total;
}
}  // namespace

int main(int argc, char** argv)
{
    const int meshes = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int faces = argc > 2 ? std::atoi(argv[2]) : 2800;
    const std::string path = (std::filesystem::temp_directory_path() / "ozm-ftk3ds-bench.3ds").string();
    WriteScene(path, meshes, faces);
    const double megabytes = double(std::filesystem::file_size(path)) / 1e6;
    std::printf("%d meshes of %d faces: %.1f MB\n", meshes, faces, megabytes);

    OzmBenchRun run;
    run.repeats = 5;
    run.megabytes = megabytes;
    size_t sink = 0;
    // Measured once and used for both toolkit rows.
    const OzmBenchResult raw = OzmBenchMeasure(run, [&] { sink += ReadRaw(path); });
    const OzmBenchResult tree = OzmBenchMeasure(run, [&] { sink += ReadTree(path, false); });
    const OzmBenchResult decoded = OzmBenchMeasure(run, [&] { sink += ReadTree(path, true); });
    OzmBenchPrint("Header tree", run, tree, "fread of the whole file", raw);
    OzmBenchPrint("Header tree, arrays decoded", run, decoded, "fread of the whole file", raw);
#ifdef OZM_BENCH_ASSIMP
    OzmBenchRun peerRun = run;
    peerRun.repeats = 3;
    const OzmBenchResult assimp = OzmBenchMeasure(peerRun, [&] {
        Assimp::Importer importer;
        // The zero asks for no postprocessing steps, so import alone is timed.
        const aiScene* scene = importer.ReadFile(path, 0);
        sink += scene ? scene->mNumMeshes : 0;
    });
    OzmBenchPrint("Header tree, arrays decoded", run, decoded, "Assimp ReadFile", assimp);
#else
    std::printf("Assimp: not installed (libassimp-dev), no peer row\n");
#endif
    std::filesystem::remove(path);
    // The exit status is 0 when something was counted and 1 when nothing was.
    return sink == 0;
}
