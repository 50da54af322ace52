/*
 * Implements a texture object that refers to an image by absolute and relative file name and
 * shares those names with a connected video clip. Creation goes through the manager by class id,
 * with Allocate constructing the instance. The two name setters store the name first and then hand
 * it to the clip through PassToClip. CopyFrom and the comparison work on the stored names directly
 * and do not involve the clip.
 */
#include "geometry/file_texture.h"

#include <cstring>

#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmFileTexture::ClassId;

OzmFileTexture* OzmFileTexture::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmFileTexture*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmFileTexture* OzmFileTexture::Create(OzmObject* container, const char* name)
{
    // A container without a manager is refused too, since the new object is created by the
    // container's own manager.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmFileTexture*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmFileTexture::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmFileTexture(manager, name), source);
}

void OzmFileTexture::InitializeFrom(const OzmObject* source)
{
    OzmTexture::InitializeFrom(source);
    Reset();
}

void OzmFileTexture::DefineProperties(bool force)
{
    OzmTexture::DefineProperties(force);
    const int zero = 0;
    OzmDefineProperty(TextureTypeUse, RootProperty, OzmEnumDT, "TextureTypeUse", zero, eOzmEnum, force);
    for (const char* label :
         {"Color", "Spherical Reflection Map", "Sphere Map", "Shadow Map", "Light Map", "Bump Map (NormalMap)"})
        TextureTypeUse.AddEnumValue(label);
    OzmDefineProperty(UseMaterial, RootProperty, OzmBoolDT, "UseMaterial", false, eOzmBool, force);
    OzmDefineProperty(UseMipMap, RootProperty, OzmBoolDT, "UseMipMap", false, eOzmBool, force);
}

OzmObject& OzmFileTexture::CopyFrom(const OzmObject& source)
{
    // A source of another class leaves this texture unchanged, which also keeps the cast below
    // valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmTexture::CopyFrom(source);
    const OzmFileTexture& other = static_cast<const OzmFileTexture&>(source);
    // Assigned directly, as SetFileName would clear mSourceFolder and mNamedByRead on a changed
    // name and pass the name to the clip.
    mFileName = other.mFileName;
    mRelativeFileName = other.mRelativeFileName;
    mMediaName = other.mMediaName;
    mSourceFolder = other.mSourceFolder;
    mNamedByRead = other.mNamedByRead;
    SetUVScaling(const_cast<OzmFileTexture&>(other).GetUVScaling());
    SetUVTranslation(const_cast<OzmFileTexture&>(other).GetUVTranslation());
    return *this;
}

bool OzmFileTexture::SetFileName(const char* name)
{
    if (!name || !*name) return false;
    // Must be compared before the assignment below; setting the same name again keeps the folder
    // and the flag.
    if (mFileName != name)
    {
        mSourceFolder.Clear();
        mNamedByRead = false;
    }
    mFileName = name;
    PassToClip(false, name);
    return true;
}

bool OzmFileTexture::SetRelativeFileName(const char* name)
{
    if (!name || !*name) return false;
    mRelativeFileName = name;
    PassToClip(true, name);
    return true;
}

// Only the first connected video is told; without one, nothing happens.
void OzmFileTexture::PassToClip(bool relative, const char* name)
{
    if (!OzmVideo::ClassId.IsValid()) return;
    OzmObject* first = GetSrcObject(OzmCriteria::ObjectType(OzmVideo::ClassId), 0);
    if (!first) return;
    OzmVideo* clip = static_cast<OzmVideo*>(first);
    const OzmString current = relative ? clip->GetRelativeFileName() : clip->GetFileName();
    // Equal names end the exchange between the two.
    if (std::strcmp(current.Buffer(), name) == 0) return;
    if (relative)
        clip->SetRelativeFileName(name);
    else
        clip->SetFileName(name);
}

void OzmFileTexture::SetMaterialUse(EMaterialUse use)
{
    // Any use other than eModelMaterial is stored as false.
    OzmSetIfChanged(UseMaterial, use == eModelMaterial, eOzmBool);
}

// Textures differing only in relative name, source folder or mNamedByRead can still compare equal,
// as these are not tested here.
bool OzmFileTexture::operator==(const OzmFileTexture& other) const
{
    return OzmTexture::operator==(other) && UseMaterial.Get() == other.UseMaterial.Get() &&
           mFileName == other.mFileName && mMediaName == other.mMediaName;
}
