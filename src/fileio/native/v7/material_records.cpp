// Version-7 "Material" records: the record version, the shading model that
// tells a reader which material class to make, the multi-layer flag and the
// properties.

#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/text_case.h"

namespace {
constexpr int kMaterialVersion = 102;

// The class a material record makes when it refers to no other material;
// invalid when the hint names a class that is not a material. named: the
// hint names no class at all, and a plain material keeps it as its model.
OzmClassId MaterialClass(const OzmManager& manager, const char* hint, bool& named)
{
    named = false;
    // An application's own material definition takes every material record.
    OzmClassId custom = manager.FindClass("QURNSurfaceMaterialDefinition");
    if (custom.IsValid()) return custom.Is(OzmSurfaceMaterial::ClassId) ? custom : OzmClassId();
    if (OzmPlatformCompareNoCase(hint, "Phong") == 0 || OzmPlatformCompareNoCase(hint, "Blinn") == 0)
        return OzmSurfacePhong::ClassId;
    if (OzmPlatformCompareNoCase(hint, "Lambert") == 0) return OzmSurfaceLambert::ClassId;
    // A class named by its own name, or by the sub-type it registered for the file.
    OzmClassId found = manager.FindClass(hint);
    if (!found.IsValid() && *hint) found = manager.FindOzmFileClass("Material", hint);
    if (found.IsValid()) return found.Is(OzmSurfaceMaterial::ClassId) ? found : OzmClassId();
    named = true;
    return OzmSurfaceMaterial::ClassId;
}
}  // namespace

// ---- Reading -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadMaterialRecord(OzmObject* container, const char* subType, const char* name, OzmInt64 id,
                                           OzmObject* referenced)
{
    if (!container || mObjects.count(id)) return;
    // Seam(OzmReaderOzm7Impl): the legacy flat values of "Material" records below version 102
    mIO.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(subType ? subType : "");
    if (hint.IsEmpty()) hint = mIO.ReadFieldString("ShadingModel", "Phong");
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = MaterialClass(mManager, hint.Buffer(), named);
    if (!classId.IsValid()) return;
    bool cloned = false;
    OzmObject* object = OzmCreateFromTemplate(&mManager, name, referenced, classId, &mTemplates, &cloned);
    if (!object) return;
    if (!object->Is(OzmSurfaceMaterial::ClassId))
    {
        if (object != referenced) object->Destroy();
        return;
    }
    MapObject(id, object);
    container->ConnectSrcObject(object);
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    // The record holds the model lower-cased: a model equal to the class's
    // but for case ("Unknown") keeps the class's spelling.
    if (named && OzmPlatformCompareNoCase(material.ShadingModel.Get().Buffer(), hint.Buffer()) != 0)
        material.ShadingModel.Set(&hint, eOzmString);
    // A reference clone without the field shares its material's flag.
    if (!referenced || mIO.GetFieldInstanceCount("MultiLayer") > 0)
    {
        const bool multiLayer = mIO.ReadFieldInt("MultiLayer", 0) != 0;
        material.MultiLayer.Set(&multiLayer, eOzmBool);
    }
    ReadObjectProperties(object);
}

// ---- Writing -------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteMaterial(OzmObject* object)
{
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmObject* reference = object->GetReferenceTo();
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(reference);
    WriteObjectHeaderWithType(object, object->GetInstanceClassId().GetOzmFileTypeName(true));
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", kMaterialVersion);
    // What an instance shares with its material is left to the material.
    const OzmString model = material.ShadingModel.Get();
    if (!same || model != same->ShadingModel.Get()) mIO.WriteFieldString("ShadingModel", model.Lower().Buffer());
    const bool multiLayer = material.MultiLayer.Get();
    if (!same || multiLayer != same->MultiLayer.Get()) mIO.WriteFieldInt("MultiLayer", multiLayer ? 1 : 0);
    // Seam(OzmWriterOzm7Impl): the legacy flat values older readers find in "Material" records
    WriteObjectProperties(object);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
