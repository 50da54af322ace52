// The node's geometry getters: they need the geometry classes, so they live
// with them rather than with the node.

#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "scenegraph/node.h"

namespace {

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
    if (!classId.IsValid()) return nullptr;
    OzmNodeAttribute* found = node.GetGeometry();
    if (!found || found->GetAttributeType() != type)
    {
        found = nullptr;
        const int count = node.GetNodeAttributeCount();
        for (int i = 0; i < count && !found; ++i)
        {
            OzmNodeAttribute* attribute = node.GetNodeAttributeByIndex(i);
            if (attribute && attribute->GetAttributeType() == type) found = attribute;
        }
    }
    return found && found->Is(classId) ? found : nullptr;
}

}  // namespace

OzmGeometry* OzmNode::GetGeometry() const
{
    OzmNodeAttribute* attribute = GetNodeAttribute();
    if (!attribute || !OzmGeometry::ClassId.IsValid() || !IsGeometryKind(attribute->GetAttributeType()) ||
        !attribute->Is(OzmGeometry::ClassId))
        return nullptr;
    return static_cast<OzmGeometry*>(attribute);
}

OzmMesh* OzmNode::GetMesh() const
{
    return static_cast<OzmMesh*>(GeometryOfKind(*this, OzmNodeAttribute::eMesh, OzmMesh::ClassId));
}

OzmNurbs* OzmNode::GetNurbs() const
{
    // Seam(OzmNurbs): NURBS geometry; until it exists no attribute is one.
    return nullptr;
}

OzmPatch* OzmNode::GetPatch() const
{
    // Seam(OzmPatch): patch geometry; until it exists no attribute is one.
    return nullptr;
}

OzmNurbsCurve* OzmNode::GetNurbsCurve() const
{
    // Seam(OzmNurbsCurve): NURBS curves; until they exist no attribute is one.
    return nullptr;
}

OzmTrimNurbsSurface* OzmNode::GetTrimNurbsSurface() const
{
    // Seam(OzmTrimNurbsSurface): trimmed surfaces; until they exist no
    // attribute is one.
    return nullptr;
}

OzmNurbsSurface* OzmNode::GetNurbsSurface() const
{
    // Seam(OzmNurbsSurface): NURBS surfaces; until they exist no attribute
    // is one.
    return nullptr;
}

OzmSubDiv* OzmNode::GetSubDiv() const
{
    // Seam(OzmSubDiv): sub-division geometry; until it exists no attribute
    // is one.
    return nullptr;
}
