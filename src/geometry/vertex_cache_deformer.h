#pragma once
// OzmVertexCacheDeformer: the deformer that plays a point cache back on its
// geometry. The cache is its source; the deformer reads nothing itself, its
// properties tell applications and file formats which channel to play and
// what it holds.

#include "base/ozm_string.h"
#include "geometry/deformer.h"

class OzmCache;

class OzmVertexCacheDeformer : public OzmDeformer
{
public:
    enum ECacheChannelType : int
    {
        ePositions,
        eNormals,
        eUVs,
        eTangents,
        eBinormals,
        eUserDefined
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmVertexCacheDeformer* Create(OzmManager* manager, const char* name);
    static OzmVertexCacheDeformer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The properties, then the source's cache becomes this one's (a source
    // without a cache leaves the link as it is).
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EDeformerType GetDeformerType() const override { return eVertexCache; }

    // The first source cache, or null.
    OzmCache* GetCache() const;
    // Every source cache is disconnected, then cache connected; null
    // changes nothing.
    void SetCache(OzmCache* cache);

    OzmPropertyT<OzmString> Channel;
    OzmPropertyT<bool> Active;
    OzmPropertyT<OzmString> CacheSet;
    OzmPropertyT<ECacheChannelType> Type;

protected:
    OzmVertexCacheDeformer(OzmManager* manager, const char* name) : OzmDeformer(manager, name) {}
};
