// Version-7 "Material" records: the record version, the shading model that
// tells a reader which material class to make, the multi-layer flag and the
// properties, among them the flat legacy values older readers look for.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/material_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/v7/shading_records.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace OzmVersion7Records {

// ---- Reading -------------------------------------------------------------------

bool ReadMaterial(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmObject* container = head.mContainer;
    if (!container || reader.IsRecordIdMapped(head.mId)) return true;
    OzmIO& io = reader.GetIO();
    OzmManager& manager = reader.GetManager();
    const int version = io.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(head.mSubType ? head.mSubType : "");
    if (hint.IsEmpty()) hint = io.ReadFieldString("ShadingModel", "Phong");
    OzmObject* referenced = head.mReferenced;
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = OzmMaterialRecordClass(manager, hint.Buffer(), named);
    if (!classId.IsValid()) return true;
    bool cloned = false;
    OzmObject* object =
        OzmCreateFromTemplate(&manager, head.mName, referenced, classId, reader.GetRecordTemplates(), &cloned);
    if (!object) return true;
    if (!object->Is(OzmSurfaceMaterial::ClassId))
    {
        if (object != referenced) object->Destroy();
        return true;
    }
    reader.MapRecordObject(head.mId, object);
    container->ConnectSrcObject(object);
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmReadMaterialFields(io, material, hint, named, referenced != nullptr);
    reader.ReadRecordProperties(*object);
    if (version < kOzmMaterialRecordVersion) OzmConvertLegacyMaterialValues(material);
    return true;
}

// ---- Writing -------------------------------------------------------------------

void WriteMaterial(OzmRecordWriter& writer, OzmObject& object)
{
    OzmSurfaceMaterial& material = static_cast<OzmSurfaceMaterial&>(object);
    OzmIO& io = writer.GetIO();
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(object.GetReferenceTo());
    writer.WriteRecordHead(object, object.GetInstanceClassId().GetOzmFileTypeName(true), object.GetTypeName());
    io.BeginBlockWrite();
    OzmWriteMaterialFields(io, material, same);
    OzmLegacyMaterialValues legacy(material);
    legacy.Add(same);
    writer.WriteRecordProperties(object);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion7Records
