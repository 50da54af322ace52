// Mesh triangulation by the converter, both paths, on a grid of quads with
// normals, two UV sets, colours, materials and edge smoothing, and on
// regular n-gons; against a plain loop that fan-splits the same arrays and
// gathers the same per-corner and per-polygon values (the corners alone for
// the n-gons, which carry no layers).
//   converter_bench [divisor]   (a divisor above 1 shrinks the grid side)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_timer.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/mesh.h"
#include "objects/manager.h"

namespace {

// Returns the element with its own type, so a Create call can be wrapped in place and the result
// still passed to the typed setters.
template <class E>
E* PerCorner(E* element)
{
    element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    return element;
}

// A side x side grid of quads with its layer data.
OzmMesh* Grid(OzmManager* manager, int side)
{
    // The steps depend on each other: polygons fix the corner count that sizes the per-corner
    // arrays, and edges must be built before smoothing can be sized. The caller destroys the mesh.
    OzmMesh* mesh = OzmMesh::Create(manager, "grid");
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    OzmVector4* points = mesh->GetControlPoints();
    // Heights run from 0 to 0.04 and make the quads slightly uneven: the first quad's corners get
    // 0, 0.02, 0 and 0.03.
    for (int y = 0; y < row; ++y)
        for (int x = 0; x < row; ++x) points[y * row + x] = OzmVector4(x, y, 0.01 * ((x * 7 + y * 3) % 5));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            mesh->BeginPolygon(-1, -1, -1, false);
            // Index of the quad's first corner; adding row steps to the next line of points. With
            // side 1000 the first quad is 0, 1, 1002, 1001, which goes round its outline.
            const int a = y * row + x;
            mesh->AddPolygon(a);
            mesh->AddPolygon(a + 1);
            mesh->AddPolygon(a + row + 1);
            mesh->AddPolygon(a + row);
            mesh->EndPolygon();
        }
    const int corners = mesh->GetPolygonVertexCount();
    const int polygons = mesh->GetPolygonCount();
    // Two layers are needed because each carries one UV set; the other elements all go on layer 0.
    mesh->CreateLayer();
    mesh->CreateLayer();
    auto* normals = PerCorner(OzmLayerElementNormal::Create(mesh, ""));
    normals->GetDirectArray().Resize(corners);
    mesh->GetLayer(0)->SetNormals(normals);
    for (int l = 0; l < 2; ++l)
    {
        auto* uvs = PerCorner(OzmLayerElementUV::Create(mesh, l ? "second" : "first"));
        // One UV per control point, reached through one index per corner. The index equals the
        // corner's control point, so neighbouring quads share UVs.
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        uvs->GetDirectArray().Resize(row * row);
        auto& index = uvs->GetIndexArray();
        index.Resize(corners);
        int* data = static_cast<int*>(index.GetLocked());
        for (int k = 0; k < corners; ++k) data[k] = mesh->GetPolygonVertices()[k];
        // Pairs with GetLocked above; the writes through data have to be finished before it.
        index.Release(reinterpret_cast<void**>(&data));
        mesh->GetLayer(l)->SetUVs(uvs);
    }
    auto* colors = PerCorner(OzmLayerElementVertexColor::Create(mesh, ""));
    colors->GetDirectArray().Resize(corners);
    mesh->GetLayer(0)->SetVertexColors(colors);
    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    materials->GetIndexArray().Resize(polygons);
    mesh->GetLayer(0)->SetMaterials(materials);
    // Must come after the last polygon and before the smoothing array, whose length is the edge
    // count.
    mesh->BuildMeshEdgeArray();
    auto* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(OzmLayerElement::eByEdge);
    smoothing->GetDirectArray().Resize(mesh->GetMeshEdgeCount());
    int* values = static_cast<int*>(smoothing->GetDirectArray().GetLocked());
    // Edges 0, 7, 14 and so on get 0 and the others 1, so both values occur throughout the mesh.
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) values[e] = (e % 7) != 0;
    smoothing->GetDirectArray().Release(reinterpret_cast<void**>(&values));
    mesh->GetLayer(0)->SetSmoothing(smoothing);
    return mesh;
}

// count regular n-gons side by side.
OzmMesh* Ngons(OzmManager* manager, int count, int n)
{
    OzmMesh* mesh = OzmMesh::Create(manager, "ngons");
    mesh->InitControlPoints(count * n);
    OzmVector4* points = mesh->GetControlPoints();
    for (int p = 0; p < count; ++p)
    {
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int k = 0; k < n; ++k)
        {
            // Each n-gon has radius 1 and its centre at x = 3p, which leaves a gap of 1 to the
            // next. No points are shared: polygon p owns points p * n to p * n + n - 1.
            const double a = 2 * M_PI * k / n;
            points[p * n + k] = OzmVector4(3.0 * p + std::cos(a), std::sin(a), 0);
            mesh->AddPolygon(p * n + k);
        }
        mesh->EndPolygon();
    }
    return mesh;
}

// The baseline: fan-split every polygon and gather the same values into
// plain arrays.
void PlainSplit(const OzmMesh* mesh)
{
    const int* vertices = mesh->GetPolygonVertices();
    const auto& records = mesh->GetPolygonRecords();
    OzmLayer* layer0 = mesh->GetLayer(0);
    const auto& normals = layer0->GetNormals()->GetDirectArray();
    // GetLocked is not callable on the const array, hence the cast; only a read lock is taken, and
    // it is released below.
    const OzmVector4* n = static_cast<const OzmVector4*>(
        const_cast<OzmLayerElementArrayTemplate<OzmVector4>&>(normals).GetLocked(OzmLayerElementArray::eReadLock));
    std::vector<int> corners, uv0, uv1, materials;
    std::vector<OzmVector4> outNormals, outColors;
    // Exact for quads: 4 corners become 2 triangles with 6 corners, and 4 * 3 / 2 = 6. Larger
    // polygons would need more, and the vectors would then grow while being timed.
    const int total = mesh->GetPolygonVertexCount() * 3 / 2;
    corners.reserve(size_t(total));
    uv0.reserve(size_t(total));
    uv1.reserve(size_t(total));
    outNormals.reserve(size_t(total));
    outColors.reserve(size_t(total));
    const int* u0 =
        static_cast<const int*>(layer0->GetUVs()->GetIndexArray().GetLocked(OzmLayerElementArray::eReadLock));
    OzmLayer* layer1 = mesh->GetLayer(1);
    const int* u1 =
        static_cast<const int*>(layer1->GetUVs()->GetIndexArray().GetLocked(OzmLayerElementArray::eReadLock));
    const OzmVector4* c = static_cast<const OzmVector4*>(
        layer0->GetVertexColors()->GetDirectArray().GetLocked(OzmLayerElementArray::eReadLock));
    const int* m =
        static_cast<const int*>(layer0->GetMaterials()->GetIndexArray().GetLocked(OzmLayerElementArray::eReadLock));
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord r = records.GetAt(p);
        // A quad gives t = 1 and 2, that is corners (0, 1, 2) and (0, 2, 3). A polygon of n
        // corners gives n - 2 triangles, and one with fewer than three gives none.
        for (int t = 1; t + 1 < r.mSize; ++t)
        {
            for (int k : {0, t, t + 1})
            {
                const int h = r.mFirst + k;
                corners.push_back(vertices[h]);
                outNormals.push_back(n[h]);
                uv0.push_back(u0[h]);
                uv1.push_back(u1[h]);
                outColors.push_back(c[h]);
            }
            // Materials are stored per polygon, so each triangle takes one value from its polygon
            // p, not one per corner.
            materials.push_back(m[p]);
        }
    }
    // Release wants the address of a void pointer, so each locked pointer passes through d. Every
    // lock taken above is given back here, since the same mesh is read again by later calls and by
    // the converter.
    void* d = const_cast<OzmVector4*>(n);
    const_cast<OzmLayerElementArrayTemplate<OzmVector4>&>(normals).Release(&d);
    d = const_cast<int*>(u0);
    layer0->GetUVs()->GetIndexArray().Release(&d);
    d = const_cast<int*>(u1);
    layer1->GetUVs()->GetIndexArray().Release(&d);
    d = const_cast<OzmVector4*>(c);
    layer0->GetVertexColors()->GetDirectArray().Release(&d);
    d = const_cast<int*>(m);
    layer0->GetMaterials()->GetIndexArray().Release(&d);
    // Looks at the result so that the work has a use, and ends the run if no triangle was
    // produced.
    if (corners.empty()) std::abort();
}

// The n-gons' baseline: fan-split the corners.
void PlainFan(const OzmMesh* mesh)
{
    const int* vertices = mesh->GetPolygonVertices();
    const auto& records = mesh->GetPolygonRecords();
    std::vector<int> corners;
    // An upper limit: an n-gon yields 3(n - 2) corners, for example 42 for n = 16, against the 48
    // reserved, so the vector does not reallocate inside the loop.
    corners.reserve(size_t(mesh->GetPolygonVertexCount()) * 3);
    for (int p = 0; p < records.GetCount(); ++p)
    {
        const OzmPolygonRecord r = records.GetAt(p);
        for (int t = 1; t + 1 < r.mSize; ++t)
            for (int k : {0, t, t + 1}) corners.push_back(vertices[r.mFirst + k]);
    }
    if (corners.empty()) std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0, and zero or negative divisors count as 1 below, so the
    // full size is used.
    const int divisor = argc > 1 ? std::atoi(argv[1]) : 1;
    const int side = 1000 / (divisor > 0 ? divisor : 1);
    OzmManager* manager = OzmManager::Create();
    OzmGeometryConverter converter(manager);

    // The result is destroyed outside the time.
    OzmMesh* result = nullptr;
    // Has to run after each conversion, because the next one overwrites the pointer. The untimed
    // guard lives to the end of the lambda and so covers the Destroy call.
    auto destroyResult = [&] {
        OzmBenchUntimed untimed;
        result->Destroy();
    };
    OzmMesh* grid = Grid(manager, side);
    const OzmBenchRun perPolygon{.ops = double(side) * side, .unit = "polygon"};
    // Measured once and reused as the reference for both converter paths, so they are compared
    // with the same figure.
    const OzmBenchResult plain = OzmBenchMeasure(perPolygon, [&] { PlainSplit(grid); });
    OzmBenchCompare(
        OzmBenchLabel("grid %dx%d, planar", side, side), perPolygon,
        [&] {
            result = converter.TriangulateMeshPlanar(grid);
            destroyResult();
        },
        "plain fan split and gather", plain);
    OzmBenchCompare(
        OzmBenchLabel("grid %dx%d, fixed pattern", side, side), perPolygon,
        [&] {
            result = converter.TriangulateMeshFixedPattern(grid);
            destroyResult();
        },
        "plain fan split and gather", plain);
    // Both comparisons read the grid, so it can go only now; the n-gons are then built without it
    // in memory.
    grid->Destroy();

    for (int n : {16, 64})
    {
        // Keeps the total number of corners equal for both sizes: with divisor 1 there are 40000
        // 16-gons or 10000 64-gons, 640000 corners either way. The per-corner figures then show
        // the effect of the polygon size alone.
        const int count = 10000 * 64 / n / (divisor > 0 ? divisor : 1);
        OzmMesh* ngons = Ngons(manager, count, n);
        const OzmBenchRun perCorner{.ops = double(count) * n, .unit = "corner"};
        // Uses the baseline that reads corners only, since these meshes have no layers for
        // PlainSplit to lock.
        const OzmBenchResult fan = OzmBenchMeasure(perCorner, [&] { PlainFan(ngons); });
        OzmBenchCompare(
            OzmBenchLabel("%d %d-gons, planar", count, n), perCorner,
            [&] {
                result = converter.TriangulateMeshPlanar(ngons);
                destroyResult();
            },
            "plain fan split", fan);
        OzmBenchCompare(
            OzmBenchLabel("%d %d-gons, fixed pattern", count, n), perCorner,
            [&] {
                result = converter.TriangulateMeshFixedPattern(ngons);
                destroyResult();
            },
            "plain fan split", fan);
        ngons->Destroy();
    }
    // Comes last, as the converter and all the meshes were made with this manager.
    manager->Destroy();
    return 0;
}
