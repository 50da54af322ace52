// Version-6 "Material" records: the version, the shading model, the
// multi-layer flag and the properties with the flat legacy values that
// older readers look for; records before version 102 are converted from
// those values on reading.

#include "fileio/native/v6/material_records.h"

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/material_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/plain_records.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"

namespace OzmVersion6Records {

bool ReadMaterial(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    const int version = io.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(head.mSubType ? head.mSubType : "");
    if (hint.IsEmpty()) hint = io.ReadFieldString("ShadingModel", "Phong");
    OzmObject* referenced = head.mReferenced;
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = OzmMaterialRecordClass(reader.GetManager(), hint.Buffer(), named);
    // A hint naming a class that is no material: the record is skipped.
    if (!classId.IsValid()) return true;
    OzmObject* object =
        OzmCreateFromTemplate(&reader.GetManager(), head.mName, referenced, classId, reader.GetRecordTemplates());
    if (!object) return true;
    if (!object->Is(OzmSurfaceMaterial::ClassId))
    {
        if (object != referenced) object->Destroy();
        return true;
    }
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmReadMaterialFields(io, material, hint, named, referenced != nullptr);
    reader.ReadRecordProperties(material);
    if (version < kOzmMaterialRecordVersion) OzmConvertLegacyMaterialValues(material);
    reader.KeepRecordObject(object);
    JoinDocument(head, object);
    return true;
}

void WriteMaterial(OzmRecordWriter& writer, OzmObject& object)
{
    OzmSurfaceMaterial& material = static_cast<OzmSurfaceMaterial&>(object);
    if (!OzmIsSavable(&material)) return;
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(material.GetReferenceTo());
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(material, "Material", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    OzmWriteMaterialFields(io, material, same);
    OzmLegacyMaterialValues legacy(material);
    legacy.Add(same);
    writer.WriteRecordProperties(material);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion6Records
