// Version-6 "Material" records: the version, the shading model, the
// multi-layer flag and the properties with the flat legacy values that
// older readers look for; records before version 102 are converted from
// those values on reading.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/material_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/surface_material.h"
#include "objects/document.h"
#include "objects/manager.h"

bool OzmReaderOzm6Impl::ReadMaterialRecord(const OzmRecordHead& head)
{
    const int version = mIO.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(head.mSubType ? head.mSubType : "");
    if (hint.IsEmpty()) hint = mIO.ReadFieldString("ShadingModel", "Phong");
    OzmObject* referenced = head.mReferenced;
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = OzmMaterialRecordClass(mManager, hint.Buffer(), named);
    // A hint naming a class that is no material: the record is skipped.
    if (!classId.IsValid()) return true;
    OzmObject* object = OzmCreateFromTemplate(&mManager, head.mName, referenced, classId, &mTemplates);
    if (!object) return true;
    if (!object->Is(OzmSurfaceMaterial::ClassId))
    {
        if (object != referenced) object->Destroy();
        return true;
    }
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmReadMaterialFields(mIO, material, hint, named, referenced != nullptr);
    ReadProperties(material);
    if (version < kOzmMaterialRecordVersion) OzmConvertLegacyMaterialValues(material);
    Store(mFullName.Buffer(), object);
    Connect(*static_cast<OzmDocument*>(head.mContainer), object);
    return true;
}

void OzmWriterOzm6Impl::WriteMaterialRecord(OzmSurfaceMaterial& material)
{
    if (!OzmIsSavable(&material)) return;
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(material.GetReferenceTo());
    if (!WriteObjectHeader(material, "Material"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    OzmWriteMaterialFields(mIO, material, same);
    OzmLegacyMaterialValues legacy(material);
    legacy.Add(same);
    WriteObjectProperties(material);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
