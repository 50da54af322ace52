// Version-7 files of a 1M-quad mesh with normals, two UV sets, colours and
// by-polygon materials: save and load, binary with and without array
// compression, next to the codec writing and reading the same arrays bare.
// Before them, the completion of sparse blend-shape targets after an import:
// 10 and 100 relative targets of a 100k-point mesh, whose time per target
// should stay flat, next to a plain loop copying the points into a
// std::vector per target and adding its offsets. Last, a mesh of 1M
// triangles with per-corner normals and UVs saved and loaded as a
// version-6 file, next to the same mesh as a version-7 file. An argument
// "targets", "files" or "v6" runs one part alone.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/blend_shape.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// A grid of side x side quads.
OzmMesh* BuildGrid(OzmScene* scene, int side)
{
    // The mesh hangs on a node below the scene's root, which makes it part of the scene that the
    // writers are given.
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    // A row has one point more than it has quads: side 1000 gives 1001 x 1001 = 1002001 points,
    // and side 316 gives 100489, the 100k points of the target runs.
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    // The pointer is taken after InitControlPoints, which sets up the array it points into, and is
    // then written without bounds checks.
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) points[y * row + x] = OzmVector4(x, y, (x * y) % 7, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // The corners go around the quad. With side 1000 the first quad is 0, 1, 1002, 1001.
            mesh->BeginPolygon();
            mesh->AddPolygon(y * row + x);
            mesh->AddPolygon(y * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x);
            mesh->EndPolygon();
        }
    return mesh;
}

// The mesh must already have its polygons and no layers: the arrays are sized from its counts, and
// the layers created here are fetched as numbers 0 and 1.
void AddElements(OzmMesh* mesh)
{
    mesh->CreateLayer();
    OzmLayer* layer = mesh->GetLayer(0);
    const int corners = mesh->GetPolygonVertexCount();
    const int polygons = mesh->GetPolygonCount();
    auto* normals = OzmLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    normals->GetDirectArray().Resize(corners);
    layer->SetNormals(normals);
    for (const char* name : {"map1", "map2"})
    {
        auto* uvs = OzmLayerElementUV::Create(mesh, name);
        uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        // One UV per control point, with an index per corner that leads to it. The indices are
        // therefore a copy of the polygon vertices, a fact MakeBare relies on.
        uvs->GetDirectArray().Resize(mesh->GetControlPointsCount());
        uvs->GetIndexArray().Resize(corners);
        // The indices are written through a locked pointer, which must be handed back with Release
        // once the loop is done.
        int* indices = static_cast<int*>(uvs->GetIndexArray().GetLocked(OzmLayerElementArray::eWriteLock));
        for (int i = 0; i < corners; ++i) indices[i] = mesh->GetPolygonVertices()[i];
        uvs->GetIndexArray().Release(reinterpret_cast<void**>(&indices));
        // A layer takes one element through SetUVs, so map1 goes to layer 0 and map2, finding that
        // place taken, needs a second layer.
        if (!layer->GetUVs())
            layer->SetUVs(uvs);
        else
        {
            mesh->CreateLayer();
            mesh->GetLayer(1)->SetUVs(uvs);
        }
    }
    auto* colors = OzmLayerElementVertexColor::Create(mesh, "");
    colors->SetMappingMode(OzmLayerElement::eByControlPoint);
    colors->GetDirectArray().Resize(mesh->GetControlPointsCount());
    layer->SetVertexColors(colors);
    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // One index per polygon, not per corner: a million entries for the million quads, against four
    // million normals.
    materials->GetIndexArray().Resize(polygons);
    layer->SetMaterials(materials);
}

// side x side quads, each cut in two triangles, with per-corner normals
// and one UV set by index.
OzmMesh* BuildTriangles(OzmScene* scene, int side)
{
    OzmMesh* mesh = OzmMesh::Create(scene, "triangles");
    OzmNode* node = OzmNode::Create(scene, "triangles");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) points[y * row + x] = OzmVector4(x, y, (x * y) % 7, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int half = 0; half < 2; ++half)
            {
                mesh->BeginPolygon();
                mesh->AddPolygon(y * row + x);
                // Both halves start at the quad's first point and share its diagonal. With side
                // 708 the first quad gives 0, 1, 710 and then 0, 710, 709, and the whole grid 2 *
                // 708 * 708 = 1002528 triangles.
                mesh->AddPolygon(half ? (y + 1) * row + x + 1 : y * row + x + 1);
                mesh->AddPolygon(half ? (y + 1) * row + x : (y + 1) * row + x + 1);
                mesh->EndPolygon();
            }
    mesh->CreateLayer();
    OzmLayer* layer = mesh->GetLayer(0);
    const int corners = mesh->GetPolygonVertexCount();
    auto* normals = OzmLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    normals->GetDirectArray().Resize(corners);
    layer->SetNormals(normals);
    auto* uvs = OzmLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // Same layout as in AddElements: a UV per control point, reached from each corner by that
    // point's number.
    uvs->GetDirectArray().Resize(mesh->GetControlPointsCount());
    uvs->GetIndexArray().Resize(corners);
    int* indices = static_cast<int*>(uvs->GetIndexArray().GetLocked(OzmLayerElementArray::eWriteLock));
    for (int i = 0; i < corners; ++i) indices[i] = mesh->GetPolygonVertices()[i];
    uvs->GetIndexArray().Release(reinterpret_cast<void**>(&indices));
    layer->SetUVs(uvs);
    return mesh;
}

// A binary file of either version; the writer and reader set up untimed.
template <class Writer>
void SaveAs(OzmManager* manager, OzmScene* scene, const std::string& path, int mode, int id)
{
    // The status is declared before the writer that is constructed with it, so it outlives the
    // writer and can still be read for the message at the end.
    OzmStatus status;
    // The optional lets the writer be constructed inside the untimed block and yet live on into
    // the timed part.
    std::optional<Writer> writer;
    {
        OzmBenchUntimed untimed;
        writer.emplace(*manager, nullptr, mode, id, status);
    }
    // Write is skipped when the file could not be created. Closing runs in either case and counts
    // towards the time, as does creating the file.
    bool ok = writer->FileCreate(path.c_str()) && writer->Write(scene);
    writer->FileClose();
    OzmBenchUntimed untimed;
    // The explicit reset matters: locals are destroyed in reverse order, so without it the untimed
    // guard would end first and the writer's destruction would be timed.
    writer.reset();
    if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
}

template <class Reader>
void LoadAs(const std::string& path)
{
    // Each load gets a manager and an empty scene of its own, so nothing left by an earlier repeat
    // can affect it.
    OzmManager* manager;
    OzmScene* scene;
    OzmStatus status;
    std::optional<Reader> reader;
    {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "");
        reader.emplace(*manager, nullptr, 0, status);
    }
    bool ok = reader->FileOpen(path.c_str()) && reader->Read(scene);
    reader->FileClose();
    OzmBenchUntimed untimed;
    // The reader was constructed from this manager, so it goes before the manager is destroyed.
    reader.reset();
    // Both are checked, because an error may be recorded in the status even when the calls report
    // success.
    if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
    manager->Destroy();
}

// Setting up the writer or reader and the managers around them does not
// count, in these and in the bare ones.
void SaveScene(OzmManager* manager, OzmScene* scene, const std::string& path, bool compress)
{
    OzmStatus status;
    OzmIOSettings* settings;
    std::optional<OzmWriterOzm7> writer;
    {
        OzmBenchUntimed untimed;
        settings = OzmIOSettings::Create(manager, "out");
        // Compression is chosen through this property, so it is set before the writer receives the
        // settings and starts the file.
        settings->SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", compress);
        writer.emplace(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        writer->SetIOSettings(settings);
    }
    bool ok = writer->FileCreate(path.c_str()) && writer->Write(scene);
    writer->FileClose();
    OzmBenchUntimed untimed;
    // The writer holds no further use for the settings once it is gone, so it is reset before they
    // are destroyed.
    writer.reset();
    settings->Destroy();
    if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
}

// No compression flag is passed: the same call loads the raw and the compressed file, whichever
// SaveScene wrote last.
void LoadScene(const std::string& path)
{
    OzmManager* manager;
    OzmScene* scene;
    OzmStatus status;
    std::optional<OzmReaderOzm7> reader;
    {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "");
        reader.emplace(*manager, nullptr, 0, status);
    }
    bool ok = reader->FileOpen(path.c_str()) && reader->Read(scene);
    reader->FileClose();
    OzmBenchUntimed untimed;
    reader.reset();
    if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
    manager->Destroy();
}

// The arrays of the mesh record, bare.
struct Bare
{
    std::vector<double> points, normals, normalsW, uvs, colors;
    std::vector<int> polygonVertices, uvIndices, materials;
};

// The lengths follow the mesh, but the doubles are constant fills rather than its values; the
// polygon vertices are the one array copied from it. For the 1M-quad mesh this makes 3006003
// doubles of points and 12000000 of normals.
Bare MakeBare(const OzmMesh* mesh)
{
    Bare bare;
    const int points = mesh->GetControlPointsCount();
    const int corners = mesh->GetPolygonVertexCount();
    bare.points.assign(size_t(points) * 3, 1.0);
    bare.normals.assign(size_t(corners) * 3, 0.5);
    bare.normalsW.assign(size_t(corners), 1.0);
    bare.uvs.assign(size_t(points) * 2, 0.25);
    bare.colors.assign(size_t(points) * 4, 1.0);
    bare.polygonVertices.assign(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + corners);
    // AddElements gave each corner its control point as UV index, so the two arrays are equal.
    bare.uvIndices = bare.polygonVertices;
    bare.materials.assign(size_t(mesh->GetPolygonCount()), 0);
    return bare;
}

void WriteBare(const Bare& bare, const std::string& path, bool compress)
{
    OzmStatus status;
    std::optional<OzmIO> io;
    {
        OzmBenchUntimed untimed;
        // The codec object is created and configured before the file is, and outside the timing,
        // so that the timed part begins with creating the file.
        io.emplace(OzmIO::BinaryLarge, status);
        io->SetVersion7Mode(true);
        io->SetCompressArrays(compress);
        io->SetCompressionLevel(1);
    }
    if (!io->CreateProjectFile(path.c_str(), nullptr, true)) return;
    // Each array becomes one field: the name is opened, the array written and the field closed
    // again before the next one starts.
    auto doubles = [&](const char* name, const std::vector<double>& values) {
        io->BeginFieldWrite(name);
        io->WriteArrayDouble(int(values.size()), values.data());
        io->EndFieldWrite();
    };
    auto ints = [&](const char* name, const std::vector<int>& values) {
        io->BeginFieldWrite(name);
        io->WriteArrayInt(int(values.size()), values.data());
        io->EndFieldWrite();
    };
    doubles("Vertices", bare.points);
    ints("PolygonVertexIndex", bare.polygonVertices);
    doubles("Normals", bare.normals);
    doubles("NormalsW", bare.normalsW);
    // The same UV arrays are written twice under the same names, to match the mesh's two sets;
    // ReadBare asks for each name twice in turn.
    for (int i = 0; i < 2; ++i)
    {
        doubles("UV", bare.uvs);
        ints("UVIndex", bare.uvIndices);
    }
    doubles("Colors", bare.colors);
    ints("Materials", bare.materials);
    io->CloseProject();
    OzmBenchUntimed untimed;
    io.reset();
}

void ReadBare(const std::string& path)
{
    OzmStatus status;
    std::optional<OzmIO> io;
    {
        OzmBenchUntimed untimed;
        io.emplace(OzmIO::BinaryLarge, status);
        io->SetVersion7Mode(true);
    }
    if (!io->OpenProject(path.c_str(), nullptr)) return;
    long long total = 0;
    // The doubles are read first and the integers after them, so fields are requested by name and
    // not in the order WriteBare wrote them. A name that is not found is passed over.
    for (const char* name : {"Vertices", "Normals", "NormalsW", "UV", "UV", "Colors"})
        if (io->BeginFieldRead(name))
        {
            int count = 0;
            // The returned array is ignored; reading it is the work being timed, and the count
            // feeds the check at the end.
            io->ReadArrayDouble(count);
            total += count;
            io->EndFieldRead();
        }
    for (const char* name : {"PolygonVertexIndex", "UVIndex", "UVIndex", "Materials"})
        if (io->BeginFieldRead(name))
        {
            int count = 0;
            io->ReadArrayInt(count);
            total += count;
            io->EndFieldRead();
        }
    io->CloseProject();
    OzmBenchUntimed untimed;
    io.reset();
    // Without this message, a run in which no field was found would look like a very fast read.
    if (total == 0) std::printf("bare read found nothing\n");
}

// Making the scene does not count.
void CompleteTargets(int targets, int side)
{
    // The manager and scene are declared outside the block because the timed call and the final
    // cleanup both need them after the untimed setup ends.
    OzmManager* manager;
    OzmScene* scene;
    {
        OzmBenchUntimed untimed;
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "");
        OzmMesh* mesh = BuildGrid(scene, side);
        OzmBlendShape* blend = OzmBlendShape::Create(scene, "");
        mesh->AddDeformer(blend);
        const int points = mesh->GetControlPointsCount();
        for (int t = 0; t < targets; ++t)
        {
            OzmShape* shape = OzmShape::Create(scene, "");
            shape->SetLegacyStyle(false);
            // A sparse target moving every tenth point.
            const int moved = points / 10;
            shape->SetControlPointIndicesCount(moved);
            // The indices are filled in place through the shape's own array, after the count above
            // has given it its length.
            auto& indices = const_cast<OzmArray<int>&>(shape->GetControlPointIndices());
            shape->InitControlPoints(moved);
            for (int j = 0; j < moved; ++j)
            {
                // Targets move different points: target 3 moves 3, 13, 23 and so on, and target 13
                // the same ones again. With 100489 points, moved is 10048 and the highest index is
                // 100479, so the indices stay in range.
                indices.SetAt(j, j * 10 + t % 10);
                shape->GetControlPoints()[j] = OzmVector4(0, 0, 1, 0);
            }
            // Each target gets a channel of its own, so the blend shape ends up with as many
            // channels as targets.
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "");
            channel->AddTargetShape(shape);
            blend->AddBlendShapeChannel(channel);
        }
    }
    OzmStatus status;
    // This call is the work being timed: the setup above and the destruction below are both
    // excluded.
    OzmCompleteShapes(scene, status, OzmGeometryReadOptions());
    OzmBenchUntimed untimed;
    manager->Destroy();
}

// The same targets the plain way: the base points copied into a new
// std::vector per target, the offsets added.
void PlainTargets(int targets, int side)
{
    std::vector<OzmVector4> base;
    std::vector<std::vector<int>> indices(static_cast<size_t>(targets));
    std::vector<std::vector<OzmVector4>> offsets(static_cast<size_t>(targets)), full(static_cast<size_t>(targets));
    {
        OzmBenchUntimed untimed;
        const int row = side + 1;
        // The positions follow the same formula as in BuildGrid, so both sides complete the same
        // points.
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < row; ++x) base.push_back(OzmVector4(x, y, (x * y) % 7, 0));
        const int moved = int(base.size()) / 10;
        for (int t = 0; t < targets; ++t)
            for (int j = 0; j < moved; ++j)
            {
                indices[size_t(t)].push_back(j * 10 + t % 10);
                offsets[size_t(t)].push_back(OzmVector4(0, 0, 1, 0));
            }
    }
    for (int t = 0; t < targets; ++t)
    {
        std::vector<OzmVector4>& target = full[size_t(t)];
        // The target is still empty here, so the assignment allocates new memory for the full
        // copy. That allocation is part of what is compared.
        target = base;
        for (size_t j = 0; j < indices[size_t(t)].size(); ++j)
        {
            const OzmVector4& v = offsets[size_t(t)][j];
            OzmVector4& point = target[size_t(indices[size_t(t)][j])];
            // The offset is added to x, y and z, while the fourth component keeps the base point's
            // value.
            point = OzmVector4(point[0] + v[0], point[1] + v[1], point[2] + v[2], point[3]);
        }
    }
    OzmBenchUntimed untimed;
    // The full copies are freed here, while the guard is active; left to the end of the function,
    // they would be freed after it and counted.
    full.clear();
}
}  // namespace

int main(int argc, char** argv)
{
    // An empty string stands for no argument and lets each part run.
    const std::string only = argc > 1 ? argv[1] : "";
    // The targets run first, while the process's memory is fresh for both
    // counts: each target's full copy is new memory either way.
    if (only != "files")
    {
        for (int targets : {10, 100})
            OzmBenchCompare(
                OzmBenchLabel("complete %d targets, 100k points", targets), {.ops = double(targets), .unit = "target"},
                [&] { CompleteTargets(targets, 316); }, "plain copy and add", [&] { PlainTargets(targets, 316); });
    }
    // Returning before the folder is created means there is nothing to clean up on this path.
    if (only == "targets") return 0;
    // The clock count in the name keeps separate runs from sharing a folder, and so from
    // overwriting each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ozm-mesh-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directory(folder);
    if (only != "v6")
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "Scene");
        OzmMesh* mesh = BuildGrid(scene, 1000);
        AddElements(mesh);
        // Built once, outside the timing, and shared by the raw and compressed rounds.
        const Bare bare = MakeBare(mesh);
        std::printf("1M quads, binary\n");
        const OzmBenchRun run{.unit = "file"};
        // Both rounds write to the same two paths, so each load reads the file its own round has
        // just saved; the save comparison has to come first.
        for (bool compress : {false, true})
        {
            const std::string scenePath = (folder / "scene.ozm").string();
            const std::string barePath = (folder / "bare.ozm").string();
            OzmBenchCompare(
                compress ? "save, compressed" : "save, raw", run,
                [&] { SaveScene(manager, scene, scenePath, compress); }, "codec writing the arrays bare",
                [&] { WriteBare(bare, barePath, compress); });
            OzmBenchCompare(
                compress ? "load, compressed" : "load, raw", run, [&] { LoadScene(scenePath); },
                "codec reading the arrays bare", [&] { ReadBare(barePath); });
        }
        manager->Destroy();
    }
    if (only.empty() || only == "v6")
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "Scene");
        BuildTriangles(scene, 708);
        std::printf("1M triangles with normals and UVs, binary\n");
        const std::string six = (folder / "six.ozm").string();
        const std::string seven = (folder / "seven.ozm").string();
        const OzmBenchRun run{.unit = "file"};
        OzmBenchCompare(
            "version-6 save", run, [&] { SaveAs<OzmWriterOzm6>(manager, scene, six, OzmWriterOzm6::eBinary, 3); },
            "version-7 save", [&] { SaveAs<OzmWriterOzm7>(manager, scene, seven, OzmWriterOzm7::eBinary, 0); });
        // These loads read the two files saved just above, so they depend on that comparison
        // having run.
        OzmBenchCompare(
            "version-6 load", run, [&] { LoadAs<OzmReaderOzm6>(six); }, "version-7 load",
            [&] { LoadAs<OzmReaderOzm7>(seven); });
        manager->Destroy();
        std::filesystem::remove(six);
        std::filesystem::remove(seven);
    }
    // Removing a file that does not exist is no error for std::filesystem::remove, so these lines
    // also serve runs that skipped this part. The folder goes last, since it can be removed only
    // when empty.
    std::filesystem::remove(folder / "scene.ozm");
    std::filesystem::remove(folder / "bare.ozm");
    std::filesystem::remove(folder);

    return 0;
}
