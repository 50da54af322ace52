// MergeMeshes of many translated meshes of quads (control points, polygons,
// edges, per-corner normals), against copying the same arrays into one set
// of std::vectors: points moved by each node's matrix, corners shifted,
// edges shifted, normals turned. Two sizes show it linear in the total.
//   merge_meshes_bench [divisor] [reuse]   (a divisor above 1 shrinks the count)
// MergeMeshes makes a new mesh, so the copy is timed twice: into the same
// vectors every call (their pages long since touched) and into new vectors
// as the merge must. glibc's mmap threshold is pinned at its starting value
// (128 KiB) so that every call's new blocks are new pages on both sides, as
// in the first call of a process; without the pin ("reuse") the threshold
// follows the largest block freed and some blocks come back from the heap.

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_timer.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// A strip of quads, close to square: quads of them.
OzmMesh* Strip(OzmScene* scene, int quads)
{
    OzmMesh* mesh = OzmMesh::Create(scene, "");
    const int side = 25;
    const int rows = quads / side;
    const int row = side + 1;
    mesh->InitControlPoints(row * (rows + 1));
    OzmVector4* points = mesh->GetControlPoints();
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x < row; ++x) points[y * row + x] = OzmVector4(x, y, 0.0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < side; ++x)
        {
            mesh->BeginPolygon(-1, -1, -1, false);
            const int a = y * row + x;
            mesh->AddPolygon(a);
            mesh->AddPolygon(a + 1);
            mesh->AddPolygon(a + row + 1);
            mesh->AddPolygon(a + row);
        }
    mesh->BuildMeshEdgeArray();
    auto* normals = OzmLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    normals->GetDirectArray().Resize(mesh->GetPolygonVertexCount());
    if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
    mesh->GetLayer(0)->SetNormals(normals);
    return mesh;
}

struct Plain
{
    std::vector<OzmVector4> mPoints;
    std::vector<int> mCorners;
    std::vector<int> mEdges;
    std::vector<OzmVector4> mNormals;
};

// The same merge written by hand over the meshes' arrays.
void PlainMerge(const std::vector<OzmNode*>& nodes, Plain& out)
{
    out.mPoints.clear();
    out.mCorners.clear();
    out.mEdges.clear();
    out.mNormals.clear();
    size_t pointTotal = 0, cornerTotal = 0, edgeTotal = 0;
    for (OzmNode* node : nodes)
    {
        pointTotal += size_t(node->GetMesh()->GetControlPointsCount());
        cornerTotal += size_t(node->GetMesh()->GetPolygonVertexCount());
        edgeTotal += size_t(node->GetMesh()->GetMeshEdgeCount());
    }
    out.mPoints.reserve(pointTotal);
    out.mCorners.reserve(cornerTotal);
    out.mEdges.reserve(edgeTotal);
    out.mNormals.reserve(cornerTotal);
    int pointOffset = 0;
    int cornerOffset = 0;
    for (OzmNode* node : nodes)
    {
        const OzmMesh* mesh = node->GetMesh();
        const OzmAMatrix matrix = node->EvaluateGlobalTransform();
        const OzmAMatrix normalMatrix = matrix.Inverse().Transpose();
        const OzmVector4* points = mesh->GetControlPoints();
        for (int k = 0, n = mesh->GetControlPointsCount(); k < n; ++k) out.mPoints.push_back(matrix.MultT(points[k]));
        const int* corners = mesh->GetPolygonVertices();
        for (int k = 0, n = mesh->GetPolygonVertexCount(); k < n; ++k) out.mCorners.push_back(corners[k] + pointOffset);
        const OzmArray<int>& edges = mesh->GetMeshEdgeArray();
        for (int e = 0; e < edges.GetCount(); ++e) out.mEdges.push_back(edges.GetAt(e) + cornerOffset);
        auto& normals = mesh->GetElementNormal(0)->GetDirectArray();
        void* data = normals.GetLocked(OzmLayerElementArray::eReadLock);
        const auto* values = static_cast<const OzmVector4*>(data);
        for (int k = 0, n = normals.GetCount(); k < n; ++k) out.mNormals.push_back(normalMatrix.MultT(values[k]));
        normals.Release(&data);
        pointOffset += mesh->GetControlPointsCount();
        cornerOffset += mesh->GetPolygonVertexCount();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int divisor = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1;
    if (!(argc > 2 && std::strcmp(argv[2], "reuse") == 0)) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    OzmGeometryConverter converter(manager);
    const int quads = 1000;
    for (int count : {100 / divisor, 1000 / divisor})
    {
        if (count < 1) count = 1;
        std::vector<OzmNode*> nodes;
        OzmArray<OzmNode*> array;
        for (int i = 0; i < count; ++i)
        {
            OzmNode* node = OzmNode::Create(scene, "");
            const OzmDouble3 translation(i * 30.0, 0.0, 0.0);
            node->LclTranslation.Set(&translation, eOzmDouble3);
            node->SetNodeAttribute(Strip(scene, quads));
            nodes.push_back(node);
            array.Add(node);
        }
        // Best of five, interleaved with the peer: the machine is shared.
        const OzmBenchRun perQuad{.ops = double(count) * quads, .unit = "quad", .repeats = 5};
        Plain plain;
        auto copy = [&] { PlainMerge(nodes, plain); };
        auto fresh = [&] {
            Plain* out = new Plain;
            PlainMerge(nodes, *out);
            OzmBenchUntimed untimed;
            delete out;
        };
        auto merge = [&] {
            OzmNode* merged = converter.MergeMeshes(array, "merged", scene);
            OzmBenchUntimed untimed;
            merged->GetMesh()->Destroy();
            merged->Destroy();
        };
        const std::string label = OzmBenchLabel("%d meshes of %d quads", count, quads);
        OzmBenchCompare(label, perQuad, merge, "copying into the same arrays", copy);
        OzmBenchCompare(label, perQuad, merge, "copying into new arrays", fresh);
        for (OzmNode* node : nodes)
        {
            node->GetMesh()->Destroy();
            node->Destroy();
        }
    }
    manager->Destroy();
    return 0;
}
