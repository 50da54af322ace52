/*
 * Adds one blob property to a texture, with methods to read, write, empty and compare it.
 * DefineProperties sets up BlobProp, and while it is not valid, reading gives a default blob and
 * writing does nothing. InitializeFrom and Reset both let the base go first and then empty the
 * blob.
 */
#include "geometry/procedural_texture.h"

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmProceduralTexture::ClassId;

OzmProceduralTexture* OzmProceduralTexture::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmProceduralTexture*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmProceduralTexture* OzmProceduralTexture::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmProceduralTexture*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmProceduralTexture::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProceduralTexture(manager, name), source);
}

void OzmProceduralTexture::InitializeFrom(const OzmObject* source)
{
    OzmTexture::InitializeFrom(source);
    EmptyBlob();
}

void OzmProceduralTexture::DefineProperties(bool force)
{
    OzmTexture::DefineProperties(force);
    OzmDefineProperty(BlobProp, RootProperty, OzmBlobDT, "BlobProp", OzmBlob(), eOzmBlob, force);
}

void OzmProceduralTexture::Reset()
{
    OzmTexture::Reset();
    EmptyBlob();
}

void OzmProceduralTexture::EmptyBlob()
{
    if (!BlobProp.IsValid()) return;
    OzmBlob blob = BlobProp.Get();
    blob.Clear();
    // The emptied local has to be written back with Set for the property to take it. This happens
    // even if the blob was empty already, whereas SetBlob goes through OzmSetIfChanged.
    BlobProp.Set(&blob, eOzmBlob);
}

OzmBlob OzmProceduralTexture::GetBlob() const
{
    return BlobProp.IsValid() ? BlobProp.Get() : OzmBlob();
}

void OzmProceduralTexture::SetBlob(const OzmBlob& blob)
{
    if (BlobProp.IsValid()) OzmSetIfChanged(BlobProp, blob, eOzmBlob);
}

bool OzmProceduralTexture::operator==(const OzmProceduralTexture& other) const
{
    // The blobs are fetched only once the texture parts match. An object whose property is not
    // valid compares as if it held a default blob.
    return OzmTexture::operator==(other) && GetBlob() == other.GetBlob();
}
