/*
 * Creates the two base classes of deforming objects through the manager, and keeps a deformer's
 * geometry as a connection rather than a stored pointer. Both Create overloads pass ClassId to
 * OzmManagerCreateObject, while Allocate hands a new object and its source to FinishAllocate.
 * Three free functions serve deep clones: one makes the counterpart, one records it in the clone
 * map, and one copies the contents under a flag.
 */
#include "geometry/deformer.h"

#include "geometry/geometry.h"
#include "objects/object_manager_link.h"
#include "scenegraph/clone_map.h"

OzmClassId OzmDeformer::ClassId;
OzmClassId OzmSubDeformer::ClassId;

OzmDeformer* OzmDeformer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmDeformer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmDeformer* OzmDeformer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmDeformer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmDeformer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmDeformer(manager, name), source);
}

void OzmDeformer::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mMultiLayer = false;
}

OzmGeometry* OzmDeformer::GetGeometryLink() const
{
    return static_cast<OzmGeometry*>(GetDstObject(OzmCriteria::ObjectType(OzmGeometry::ClassId)));
}

bool OzmDeformer::SetGeometryLink(OzmGeometry* geometry)
{
    OzmGeometry* current = GetGeometryLink();
    // Setting the current geometry again, or null when there is none, succeeds without touching
    // the connections.
    if (current == geometry) return true;
    // GetGeometryLink reports the first destination geometry, so the old one has to leave before
    // the new one can be found.
    if (current) DisconnectDstObject(current);
    return geometry ? ConnectDstObject(geometry) : true;
}

OzmSubDeformer* OzmSubDeformer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSubDeformer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSubDeformer* OzmSubDeformer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSubDeformer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSubDeformer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSubDeformer(manager, name), source);
}

void OzmSubDeformer::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mMultiLayer = false;
}

OzmObject* OzmNewCloneOf(const OzmObject& original, OzmObject* container)
{
    OzmObject* clone =
        OzmManagerCreateObject(original.GetManager(), original.GetClassId(), original.GetName(), container, nullptr);
    // The class must match exactly, so a derived one is refused too; the object is destroyed here
    // because the caller gets only null.
    if (clone && clone->GetClassId() != original.GetClassId())
    {
        clone->Destroy();
        return nullptr;
    }
    return clone;
}

void OzmRecordDeepClone(OzmCloneSet* cloneSet, const OzmObject* part, OzmObject* clone)
{
    auto* map = dynamic_cast<OzmCloneMap*>(cloneSet);
    // The first record of a part wins, and a set that is not an OzmCloneMap is left alone.
    if (!map || map->Find(part)) return;
    OzmCloneRecord record(2, 1, OzmObject::eDeepClone);
    record.mClone = clone;
    map->Add(part, record);
}

void OzmCopyForClone(OzmObject& target, const OzmObject& source)
{
    const auto flag = OzmObject::EObjectFlag(kOzmCopyForClone);
    target.SetObjectFlags(flag, true);
    target.CopyFrom(source);
    // The flag is cleared, not restored, so it is off afterwards even if target had it before.
    target.SetObjectFlags(flag, false);
}
