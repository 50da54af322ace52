// The node's geometry getters: they need the geometry classes, so they live
// with them rather than with the node.

#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/subdiv.h"
#include "geometry/trim_nurbs_surface.h"
#include "scenegraph/node.h"

namespace {

// Also accepts boundaries and lines, which have no getter of their own in this group but can still
// be the node's default geometry.
bool IsGeometryKind(OzmNodeAttribute::EType type)
{
    switch (type)
    {
    case OzmNodeAttribute::eMesh:
    case OzmNodeAttribute::eNurbs:
    case OzmNodeAttribute::ePatch:
    case OzmNodeAttribute::eNurbsCurve:
    case OzmNodeAttribute::eTrimNurbsSurface:
    case OzmNodeAttribute::eBoundary:
    case OzmNodeAttribute::eNurbsSurface:
    case OzmNodeAttribute::eSubDiv:
    case OzmNodeAttribute::eLine:
        return true;
    default:
        return false;
    }
}

// The default geometry when it has the kind; otherwise the first attribute
// of the kind. Either counts only when it is of the class: a default of the
// kind but of another class hides the others.
OzmNodeAttribute* GeometryOfKind(const OzmNode& node, OzmNodeAttribute::EType type, const OzmClassId& classId)
{
    // Without a valid class id the final class test would have nothing to compare with, so no
    // search is made.
    if (!classId.IsValid()) return nullptr;
    // Null here when the default attribute is missing or is no geometry; the search below then
    // decides.
    OzmNodeAttribute* found = node.GetGeometry();
    if (!found || found->GetAttributeType() != type)
    {
        // With a patch as default and two meshes after it, a request for a mesh drops the patch
        // and stops at the first mesh.
        found = nullptr;
        const int count = node.GetNodeAttributeCount();
        for (int i = 0; i < count && !found; ++i)
        {
            OzmNodeAttribute* attribute = node.GetNodeAttributeByIndex(i);
            if (attribute && attribute->GetAttributeType() == type) found = attribute;
        }
    }
    // The class is tested only after the choice is made, so a failure here does not resume the
    // search. Callers rely on this test for their static_cast.
    return found && found->Is(classId) ? found : nullptr;
}

}  // namespace

// Looks at the default attribute alone and never searches the others. Both the kind and the class
// must fit, as the result is downcast.
OzmGeometry* OzmNode::GetGeometry() const
{
    OzmNodeAttribute* attribute = GetNodeAttribute();
    if (!attribute || !OzmGeometry::ClassId.IsValid() || !IsGeometryKind(attribute->GetAttributeType()) ||
        !attribute->Is(OzmGeometry::ClassId))
        return nullptr;
    return static_cast<OzmGeometry*>(attribute);
}

// Finds a mesh even when the default geometry is of another kind, so the result can differ from
// GetGeometry. The other typed getters work the same way.
OzmMesh* OzmNode::GetMesh() const
{
    return static_cast<OzmMesh*>(GeometryOfKind(*this, OzmNodeAttribute::eMesh, OzmMesh::ClassId));
}

OzmNurbs* OzmNode::GetNurbs() const
{
    return static_cast<OzmNurbs*>(GeometryOfKind(*this, OzmNodeAttribute::eNurbs, OzmNurbs::ClassId));
}

OzmPatch* OzmNode::GetPatch() const
{
    return static_cast<OzmPatch*>(GeometryOfKind(*this, OzmNodeAttribute::ePatch, OzmPatch::ClassId));
}

OzmNurbsCurve* OzmNode::GetNurbsCurve() const
{
    return static_cast<OzmNurbsCurve*>(GeometryOfKind(*this, OzmNodeAttribute::eNurbsCurve, OzmNurbsCurve::ClassId));
}

OzmTrimNurbsSurface* OzmNode::GetTrimNurbsSurface() const
{
    return static_cast<OzmTrimNurbsSurface*>(
        GeometryOfKind(*this, OzmNodeAttribute::eTrimNurbsSurface, OzmTrimNurbsSurface::ClassId));
}

// Matches eNurbsSurface only; a surface of the older eNurbs kind is found by GetNurbs instead.
OzmNurbsSurface* OzmNode::GetNurbsSurface() const
{
    return static_cast<OzmNurbsSurface*>(
        GeometryOfKind(*this, OzmNodeAttribute::eNurbsSurface, OzmNurbsSurface::ClassId));
}

OzmSubDiv* OzmNode::GetSubDiv() const
{
    return static_cast<OzmSubDiv*>(GeometryOfKind(*this, OzmNodeAttribute::eSubDiv, OzmSubDiv::ClassId));
}
