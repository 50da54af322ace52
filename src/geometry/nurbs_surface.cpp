/*
 * Creates, resets and copies a surface made of the shared grid, a flip-normals flag and a set of
 * curve nodes. The curves are not kept in a list here: they are source-object connections, found
 * again on each call by filtering for nodes. CopyFrom ties the parts together, taking the grid
 * first, then swapping this surface's curves for clones, then running the base's copy.
 */
#include "geometry/nurbs_surface.h"

#include "geometry/nurbs_curve.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/node.h"

OzmClassId OzmNurbsSurface::ClassId;

OzmNurbsSurface* OzmNurbsSurface::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNurbsSurface*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNurbsSurface* OzmNurbsSurface::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNurbsSurface*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNurbsSurface::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNurbsSurface(manager, name), source);
}

void OzmNurbsSurface::InitializeFrom(const OzmObject* source)
{
    OzmNurbsGrid::InitializeFrom(source);
    // Comes after the base so that the grid and the flag start from their defaults whatever the
    // source holds; carrying those over is the work of CopyFrom.
    Reset();
}

void OzmNurbsSurface::TearDown(bool recursive)
{
    Reset();
    OzmNurbsGrid::TearDown(recursive);
}

void OzmNurbsSurface::Reset()
{
    ResetGrid();
    mFlipNormals = false;
}

bool OzmNurbsSurface::IsRational() const
{
    return OzmHasRationalWeight(*this);
}

OzmObject& OzmNurbsSurface::CopyFrom(const OzmObject& source)
{
    // Equal class ids are what make the static_cast below valid; a source of another class leaves
    // this surface as it was.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmNurbsSurface&>(source);
    Reset();
    CopyGrid(other);
    mFlipNormals = other.mFlipNormals;
    // The count is asked for again after each removal. Without the break, a removal that fails
    // would leave the count as it is and the loop would not end.
    while (GetCurveOnSurfaceCount() > 0)
        if (!RemoveCurveOnSurface(GetCurveOnSurface(GetCurveOnSurfaceCount() - 1))) break;
    for (int i = 0; i < other.GetCurveOnSurfaceCount(); ++i)
    {
        const OzmNode* original = other.GetCurveOnSurface(i);
        // A clone that is a node gets connected, one of another class is destroyed, and a null one
        // is passed over.
        OzmObject* clone = original->Clone(eDeepClone, nullptr, nullptr);
        if (OzmNode* node = OzmCast<OzmNode>(clone))
        {
            // A node's clone holds no attribute: the copy's curve is its own,
            // so that a flip can mirror it without touching the source's.
            if (const OzmNurbsCurve* curve = original->GetNurbsCurve(); curve && !node->GetNodeAttribute())
                if (auto* curveClone = OzmCast<OzmNurbsCurve>(curve->Clone(eDeepClone, nullptr, nullptr)))
                    node->SetNodeAttribute(curveClone);
            AddCurveOnSurface(node);
        }
        else if (clone)
            clone->Destroy();
    }
    // CopyGrid sizes the control points through InitGrid, so the base's copy must follow it to
    // have the last word on them.
    OzmNurbsGrid::CopyFrom(source);
    return *this;
}

void OzmNurbsSurface::AddCurveOnSurface(OzmNode* curve)
{
    if (!curve || IsConnectedSrcObject(curve)) return;
    ConnectSrcObject(curve);
}

OzmNode* OzmNurbsSurface::GetCurveOnSurface(int index) const
{
    if (index < 0) return nullptr;
    // The criteria make index count nodes only, in step with GetCurveOnSurfaceCount, and they
    // justify the cast.
    return static_cast<OzmNode*>(GetSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), index));
}

int OzmNurbsSurface::GetCurveOnSurfaceCount() const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(OzmNode::ClassId));
}

bool OzmNurbsSurface::RemoveCurveOnSurface(OzmNode* curve)
{
    return curve && DisconnectSrcObject(curve);
}
