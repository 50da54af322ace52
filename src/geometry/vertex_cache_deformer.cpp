/*
 * Links a deformer to its cache purely through a source connection, with no pointer member to keep
 * in step. GetCache looks the cache up among the sources at each call, and SetCache replaces
 * whatever is connected. CopyFrom passes the source's cache through SetCache, so both deformers
 * then refer to the same cache object.
 */
#include "geometry/vertex_cache_deformer.h"

#include "geometry/cache.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmVertexCacheDeformer::ClassId;

OzmVertexCacheDeformer* OzmVertexCacheDeformer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmVertexCacheDeformer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmVertexCacheDeformer* OzmVertexCacheDeformer::Create(OzmObject* container, const char* name)
{
    // The manager is taken from the container, so a container without one cannot be used either.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmVertexCacheDeformer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmVertexCacheDeformer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmVertexCacheDeformer(manager, name), source);
}

void OzmVertexCacheDeformer::DefineProperties(bool force)
{
    OzmDeformer::DefineProperties(force);
    OzmDefineProperty(Channel, RootProperty, OzmStringDT, "ChannelName", OzmString(), eOzmString, force);
    OzmDefineProperty(Active, RootProperty, OzmBoolDT, "Active", true, eOzmBool, force);
    OzmDefineProperty(CacheSet, RootProperty, OzmStringDT, "CacheSet", OzmString("OzmCacheExport"), eOzmString, force);
    const int positions = ePositions;
    // Counted from 0, value and label agree up to eUVs = 2; the label UserDefined stands at 3,
    // while eUserDefined is 5.
    OzmDefineProperty(Type, RootProperty, OzmEnumDT, "ChannelType", positions, eOzmEnum, force);
    // Display texts only: they do not follow the values past eUVs.
    for (const char* label : {"Positions", "Normals", "UVs", "UserDefined"}) Type.AddEnumValue(label);
}

OzmStringList OzmVertexCacheDeformer::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Deformer");
    return flags;
}

OzmObject& OzmVertexCacheDeformer::CopyFrom(const OzmObject& source)
{
    // Requiring the same class id is what makes the static_cast below valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    SetCache(static_cast<const OzmVertexCacheDeformer&>(source).GetCache());
    return *this;
}

OzmCache* OzmVertexCacheDeformer::GetCache() const
{
    return static_cast<OzmCache*>(GetSrcObject(OzmCriteria::ObjectType(OzmCache::ClassId)));
}

void OzmVertexCacheDeformer::SetCache(OzmCache* cache)
{
    if (!cache) return;
    const OzmCriteria caches = OzmCriteria::ObjectType(OzmCache::ClassId);
    // Runs from the last to the first because a removal shifts the later ones down. Counting up
    // through three caches, removing 0 would move the second to 0, and the step to 1 would miss
    // it.
    for (int i = GetSrcObjectCount(caches) - 1; i >= 0; --i) DisconnectSrcObject(GetSrcObject(caches, i));
    ConnectSrcObject(cache);
}
