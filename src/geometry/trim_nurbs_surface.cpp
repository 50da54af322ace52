/*
 * Divides an ordered run of connected boundaries into regions by keeping a list of end positions
 * beside the connections. AddBoundary extends both, the getters turn a region and an index into a
 * position in the run, and ClearBoundaries destroys the boundaries and empties the list.
 * RebuildTrimRegions derives the list again from the outer flags of the boundaries already
 * connected. Positions count boundaries only, so connecting or disconnecting one by another route
 * makes the list stale until it is rebuilt. Control-point calls are handed on to the connected
 * surface.
 */
#include "geometry/trim_nurbs_surface.h"

#include <algorithm>
#include <climits>

#include "geometry/boundary.h"
#include "geometry/nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"

OzmClassId OzmTrimNurbsSurface::ClassId;

OzmTrimNurbsSurface* OzmTrimNurbsSurface::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmTrimNurbsSurface*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmTrimNurbsSurface* OzmTrimNurbsSurface::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmTrimNurbsSurface*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmTrimNurbsSurface::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmTrimNurbsSurface(manager, name), source);
}

void OzmTrimNurbsSurface::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    mFlipNormals = false;
    mNewRegion = true;
    mRegionEnds.Clear();
}

void OzmTrimNurbsSurface::TearDown(bool recursive)
{
    // Only the list of ends is dropped in this step; unlike ClearBoundaries, it destroys no
    // boundary.
    mRegionEnds.Clear();
    OzmGeometry::TearDown(recursive);
}

OzmObject& OzmTrimNurbsSurface::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmTrimNurbsSurface&>(source);
    // Must run while mRegionEnds still describes this object's own boundaries; further down the
    // list is overwritten with the source's.
    ClearBoundaries();
    OzmGeometry::CopyFrom(source);
    mFlipNormals = other.mFlipNormals;
    mRegionEnds = other.mRegionEnds;
    mNewRegion = true;
    return *this;
}

void OzmTrimNurbsSurface::SetNurbsSurface(OzmNurbsSurface* surface)
{
    const OzmCriteria surfaces = OzmCriteria::ObjectType(OzmNurbsSurface::ClassId);
    // Each removal moves the next surface to position 0, so the same position is asked for again.
    // The break keeps a refused disconnection from looping forever.
    while (OzmObject* connected = GetSrcObject(surfaces, 0))
        if (!DisconnectSrcObject(connected)) break;
    if (surface) ConnectSrcObject(surface);
}

OzmNurbsSurface* OzmTrimNurbsSurface::GetNurbsSurface() const
{
    return static_cast<OzmNurbsSurface*>(GetSrcObject(OzmCriteria::ObjectType(OzmNurbsSurface::ClassId), 0));
}

// The criterion leaves surfaces and other sources out of the count, so position 0 is the first
// boundary even when a surface was connected before it.
OzmBoundary* OzmTrimNurbsSurface::BoundaryAt(int position) const
{
    if (position < 0) return nullptr;
    return static_cast<OzmBoundary*>(GetSrcObject(OzmCriteria::ObjectType(OzmBoundary::ClassId), position));
}

bool OzmTrimNurbsSurface::AddBoundary(OzmBoundary* boundary)
{
    // The flag is tested before connecting, so a boundary refused for it is not left connected
    // without belonging to a region.
    if (!boundary || !boundary->OuterFlag.IsValid() || !ConnectSrcObject(boundary)) return false;
    OzmSetOuterFlag(*boundary, mNewRegion);
    // A new region starts with the end of the one before it, or -1 for the first, and the
    // increment below then counts the boundary in. Ends {2} become {2, 2} and then {2, 3}; an
    // inner boundary added next gives {2, 4}.
    if (mNewRegion)
    {
        mRegionEnds.Add(mRegionEnds.GetCount() > 0 ? mRegionEnds.GetLast() : -1);
        mNewRegion = false;
    }
    mRegionEnds.SetLast(mRegionEnds.GetLast() + 1);
    return true;
}

int OzmTrimNurbsSurface::GetBoundaryCount(int region) const
{
    if (region < 0 || region >= mRegionEnds.GetCount()) return -1;
    // Ends are inclusive positions: {2, 4} means 3 boundaries in region 0 and 4 - 2 = 2 in region
    // 1.
    if (region == 0) return mRegionEnds.GetAt(0) + 1;
    return mRegionEnds.GetAt(region) - mRegionEnds.GetAt(region - 1);
}

OzmBoundary* OzmTrimNurbsSurface::GetBoundary(int index, int region) const
{
    if (region < 0 || region >= mRegionEnds.GetCount()) return nullptr;
    // With ends {2, 4}, index 1 of region 1 is position 2 + 1 + 1 = 4. The sum is made in long
    // long because a large index could overflow an int.
    const long long position = region == 0 ? index : (long long)mRegionEnds.GetAt(region - 1) + 1 + index;
    if (position < 0 || position > INT_MAX) return nullptr;
    return BoundaryAt(int(position));
}

int OzmTrimNurbsSurface::GetControlPointsCount() const
{
    const OzmNurbsSurface* surface = GetNurbsSurface();
    return surface ? surface->GetControlPointsCount() : 0;
}

OzmVector4* OzmTrimNurbsSurface::GetControlPoints(OzmStatus* status) const
{
    if (status) status->Clear();
    const OzmNurbsSurface* surface = GetNurbsSurface();
    if (!surface)
    {
        if (status) status->SetCode(OzmStatus::eFailure);
        return nullptr;
    }
    return surface->GetControlPoints();
}

void OzmTrimNurbsSurface::SetControlPointAt(const OzmVector4& point, const OzmVector4& normal, int index, bool)
{
    if (OzmNurbsSurface* surface = GetNurbsSurface()) surface->SetControlPointAt(point, normal, index, false);
}

// RebuildTrimRegions stores indexes into this array as region ends, so its order and contents have
// to agree with what BoundaryAt counts.
void OzmTrimNurbsSurface::CollectBoundaries(OzmArray<OzmBoundary*>& boundaries) const
{
    for (int i = 0, count = GetSrcObjectCount(); i < count; ++i)
        if (OzmBoundary* boundary = OzmCast<OzmBoundary>(GetSrcObject(i))) boundaries.Add(boundary);
}

void OzmTrimNurbsSurface::ClearBoundaries()
{
    // Regions follow each other, so their boundaries from the last to the
    // first are positions last end down to 0.
    OzmArray<OzmBoundary*> boundaries;
    // The pointers are gathered before anything is destroyed, so the loop does not depend on
    // source positions that change as boundaries go. Without regions nothing is collected, and
    // connected boundaries stay.
    if (mRegionEnds.GetCount() > 0) CollectBoundaries(boundaries);
    // The list can reach past the boundaries connected here, for example after CopyFrom has taken
    // the source's ends. A last end of 4 with two boundaries starts at position 1. Boundaries
    // beyond the last end are left alone.
    const int last = mRegionEnds.GetCount() > 0 ? std::min(mRegionEnds.GetLast(), boundaries.GetCount() - 1) : -1;
    for (int position = last; position >= 0; --position) boundaries.GetAt(position)->Destroy();
    mRegionEnds.Clear();
}

void OzmTrimNurbsSurface::Reset()
{
    mFlipNormals = false;
    mNewRegion = true;
    ClearBoundaries();
}

void OzmTrimNurbsSurface::RebuildTrimRegions()
{
    mRegionEnds.Clear();
    OzmArray<OzmBoundary*> boundaries;
    CollectBoundaries(boundaries);
    // Flags outer, inner, outer, inner give the ends {0}, {1}, {1, 2} and finally {1, 3}.
    for (int position = 0; position < boundaries.GetCount(); ++position)
    {
        OzmBoundary* boundary = boundaries.GetAt(position);
        // The boundary is passed over but still uses up its position, which keeps later ends in
        // step with BoundaryAt.
        if (!boundary->OuterFlag.IsValid()) continue;
        if (mRegionEnds.GetCount() == 0)
        {
            // Region 0 has to begin with an outer boundary, so an inner flag on the first one is
            // corrected.
            if (!boundary->OuterFlag.Get()) OzmSetOuterFlag(*boundary, true);
            mRegionEnds.Add(position);
        }
        else if (boundary->OuterFlag.Get())
            mRegionEnds.Add(position);
        else
            mRegionEnds.SetLast(position);
    }
}
