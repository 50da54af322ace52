/*
 * Supplies the scene graph with geometry answers through four separate registrations: pivot reset,
 * skin links for poses, the longest control point, and the count of curves on surface. The three
 * node functions start from the node's default geometry and do nothing or report failure when
 * there is none. The scene function works from the scene's own source objects instead.
 */
#include "geometry/node_geometry_hooks.h"

#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/nurbs_surface.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/node_transform.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
void ResetGeometryPivot(OzmNode& node)
{
    if (OzmGeometry* geometry = node.GetGeometry()) geometry->SetPivot(OzmAMatrix::sIdentity);
}

// Appends to links without clearing it or looking for duplicates, so a bone driving two clusters
// is added twice.
void ListSkinLinks(const OzmNode& node, OzmArray<OzmPoseSkinLink>& links)
{
    const OzmGeometry* geometry = node.GetGeometry();
    if (!geometry) return;
    const int skins = geometry->GetDeformerCount(OzmDeformer::eSkin);
    for (int s = 0; s < skins; ++s)
    {
        const auto* skin = static_cast<const OzmSkin*>(geometry->GetDeformer(s, OzmDeformer::eSkin));
        if (!skin) continue;
        for (int c = 0, count = skin->GetClusterCount(); c < count; ++c)
        {
            const OzmCluster* cluster = skin->GetCluster(c);
            OzmNode* link = cluster ? cluster->GetLink() : nullptr;
            if (!link) continue;
            OzmAMatrix transform;
            OzmAMatrix transformLink;
            cluster->GetTransformMatrix(transform);
            cluster->GetTransformLinkMatrix(transformLink);
            // The geometry's matrix expressed in the link's space: with the geometry at the origin
            // and the link moved by (0, 5, 0), the offset is a move by (0, -5, 0).
            links.Add(OzmPoseSkinLink{link, transformLink.Inverse() * transform});
        }
    }
}

// False means there are no control points to read, and point is then left untouched.
bool LongestControlPoint(const OzmNode& node, OzmVector4& point)
{
    const OzmGeometry* geometry = node.GetGeometry();
    const OzmVector4* points = geometry ? geometry->GetControlPoints() : nullptr;
    if (!points) return false;
    // Starting below zero lets a point of length 0 win. The strict comparison keeps the first of
    // equals: for lengths 2, 5, 5 the second point is taken.
    double longest = -1.0;
    for (int i = 0, count = geometry->GetControlPointsCount(); i < count; ++i)
    {
        const double length = points[i].Length();
        if (length > longest)
        {
            longest = length;
            point = points[i];
        }
    }
    return true;
}

// The scene's NURBS surfaces are its source objects of that class.
int CountCurvesOnSurface(const OzmScene& scene)
{
    const OzmCriteria surfaces = OzmCriteria::ObjectType(OzmNurbsSurface::ClassId);
    int total = 0;
    for (int i = 0, count = scene.GetSrcObjectCount(surfaces); i < count; ++i)
        if (auto* surface = static_cast<const OzmNurbsSurface*>(scene.GetSrcObject(surfaces, i)))
            total += surface->GetCurveOnSurfaceCount();
    return total;
}

const OzmNodeGeometryHooks kNodeHooks = {&ResetGeometryPivot};
const OzmNodeLimitsGeometryHooks kLimitsHooks = {&LongestControlPoint};
}  // namespace

void OzmInstallNodeGeometryHooks()
{
    OzmSetNodeGeometryHooks(&kNodeHooks);
    OzmSetPoseSkinLinkLister(&ListSkinLinks);
    OzmSetNodeLimitsGeometryHooks(&kLimitsHooks);
    OzmSetSceneCurveOnSurfaceCounter(&CountCurvesOnSurface);
}

// Mirrors the installation slot by slot; a hook added there needs its null here too.
void OzmRemoveNodeGeometryHooks()
{
    OzmSetNodeGeometryHooks(nullptr);
    OzmSetPoseSkinLinkLister(nullptr);
    OzmSetNodeLimitsGeometryHooks(nullptr);
    OzmSetSceneCurveOnSurfaceCounter(nullptr);
}
