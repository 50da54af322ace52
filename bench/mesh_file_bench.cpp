// Version-7 files of a 1M-quad mesh with normals, two UV sets, colours and
// by-polygon materials: save and load, binary with and without array
// compression, next to the codec writing and reading the same arrays bare.
// Before them, the completion of sparse blend-shape targets after an import:
// 10 and 100 relative targets of a 100k-point mesh, whose time per target
// should stay flat. An argument "targets" or "files" runs one part alone.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/geometry_records.h"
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
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A grid of side x side quads.
OzmMesh* BuildGrid(OzmScene* scene, int side)
{
    OzmMesh* mesh = OzmMesh::Create(scene, "grid");
    OzmNode* node = OzmNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) points[y * row + x] = OzmVector4(x, y, (x * y) % 7, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            mesh->BeginPolygon();
            mesh->AddPolygon(y * row + x);
            mesh->AddPolygon(y * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x + 1);
            mesh->AddPolygon((y + 1) * row + x);
            mesh->EndPolygon();
        }
    return mesh;
}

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
        uvs->GetDirectArray().Resize(mesh->GetControlPointsCount());
        uvs->GetIndexArray().Resize(corners);
        int* indices = static_cast<int*>(uvs->GetIndexArray().GetLocked(OzmLayerElementArray::eWriteLock));
        for (int i = 0; i < corners; ++i) indices[i] = mesh->GetPolygonVertices()[i];
        uvs->GetIndexArray().Release(reinterpret_cast<void**>(&indices));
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
    materials->GetIndexArray().Resize(polygons);
    layer->SetMaterials(materials);
}

double SaveScene(OzmManager* manager, OzmScene* scene, const std::string& path, bool compress)
{
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", compress);
    OzmWriterOzm7 writer(*manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    writer.SetIOSettings(settings);
    auto start = std::chrono::steady_clock::now();
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    writer.FileClose();
    double seconds = Seconds(start);
    settings->Destroy();
    if (!ok) std::printf("save failed: %s\n", status.GetErrorString());
    return seconds;
}

double LoadScene(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    OzmReaderOzm7 reader(*manager, nullptr, 0, status);
    auto start = std::chrono::steady_clock::now();
    bool ok = reader.FileOpen(path.c_str()) && reader.Read(scene);
    reader.FileClose();
    double seconds = Seconds(start);
    if (!ok || status.Error()) std::printf("load failed: %s\n", status.GetErrorString());
    manager->Destroy();
    return seconds;
}

// The arrays of the mesh record, bare.
struct Bare
{
    std::vector<double> points, normals, normalsW, uvs, colors;
    std::vector<int> polygonVertices, uvIndices, materials;
};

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
    bare.uvIndices = bare.polygonVertices;
    bare.materials.assign(size_t(mesh->GetPolygonCount()), 0);
    return bare;
}

double WriteBare(const Bare& bare, const std::string& path, bool compress)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.SetCompressArrays(compress);
    io.SetCompressionLevel(1);
    auto start = std::chrono::steady_clock::now();
    if (!io.CreateProjectFile(path.c_str(), nullptr, true)) return -1;
    auto doubles = [&](const char* name, const std::vector<double>& values) {
        io.BeginFieldWrite(name);
        io.WriteArrayDouble(int(values.size()), values.data());
        io.EndFieldWrite();
    };
    auto ints = [&](const char* name, const std::vector<int>& values) {
        io.BeginFieldWrite(name);
        io.WriteArrayInt(int(values.size()), values.data());
        io.EndFieldWrite();
    };
    doubles("Vertices", bare.points);
    ints("PolygonVertexIndex", bare.polygonVertices);
    doubles("Normals", bare.normals);
    doubles("NormalsW", bare.normalsW);
    for (int i = 0; i < 2; ++i)
    {
        doubles("UV", bare.uvs);
        ints("UVIndex", bare.uvIndices);
    }
    doubles("Colors", bare.colors);
    ints("Materials", bare.materials);
    io.CloseProject();
    return Seconds(start);
}

double ReadBare(const std::string& path)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    auto start = std::chrono::steady_clock::now();
    if (!io.OpenProject(path.c_str(), nullptr)) return -1;
    long long total = 0;
    for (const char* name : {"Vertices", "Normals", "NormalsW", "UV", "UV", "Colors"})
        if (io.BeginFieldRead(name))
        {
            int count = 0;
            io.ReadArrayDouble(count);
            total += count;
            io.EndFieldRead();
        }
    for (const char* name : {"PolygonVertexIndex", "UVIndex", "UVIndex", "Materials"})
        if (io.BeginFieldRead(name))
        {
            int count = 0;
            io.ReadArrayInt(count);
            total += count;
            io.EndFieldRead();
        }
    io.CloseProject();
    double seconds = Seconds(start);
    if (total == 0) std::printf("bare read found nothing\n");
    return seconds;
}

double CompleteTargets(int targets, int side)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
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
        auto& indices = const_cast<OzmArray<int>&>(shape->GetControlPointIndices());
        shape->InitControlPoints(moved);
        for (int j = 0; j < moved; ++j)
        {
            indices.SetAt(j, j * 10 + t % 10);
            shape->GetControlPoints()[j] = OzmVector4(0, 0, 1, 0);
        }
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "");
        channel->AddTargetShape(shape);
        blend->AddBlendShapeChannel(channel);
    }
    OzmStatus status;
    auto start = std::chrono::steady_clock::now();
    OzmCompleteShapes(scene, status, OzmGeometryReadOptions());
    double seconds = Seconds(start);
    manager->Destroy();
    return seconds;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    // The targets run first, while the process's memory is fresh for both
    // counts: each target's full copy is new memory either way.
    if (only != "files")
    {
        const double ten = CompleteTargets(10, 316);
        const double hundred = CompleteTargets(100, 316);
        std::printf("%-34s %10.3f ms per target\n", "complete 10 targets, 100k points", ten * 1e3 / 10);
        std::printf("%-34s %10.3f ms per target\n", "complete 100 targets, 100k points", hundred * 1e3 / 100);
    }
    if (only == "targets") return 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ozm-mesh-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directory(folder);
    {
        OzmManager* manager = OzmManager::Create();
        OzmScene* scene = OzmScene::Create(manager, "Scene");
        OzmMesh* mesh = BuildGrid(scene, 1000);
        AddElements(mesh);
        const Bare bare = MakeBare(mesh);
        std::printf("%-34s %10s %10s %8s\n", "1M quads, binary", "seconds", "bare", "ratio");
        for (bool compress : {false, true})
        {
            const std::string scenePath = (folder / "scene.ozm").string();
            const std::string barePath = (folder / "bare.ozm").string();
            double save = SaveScene(manager, scene, scenePath, compress);
            double bareWrite = WriteBare(bare, barePath, compress);
            double load = LoadScene(scenePath);
            double bareRead = ReadBare(barePath);
            std::printf("%-34s %10.3f %10.3f %7.2fx\n", compress ? "save, compressed" : "save, raw", save, bareWrite,
                        save / bareWrite);
            std::printf("%-34s %10.3f %10.3f %7.2fx\n", compress ? "load, compressed" : "load, raw", load, bareRead,
                        load / bareRead);
        }
        manager->Destroy();
    }
    std::filesystem::remove(folder / "scene.ozm");
    std::filesystem::remove(folder / "bare.ozm");
    std::filesystem::remove(folder);

    return 0;
}
