/*
 * Describes polylines by two lists: control-point indices in path order, and the positions in that
 * list where a piece ends. The checked methods test a point index against the geometry's current
 * control points, so those must be set before the line is built. Reset empties everything and
 * serves both initialization and teardown.
 */
#include "geometry/line.h"

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmLine::ClassId;

OzmLine* OzmLine::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLine*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLine* OzmLine::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLine*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLine::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLine(manager, name), source);
}

void OzmLine::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    Reset();
}

void OzmLine::DefineProperties(bool force)
{
    OzmGeometry::DefineProperties(force);
    OzmDefineProperty(Renderable, RootProperty, OzmBoolDT, "Renderable", false, eOzmBool, force);
}

void OzmLine::TearDown(bool recursive)
{
    // The content is dropped before the base is torn down, because Reset also works on the
    // geometry's own data.
    Reset();
    OzmGeometry::TearDown(recursive);
}

void OzmLine::Reset()
{
    ClearContent();
    mPointIndices.Clear();
    mEndPoints.Clear();
}

OzmObject& OzmLine::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmLine&>(source);
    OzmGeometry::CopyFrom(source);
    mPointIndices = other.mPointIndices;
    mEndPoints = other.mEndPoints;
    return *this;
}

void OzmLine::SetIndexArraySize(int size)
{
    if (size < 0) return;
    const int old = mPointIndices.GetCount();
    mPointIndices.Resize(size);
    // Only added entries are written: growing from 2 to 4 sets positions 2 and 3, while shrinking
    // skips the loop.
    for (int i = old; i < size; ++i) mPointIndices.SetAt(i, 0);
}

bool OzmLine::SetPointIndexAt(int pointIndex, int position, bool asEndPoint)
{
    if (position < 0 || position >= mPointIndices.GetCount() || !IsControlPoint(pointIndex)) return false;
    // The index is stored before the end point is tried, so a false result can still leave it
    // changed. With end points {4}, calling with position 2 and asEndPoint writes the entry, then
    // returns false because 2 is not past 4.
    mPointIndices.SetAt(position, pointIndex);
    return asEndPoint ? AddEndPoint(position) : true;
}

int OzmLine::GetPointIndexAt(int position) const
{
    return position >= 0 && position < mPointIndices.GetCount() ? mPointIndices.GetAt(position) : -1;
}

bool OzmLine::AddPointIndex(int pointIndex, bool asEndPoint)
{
    if (!IsControlPoint(pointIndex)) return false;
    // An end point records the position returned here, not the control-point index.
    const int position = mPointIndices.Add(pointIndex);
    return asEndPoint ? AddEndPoint(position) : true;
}

bool OzmLine::AddEndPoint(int position)
{
    if (position < 0 || position >= mPointIndices.GetCount()) return false;
    // Comparing with the last entry is enough because the list is ascending: after {2, 5},
    // position 5 is refused and 6 is accepted.
    if (mEndPoints.GetCount() > 0 && position <= mEndPoints.GetLast()) return false;
    mEndPoints.Add(position);
    return true;
}

int OzmLine::GetEndPointAt(int index) const
{
    return index >= 0 && index < mEndPoints.GetCount() ? mEndPoints.GetAt(index) : -1;
}
