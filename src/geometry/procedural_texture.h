#pragma once
// OzmProceduralTexture: a texture described by an application's procedure,
// kept as an opaque blob in "BlobProp" beside the texture settings.

#include "geometry/texture.h"
#include "objects/blob.h"

class OzmProceduralTexture : public OzmTexture
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmProceduralTexture* Create(OzmManager* manager, const char* name);
    static OzmProceduralTexture* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    // The texture's reset, then an empty blob.
    void Reset() override;

    // Empty when the property is not valid.
    OzmBlob GetBlob() const;
    void SetBlob(const OzmBlob& blob);

    bool operator==(const OzmProceduralTexture& other) const;
    bool operator!=(const OzmProceduralTexture& other) const { return !(*this == other); }

    OzmPropertyBlob BlobProp;

protected:
    OzmProceduralTexture(OzmManager* manager, const char* name) : OzmTexture(manager, name) {}

private:
    void EmptyBlob();
};
