#pragma once
// The fields every native version gives a "Material" record: the class a
// record makes, the shading model and multi-layer flag, and the flat legacy
// values (a colour times its factor) that older readers look for.

#include "base/ozm_string.h"
#include "objects/class_id.h"
#include "objects/property.h"

class OzmIO;
class OzmManager;
class OzmSurfaceMaterial;

constexpr int kOzmMaterialRecordVersion = 102;

// The class a material record makes when it refers to no other material;
// invalid when the hint names a class that is not a material. named: the
// hint names no class at all, and a plain material keeps it as its model.
OzmClassId OzmMaterialRecordClass(const OzmManager& manager, const char* hint, bool& named);

// "ShadingModel" and "MultiLayer" of the current block: a plain material
// keeps the model as written; a reference clone without "MultiLayer"
// shares its material's flag.
void OzmReadMaterialFields(OzmIO& io, OzmSurfaceMaterial& material, const OzmString& hint, bool named, bool referenced);
// "Version", "ShadingModel" (lower case) and "MultiLayer"; what an
// instance shares with same is left out.
void OzmWriteMaterialFields(OzmIO& io, const OzmSurfaceMaterial& material, const OzmSurfaceMaterial* same);

// Materials of records before the current version keep flat values; they
// become the colour with a factor of 1.
void OzmConvertLegacyMaterialValues(OzmSurfaceMaterial& material);

// The legacy values live only while the record is written: the guard
// removes what it added on every way out, a failed or cancelled write
// included, and gives a property the material had before its own value back.
class OzmLegacyMaterialValues
{
public:
    explicit OzmLegacyMaterialValues(OzmSurfaceMaterial& material) : mMaterial(material) {}
    ~OzmLegacyMaterialValues();
    OzmLegacyMaterialValues(const OzmLegacyMaterialValues&) = delete;
    OzmLegacyMaterialValues& operator=(const OzmLegacyMaterialValues&) = delete;

    // Lambert and Phong values; what an instance shares with same (a
    // material of its class) stays with that material.
    void Add(const OzmSurfaceMaterial* same);

private:
    struct Slot
    {
        OzmProperty mProperty;
        // A property the material had: its value comes back.
        bool mKept = false;
        bool mSingle = false;
        double mValue[3] = {0.0, 0.0, 0.0};
    };
    void Put(const char* name, bool single, const double* value);

    OzmSurfaceMaterial& mMaterial;
    Slot mSlots[7];
    int mCount = 0;
};
