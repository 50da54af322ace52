/*
 * Ties an effect node attribute to the cache that holds its data, using an object connection for
 * the cache and an enum property for the category. SetEffectCache is the one place here that
 * writes both, and CopyFrom goes through it, so a copy connects to the same cache object as its
 * source. The savable flag decides which type name the effect reports.
 */
#include "geometry/cached_effect.h"

#include "geometry/cache.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCachedEffect::ClassId;
const int OzmCachedEffect::sDefaultCategory = 3;

OzmCachedEffect* OzmCachedEffect::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCachedEffect*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCachedEffect* OzmCachedEffect::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCachedEffect*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCachedEffect::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCachedEffect(manager, name), source);
}

OzmObject& OzmCachedEffect::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmNodeAttribute::CopyFrom(source);
    const auto& effect = static_cast<const OzmCachedEffect&>(source);
    // A source without a cache passes null here, so SetEffectCache writes the category and
    // disconnects nothing.
    SetEffectCache(effect.GetEffectCache(), effect.GetCategory());
    return *this;
}

void OzmCachedEffect::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    OzmDefineProperty(Category, RootProperty, OzmEnumDT, "Category", sDefaultCategory, eOzmEnum, force);
}

const char* OzmCachedEffect::GetTypeName() const
{
    return GetObjectFlags(eSavable) ? "CachedEffect" : "Null";
}

OzmStringList OzmCachedEffect::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add(GetObjectFlags(eSavable) ? "Cached_Effect" : "Null");
    return flags;
}

OzmCache* OzmCachedEffect::GetEffectCache() const
{
    return static_cast<OzmCache*>(GetSrcObject(OzmCriteria::ObjectType(OzmCache::ClassId), 0));
}

int OzmCachedEffect::GetCategory() const
{
    // Stays 0, not sDefaultCategory, if the property read writes nothing.
    int category = 0;
    Category.Get(&category, eOzmEnum);
    return category;
}

bool OzmCachedEffect::SetEffectCache(OzmCache* cache, int category)
{
    // The category is written before the cache is looked at; once a cache is given, this result is
    // dropped and the connection's is returned.
    const bool written = Category.Set(&category, eOzmEnum);
    if (!cache) return written;
    if (GetSrcObjectCount(OzmCriteria::ObjectType(OzmCache::ClassId)) > 0) DisconnectCaches();
    return ConnectSrcObject(cache, OzmConnection::eNone);
}

void OzmCachedEffect::DisconnectCaches()
{
    const OzmCriteria caches = OzmCriteria::ObjectType(OzmCache::ClassId);
    // Runs from the last cache down because each disconnect shortens the list: with three caches i
    // goes 2, 1, 0, while counting up would skip some.
    for (int i = GetSrcObjectCount(caches) - 1; i >= 0; --i) DisconnectSrcObject(GetSrcObject(caches, i));
}
