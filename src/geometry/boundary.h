#pragma once
// OzmBoundary: one closed loop of 2D NURBS curves (its source curves, in
// connection order) in the parameter plane of a trimmed surface, outer or
// inner. Only the x and y of the curves' control points count here.

#include "geometry/geometry.h"

class OzmNurbsCurve;

class OzmBoundary : public OzmGeometry
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmBoundary* Create(OzmManager* manager, const char* name);
    static OzmBoundary* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Destroys this boundary's curves (the source's are not cloned), then
    // the geometry's copy.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eBoundary; }

    // "OuterBoundary" false.
    void Reset();

    // Connects the curve as a source object; nothing for null.
    void AddCurve(OzmNurbsCurve* curve);
    int GetCurveCount() const;
    // Null out of range.
    OzmNurbsCurve* GetCurve(int index) const;

    // Even-odd test in the XY plane over the hull edges (consecutive control
    // points of one curve) that a vertical segment upward from point
    // crosses; false without curves.
    bool IsPointInControlHull(const OzmVector4& point) const;
    // A point 0.01 from the boundary's start along the bisector of its
    // first and (reversed) last edges, inside when the hull says so, else
    // on the other side. (0, 0, 0, 0) without curves, or when the first or
    // last curve has fewer than two points.
    OzmVector4 ComputePointInBoundary() const;

    static const char* sOuterFlag;
    // True for the outer boundary of a trim region.
    OzmPropertyT<bool> OuterFlag;

protected:
    OzmBoundary(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}
};

// Sets the boundary's "OuterBoundary".
void OzmSetOuterFlag(OzmBoundary& boundary, bool outer);
