// A 1M-quad mesh with float-precision points, per-corner normals, UVs with
// their index and per-polygon materials, saved and loaded as a binary
// version-7 file with and without array compression, with one codec thread
// and with the machine's threads. Beside them in the same run: a bare zlib
// loop inflating, on one thread, the very streams the compressed file
// holds. Prints wall times (best of the rounds) and the ratios
// compressed save / uncompressed save and compressed load / bare inflate.
//
//   compressed_mesh_bench [--side N] [--rounds R] [--dump DIR]
//
// --dump writes the mesh's arrays as raw little-endian files into DIR for
// bench/compressed_mesh_usd_bench.py, which times usd-core on them. Lines
// starting with "RESULT" are for that script.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <zlib.h>

#include "base/ozm_task_pool.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A small deterministic jitter in [-0.5, 0.5).
double Jitter(uint32_t i)
{
    // Each shift-xor and each multiplication by an odd number can be undone in 32 bits, so
    // different inputs give different results. Zero stays zero and comes out as -0.5.
    i ^= i >> 16;
    i *= 0x7feb352dU;
    i ^= i >> 15;
    i *= 0x846ca68bU;
    i ^= i >> 16;
    // Dividing by 2^32 puts the largest value, 4294967295, just below 1, so the upper bound 0.5 is
    // not reached.
    return double(i) / 4294967296.0 - 0.5;
}

// Tightly packed copies of the mesh data: three doubles per point, three per corner for normals,
// two per point for UVs, and four corner indices per quad. The doubles hold values already rounded
// to float.
struct Arrays
{
    std::vector<double> points, normals, uvs;
    std::vector<int> polygonVertices, uvIndices;
};

// Adds the mesh to the scene under a new node and fills bare from the finished mesh, so both
// describe the same data. Points come first, then polygons, then layer elements, since the later
// steps read the points and size their arrays by the corner count. Side 1000 gives 1002001 points
// and 4000000 corners.
OzmMesh* BuildMesh(OzmScene* scene, int side, Arrays& bare)
{
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    // The loops below keep using this pointer, so the points are sized once, before it is taken.
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x)
        {
            // The point's index seeds the jitter. The offset and the factor 3 below give y and z
            // other seeds than x, so the axes do not move together. A shift in x or y is at most
            // 0.1, too little for neighbours one unit apart to swap places.
            const uint32_t i = uint32_t(y * row + x);
            // Values that came from single-precision data, as most do.
            points[i] = OzmVector4(float(x + 0.2 * Jitter(i)), float(y + 0.2 * Jitter(i + 7777777u)),
                                   float(std::sin(x * 0.05) * std::cos(y * 0.03) * 10.0 + 0.05 * Jitter(i * 3u)), 0);
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            mesh->BeginPolygon();
            // Corners go round the quad: with side 1000 the first one is 0, 1, 1002, 1001.
            mesh->AddPolygon(y * row + x);
            mesh->AddPolygon(y * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x);
            mesh->EndPolygon();
        }
    // Valid only once all polygons are closed: four corners per quad, listed in polygon order.
    const int corners = mesh->GetPolygonVertexCount();
    const int* vertices = mesh->GetPolygonVertices();
    mesh->CreateLayer();
    OzmLayer* layer = mesh->GetLayer(0);

    auto* normals = OzmLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    normals->GetDirectArray().Resize(corners);
    // Each layer array here is resized first, then locked, filled through the raw pointer and
    // released before the layer gets the element.
    OzmVector4* n = static_cast<OzmVector4*>(normals->GetDirectArray().GetLocked(OzmLayerElementArray::eWriteLock));
    for (int c = 0; c < corners; ++c)
    {
        const OzmVector4& p = points[vertices[c]];
        // Follows the slope of the sine surface roughly, from the point's position alone, so all
        // corners at one point share a normal. With nz at 1 the length is at least 1 and the
        // division below cannot hit zero.
        double nx = -std::cos(p[0] * 0.05) * 0.5, ny = std::sin(p[1] * 0.03) * 0.3, nz = 1.0;
        double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        n[c] = OzmVector4(float(nx / length), float(ny / length), float(nz / length), 0);
    }
    normals->GetDirectArray().Release(reinterpret_cast<void**>(&n));
    layer->SetNormals(normals);

    auto* uvs = OzmLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    uvs->GetDirectArray().Resize(row * row);
    OzmVector2* uv = static_cast<OzmVector2*>(uvs->GetDirectArray().GetLocked(OzmLayerElementArray::eWriteLock));
    // One UV per point rather than per corner, which is why the index array below can be a plain
    // copy of the polygon vertices. Jitter at the border can push a value slightly outside 0 to 1.
    for (int i = 0; i < row * row; ++i) uv[i] = OzmVector2(float(points[i][0] / side), float(points[i][1] / side));
    uvs->GetDirectArray().Release(reinterpret_cast<void**>(&uv));
    uvs->GetIndexArray().Resize(corners);
    int* indices = static_cast<int*>(uvs->GetIndexArray().GetLocked(OzmLayerElementArray::eWriteLock));
    std::memcpy(indices, vertices, size_t(corners) * sizeof(int));
    uvs->GetIndexArray().Release(reinterpret_cast<void**>(&indices));
    layer->SetUVs(uvs);

    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    materials->GetIndexArray().Resize(mesh->GetPolygonCount());
    int* ids = static_cast<int*>(materials->GetIndexArray().GetLocked(OzmLayerElementArray::eWriteLock));
    // Runs of 1000 polygons share an id and the ids cycle through 0 to 3: polygon 3999 gets 3,
    // polygon 4000 gets 0 again.
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) ids[p] = (p / 1000) % 4;
    materials->GetIndexArray().Release(reinterpret_cast<void**>(&ids));
    layer->SetMaterials(materials);

    // The same arrays bare, for the usd-core comparison.
    bare.points.resize(size_t(row) * row * 3);
    bare.uvs.resize(size_t(row) * row * 2);
    for (size_t i = 0; i < size_t(row) * row; ++i)
    {
        for (int k = 0; k < 3; ++k) bare.points[i * 3 + size_t(k)] = points[i][k];
        // The same division and rounding to float as for the layer's UVs, so the two copies hold
        // equal values.
        bare.uvs[i * 2] = double(float(points[i][0] / side));
        bare.uvs[i * 2 + 1] = double(float(points[i][1] / side));
    }
    bare.polygonVertices.assign(vertices, vertices + corners);
    bare.uvIndices = bare.polygonVertices;
    bare.normals.resize(size_t(corners) * 3);
    // The normals are read back from the layer instead of being computed again. The casts are
    // there because locking and releasing need a non-const array and pointer.
    const OzmVector4* written =
        static_cast<const OzmVector4*>(const_cast<OzmLayerElementArrayTemplate<OzmVector4>&>(normals->GetDirectArray())
                                           .GetLocked(OzmLayerElementArray::eReadLock));
    for (size_t c = 0; c < size_t(corners); ++c)
        for (int k = 0; k < 3; ++k) bare.normals[c * 3 + size_t(k)] = written[c][k];
    const_cast<OzmLayerElementArrayTemplate<OzmVector4>&>(normals->GetDirectArray())
        .Release(reinterpret_cast<void**>(const_cast<OzmVector4**>(&written)));
    return mesh;
}

// Makes its own settings object for each call and destroys it, so repeated rounds do not pile them
// up under the manager. That setup is part of the measured time. The file is closed whether or not
// writing worked, and a failure is printed as well as returned.
bool Save(OzmManager* manager, OzmScene* scene, const std::string& path, bool compress)
{
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", compress);
    OzmWriterOzm7 writer(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    writer.SetIOSettings(settings);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    writer.FileClose();
    settings->Destroy();
    if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
    return ok;
}

// Builds a fresh manager and scene for each call, so no round reads into a scene that already has
// content. Creating and destroying them counts towards the load time.
bool Load(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    OzmReaderOzm7 reader(*manager, nullptr, 0, status);
    bool ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
    reader.FileClose();
    if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
    manager->Destroy();
    return ok;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the highest byte first and shifts it up: bytes 4C 1D give 0x1D4C, or 7500. The cast to
// uint8_t keeps bytes above 127 from being sign-extended. There is no range check, so at + width
// must lie within bytes.
uint64_t LoadLE(const std::string& bytes, size_t at, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A compressed array as the file holds it.
struct Stream
{
    // Points into the string the file was read into, which must outlive the stream and stay
    // unchanged.
    const unsigned char* data;
    size_t size;
    size_t inflated;
};

// Every compressed array value of a binary file, by a walk of its records.
void FindStreams(const std::string& file, size_t at, size_t limit, int width, std::vector<Stream>& out)
{
    while (at < limit)
    {
        // A record starts with three fields of width bytes: the absolute offset of its end, the
        // number of its values and their length in bytes. A zero end marks the close of a list of
        // siblings.
        uint64_t end = LoadLE(file, at, width);
        if (end == 0) return;
        uint64_t count = LoadLE(file, at + size_t(width), width);
        uint64_t length = LoadLE(file, at + 2 * size_t(width), width);
        // Skips the three fields, the byte with the name's length and the name. At width 4 and a
        // 7-character name the values start 20 bytes into the record.
        size_t list = at + 3 * size_t(width) + 1 + uint8_t(file[at + 3 * size_t(width)]);
        size_t value = list;
        for (uint64_t v = 0; v < count; ++v)
        {
            char code = file[value];
            int element = OzmIOArrayElementSize(code);
            if (element > 0)
            {
                uint64_t elements = LoadLE(file, value + 1, 4);
                // The byte length is split: the low 32 bits at offset 9, and 24 more bits at
                // offset 6, beside the encoding byte at 5. A low part of 5 with a high part of 1
                // means 4294967301 bytes.
                uint64_t bytes = LoadLE(file, value + 9, 4) | (LoadLE(file, value + 6, 3) << 32);
                if (file[value + 5] == 1)
                    out.push_back({reinterpret_cast<const unsigned char*>(file.data()) + value + 13, size_t(bytes),
                                   size_t(elements) * size_t(element)});
                // The header takes 13 bytes, and the stored length applies to compressed and plain
                // arrays alike, so both are stepped over the same way.
                value += 13 + bytes;
            }
            else if (code == 'S' || code == 'R')
                value += 5 + LoadLE(file, value + 1, 4);
            else
                value += code == 'C' || code == 'Z' ? 2 : code == 'Y' ? 3 : code == 'I' || code == 'F' ? 5 : 9;
        }
        // Whatever lies between the values and the record's end is its nested records. When the
        // two meet there are none.
        if (list + length < end) FindStreams(file, list + length, end, width, out);
        at = end;
    }
}

// The bare zlib loop: every stream inflated on this thread.
double BareInflate(const std::vector<Stream>& streams, std::vector<unsigned char>& buffer)
{
    auto start = Clock::now();
    for (const Stream& s : streams)
    {
        // The buffer belongs to the caller and only grows, so later rounds run without allocating.
        if (buffer.size() < s.inflated) buffer.resize(s.inflated);
        // uncompress takes the room available here and overwrites it with the bytes produced, so
        // it is set anew for each stream and then compared with the expected size.
        uLongf size = uLongf(s.inflated);
        if (uncompress(buffer.data(), &size, s.data, uLong(s.size)) != Z_OK || size != s.inflated)
            std::printf("bare inflate failed\n");
    }
    return Seconds(start);
}

// Keeps the shortest round, the one least disturbed by other work on the machine. rounds must be
// at least 1, or the starting value 1e30 comes back; main clamps its option for this.
template <class F>
double Best(int rounds, F&& body)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        auto start = Clock::now();
        body();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Writes the memory as it is, with no header or count, so T must be a plain number type and a
// reader has to know type and shape beforehand.
template <class T>
void Dump(const std::filesystem::path& folder, const char* name, const std::vector<T>& values)
{
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
}

// The first number in the file is the one-minute average. Where the file is absent or unreadable
// the result is -1.
double LoadAverage()
{
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}
}  // namespace

int main(int argc, char** argv)
{
    int side = 1000;
    int rounds = 3;
    std::string dump;
    // Options are read in pairs, so a last option without a value is ignored, as is a pair with an
    // unknown name.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        std::string option = argv[i];
        if (option == "--side")
            side = std::atoi(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--dump")
            dump = argv[i + 1];
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ozm-compressed-mesh-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directory(folder);
    const std::string rawPath = (folder / "raw.ozm").string();
    const std::string packedPath = (folder / "packed.ozm").string();

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    Arrays bare;
    BuildMesh(scene, side, bare);
    if (!dump.empty())
    {
        std::filesystem::create_directories(dump);
        Dump(dump, "points.f64", bare.points);
        Dump(dump, "normals.f64", bare.normals);
        Dump(dump, "uvs.f64", bare.uvs);
        Dump(dump, "polygon_vertices.i32", bare.polygonVertices);
        Dump(dump, "uv_indices.i32", bare.uvIndices);
    }

    const int machine = OzmTaskPool::MachineThreads();
    std::printf("%d x %d quads, %d machine threads, load average %.2f at start, best of %d rounds\n", side, side,
                machine, LoadAverage(), rounds);
    std::printf("%-44s %10s %10s %8s\n", "", "seconds", "peer", "ratio");
    std::vector<unsigned char> buffer;
    // Each pass saves before it loads, because the loads and the stream walk read the files the
    // last save round left. The bare inflate stays on one thread in both passes, so its ratio in
    // the second also shows what the extra threads bring.
    for (int threads : {1, machine})
    {
        OzmIOSetArrayThreads(threads);
        const double saveRaw = Best(rounds, [&] { Save(manager, scene, rawPath, false); });
        const double savePacked = Best(rounds, [&] { Save(manager, scene, packedPath, true); });
        const double loadRaw = Best(rounds, [&] { Load(rawPath); });
        const double loadPacked = Best(rounds, [&] { Load(packedPath); });
        const std::string packed = ReadWhole(packedPath);
        std::vector<Stream> streams;
        // The version is stored in the 4 bytes at offset 23 and the first record follows at 27.
        // From 7500 on the record fields are 8 bytes wide, before that 4.
        const int width = LoadLE(packed, 23, 4) >= 7500 ? 8 : 4;
        FindStreams(packed, 27, packed.size(), width, streams);
        size_t inflatedBytes = 0, streamBytes = 0;
        for (const Stream& s : streams) inflatedBytes += s.inflated, streamBytes += s.size;
        const double inflate = Best(rounds, [&] { BareInflate(streams, buffer); });

        std::printf("%d thread%s (load average %.2f)\n", threads, threads == 1 ? "" : "s", LoadAverage());
        std::printf("  %-42s %10.3f\n", "save, uncompressed", saveRaw);
        std::printf("  %-42s %10.3f %10.3f %7.2fx  uncompressed save\n", "save, compressed", savePacked, saveRaw,
                    savePacked / saveRaw);
        std::printf("  %-42s %10.3f\n", "load, uncompressed", loadRaw);
        std::printf("  %-42s %10.3f %10.3f %7.2fx  bare zlib inflate, 1 thread\n", "load, compressed", loadPacked,
                    inflate, loadPacked / inflate);
        std::printf("  %zu compressed arrays, %.1f MB inflated from %.1f MB; files %.1f MB raw, %.1f MB compressed\n",
                    streams.size(), inflatedBytes / 1e6, streamBytes / 1e6,
                    double(std::filesystem::file_size(rawPath)) / 1e6, double(packed.size()) / 1e6);
        std::printf("RESULT threads=%d save_raw=%.4f save_compressed=%.4f load_raw=%.4f load_compressed=%.4f "
                    "bare_inflate=%.4f\n",
                    threads, saveRaw, savePacked, loadRaw, loadPacked, inflate);
    }
    OzmIOSetArrayThreads(0);
    manager->Destroy();
    rusage usage;
    // Linux reports ru_maxrss in kilobytes, hence the division by 1024. It is the peak of the
    // whole process, including building the mesh and the bare copies.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size of the run %.0f MB\n", usage.ru_maxrss / 1024.0);
    std::filesystem::remove_all(folder);
    return 0;
}
