#pragma once
// OzmCachedEffect: a node attribute whose content (particles, fluids and
// the like) lives in one connected OzmCache; "Category" says what kind of
// effect the cache holds.

#include "scenegraph/node_attribute.h"

class OzmCache;

class OzmCachedEffect : public OzmNodeAttribute
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCachedEffect* Create(OzmManager* manager, const char* name);
    static OzmCachedEffect* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Another cached effect only: the object copy, then its cache and
    // category.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    // An effect that is not saved presents itself as a null.
    const char* GetTypeName() const override;
    OzmStringList GetTypeFlags() const override;
    EType GetAttributeType() const override { return eCachedEffect; }

    // The first connected cache; null when none.
    OzmCache* GetEffectCache() const;
    int GetCategory() const;
    // Writes the category; with a cache, replaces every connected cache by
    // it. Answers the connection's result, or the write's without a cache.
    bool SetEffectCache(OzmCache* cache, int category);
    // Disconnects every connected cache.
    void DisconnectCaches();

    static const int sDefaultCategory;
    OzmProperty Category;

protected:
    OzmCachedEffect(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
};
