/*
 * Owns the data-type tables: creates them, hands out handles to them, finds them by name or value
 * type, and decides when each is freed. Creating a type makes a property table and records it in
 * sTables with one handle slot; every OzmDataType for that table copies the slot, so a single
 * release ends them all. The registry holds the types that can be found by name.
 * OzmRegisterDataTypes fills the constants and must run before lookups can give valid types.
 * OzmUnregisterDataTypes undoes this, ending every handle before any table is freed.
 */
#include "objects/data_type.h"

#include <cstring>

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "objects/property_table.h"

// The constants start invalid, and their constexpr constructor means they need no run-time
// initialisation. OzmRegisterDataTypes fills them through the pointers in kBuiltIn, and
// OzmUnregisterDataTypes resets them the same way.
OzmDataType OzmActionDT;
OzmDataType OzmAliasDT;
OzmDataType OzmBlobDT;
OzmDataType OzmBoolDT;
OzmDataType OzmCameraIndexDT;
OzmDataType OzmCharDT;
OzmDataType OzmCharPtrDT;
OzmDataType OzmColor3DT;
OzmDataType OzmColor4DT;
OzmDataType OzmCompoundDT;
OzmDataType OzmConeAngleDT;
OzmDataType OzmDateTimeDT;
OzmDataType OzmDistanceDT;
OzmDataType OzmDouble2DT;
OzmDataType OzmDouble3DT;
OzmDataType OzmDouble4DT;
OzmDataType OzmDouble4x4DT;
OzmDataType OzmDoubleDT;
OzmDataType OzmEnumDT;
OzmDataType OzmEventDT;
OzmDataType OzmFieldOfViewDT;
OzmDataType OzmFieldOfViewXDT;
OzmDataType OzmFieldOfViewYDT;
OzmDataType OzmFloatDT;
OzmDataType OzmFogDT;
OzmDataType OzmHSBDT;
OzmDataType OzmHalfFloatDT;
OzmDataType OzmIKReachRotationDT;
OzmDataType OzmIKReachTranslationDT;
OzmDataType OzmIntDT;
OzmDataType OzmIntensityDT;
OzmDataType OzmLayerElementBinormalDT;
OzmDataType OzmLayerElementCreaseDT;
OzmDataType OzmLayerElementHoleDT;
OzmDataType OzmLayerElementMaterialDT;
OzmDataType OzmLayerElementNormalDT;
OzmDataType OzmLayerElementPolygonGroupDT;
OzmDataType OzmLayerElementSmoothingDT;
OzmDataType OzmLayerElementTangentDT;
OzmDataType OzmLayerElementTextureDT;
OzmDataType OzmLayerElementUVDT;
OzmDataType OzmLayerElementUndefinedDT;
OzmDataType OzmLayerElementUserDataDT;
OzmDataType OzmLayerElementVertexColorDT;
OzmDataType OzmLayerElementVisibilityDT;
OzmDataType OzmLocalQuaternionDT;
OzmDataType OzmLocalRotationDT;
OzmDataType OzmLocalScalingDT;
OzmDataType OzmLocalTranslationDT;
OzmDataType OzmLongLongDT;
OzmDataType OzmLookAtDT;
OzmDataType OzmMaterialAmbientDT;
OzmDataType OzmMaterialAmbientFactorDT;
OzmDataType OzmMaterialBumpDT;
OzmDataType OzmMaterialCommonFactorDT;
OzmDataType OzmMaterialCommonTextureDT;
OzmDataType OzmMaterialDiffuseDT;
OzmDataType OzmMaterialDiffuseFactorDT;
OzmDataType OzmMaterialDisplacementDT;
OzmDataType OzmMaterialEmissiveDT;
OzmDataType OzmMaterialEmissiveFactorDT;
OzmDataType OzmMaterialNormalMapDT;
OzmDataType OzmMaterialReflectionDT;
OzmDataType OzmMaterialReflectionFactorDT;
OzmDataType OzmMaterialShininessDT;
OzmDataType OzmMaterialSpecularDT;
OzmDataType OzmMaterialSpecularFactorDT;
OzmDataType OzmMaterialTransparencyFactorDT;
OzmDataType OzmMaterialTransparentColorDT;
OzmDataType OzmMaterialVectorDisplacementDT;
OzmDataType OzmOcclusionDT;
OzmDataType OzmOpticalCenterXDT;
OzmDataType OzmOpticalCenterYDT;
OzmDataType OzmOrientationDT;
OzmDataType OzmPresetsDT;
OzmDataType OzmQuaternionDT;
OzmDataType OzmRealDT;
OzmDataType OzmReferenceDT;
OzmDataType OzmReferenceObjectDT;
OzmDataType OzmReferencePropertyDT;
OzmDataType OzmRollDT;
OzmDataType OzmRotationDT;
OzmDataType OzmRotationMatrixDT;
OzmDataType OzmScalingDT;
OzmDataType OzmScalingMatrixDT;
OzmDataType OzmScalingUVDT;
OzmDataType OzmShapeDT;
OzmDataType OzmShortDT;
OzmDataType OzmStatisticsDT;
OzmDataType OzmStringDT;
OzmDataType OzmStringListDT;
OzmDataType OzmTextLineDT;
OzmDataType OzmTextureRotationDT;
OzmDataType OzmTimeCodeDT;
OzmDataType OzmTimeDT;
OzmDataType OzmTimeWarpDT;
OzmDataType OzmTransformMatrixDT;
OzmDataType OzmTranslationDT;
OzmDataType OzmTranslationMatrixDT;
OzmDataType OzmTranslationUVDT;
OzmDataType OzmUCharDT;
OzmDataType OzmUIntDT;
OzmDataType OzmULongLongDT;
OzmDataType OzmUShortDT;
// Has no row in kBuiltIn, so registration leaves it invalid. That is what lets lookups return it
// for "not found".
OzmDataType OzmUndefinedDT;
OzmDataType OzmUnitsDT;
OzmDataType OzmUrlDT;
OzmDataType OzmVisibilityDT;
OzmDataType OzmVisibilityInheritanceDT;
OzmDataType OzmWarningDT;
OzmDataType OzmWebDT;
OzmDataType OzmWeightDT;
OzmDataType OzmXRefUrlDT;

namespace {
// clang-format off
const OzmBuiltInDataType kBuiltIn[] = {
    {"Byte", eOzmChar, &OzmCharDT},
    {"UByte", eOzmUChar, &OzmUCharDT},
    {"Short", eOzmShort, &OzmShortDT},
    {"UShort", eOzmUShort, &OzmUShortDT},
    {"UInteger", eOzmUInt, &OzmUIntDT},
    {"LongLong", eOzmLongLong, &OzmLongLongDT},
    {"ULongLong", eOzmULongLong, &OzmULongLongDT},
    {"HalfFloat", eOzmHalfFloat, &OzmHalfFloatDT},
    {"Bool", eOzmBool, &OzmBoolDT},
    {"Integer", eOzmInt, &OzmIntDT},
    {"Float", eOzmFloat, &OzmFloatDT},
    {"Number", eOzmDouble, &OzmDoubleDT},
    {"Vector2", eOzmDouble2, &OzmDouble2DT},
    {"Vector", eOzmDouble3, &OzmDouble3DT},
    {"Vector4", eOzmDouble4, &OzmDouble4DT},
    {"Matrix", eOzmDouble4x4, &OzmDouble4x4DT},
    {"Enum", eOzmEnum, &OzmEnumDT},
    {"stringlist", eOzmEnumList, &OzmStringListDT},
    {"Time", eOzmTime, &OzmTimeDT},
    {"TimeCode", eOzmDouble3, &OzmTimeCodeDT},
    {"Reference", eOzmReference, &OzmReferenceDT},
    {"KString", eOzmString, &OzmStringDT},
    {"charptr", eOzmString, &OzmCharPtrDT},
    {"Action", eOzmBool, &OzmActionDT},
    {"event", eOzmUndefined, &OzmEventDT},
    {"Compound", eOzmUndefined, &OzmCompoundDT},
    {"Blob", eOzmBlob, &OzmBlobDT},
    {"Distance", eOzmDistance, &OzmDistanceDT},
    {"DateTime", eOzmDateTime, &OzmDateTimeDT},
    {"Color", eOzmDouble3, &OzmColor3DT},
    {"ColorAndAlpha", eOzmDouble4, &OzmColor4DT},
    {"object", eOzmReference, &OzmReferenceObjectDT},
    {"ReferenceProperty", eOzmReference, &OzmReferencePropertyDT},
    {"Real", eOzmDouble, &OzmRealDT},
    {"Translation", eOzmDouble3, &OzmTranslationDT},
    {"Rotation", eOzmDouble3, &OzmRotationDT},
    {"Scaling", eOzmDouble3, &OzmScalingDT},
    {"Quaternion", eOzmDouble4, &OzmQuaternionDT},
    {"Lcl Translation", eOzmDouble3, &OzmLocalTranslationDT},
    {"Lcl Rotation", eOzmDouble3, &OzmLocalRotationDT},
    {"Lcl Scaling", eOzmDouble3, &OzmLocalScalingDT},
    {"Lcl Quaternion", eOzmDouble4, &OzmLocalQuaternionDT},
    {"Matrix Transformation", eOzmDouble4x4, &OzmTransformMatrixDT},
    {"Matrix Translation", eOzmDouble4x4, &OzmTranslationMatrixDT},
    {"Matrix Rotation", eOzmDouble4x4, &OzmRotationMatrixDT},
    {"Matrix Scaling", eOzmDouble4x4, &OzmScalingMatrixDT},
    {"Emissive", eOzmDouble3, &OzmMaterialEmissiveDT},
    {"EmissiveFactor", eOzmDouble, &OzmMaterialEmissiveFactorDT},
    {"Ambient", eOzmDouble3, &OzmMaterialAmbientDT},
    {"AmbientFactor", eOzmDouble, &OzmMaterialAmbientFactorDT},
    {"Diffuse", eOzmDouble3, &OzmMaterialDiffuseDT},
    {"DiffuseFactor", eOzmDouble, &OzmMaterialDiffuseFactorDT},
    {"NormalMap", eOzmDouble3, &OzmMaterialNormalMapDT},
    {"Bump", eOzmDouble, &OzmMaterialBumpDT},
    {"Transparent", eOzmDouble3, &OzmMaterialTransparentColorDT},
    {"TransparencyFactor", eOzmDouble, &OzmMaterialTransparencyFactorDT},
    {"Specular", eOzmDouble3, &OzmMaterialSpecularDT},
    {"SpecularFactor", eOzmDouble, &OzmMaterialSpecularFactorDT},
    {"Shininess", eOzmDouble, &OzmMaterialShininessDT},
    {"Reflection", eOzmDouble3, &OzmMaterialReflectionDT},
    {"ReflectionFactor", eOzmDouble, &OzmMaterialReflectionFactorDT},
    {"Displacement", eOzmDouble3, &OzmMaterialDisplacementDT},
    {"VectorDisplacement", eOzmDouble3, &OzmMaterialVectorDisplacementDT},
    {"Unknown Factor", eOzmDouble, &OzmMaterialCommonFactorDT},
    {"Unknown texture", eOzmDouble3, &OzmMaterialCommonTextureDT},
    {"Url", eOzmString, &OzmUrlDT},
    {"XRefUrl", eOzmString, &OzmXRefUrlDT},
    {"LayerElementUndefined", eOzmUndefined, &OzmLayerElementUndefinedDT},
    {"LayerElementNormal", eOzmDouble4, &OzmLayerElementNormalDT},
    {"LayerElementBinormal", eOzmDouble4, &OzmLayerElementBinormalDT},
    {"LayerElementTangent", eOzmDouble4, &OzmLayerElementTangentDT},
    {"LayerElementMaterial", eOzmReference, &OzmLayerElementMaterialDT},
    {"LayerElementTexture", eOzmReference, &OzmLayerElementTextureDT},
    {"LayerElementPolygonGroup", eOzmInt, &OzmLayerElementPolygonGroupDT},
    {"LayerElementUV", eOzmDouble2, &OzmLayerElementUVDT},
    {"LayerElementVertexColor", eOzmDouble4, &OzmLayerElementVertexColorDT},
    {"LayerElementSmoothing", eOzmInt, &OzmLayerElementSmoothingDT},
    {"LayerElementCrease", eOzmDouble, &OzmLayerElementCreaseDT},
    {"LayerElementHole", eOzmBool, &OzmLayerElementHoleDT},
    {"LayerElementUserData", eOzmReference, &OzmLayerElementUserDataDT},
    {"LayerElementVisibility", eOzmBool, &OzmLayerElementVisibilityDT},
    {"Intensity", eOzmDouble, &OzmIntensityDT},
    {"Cone angle", eOzmDouble, &OzmConeAngleDT},
    {"Fog", eOzmDouble, &OzmFogDT},
    {"Shape", eOzmDouble, &OzmShapeDT},
    {"FieldOfView", eOzmDouble, &OzmFieldOfViewDT},
    {"FieldOfViewX", eOzmDouble, &OzmFieldOfViewXDT},
    {"FieldOfViewY", eOzmDouble, &OzmFieldOfViewYDT},
    {"OpticalCenterX", eOzmDouble, &OzmOpticalCenterXDT},
    {"OpticalCenterY", eOzmDouble, &OzmOpticalCenterYDT},
    {"Roll", eOzmDouble, &OzmRollDT},
    {"Camera Index", eOzmInt, &OzmCameraIndexDT},
    {"TimeWarp", eOzmDouble, &OzmTimeWarpDT},
    {"Visibility", eOzmDouble, &OzmVisibilityDT},
    {"Visibility Inheritance", eOzmBool, &OzmVisibilityInheritanceDT},
    {"Translation UV", eOzmDouble3, &OzmTranslationUVDT},
    {"Scaling UV", eOzmDouble3, &OzmScalingUVDT},
    {"TextureRotation", eOzmDouble3, &OzmTextureRotationDT},
    {"HSB", eOzmDouble3, &OzmHSBDT},
    {"Orientation", eOzmDouble3, &OzmOrientationDT},
    {"Look at", eOzmDouble3, &OzmLookAtDT},
    {"Occlusion", eOzmDouble, &OzmOcclusionDT},
    {"Weight", eOzmDouble, &OzmWeightDT},
    {"IK Reach Translation", eOzmDouble, &OzmIKReachTranslationDT},
    {"IK Reach Rotation", eOzmDouble, &OzmIKReachRotationDT},
    {"Presets", eOzmEnum, &OzmPresetsDT},
    {"Statistics", eOzmString, &OzmStatisticsDT},
    {"Units", eOzmString, &OzmUnitsDT},
    {"Warning", eOzmString, &OzmWarningDT},
    {"Web", eOzmString, &OzmWebDT},
    {"TextLine", eOzmString, &OzmTextLineDT},
    {"Alias", eOzmEnum, &OzmAliasDT},
};
// clang-format on
constexpr int kBuiltInCount = int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));
// A reminder for whoever adds or removes a row: each row needs its constant here and in the
// header, and the header's comment states the count too.
static_assert(kBuiltInCount == 112);

// A file name paired with the constant it stands for. The pointer is followed at each lookup
// because the constants change when types are registered and unregistered; a copy taken at
// start-up would stay invalid.
struct NamedType
{
    const char* mName;
    const OzmDataType* mType;
};

// Older names of built-in types, matched exactly after the registry.
// clang-format off
const NamedType kLegacyNames[] = {
    {"bool", &OzmBoolDT},
    {"int", &OzmIntDT},
    {"ColorRGB", &OzmColor3DT},
    {"ColorRGBA", &OzmColor4DT},
    {"KTime", &OzmTimeDT},
    {"KTimeCode", &OzmTimeCodeDT},
    {"enum", &OzmEnumDT},
    {"double", &OzmDoubleDT},
    {"Vector2D", &OzmDouble2DT},
    {"Vector3D", &OzmDouble3DT},
    {"Vector4D", &OzmDouble4DT},
    {"float", &OzmFloatDT},
    {"matrix4x4", &OzmDouble4x4DT},
};
// clang-format on

// Names written to files. A type without an entry of its own takes the first
// entry of its value type, so the order matters.
// clang-format off
const NamedType kIONames[] = {
    {"Byte", &OzmCharDT},
    {"UByte", &OzmUCharDT},
    {"Short", &OzmShortDT},
    {"UShort", &OzmUShortDT},
    {"UInteger", &OzmUIntDT},
    {"LongLong", &OzmLongLongDT},
    {"ULongLong", &OzmULongLongDT},
    {"HalfFloat", &OzmHalfFloatDT},
    {"Action", &OzmActionDT},
    {"bool", &OzmBoolDT},
    {"int", &OzmIntDT},
    {"ColorRGB", &OzmColor3DT},
    {"ColorRGBA", &OzmColor4DT},
    {"KTime", &OzmTimeDT},
    {"KTimeCode", &OzmTimeCodeDT},
    {"enum", &OzmEnumDT},
    {"double", &OzmDoubleDT},
    {"Vector2D", &OzmDouble2DT},
    {"Vector3D", &OzmDouble3DT},
    {"Vector4D", &OzmDouble4DT},
    {"ReferenceProperty", &OzmReferencePropertyDT},
    {"KString", &OzmStringDT},
    {"object", &OzmReferenceObjectDT},
    {"event", &OzmEventDT},
    {"stringlist", &OzmStringListDT},
    {"float", &OzmFloatDT},
    {"charptr", &OzmCharPtrDT},
    {"Blob", &OzmBlobDT},
    {"matrix4x4", &OzmDouble4x4DT},
    {"Compound", &OzmCompoundDT},
    {"Distance", &OzmDistanceDT},
    {"Presets", &OzmPresetsDT},
    {"Statistics", &OzmStatisticsDT},
    {"Units", &OzmUnitsDT},
    {"Warning", &OzmWarningDT},
    {"DateTime", &OzmDateTimeDT},
    {"Web", &OzmWebDT},
    {"TextLine", &OzmTextLineDT},
    {"Alias", &OzmAliasDT},
    {"Visibility Inheritance", &OzmVisibilityInheritanceDT},
};
// clang-format on
static_assert(sizeof(kIONames) / sizeof(kIONames[0]) == 40);

// The registry: data types in creation order, and their names (ignoring
// case) mapped to their index in the array.
OzmArray<OzmDataType> sRegistered;
// The values are positions in sRegistered, so the two must change together. Removing or moving an
// element of the array alone would make names find the wrong type.
OzmNameSet sRegisteredNames(20);

// Every data-type table not yet freed. Destroy ends a type's handles at once;
// its table is freed when no derived type reads its value type through it
// and no manager is alive: while one is, properties made with the type may
// still read through the table, so it waits for the last manager.
struct TypeRecord
{
    OzmHandleRef mRef;        // {0, 0} once destroyed (kept for derived types)
    OzmPropertyTable* mBase;  // the base type's table, or null
    int mDerived;             // derived tables that refer to this one
};
// Keyed by table address. A record outlives the type's handles when the table has to wait, so
// finding a record does not mean the type is alive; a nonzero mRef.mIndex does.
OzmMap<const OzmPropertyTable*, TypeRecord> sTables;
// True from OzmRegisterDataTypes until late in OzmUnregisterDataTypes. While it is true, FreeTable
// frees nothing.
bool sManagersAlive = false;

// Takes ownership of a freshly made type table and returns its first handle. If anything throws,
// the steps already done are undone in reverse, so neither a slot nor a table is left without a
// record.
OzmDataType Register(const OzmPropertyReference& reference, OzmPropertyTable* base)
{
    // Without a table there is nothing to record, and the caller gets an invalid type.
    if (!reference.mTable) return OzmDataType();
    OzmPropertyReference made = reference;
    try
    {
        OzmHandleRef ref = OzmHandleTable::Acquire(made.mTable);
        try
        {
            sTables.Insert(made.mTable, TypeRecord{ref, base, 0});
        }
        catch (...)
        {
            // Only the slot is given back here; the rethrow reaches the outer handler, which
            // removes the table.
            OzmHandleTable::Release(ref);
            throw;
        }
    }
    catch (...)
    {
        OzmPropertyTable::RemoveProperty(made);
        throw;
    }
    // Counted only once nothing can throw any more, so a failed creation never leaves the base
    // pinned. The base is sure to have a record: it came from a valid handle, and records go only
    // after their handle is released.
    if (base) ++sTables.Find(base)->GetValue().mDerived;
    // The constructor takes the slot from sTables, so the record must be in place by now or the
    // new type would come out invalid.
    return OzmDataType(made.mTable, made.mId);
}

// Frees a destroyed table that nothing refers to, then its base if that was
// the last thing keeping it.
void FreeTable(OzmPropertyTable* table)
{
    // Climbs from a derived table to its base. If B derives from A and A was destroyed first, A
    // waits with mDerived at 1. Once B can be freed, A's count falls to 0 and the next pass frees
    // A as well.
    while (table)
    {
        auto* node = sTables.Find(table);
        if (!node) return;
        TypeRecord& record = node->GetValue();
        // The table stays while its handles are live, while a derived table reads through it, or
        // while a manager is alive. The caller need not check any of these first.
        if (record.mRef.mIndex != 0 || record.mDerived > 0 || sManagersAlive) return;
        // Read before RemoveNode, because record refers into the node being removed.
        OzmPropertyTable* base = record.mBase;
        sTables.RemoveNode(node);
        // Id 0 is the root property, and removing it removes the whole type table.
        OzmPropertyReference root(table, 0);
        OzmPropertyTable::RemoveProperty(root);
        if (!base) return;
        // The base must still have its record: its mDerived counted this table until now, and a
        // count above 0 blocks its removal.
        --sTables.Find(base)->GetValue().mDerived;
        table = base;
    }
}

void DestroyTable(OzmPropertyTable* table)
{
    auto* node = sTables.Find(table);
    if (!node) return;
    // All copies of the type share this slot, so they all become invalid here, even when the table
    // itself has to stay.
    OzmHandleTable::Release(node->GetValue().mRef);
    // Marks the type as destroyed. FreeTable tests for this, and the constructor refuses to make
    // new handles for such a record.
    node->GetValue().mRef = OzmHandleRef{0, 0};
    FreeTable(table);
}
}  // namespace

// Shares the slot held in the table's record instead of acquiring another. A table that is not a
// data type's, or one that was destroyed and is only kept for others, gives an invalid handle.
OzmDataType::OzmDataType(const OzmPropertyTable* table, int id) : mRef{0, 0}, mId(-1)
{
    if (!table || id == -1) return;
    auto* node = sTables.Find(table);
    if (!node || node->GetValue().mRef.mIndex == 0) return;
    mRef = node->GetValue().mRef;
    mId = id;
}

OzmDataType OzmDataType::Create(const char* name, EOzmType type)
{
    return Register(OzmPropertyTable::CreateTypeTable(name, type), nullptr);
}

// The new type gets a table of its own that refers to base's property for its value type. Passing
// baseTable to Register keeps that table from being freed while the new one exists, even if base
// is destroyed.
OzmDataType OzmDataType::Create(const char* name, const OzmDataType& base)
{
    OzmPropertyTable* baseTable = base.GetTypeTable();
    if (!baseTable) return OzmDataType();
    return Register(OzmPropertyTable::CreateTypeTable(name, OzmPropertyReference(baseTable, base.mId)), baseTable);
}

// Only this handle is reset explicitly; other copies fail to resolve from now on. A registered
// type keeps its place in the registry, so the indices of the others do not shift, but looking it
// up gives an invalid type.
void OzmDataType::Destroy()
{
    if (OzmPropertyTable* table = GetTypeTable()) DestroyTable(table);
    *this = OzmDataType();
}

EOzmType OzmDataType::GetType() const
{
    OzmPropertyTable* table = GetTypeTable();
    return table ? table->GetType(mId) : eOzmUndefined;
}

const char* OzmDataType::GetName() const
{
    OzmPropertyTable* table = GetTypeTable();
    OzmPropertyInfo* info = table ? table->GetInfo(mId) : nullptr;
    return info ? info->GetName() : "";
}

// Includes destroyed types whose tables are still waiting, so while a manager is alive Destroy
// does not lower this count.
int OzmGetLiveDataTypeTableCount()
{
    return sTables.GetCount();
}

// Several constants can share a value type, so this picks the plain one: eOzmDouble3 gives
// OzmDouble3DT, not OzmColor3DT or OzmTranslationDT. The result is a copy of the constant, and so
// invalid while no types are registered.
OzmDataType OzmGetDataTypeFromEnum(EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
        return OzmCharDT;
    case eOzmUChar:
        return OzmUCharDT;
    case eOzmShort:
        return OzmShortDT;
    case eOzmUShort:
        return OzmUShortDT;
    case eOzmUInt:
        return OzmUIntDT;
    case eOzmLongLong:
        return OzmLongLongDT;
    case eOzmULongLong:
        return OzmULongLongDT;
    case eOzmHalfFloat:
        return OzmHalfFloatDT;
    case eOzmBool:
        return OzmBoolDT;
    case eOzmInt:
        return OzmIntDT;
    case eOzmFloat:
        return OzmFloatDT;
    case eOzmDouble:
        return OzmDoubleDT;
    case eOzmDouble2:
        return OzmDouble2DT;
    case eOzmDouble3:
        return OzmDouble3DT;
    case eOzmDouble4:
        return OzmDouble4DT;
    case eOzmDouble4x4:
        return OzmDouble4x4DT;
    // OzmStringListDT is the built-in type made with eOzmEnumList, but a bare value type of either
    // kind gives OzmEnumDT.
    case eOzmEnum:
    case eOzmEnumList:
        return OzmEnumDT;
    case eOzmString:
        return OzmStringDT;
    case eOzmTime:
        return OzmTimeDT;
    case eOzmReference:
        return OzmReferenceDT;
    case eOzmBlob:
        return OzmBlobDT;
    case eOzmDistance:
        return OzmDistanceDT;
    case eOzmDateTime:
        return OzmDateTimeDT;
    default:
        return OzmUndefinedDT;
    }
}

// OzmColor3DT has an entry and gives "ColorRGB". OzmTranslationDT has none, so it takes the first
// entry holding eOzmDouble3, which is also "ColorRGB". Likewise OzmReferenceDT gives
// "ReferenceProperty". Reordering kIONames therefore changes what is written for types without an
// entry.
const char* OzmGetDataTypeNameForIO(const OzmDataType& dataType)
{
    // Constants are invalid while no manager has registered them; an invalid
    // constant must not match (every invalid handle is equal). Writers ask
    // for every property in turn: the entry a type of the same kind matched
    // last is tried first.
    constexpr int kCount = int(sizeof(kIONames) / sizeof(kIONames[0]));
    // Holds the entry's index plus one, so that the zeroed array means "no match yet". Each thread
    // has its own copy, so no lock is needed. The 40 entries fit in a signed char; a table of more
    // than 127 would not.
    static thread_local signed char lastMatch[eOzmTypeCount + 1] = {};
    const EOzmType kind = dataType.GetType();
    // Kinds outside the enum's range share the extra last slot, which keeps the index within the
    // array.
    const int slot = kind >= 0 && kind < eOzmTypeCount ? int(kind) : eOzmTypeCount;
    // After OzmColor3DT matched at index 11 the slot holds 12, so the hint is 11. The hint is
    // checked as fully as in the loop below, so one that is out of date, even from before the
    // types were last unregistered, costs a comparison and cannot give a wrong name.
    if (const int hint = lastMatch[slot] - 1; hint >= 0)
        if (kIONames[hint].mType->Valid() && kIONames[hint].mType->Is(dataType)) return kIONames[hint].mName;
    for (int i = 0; i < kCount; ++i)
        if (kIONames[i].mType->Valid() && kIONames[i].mType->Is(dataType))
        {
            // Only a type's own entry is remembered. A match by value type below is not, because
            // the hint test compares identity and would reject it.
            lastMatch[slot] = static_cast<signed char>(i + 1);
            return kIONames[i].mName;
        }
    EOzmType type = dataType.GetType();
    // Validity is tested here too, since an invalid constant reports eOzmUndefined and would
    // otherwise match a type of that kind.
    for (const NamedType& entry : kIONames)
        if (entry.mType->Valid() && entry.mType->GetType() == type) return entry.mName;
    // Reached, for example, while no types are registered, when no entry can match.
    return "unknown";
}

OzmDataType OzmCreateDataType(const char* name, EOzmType type)
{
    OzmDataType dataType = OzmDataType::Create(name, type);
    // A type whose name is taken is still created and works, but lookups by name keep giving the
    // earlier one, so the caller has to hold on to the returned handle. With "Float" registered,
    // creating "FLOAT" adds nothing to the registry.
    if (dataType.Valid() && !OzmGetDataTypeFromName(name).Valid())
    {
        int index = sRegistered.Add(dataType);
        // The index itself is stored as the pointer value; it is never dereferenced.
        sRegisteredNames.Add(name, reinterpret_cast<void*>(intptr_t(index)));
    }
    return dataType;
}

OzmDataType OzmGetDataTypeFromName(const char* name)
{
    if (!name) name = "";
    int index = -1;
    intptr_t registered = reinterpret_cast<intptr_t>(sRegisteredNames.Find(name, &index));
    // Whether the name was found is told by index, not by the returned value: the type at position
    // 0 is stored as a null pointer, which looks like a miss. index is the position in the name
    // set, while registered is the position in sRegistered.
    if (index >= 0) return sRegistered.GetAt(int(registered));
    // "int" is not a registered name, so it is found here and gives OzmIntDT, while "INT" matches
    // nothing and gives OzmUndefinedDT. "bool" does not get this far, as the registry finds "Bool"
    // ignoring case.
    for (const NamedType& entry : kLegacyNames)
        if (std::strcmp(entry.mName, name) == 0) return *entry.mType;
    return OzmUndefinedDT;
}

int OzmGetDataTypeCount()
{
    return sRegistered.GetCount();
}

OzmDataType OzmGetDataType(int index)
{
    return sRegistered.GetAt(index);
}

// Meant to run once before each OzmUnregisterDataTypes. A second run in between would find the
// names taken, leave the new types out of the registry and point the constants at them.
void OzmRegisterDataTypes()
{
    sManagersAlive = true;
    for (const OzmBuiltInDataType& row : kBuiltIn) *row.mConstant = OzmCreateDataType(row.mName, row.mType);
}

// Works in two stages: first all handles are ended, then all tables are freed. A type made with
// OzmDataType::Create is not in the registry and is reached through sTables.
void OzmUnregisterDataTypes()
{
    int count = sRegistered.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmDataType dataType = sRegistered.GetAt(i);
        // Acts on a copy, which is enough because the slot is shared. No table is freed yet, as
        // sManagersAlive is still true.
        dataType.Destroy();
    }
    sRegistered.Clear();
    sRegisteredNames.Clear();
    // Must come before the freeing loop below. With the flag still set, FreeTable would return
    // without removing anything and that loop would never end.
    sManagersAlive = false;
    // Unregistered types too: their names go with the symbol pool. Every
    // handle dies first, then the tables go, derived ones before their base.
    for (auto* node = sTables.Minimum(); node; node = node->Successor())
    {
        // Only the records' values change here, so walking the map stays valid. Nodes are not
        // removed until the next loop.
        OzmHandleTable::Release(node->GetValue().mRef);
        node->GetValue().mRef = OzmHandleRef{0, 0};
    }
    // Starts from the beginning each time, because one FreeTable call can remove several nodes and
    // a saved one might be gone. Each pass removes at least the table it picked: its handle is
    // released, nothing derives from it and the flag is off.
    while (sTables.GetCount() > 0)
    {
        auto* node = sTables.Minimum();
        while (node && node->GetValue().mDerived > 0) node = node->Successor();
        if (!node) break;  // cannot happen: derivation has no cycles
        // With C derived from B and B from A, only C has no derived tables. Freeing it brings B
        // and then A to 0, so this one call frees all three.
        FreeTable(const_cast<OzmPropertyTable*>(node->GetKey()));
    }
    // The constants would dangle; invalid, they answer as before the first manager.
    for (const OzmBuiltInDataType& row : kBuiltIn) *row.mConstant = OzmDataType();
}

// The rows are static and stay valid for the whole run, but the constants they point to hold live
// types only while types are registered. count may be null.
const OzmBuiltInDataType* OzmGetBuiltInDataTypes(int* count)
{
    if (count) *count = kBuiltInCount;
    return kBuiltIn;
}
