// Triangulation of NURBS and patches: the surface sampled on the
// evaluator's grid, each grid cell two triangles with their own UVs.
#include <climits>
#include <new>

#include "base/vector2.h"
#include "geometry/converter.h"
#include "geometry/evaluation/nurbs_surface_evaluator.h"
#include "geometry/evaluation/surface_evaluator.h"
#include "geometry/geometry_data_checks.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_grid.h"
#include "geometry/patch.h"

namespace {

// Destroys an evaluator when the call ends, however it ends.
struct EvaluatorHolder
{
    OzmSurfaceEvaluator* mEvaluator = nullptr;
    ~EvaluatorHolder() { delete mEvaluator; }
};

// A grid of a x b points gives 2 triangles, 6 corners and 4 UVs per cell,
// with the wrap cells at most (a + 1) x (b + 1) cells: every count must fit
// an int before anything is made.
bool GridFits(unsigned a, unsigned b)
{
    if (a == 0 || b == 0) return false;
    const unsigned long long cells = (unsigned long long)(a + 1ull) * (b + 1ull);
    return cells <= (unsigned long long)(INT_MAX / 6);
}

// The new mesh: the source's layers copied one by one and its pivot.
OzmMesh* StartSurfaceMesh(OzmManager* manager, const OzmGeometry& source)
{
    OzmMesh* mesh = OzmMesh::Create(manager, "");
    if (!mesh) return nullptr;
    for (int i = 0; i < source.GetLayerCount(); ++i)
    {
        const int index = mesh->CreateLayer();
        if (OzmLayer* layer = mesh->GetLayer(index)) layer->CopyFrom(*source.GetLayer(i));
    }
    OzmAMatrix pivot;
    mesh->SetPivot(source.GetPivot(pivot));
    return mesh;
}

// Samples the surface into the mesh; false leaves the mesh for the caller
// to destroy.
bool FillSurfaceMesh(OzmMesh& mesh, OzmSurfaceEvaluator& evaluator, int a, int b)
{
    // Every point and normal is written below: no zero fill first.
    mesh.InitControlPoints(a * b, true);
    mesh.InitNormals(0, true);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    if (!mesh.GetNormals(&normals) || !normals || normals->GetCount() != a * b) return false;
    void* storage = normals->GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!storage) return false;
    auto* normal = static_cast<OzmVector4*>(storage);
    evaluator.SetPointArray(mesh.GetControlPoints());
    evaluator.SetNormalArray(normal);
    evaluator.SetWriteUnitW(true);
    const bool evaluated = evaluator.Evaluate(nullptr);
    evaluator.SetWriteUnitW(false);
    normals->Release(&storage);
    return evaluated;
}

}  // namespace

bool OzmGeometryConverter::BuildSurfaceGridTriangles(OzmMesh* mesh, OzmSurfaceEvaluator& evaluator, int a, int b)
{
    if (!mesh || a <= 0 || b <= 0 || !GridFits(unsigned(a), unsigned(b))) return false;
    OzmLayerElementUV* uvs = nullptr;
    if (OzmLayer* layer = mesh->GetLayer(0, OzmLayerElement::eUV, true))
        uvs = layer->GetUVs(OzmLayerElement::eTextureDiffuse);
    if (!uvs)
    {
        if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
        uvs = OzmLayerElementUV::Create(mesh, "");
        if (!uvs) return false;
        mesh->GetLayer(0)->SetUVs(uvs, OzmLayerElement::eTextureDiffuse);
    }
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);

    const int cu = evaluator.IsUClosed() ? 1 : 0;
    const int cv = evaluator.IsVClosed() ? 1 : 0;
    const int cells = (b - 1) * (a - 1) + cu * (b - 1) + cv * (a - 1) + cu * cv;
    if (cells <= 0) return true;
    // Every array is sized once and written in place, the polygon vertices
    // straight into the mesh.
    OzmLayerElementArrayTemplate<OzmVector2>& values = uvs->GetDirectArray();
    OzmLayerElementArrayTemplate<int>& indices = uvs->GetIndexArray();
    const int firstCorner = mesh->GetPolygonVertexCount();
    const int firstValue = values.GetCount();
    if (!values.Resize(firstValue + 4 * cells, true) || !indices.Resize(firstCorner + 6 * cells, true)) return false;
    void* valueData = values.GetLocked(OzmLayerElementArray::eReadWriteLock);
    void* indexData = indices.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!valueData || !indexData)
    {
        if (valueData) values.Release(&valueData);
        if (indexData) indices.Release(&indexData);
        return false;
    }
    OzmVector2* uv = static_cast<OzmVector2*>(valueData) + firstValue;
    int* uvIndex = static_cast<int*>(indexData) + firstCorner;
    int* corner = mesh->AppendPolygonsOfSize(2 * cells, 3);

    // The UV coordinate of each column and row; column a is column 0 again
    // and row b row 0, with the coordinate 1.
    const double du = double(a - 1 + cu);
    const double dv = double(b - 1 + cv);
    OzmArray<double> columnUs, rowVs;
    columnUs.Resize(a + 1);
    rowVs.Resize(b + 1);
    double* columnU = columnUs.GetArray();
    double* rowV = rowVs.GetArray();
    for (int c = 0; c <= a; ++c) columnU[c] = c == a ? 1.0 : (du > 0.0 ? c / du : 0.0);
    for (int r = 0; r <= b; ++r) rowV[r] = r == b ? 1.0 : (dv > 0.0 ? r / dv : 0.0);
    auto point = [&](int c, int r) { return (r == b ? 0 : r) * a + (c == a ? 0 : c); };
    int value = firstValue;
    auto cell = [&](int c, int r, bool wrapOrder) {
        // The four UVs in the cell's order, then the two triangles
        // (p00, p10, p01) and (p01, p10, p11).
        const int i00 = value;
        const int i01 = wrapOrder ? value + 3 : value + 1;
        const int i10 = value + 2;
        const int i11 = wrapOrder ? value + 1 : value + 3;
        uv[i00 - firstValue] = OzmVector2(columnU[c], rowV[r]);
        uv[i01 - firstValue] = OzmVector2(columnU[c + 1], rowV[r]);
        uv[i10 - firstValue] = OzmVector2(columnU[c], rowV[r + 1]);
        uv[i11 - firstValue] = OzmVector2(columnU[c + 1], rowV[r + 1]);
        value += 4;
        const int p00 = point(c, r), p01 = point(c + 1, r), p10 = point(c, r + 1), p11 = point(c + 1, r + 1);
        corner[0] = p00, corner[1] = p10, corner[2] = p01;
        corner[3] = p01, corner[4] = p10, corner[5] = p11;
        uvIndex[0] = i00, uvIndex[1] = i10, uvIndex[2] = i01;
        uvIndex[3] = i01, uvIndex[4] = i10, uvIndex[5] = i11;
        corner += 6;
        uvIndex += 6;
    };
    for (int r = 0; r + 1 < b; ++r)
    {
        // The cells inside the grid, as cell(c, r, false) writes them
        // without the wrap checks.
        const double v0 = rowV[r], v1 = rowV[r + 1];
        for (int c = 0, p00 = r * a; c + 1 < a; ++c, ++p00, value += 4)
        {
            OzmVector2* to = uv + (value - firstValue);
            to[0] = OzmVector2(columnU[c], v0);
            to[1] = OzmVector2(columnU[c + 1], v0);
            to[2] = OzmVector2(columnU[c], v1);
            to[3] = OzmVector2(columnU[c + 1], v1);
            const int p01 = p00 + 1, p10 = p00 + a, p11 = p10 + 1;
            corner[0] = p00, corner[1] = p10, corner[2] = p01;
            corner[3] = p01, corner[4] = p10, corner[5] = p11;
            uvIndex[0] = value, uvIndex[1] = value + 2, uvIndex[2] = value + 1;
            uvIndex[3] = value + 1, uvIndex[4] = value + 2, uvIndex[5] = value + 3;
            corner += 6;
            uvIndex += 6;
        }
        if (cu) cell(a - 1, r, true);
    }
    if (cv)
    {
        for (int c = 0; c + 1 < a; ++c) cell(c, b - 1, false);
        if (cu) cell(a - 1, b - 1, true);
    }
    values.Release(&valueData);
    indices.Release(&indexData);
    return true;
}

OzmMesh* OzmGeometryConverter::TriangulateNurbs(OzmNurbs* nurbs)
{
    mError.Clear();
    if (!nurbs || !mManager || !OzmNurbsDataConsistent(nurbs)) return nullptr;
    const int uCount = nurbs->GetUCount();
    const int vCount = nurbs->GetVCount();
    const int total = OzmGridPointCount(uCount, vCount);
    if (total <= 0 || nurbs->GetControlPointsCount() < total) return nullptr;

    EvaluatorHolder holder;
    OzmNurbsSurfaceEvaluator* evaluator =
        OzmSurfaceEvaluator::CreateNurbsEvaluator(nurbs->GetUOrder(), nurbs->GetVOrder());
    holder.mEvaluator = evaluator;
    if (!evaluator) return nullptr;
    evaluator->SetUClosed(nurbs->GetNurbsUType() != OzmNurbs::eOpen ? 1 : 0);
    evaluator->SetVClosed(nurbs->GetNurbsVType() != OzmNurbs::eOpen ? 1 : 0);
    evaluator->SetUSteps(unsigned(nurbs->GetUStep() > 0 ? nurbs->GetUStep() : 1));
    evaluator->SetVSteps(unsigned(nurbs->GetVStep() > 0 ? nurbs->GetVStep() : 1));
    evaluator->SetControlPoints(nurbs->GetControlPoints(), uCount, vCount);
    evaluator->SetUKnotVector(nurbs->GetUKnotVector(), nurbs->GetUKnotVectorSize());
    evaluator->SetVKnotVector(nurbs->GetVKnotVector(), nurbs->GetVKnotVectorSize());
    OzmArray<double> weights;
    weights.Resize(total);
    const OzmVector4* points = nurbs->GetControlPoints();
    for (int i = 0; i < total; ++i) weights.SetAt(i, points[i][3]);
    evaluator->SetArray(OzmNurbsSurfaceEvaluator::eWeights, weights.GetArray());
    return SampleSurface(*nurbs, *evaluator, uCount, vCount);
}

OzmMesh* OzmGeometryConverter::TriangulatePatch(OzmPatch* patch)
{
    mError.Clear();
    if (!patch || !mManager) return nullptr;
    const int uCount = patch->GetUCount();
    const int vCount = patch->GetVCount();
    const int total = OzmGridPointCount(uCount, vCount);
    if (total <= 0 || patch->GetControlPointsCount() < total) return nullptr;
    EvaluatorHolder holder;
    holder.mEvaluator = OzmSurfaceEvaluator::CreatePatchEvaluator(patch->GetPatchUType(), patch->GetPatchVType());
    OzmSurfaceEvaluator* evaluator = holder.mEvaluator;
    if (!evaluator) return nullptr;
    evaluator->SetUClosed(patch->GetUClosed() ? 1 : 0);
    evaluator->SetVClosed(patch->GetVClosed() ? 1 : 0);
    evaluator->SetUSteps(unsigned(patch->GetUStep() > 0 ? patch->GetUStep() : 1));
    evaluator->SetVSteps(unsigned(patch->GetVStep() > 0 ? patch->GetVStep() : 1));
    evaluator->SetControlPoints(patch->GetControlPoints(), uCount, vCount);
    return SampleSurface(*patch, *evaluator, uCount, vCount);
}

OzmMesh* OzmGeometryConverter::SampleSurface(OzmGeometry& source, OzmSurfaceEvaluator& evaluator, int uCount,
                                             int vCount)
{
    // The grid is known before anything is made.
    const unsigned a = evaluator.GetUPointCount();
    const unsigned b = evaluator.GetVPointCount();
    if (a == 0 || b == 0)
    {
        mError = "Triangulate: the surface cannot be sampled";
        return nullptr;
    }
    if (!GridFits(a, b))
    {
        mError = "Triangulate: the sampling grid is too large";
        return nullptr;
    }
    OzmMesh* mesh = StartSurfaceMesh(mManager, source);
    if (!mesh) return nullptr;
    bool done = false;
    try
    {
        // A skin is carried over through the grid's basis weights, read
        // from the evaluator point by point (the full two-sided mapping
        // would cost far more than the sampling itself).
        done = FillSurfaceMesh(*mesh, evaluator, int(a), int(b));
        if (done && source.GetDeformerCount(OzmDeformer::eBlendShape) > 0)
            done = TransferBlendShapesEvaluated(&source, mesh, evaluator, uCount, vCount);
        if (done && source.GetDeformerCount(OzmDeformer::eSkin) > 0)
            done = TransferSkinEvaluated(&source, mesh, evaluator);
        if (done) done = BuildSurfaceGridTriangles(mesh, evaluator, int(a), int(b));
    }
    catch (const std::bad_alloc&)
    {
        mesh->Destroy();
        throw;
    }
    if (!done)
    {
        mError = "Triangulate: the surface could not be evaluated";
        mesh->Destroy();
        return nullptr;
    }
    return mesh;
}
