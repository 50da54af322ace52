// The converter's surface steps: NURBS flips with their skins, blend-shape
// targets and curves on surface, and per-point normals emulated by giving
// every polygon vertex a control point of its own.
#include <utility>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/converter_remap.h"
#include "geometry/geometry_data_checks.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"
#include "scenegraph/weighted_mapping.h"

namespace {
// Calls visit(shape) for every target shape of every channel of every blend
// shape of the geometry; stops at the first false answer and gives it.
template <class Visit>
bool ForEachTargetShape(const OzmGeometry* geometry, Visit visit)
{
    const int blendShapes = geometry->GetDeformerCount(OzmDeformer::eBlendShape);
    for (int b = 0; b < blendShapes; ++b)
    {
        auto* blendShape = static_cast<OzmBlendShape*>(geometry->GetDeformer(b, OzmDeformer::eBlendShape));
        if (!blendShape) continue;
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            if (!channel) continue;
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
                if (OzmShape* shape = channel->GetTargetShape(t); shape && !visit(shape)) return false;
        }
    }
    return true;
}

// Every target shape holds the grid's points (the transposition reads them
// all).
bool TargetsHoldGrid(const OzmNurbsGrid& grid)
{
    const int total = OzmGridPointCount(grid.GetUCount(), grid.GetVCount());
    return total >= 0 &&
           ForEachTargetShape(&grid, [&](OzmShape* shape) { return shape->GetControlPointsCount() >= total; });
}

// The flip's steps after the copy: the direction exchange, the cluster
// renumbering and the targets' transposition. uCount and vCount are the
// copy's counts before the exchange.
template <class Grid>
void FlipGrid(Grid& copy, bool swapUV, bool swapClusters)
{
    const int uCount = copy.GetUCount();
    const int vCount = copy.GetVCount();
    if (swapUV) copy.ExchangeDirections();
    if (swapClusters)
        if (auto* skin = static_cast<OzmSkin*>(copy.GetDeformer(0, OzmDeformer::eSkin)))
            for (int c = 0; c < skin->GetClusterCount(); ++c)
            {
                OzmCluster* cluster = skin->GetCluster(c);
                if (!cluster || uCount <= 0) continue;
                const OzmArray<int> indices = cluster->GetControlPointIndices();
                const OzmArray<double> weights = cluster->GetControlPointWeights();
                cluster->SetControlPointIWCount(0);
                for (int i = 0; i < indices.GetCount(); ++i)
                {
                    const int index = indices.GetAt(i);
                    cluster->AddControlPointIndex(index / uCount + vCount * (index % uCount), weights.GetAt(i));
                }
            }
    const int u = copy.GetUCount();
    const int v = copy.GetVCount();
    ForEachTargetShape(&copy, [&](OzmShape* shape) {
        OzmGeometryConverter::TransposeShapeControlPoints(shape, u, v);
        return true;
    });
}

// The check before a flip: the validator's NURBS-surface data test (knots
// in order, orders and counts that fit), and the storage holding the grid.
bool SurfaceDataValid(const OzmNurbsSurface& surface)
{
    const int total = OzmGridPointCount(surface.GetUCount(), surface.GetVCount());
    return OzmNurbsSurfaceDataConsistent(&surface) && total >= 0 && surface.GetControlPointsCount() >= total;
}
}  // namespace

// ---- NURBS flips ---------------------------------------------------------------------------

void OzmGeometryConverter::TransposeShapeControlPoints(OzmShape* shape, int uCount, int vCount)
{
    const int total = OzmGridPointCount(uCount, vCount);
    if (!shape || total <= 0 || shape->GetControlPointsCount() < total) return;
    OzmVector4* points = shape->GetControlPoints();
    OzmArray<OzmVector4> snapshot;
    snapshot.Resize(total);
    OzmVector4* old = snapshot.GetArray();
    for (int i = 0; i < total; ++i) old[i] = points[i];
    for (int i = 0; i < vCount; ++i)
        for (int j = 0; j < uCount; ++j) points[i * uCount + j] = old[i + j * vCount];
}

void OzmGeometryConverter::SwapCurveXY(OzmNurbsCurve* curve)
{
    if (!curve || curve->GetDimension() != OzmNurbsCurve::e2D) return;
    OzmVector4* points = curve->GetControlPoints();
    for (int i = 0; points && i < curve->GetControlPointsCount(); ++i) std::swap(points[i][0], points[i][1]);
}

OzmNurbs* OzmGeometryConverter::FlipNurbs(OzmNurbs* source, bool swapUV, bool swapClusters)
{
    if (!source || !mManager) return nullptr;
    // The transpositions read the whole grid of the surface and its targets.
    const int total = OzmGridPointCount(source->GetUCount(), source->GetVCount());
    if (total < 0 || source->GetControlPointsCount() < total || !TargetsHoldGrid(*source)) return nullptr;
    OzmNurbs* copy = OzmNurbs::Create(mManager, "");
    if (!copy) return nullptr;
    copy->CopyFrom(*source);
    copy->SetName("");
    if (swapUV || swapClusters) FlipGrid(*copy, swapUV, swapClusters);
    return copy;
}

OzmNurbsSurface* OzmGeometryConverter::FlipNurbsSurface(OzmNurbsSurface* source, bool swapUV, bool swapClusters)
{
    if (!source || !mManager || !SurfaceDataValid(*source) || !TargetsHoldGrid(*source)) return nullptr;
    OzmNurbsSurface* copy = OzmNurbsSurface::Create(mManager, source->GetName());
    if (!copy) return nullptr;
    copy->CopyFrom(*source);
    if (swapUV || swapClusters)
    {
        FlipGrid(*copy, swapUV, swapClusters);
        for (int i = 0; i < copy->GetCurveOnSurfaceCount(); ++i)
            if (OzmNode* node = copy->GetCurveOnSurface(i)) SwapCurveXY(node->GetNurbsCurve());
    }
    if (OzmNode* node = source->GetNode(0)) copy->ConnectDstObject(node);
    return copy;
}

// ---- Per-point normals -----------------------------------------------------------------------

bool OzmGeometryConverter::EmulateNormalsByPolygonVertex(OzmMesh* mesh)
{
    if (!mesh) return false;
    const int pointCount = mesh->GetControlPointsCount();
    const int vertexCount = mesh->GetPolygonVertexCount();
    auto normalsOf = [vertexCount](const OzmGeometryBase* geometry) -> OzmLayerElementNormal* {
        const OzmLayer* layer = geometry->GetLayer(0, OzmLayerElement::eNormal);
        OzmLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        if (!normals || !normals->GetDirectArrayPointer() || normals->GetDirectArray().GetCount() != vertexCount)
            return nullptr;
        return normals;
    };
    OzmLayerElementNormal* normals = normalsOf(mesh);
    if (!normals || normals->GetMappingMode() == OzmLayerElement::eByControlPoint) return false;
    if (!ForEachTargetShape(mesh, [&](OzmShape* shape) {
            return shape->GetControlPointsCount() == pointCount && normalsOf(shape) != nullptr;
        }))
        return false;

    // Every polygon vertex names a point of its own: the point it named
    // before, and every by-point element follows (a corner naming no point
    // gets the origin and zero items).
    const int* corners = mesh->GetPolygonVertices();
    auto expandPoints = [&](OzmGeometryBase* geometry) {
        const int oldCount = geometry->GetControlPointsCount();
        OzmArray<OzmVector4> snapshot;
        snapshot.Resize(oldCount);
        const OzmVector4* points = geometry->GetControlPoints();
        for (int i = 0; i < oldCount; ++i) snapshot.GetArray()[i] = points[i];
        geometry->InitControlPoints(vertexCount);
        OzmVector4* expanded = geometry->GetControlPoints();
        for (int i = 0; i < vertexCount; ++i)
        {
            const int from = corners[i];
            expanded[i] = from >= 0 && from < oldCount ? snapshot.GetAt(from) : OzmVector4(0, 0, 0, 0);
        }
    };
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    OzmExpandControlPointElements(mesh, corners, vertexCount, normals);
    expandPoints(mesh);
    ForEachTargetShape(mesh, [&](OzmShape* shape) {
        normalsOf(shape)->SetMappingMode(OzmLayerElement::eByControlPoint);
        expandPoints(shape);
        return true;
    });
    // The first skin's clusters follow the points: each polygon vertex's
    // new point takes its old point's weights.
    if (auto* skin = static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin)))
    {
        OzmArray<OzmCluster*> clusters;
        while (OzmCluster* cluster = skin->GetCluster(0))
        {
            clusters.Add(cluster);
            skin->RemoveCluster(cluster);
            if (skin->GetCluster(0) == cluster) break;
        }
        OzmWeightedMapping mapping(pointCount, vertexCount);
        for (int i = 0; i < vertexCount; ++i) mapping.Add(corners[i], i, 1.0);
        OzmArray<OzmCluster*> rebuilt;
        RebuildClusters(clusters, pointCount, mapping, rebuilt);
        for (int c = 0; c < rebuilt.GetCount(); ++c) skin->AddCluster(rebuilt.GetAt(c));
        for (int c = 0; c < clusters.GetCount(); ++c) clusters.GetAt(c)->Destroy();
    }
    mesh->SetPolygonVerticesToIdentity();
    return true;
}
