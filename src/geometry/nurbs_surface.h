#pragma once
// OzmNurbsSurface: the current NURBS surface kind: the grid of OzmNurbsGrid,
// a flip-normals flag and curves drawn on it (nodes holding 2D NURBS
// curves, connected as its source objects).

#include "geometry/nurbs_grid.h"

class OzmNode;

class OzmNurbsSurface : public OzmNurbsGrid
{
public:
    // Numbered the other way round from OzmNurbsCurve::EType.
    enum EType : int
    {
        ePeriodic = kPeriodic,
        eClosed = kClosed,
        eOpen = kOpen
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNurbsSurface* Create(OzmManager* manager, const char* name);
    static OzmNurbsSurface* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Flags, mode, orders, steps, the grid with its knots, flip normals,
    // deep clones of the source's curves on surface in place of this one's,
    // then the geometry's copy.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eNurbsSurface; }

    // Releases the knots and restores the defaults; control points, layers
    // and curves on surface stay.
    void Reset();
    void InitControlPoints(int uCount, EType uType, int vCount, EType vType) { InitGrid(uCount, uType, vCount, vType); }
    EType GetNurbsUType() const { return EType(GetUTypeValue()); }
    EType GetNurbsVType() const { return EType(GetVTypeValue()); }

    void SetFlipNormals(bool flip) { mFlipNormals = flip; }
    bool GetFlipNormals() const { return mFlipNormals; }
    // Some weight further than 1e-6 from 1.
    bool IsRational() const;

    // Curves on surface: the source objects that are nodes. Adding one
    // already there, or null, changes nothing.
    void AddCurveOnSurface(OzmNode* curve);
    OzmNode* GetCurveOnSurface(int index) const;
    int GetCurveOnSurfaceCount() const;
    // Whether a connection was removed; false for null.
    bool RemoveCurveOnSurface(OzmNode* curve);

protected:
    OzmNurbsSurface(OzmManager* manager, const char* name) : OzmNurbsGrid(manager, name) {}

private:
    bool mFlipNormals = false;
};
