// Version-7 "Material" records: the record version, the shading model that
// tells a reader which material class to make, the multi-layer flag and the
// properties, among them the flat legacy values older readers look for.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/material_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"

// ---- Reading -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadMaterialRecord(OzmObject* container, const char* subType, const char* name, OzmInt64 id,
                                           OzmObject* referenced)
{
    if (!container || mObjects.count(id)) return;
    const int version = mIO.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(subType ? subType : "");
    if (hint.IsEmpty()) hint = mIO.ReadFieldString("ShadingModel", "Phong");
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = OzmMaterialRecordClass(mManager, hint.Buffer(), named);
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
    OzmReadMaterialFields(mIO, material, hint, named, referenced != nullptr);
    ReadObjectProperties(object);
    if (version < kOzmMaterialRecordVersion) OzmConvertLegacyMaterialValues(material);
}

// ---- Writing -------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteMaterial(OzmObject* object)
{
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmObject* reference = object->GetReferenceTo();
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(reference);
    WriteObjectHeaderWithType(object, object->GetInstanceClassId().GetOzmFileTypeName(true));
    mIO.BeginBlockWrite();
    OzmWriteMaterialFields(mIO, material, same);
    OzmLegacyMaterialValues legacy(material);
    legacy.Add(same);
    WriteObjectProperties(object);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
