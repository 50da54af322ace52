#pragma once
// OzmTrimNurbsSurface: a NURBS surface (its first source OzmNurbsSurface)
// cut by boundaries (its source OzmBoundary objects, in connection order)
// grouped into trim regions: an outer boundary, then the inner ones that
// cut holes into it. Regions are kept as the position of each region's
// last boundary.
//
// The control-point accessors declared here reach the surface's points;
// the geometry base's own (reached through a base pointer) act on this
// object's own points, which it otherwise leaves empty.

#include "base/ozm_array.h"
#include "geometry/geometry.h"

class OzmBoundary;
class OzmNurbsSurface;
class OzmStatus;

class OzmTrimNurbsSurface : public OzmGeometry
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmTrimNurbsSurface* Create(OzmManager* manager, const char* name);
    static OzmTrimNurbsSurface* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Destroys this one's boundaries, the geometry's copy, then the flip
    // flag and the region ends; the source's surface and boundaries are
    // neither cloned nor connected.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eTrimNurbsSurface; }

    // Replaces every connected surface; null leaves none.
    void SetNurbsSurface(OzmNurbsSurface* surface);
    OzmNurbsSurface* GetNurbsSurface() const;

    // Both make the next AddBoundary open a region.
    void BeginTrimRegion() { mNewRegion = true; }
    void EndTrimRegion() { mNewRegion = true; }
    // Connects the boundary into the last region (a new one when one is to
    // be opened), its "OuterBoundary" telling whether it opened it. False
    // for null or a boundary that cannot be connected.
    bool AddBoundary(OzmBoundary* boundary);
    int GetTrimRegionCount() const { return mRegionEnds.GetCount(); }
    // -1 for a region that does not exist.
    int GetBoundaryCount(int region = 0) const;
    // The index-th boundary from the region's first (not checked against
    // the region's count); null for a missing region or past the last.
    OzmBoundary* GetBoundary(int index, int region = 0) const;

    void SetFlipNormals(bool flip) { mFlipNormals = flip; }
    bool GetFlipNormals() const { return mFlipNormals; }

    // ---- The surface's control points --------------------------------------------
    // 0 without a surface.
    int GetControlPointsCount() const;
    // The surface's points in place, valid while they are not resized;
    // null without a surface (status eFailure). A given status is cleared
    // first.
    OzmVector4* GetControlPoints(OzmStatus* status = nullptr) const;
    using OzmGeometryBase::SetControlPointAt;
    // The surface's, always without the 2D search; nothing without one.
    void SetControlPointAt(const OzmVector4& point, const OzmVector4& normal, int index, bool search = false);

    // Destroys the boundaries of every region, last first, and forgets the
    // regions.
    void ClearBoundaries();
    // Flip normals off, the next boundary opens a region, no boundaries.
    void Reset();
    // Regions again from the boundaries' "OuterBoundary" values: the first
    // boundary whose property is valid opens region 0 (and becomes outer),
    // every later outer one opens a region, every inner one extends the
    // last.
    void RebuildTrimRegions();
    // The position of each region's last boundary.
    const OzmArray<int>& GetRegionEnds() const { return mRegionEnds; }

protected:
    OzmTrimNurbsSurface(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

private:
    OzmBoundary* BoundaryAt(int position) const;
    // The boundaries in connection order, in one pass over the sources.
    void CollectBoundaries(OzmArray<OzmBoundary*>& boundaries) const;

    OzmArray<int> mRegionEnds;
    bool mFlipNormals = false;
    bool mNewRegion = true;
};
