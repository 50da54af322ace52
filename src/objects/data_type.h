#pragma once
// OzmDataType: the type of a property. A data type is a named definition
// carrying one value type (EOzmType); many names share a value type ("Lcl
// Translation", "Color" and "Vector" are all three doubles) and the name is
// what files store. A data type refers to the root (id 0) of a property
// table of its own; copies share that table and only Destroy frees it.
//
// The first manager creates the 112 built-in data types into the Ozm...DT
// constants and a registry that finds them by name; the last manager
// destroys them, leaving the constants invalid again.
//
// Handle rule (base/handle_table.h, the same for every value handle): a data
// type holds a slot of the handle table and the root id, never the table's
// address. Once its table is gone every copy is invalid: Valid() is false,
// GetName() "", GetType() eOzmUndefined, GetTypeTable() null, and it
// compares equal to OzmUndefinedDT (all invalid data types are equal). A
// table goes with Destroy, and every data type still alive goes when the
// last manager is destroyed (its name lives in that generation's symbol
// pool), registered or not. Behind the handles, a destroyed type's table is
// kept while a derived type reads its value type through it, and while any
// manager is alive (properties made with the type read through it too); the
// last manager frees them all. Resolving a data type is one table read.

#include "base/handle_table.h"
#include "base/ozm_types.h"

class OzmPropertyTable;

class OzmDataType
{
public:
    constexpr OzmDataType() : mRef{0, 0}, mId(-1) {}
    // The data type whose table this is; invalid when table is not the
    // table of a live data type (or id is -1).
    OzmDataType(const OzmPropertyTable* table, int id);

    // A new data-type table named name, holding values of type.
    static OzmDataType Create(const char* name, EOzmType type);
    // A new data-type table named name whose value type is base's; invalid
    // when base is.
    static OzmDataType Create(const char* name, const OzmDataType& base);
    // Frees the data-type table; this handle and every copy become invalid.
    // Nothing for an invalid handle.
    void Destroy();

    bool Valid() const { return GetTypeTable() != nullptr; }
    bool Is(const OzmDataType& other) const
    {
        return GetTypeTable() == other.GetTypeTable() && (!Valid() || mId == other.mId);
    }
    // eOzmUndefined for an invalid data type.
    EOzmType GetType() const;
    // "" for an invalid data type.
    const char* GetName() const;

    // Null for an invalid data type.
    OzmPropertyTable* GetTypeTable() const
    {
        return mId == -1 ? nullptr : static_cast<OzmPropertyTable*>(OzmHandleTable::Resolve(mRef));
    }
    int GetId() const { return Valid() ? mId : -1; }

    bool operator==(const OzmDataType& other) const { return Is(other); }
    bool operator!=(const OzmDataType& other) const { return !Is(other); }

private:
    OzmHandleRef mRef;
    int mId;
};

// The data type of a value type (eOzmEnumList gives OzmEnumDT); OzmUndefinedDT
// for any value without one.
OzmDataType OzmGetDataTypeFromEnum(EOzmType type);
// The name a data type is written under in files: the entry of the data type
// itself, else the first entry of its value type, else "unknown". Never null.
const char* OzmGetDataTypeNameForIO(const OzmDataType& dataType);

// Registry (the manager's data-type operations, objects/manager.h).
// Creates a data type and registers it unless its name is known already
// (in any case, or as a legacy name); the new type is returned either way.
OzmDataType OzmCreateDataType(const char* name, EOzmType type);
// The registered data type of that name (any case), else the data type of a
// legacy name (exact), else OzmUndefinedDT.
OzmDataType OzmGetDataTypeFromName(const char* name);
int OzmGetDataTypeCount();
// The caller keeps index within [0, count).
OzmDataType OzmGetDataType(int index);
// Creates the built-in data types into their constants, in table order.
void OzmRegisterDataTypes();
// Destroys every data type still alive, registered or not, empties the
// registry and makes the constants invalid.
void OzmUnregisterDataTypes();
// Data-type tables not yet freed (for tests).
int OzmGetLiveDataTypeTableCount();

// One row of the built-in data-type table.
struct OzmBuiltInDataType
{
    const char* mName;
    EOzmType mType;
    OzmDataType* mConstant;
};
const OzmBuiltInDataType* OzmGetBuiltInDataTypes(int* count);

extern OzmDataType OzmActionDT;
extern OzmDataType OzmAliasDT;
extern OzmDataType OzmBlobDT;
extern OzmDataType OzmBoolDT;
extern OzmDataType OzmCameraIndexDT;
extern OzmDataType OzmCharDT;
extern OzmDataType OzmCharPtrDT;
extern OzmDataType OzmColor3DT;
extern OzmDataType OzmColor4DT;
extern OzmDataType OzmCompoundDT;
extern OzmDataType OzmConeAngleDT;
extern OzmDataType OzmDateTimeDT;
extern OzmDataType OzmDistanceDT;
extern OzmDataType OzmDouble2DT;
extern OzmDataType OzmDouble3DT;
extern OzmDataType OzmDouble4DT;
extern OzmDataType OzmDouble4x4DT;
extern OzmDataType OzmDoubleDT;
extern OzmDataType OzmEnumDT;
extern OzmDataType OzmEventDT;
extern OzmDataType OzmFieldOfViewDT;
extern OzmDataType OzmFieldOfViewXDT;
extern OzmDataType OzmFieldOfViewYDT;
extern OzmDataType OzmFloatDT;
extern OzmDataType OzmFogDT;
extern OzmDataType OzmHSBDT;
extern OzmDataType OzmHalfFloatDT;
extern OzmDataType OzmIKReachRotationDT;
extern OzmDataType OzmIKReachTranslationDT;
extern OzmDataType OzmIntDT;
extern OzmDataType OzmIntensityDT;
extern OzmDataType OzmLayerElementBinormalDT;
extern OzmDataType OzmLayerElementCreaseDT;
extern OzmDataType OzmLayerElementHoleDT;
extern OzmDataType OzmLayerElementMaterialDT;
extern OzmDataType OzmLayerElementNormalDT;
extern OzmDataType OzmLayerElementPolygonGroupDT;
extern OzmDataType OzmLayerElementSmoothingDT;
extern OzmDataType OzmLayerElementTangentDT;
extern OzmDataType OzmLayerElementTextureDT;
extern OzmDataType OzmLayerElementUVDT;
extern OzmDataType OzmLayerElementUndefinedDT;
extern OzmDataType OzmLayerElementUserDataDT;
extern OzmDataType OzmLayerElementVertexColorDT;
extern OzmDataType OzmLayerElementVisibilityDT;
extern OzmDataType OzmLocalQuaternionDT;
extern OzmDataType OzmLocalRotationDT;
extern OzmDataType OzmLocalScalingDT;
extern OzmDataType OzmLocalTranslationDT;
extern OzmDataType OzmLongLongDT;
extern OzmDataType OzmLookAtDT;
extern OzmDataType OzmMaterialAmbientDT;
extern OzmDataType OzmMaterialAmbientFactorDT;
extern OzmDataType OzmMaterialBumpDT;
extern OzmDataType OzmMaterialCommonFactorDT;
extern OzmDataType OzmMaterialCommonTextureDT;
extern OzmDataType OzmMaterialDiffuseDT;
extern OzmDataType OzmMaterialDiffuseFactorDT;
extern OzmDataType OzmMaterialDisplacementDT;
extern OzmDataType OzmMaterialEmissiveDT;
extern OzmDataType OzmMaterialEmissiveFactorDT;
extern OzmDataType OzmMaterialNormalMapDT;
extern OzmDataType OzmMaterialReflectionDT;
extern OzmDataType OzmMaterialReflectionFactorDT;
extern OzmDataType OzmMaterialShininessDT;
extern OzmDataType OzmMaterialSpecularDT;
extern OzmDataType OzmMaterialSpecularFactorDT;
extern OzmDataType OzmMaterialTransparencyFactorDT;
extern OzmDataType OzmMaterialTransparentColorDT;
extern OzmDataType OzmMaterialVectorDisplacementDT;
extern OzmDataType OzmOcclusionDT;
extern OzmDataType OzmOpticalCenterXDT;
extern OzmDataType OzmOpticalCenterYDT;
extern OzmDataType OzmOrientationDT;
extern OzmDataType OzmPresetsDT;
extern OzmDataType OzmQuaternionDT;
extern OzmDataType OzmRealDT;
extern OzmDataType OzmReferenceDT;
extern OzmDataType OzmReferenceObjectDT;
extern OzmDataType OzmReferencePropertyDT;
extern OzmDataType OzmRollDT;
extern OzmDataType OzmRotationDT;
extern OzmDataType OzmRotationMatrixDT;
extern OzmDataType OzmScalingDT;
extern OzmDataType OzmScalingMatrixDT;
extern OzmDataType OzmScalingUVDT;
extern OzmDataType OzmShapeDT;
extern OzmDataType OzmShortDT;
extern OzmDataType OzmStatisticsDT;
extern OzmDataType OzmStringDT;
extern OzmDataType OzmStringListDT;
extern OzmDataType OzmTextLineDT;
extern OzmDataType OzmTextureRotationDT;
extern OzmDataType OzmTimeCodeDT;
extern OzmDataType OzmTimeDT;
extern OzmDataType OzmTimeWarpDT;
extern OzmDataType OzmTransformMatrixDT;
extern OzmDataType OzmTranslationDT;
extern OzmDataType OzmTranslationMatrixDT;
extern OzmDataType OzmTranslationUVDT;
extern OzmDataType OzmUCharDT;
extern OzmDataType OzmUIntDT;
extern OzmDataType OzmULongLongDT;
extern OzmDataType OzmUShortDT;
extern OzmDataType OzmUndefinedDT;
extern OzmDataType OzmUnitsDT;
extern OzmDataType OzmUrlDT;
extern OzmDataType OzmVisibilityDT;
extern OzmDataType OzmVisibilityInheritanceDT;
extern OzmDataType OzmWarningDT;
extern OzmDataType OzmWebDT;
extern OzmDataType OzmWeightDT;
extern OzmDataType OzmXRefUrlDT;
