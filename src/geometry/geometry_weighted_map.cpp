/*
 * Keeps at most one weighted mapping as a private copy, so the caller's object stays the caller's.
 * Copying, initialising and tearing down all replace it through SetValues. The two geometries are
 * not stored here but looked up among the object's connections on each call.
 */
#include "geometry/geometry_weighted_map.h"

#include "geometry/geometry.h"
#include "objects/object_manager_link.h"
#include "scenegraph/weighted_mapping.h"

OzmClassId OzmGeometryWeightedMap::ClassId;

OzmGeometryWeightedMap* OzmGeometryWeightedMap::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmGeometryWeightedMap*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmGeometryWeightedMap* OzmGeometryWeightedMap::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmGeometryWeightedMap*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmGeometryWeightedMap::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmGeometryWeightedMap(manager, name), source);
}

OzmGeometryWeightedMap::~OzmGeometryWeightedMap()
{
    delete mValues;
}

void OzmGeometryWeightedMap::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Whatever the source holds, initialising ends without values; CopyFrom is what brings them
    // over.
    SetValues(nullptr);
}

void OzmGeometryWeightedMap::TearDown(bool recursive)
{
    SetValues(nullptr);
    OzmObject::TearDown(recursive);
}

OzmObject& OzmGeometryWeightedMap::CopyFrom(const OzmObject& source)
{
    // The class id test is what permits the static_cast below; a source of another class changes
    // nothing.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    SetValues(static_cast<const OzmGeometryWeightedMap&>(source).mValues);
    return *this;
}

void OzmGeometryWeightedMap::SetValues(const OzmWeightedMapping* values)
{
    // Passing back the pointer from GetValues keeps the mapping, and that pointer, alive.
    if (values == mValues) return;
    // Copied before the old mapping is deleted, so an exception here leaves the map as it was.
    OzmWeightedMapping* copy = values ? new OzmWeightedMapping(*values) : nullptr;
    delete mValues;
    mValues = copy;
}

OzmGeometry* OzmGeometryWeightedMap::GetSourceGeometry() const
{
    return static_cast<OzmGeometry*>(GetSrcObject(OzmCriteria::ObjectType(OzmGeometry::ClassId)));
}

OzmGeometry* OzmGeometryWeightedMap::GetDestinationGeometry() const
{
    return static_cast<OzmGeometry*>(GetDstObject(OzmCriteria::ObjectType(OzmGeometry::ClassId)));
}
