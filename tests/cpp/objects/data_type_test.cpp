/*
 * Tests the registry of data types and the handles that refer to its entries. A table of expected
 * rows drives the lookups by name, index and value type and the check of file names. The first
 * manager fills the registry and the last one to go clears it, so the global constants are valid
 * only in between, and the registry test needs no manager left alive by an earlier one. Other
 * tests follow single types through creation, copying, derivation and destruction, partly by
 * counting live tables.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "support/counting_hooks.h"

namespace {
// One expected row. Position matters too: the rows stand in the order of registration, and a test
// compares each with the registry entry of the same index.
struct DataTypeCase
{
    const char* name;
    EOzmType type;
    // Points at the global constant itself instead of copying it. The table is set up before a
    // test has made a manager, and the constants change as managers come and go, so a copy would
    // stay invalid.
    OzmDataType* constant;
    // Not a unique key: Translation and Color both store as ColorRGB, while Vector, with the same
    // value type, stores as Vector3D. The name cannot be worked out from the value type alone.
    const char* ioName;
};

// Every built-in data type: its registered name, value type, constant and
// the name files store it under.
// clang-format off
const DataTypeCase kDataTypes[] = {
    {"Byte", eOzmChar, &OzmCharDT, "Byte"},
    {"UByte", eOzmUChar, &OzmUCharDT, "UByte"},
    {"Short", eOzmShort, &OzmShortDT, "Short"},
    {"UShort", eOzmUShort, &OzmUShortDT, "UShort"},
    {"UInteger", eOzmUInt, &OzmUIntDT, "UInteger"},
    {"LongLong", eOzmLongLong, &OzmLongLongDT, "LongLong"},
    {"ULongLong", eOzmULongLong, &OzmULongLongDT, "ULongLong"},
    {"HalfFloat", eOzmHalfFloat, &OzmHalfFloatDT, "HalfFloat"},
    {"Bool", eOzmBool, &OzmBoolDT, "bool"},
    {"Integer", eOzmInt, &OzmIntDT, "int"},
    {"Float", eOzmFloat, &OzmFloatDT, "float"},
    {"Number", eOzmDouble, &OzmDoubleDT, "double"},
    {"Vector2", eOzmDouble2, &OzmDouble2DT, "Vector2D"},
    {"Vector", eOzmDouble3, &OzmDouble3DT, "Vector3D"},
    {"Vector4", eOzmDouble4, &OzmDouble4DT, "Vector4D"},
    {"Matrix", eOzmDouble4x4, &OzmDouble4x4DT, "matrix4x4"},
    {"Enum", eOzmEnum, &OzmEnumDT, "enum"},
    {"stringlist", eOzmEnumList, &OzmStringListDT, "stringlist"},
    {"Time", eOzmTime, &OzmTimeDT, "KTime"},
    {"TimeCode", eOzmDouble3, &OzmTimeCodeDT, "KTimeCode"},
    {"Reference", eOzmReference, &OzmReferenceDT, "ReferenceProperty"},
    {"KString", eOzmString, &OzmStringDT, "KString"},
    {"charptr", eOzmString, &OzmCharPtrDT, "charptr"},
    {"Action", eOzmBool, &OzmActionDT, "Action"},
    {"event", eOzmUndefined, &OzmEventDT, "event"},
    {"Compound", eOzmUndefined, &OzmCompoundDT, "Compound"},
    {"Blob", eOzmBlob, &OzmBlobDT, "Blob"},
    {"Distance", eOzmDistance, &OzmDistanceDT, "Distance"},
    {"DateTime", eOzmDateTime, &OzmDateTimeDT, "DateTime"},
    {"Color", eOzmDouble3, &OzmColor3DT, "ColorRGB"},
    {"ColorAndAlpha", eOzmDouble4, &OzmColor4DT, "ColorRGBA"},
    {"object", eOzmReference, &OzmReferenceObjectDT, "object"},
    {"ReferenceProperty", eOzmReference, &OzmReferencePropertyDT, "ReferenceProperty"},
    {"Real", eOzmDouble, &OzmRealDT, "double"},
    {"Translation", eOzmDouble3, &OzmTranslationDT, "ColorRGB"},
    {"Rotation", eOzmDouble3, &OzmRotationDT, "ColorRGB"},
    {"Scaling", eOzmDouble3, &OzmScalingDT, "ColorRGB"},
    {"Quaternion", eOzmDouble4, &OzmQuaternionDT, "ColorRGBA"},
    {"Lcl Translation", eOzmDouble3, &OzmLocalTranslationDT, "ColorRGB"},
    {"Lcl Rotation", eOzmDouble3, &OzmLocalRotationDT, "ColorRGB"},
    {"Lcl Scaling", eOzmDouble3, &OzmLocalScalingDT, "ColorRGB"},
    {"Lcl Quaternion", eOzmDouble4, &OzmLocalQuaternionDT, "ColorRGBA"},
    {"Matrix Transformation", eOzmDouble4x4, &OzmTransformMatrixDT, "matrix4x4"},
    {"Matrix Translation", eOzmDouble4x4, &OzmTranslationMatrixDT, "matrix4x4"},
    {"Matrix Rotation", eOzmDouble4x4, &OzmRotationMatrixDT, "matrix4x4"},
    {"Matrix Scaling", eOzmDouble4x4, &OzmScalingMatrixDT, "matrix4x4"},
    {"Emissive", eOzmDouble3, &OzmMaterialEmissiveDT, "ColorRGB"},
    {"EmissiveFactor", eOzmDouble, &OzmMaterialEmissiveFactorDT, "double"},
    {"Ambient", eOzmDouble3, &OzmMaterialAmbientDT, "ColorRGB"},
    {"AmbientFactor", eOzmDouble, &OzmMaterialAmbientFactorDT, "double"},
    {"Diffuse", eOzmDouble3, &OzmMaterialDiffuseDT, "ColorRGB"},
    {"DiffuseFactor", eOzmDouble, &OzmMaterialDiffuseFactorDT, "double"},
    {"NormalMap", eOzmDouble3, &OzmMaterialNormalMapDT, "ColorRGB"},
    {"Bump", eOzmDouble, &OzmMaterialBumpDT, "double"},
    {"Transparent", eOzmDouble3, &OzmMaterialTransparentColorDT, "ColorRGB"},
    {"TransparencyFactor", eOzmDouble, &OzmMaterialTransparencyFactorDT, "double"},
    {"Specular", eOzmDouble3, &OzmMaterialSpecularDT, "ColorRGB"},
    {"SpecularFactor", eOzmDouble, &OzmMaterialSpecularFactorDT, "double"},
    {"Shininess", eOzmDouble, &OzmMaterialShininessDT, "double"},
    {"Reflection", eOzmDouble3, &OzmMaterialReflectionDT, "ColorRGB"},
    {"ReflectionFactor", eOzmDouble, &OzmMaterialReflectionFactorDT, "double"},
    {"Displacement", eOzmDouble3, &OzmMaterialDisplacementDT, "ColorRGB"},
    {"VectorDisplacement", eOzmDouble3, &OzmMaterialVectorDisplacementDT, "ColorRGB"},
    {"Unknown Factor", eOzmDouble, &OzmMaterialCommonFactorDT, "double"},
    {"Unknown texture", eOzmDouble3, &OzmMaterialCommonTextureDT, "ColorRGB"},
    {"Url", eOzmString, &OzmUrlDT, "KString"},
    {"XRefUrl", eOzmString, &OzmXRefUrlDT, "KString"},
    {"LayerElementUndefined", eOzmUndefined, &OzmLayerElementUndefinedDT, "event"},
    {"LayerElementNormal", eOzmDouble4, &OzmLayerElementNormalDT, "ColorRGBA"},
    {"LayerElementBinormal", eOzmDouble4, &OzmLayerElementBinormalDT, "ColorRGBA"},
    {"LayerElementTangent", eOzmDouble4, &OzmLayerElementTangentDT, "ColorRGBA"},
    {"LayerElementMaterial", eOzmReference, &OzmLayerElementMaterialDT, "ReferenceProperty"},
    {"LayerElementTexture", eOzmReference, &OzmLayerElementTextureDT, "ReferenceProperty"},
    {"LayerElementPolygonGroup", eOzmInt, &OzmLayerElementPolygonGroupDT, "int"},
    {"LayerElementUV", eOzmDouble2, &OzmLayerElementUVDT, "Vector2D"},
    {"LayerElementVertexColor", eOzmDouble4, &OzmLayerElementVertexColorDT, "ColorRGBA"},
    {"LayerElementSmoothing", eOzmInt, &OzmLayerElementSmoothingDT, "int"},
    {"LayerElementCrease", eOzmDouble, &OzmLayerElementCreaseDT, "double"},
    {"LayerElementHole", eOzmBool, &OzmLayerElementHoleDT, "Action"},
    {"LayerElementUserData", eOzmReference, &OzmLayerElementUserDataDT, "ReferenceProperty"},
    {"LayerElementVisibility", eOzmBool, &OzmLayerElementVisibilityDT, "Action"},
    {"Intensity", eOzmDouble, &OzmIntensityDT, "double"},
    {"Cone angle", eOzmDouble, &OzmConeAngleDT, "double"},
    {"Fog", eOzmDouble, &OzmFogDT, "double"},
    {"Shape", eOzmDouble, &OzmShapeDT, "double"},
    {"FieldOfView", eOzmDouble, &OzmFieldOfViewDT, "double"},
    {"FieldOfViewX", eOzmDouble, &OzmFieldOfViewXDT, "double"},
    {"FieldOfViewY", eOzmDouble, &OzmFieldOfViewYDT, "double"},
    {"OpticalCenterX", eOzmDouble, &OzmOpticalCenterXDT, "double"},
    {"OpticalCenterY", eOzmDouble, &OzmOpticalCenterYDT, "double"},
    {"Roll", eOzmDouble, &OzmRollDT, "double"},
    {"Camera Index", eOzmInt, &OzmCameraIndexDT, "int"},
    {"TimeWarp", eOzmDouble, &OzmTimeWarpDT, "double"},
    {"Visibility", eOzmDouble, &OzmVisibilityDT, "double"},
    {"Visibility Inheritance", eOzmBool, &OzmVisibilityInheritanceDT, "Visibility Inheritance"},
    {"Translation UV", eOzmDouble3, &OzmTranslationUVDT, "ColorRGB"},
    {"Scaling UV", eOzmDouble3, &OzmScalingUVDT, "ColorRGB"},
    {"TextureRotation", eOzmDouble3, &OzmTextureRotationDT, "ColorRGB"},
    {"HSB", eOzmDouble3, &OzmHSBDT, "ColorRGB"},
    {"Orientation", eOzmDouble3, &OzmOrientationDT, "ColorRGB"},
    {"Look at", eOzmDouble3, &OzmLookAtDT, "ColorRGB"},
    {"Occlusion", eOzmDouble, &OzmOcclusionDT, "double"},
    {"Weight", eOzmDouble, &OzmWeightDT, "double"},
    {"IK Reach Translation", eOzmDouble, &OzmIKReachTranslationDT, "double"},
    {"IK Reach Rotation", eOzmDouble, &OzmIKReachRotationDT, "double"},
    {"Presets", eOzmEnum, &OzmPresetsDT, "Presets"},
    {"Statistics", eOzmString, &OzmStatisticsDT, "Statistics"},
    {"Units", eOzmString, &OzmUnitsDT, "Units"},
    {"Warning", eOzmString, &OzmWarningDT, "Warning"},
    {"Web", eOzmString, &OzmWebDT, "Web"},
    {"TextLine", eOzmString, &OzmTextLineDT, "TextLine"},
    {"Alias", eOzmEnum, &OzmAliasDT, "Alias"},
};
// clang-format on

struct ManagerFixture : ::testing::Test
{
    void SetUp() override { mManager = OzmManager::Create(); }
    void TearDown() override
    {
        // Taking down the only manager clears the registry, so custom types registered by one test
        // do not raise the counts in the next.
        if (mManager) mManager->Destroy();
    }
    OzmManager* mManager = nullptr;
};

std::string Upper(const char* text)
{
    std::string upper(text);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
}  // namespace

TEST_F(ManagerFixture, EveryBuiltInDataTypeIsRegisteredUnderItsName)
{
    // Together with the registry count below, this shows that the table leaves out no entry. A new
    // built-in type needs a row in the table and the number 112 raised throughout.
    ASSERT_EQ(sizeof(kDataTypes) / sizeof(kDataTypes[0]), 112u);
    EXPECT_EQ(mManager->GetDataTypeCount(), 112);
    int index = 0;
    for (const DataTypeCase& c : kDataTypes)
    {
        SCOPED_TRACE(c.name);
        const OzmDataType& dt = *c.constant;
        ASSERT_TRUE(dt.Valid());
        EXPECT_STREQ(dt.GetName(), c.name);
        EXPECT_EQ(dt.GetType(), c.type);
        EXPECT_STREQ(OzmGetDataTypeNameForIO(dt), c.ioName);
        // The index moves on only in this line, so the first row, Byte, is checked against entry 0
        // and the last row against entry 111.
        EXPECT_EQ(mManager->GetDataType(index++), dt);  // creation order
        EXPECT_EQ(mManager->GetDataTypeFromName(c.name), dt);
        EXPECT_EQ(mManager->GetDataTypeFromName(Upper(c.name).c_str()), dt);  // any case
        EXPECT_EQ(OzmDataType(dt), dt);
        for (const DataTypeCase& other : kDataTypes)
        {
            // Types stay distinct even when all but the name agrees. Reference and
            // ReferenceProperty have the same value type and the same file name, yet neither may
            // pass for the other. The address test lets a row skip itself.
            EXPECT_TRUE(&other == &c || !dt.Is(*other.constant)) << other.name;
        }
    }
    EXPECT_FALSE(OzmUndefinedDT.Valid());
}

TEST_F(ManagerFixture, LegacyNamesMatchExactlyAfterTheRegistry)
{
    // Registered names are found in upper or lower case, the older names only as spelled. LCL
    // TRANSLATION therefore finds its type through the registry, whereas INT finds nothing: the
    // registry has Integer and the older names have int.
    struct Case
    {
        const char* name;
        const OzmDataType* expected;  // null: not found
        // clang-format off
    } const cases[] = {
        {"bool", &OzmBoolDT},           {"int", &OzmIntDT},         {"ColorRGB", &OzmColor3DT},
        {"ColorRGBA", &OzmColor4DT},    {"KTime", &OzmTimeDT},      {"KTimeCode", &OzmTimeCodeDT},
        {"enum", &OzmEnumDT},           {"double", &OzmDoubleDT},   {"Vector2D", &OzmDouble2DT},
        {"Vector3D", &OzmDouble3DT},    {"Vector4D", &OzmDouble4DT}, {"float", &OzmFloatDT},
        {"matrix4x4", &OzmDouble4x4DT}, {"vector3d", nullptr},      {"INT", nullptr},
        {"colorrgb", nullptr},          {"", nullptr},              {nullptr, nullptr},
        {"Lcl Translation", &OzmLocalTranslationDT}, {"LCL TRANSLATION", &OzmLocalTranslationDT},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        OzmDataType found = mManager->GetDataTypeFromName(c.name);
        if (c.expected)
            EXPECT_EQ(found, *c.expected);
        else
            EXPECT_FALSE(found.Valid());
    }
}

TEST_F(ManagerFixture, KnownNamesAreNotRegisteredTwice)
{
    // The name differs from a registered one only in case, so the caller gets a new type of its
    // own while lookups go on finding the built-in one.
    OzmDataType again = mManager->CreateDataType("lcl translation", eOzmDouble3);
    EXPECT_TRUE(again.Valid());
    EXPECT_NE(again, OzmLocalTranslationDT);
    EXPECT_EQ(mManager->GetDataTypeFromName("Lcl Translation"), OzmLocalTranslationDT);
    // Vector3D is not a registry entry but an older name that lookup also knows, which is enough
    // to keep the new type out; the count stays at 112.
    OzmDataType legacy = mManager->CreateDataType("Vector3D", eOzmDouble3);
    EXPECT_EQ(mManager->GetDataTypeCount(), 112);

    OzmDataType custom = mManager->CreateDataType("My Custom", eOzmDouble2);
    EXPECT_EQ(mManager->GetDataTypeCount(), 113);
    EXPECT_EQ(mManager->GetDataTypeFromName("MY CUSTOM"), custom);
    // Built-in entries take indexes 0 to 111, so the first custom type lands at 112. It is left to
    // the registry and not destroyed here.
    EXPECT_EQ(mManager->GetDataType(112), custom);
    // The custom type has no file name of its own; its value type eOzmDouble2 supplies Vector2D.
    EXPECT_STREQ(OzmGetDataTypeNameForIO(custom), "Vector2D");

    // Unregistered types belong to their creator.
    again.Destroy();
    legacy.Destroy();
    EXPECT_FALSE(again.Valid());
}

TEST_F(ManagerFixture, DerivedTypesReportTheirBaseType)
{
    OzmDataType derived = OzmDataType::Create("Derived", OzmLocalTranslationDT);
    ASSERT_TRUE(derived.Valid());
    EXPECT_STREQ(derived.GetName(), "Derived");
    EXPECT_EQ(derived.GetType(), eOzmDouble3);
    // The base decides this name: it stores as ColorRGB too, whereas OzmDouble3DT, with the same
    // value type, stores as Vector3D.
    EXPECT_STREQ(OzmGetDataTypeNameForIO(derived), "ColorRGB");
    OzmDataType twice = OzmDataType::Create("Twice", derived);
    EXPECT_EQ(twice.GetType(), eOzmDouble3);
    twice.Destroy();
    derived.Destroy();
    EXPECT_FALSE(derived.Valid());
    EXPECT_EQ(derived.GetType(), eOzmUndefined);
    EXPECT_STREQ(derived.GetName(), "");
    EXPECT_FALSE(OzmDataType::Create("NoBase", OzmUndefinedDT).Valid());
}

TEST_F(ManagerFixture, FileNamesFallBackToTheValueType)
{
    // The undefined handle reports eOzmUndefined, and that value type has the file name event.
    // Once the registry is cleared an invalid handle gives unknown instead, which the registry
    // test checks.
    EXPECT_STREQ(OzmGetDataTypeNameForIO(OzmUndefinedDT), "event");
    // The number 99 matches no value type, so the search for a file name runs out and falls back
    // to unknown.
    OzmDataType odd = OzmDataType::Create("Odd", EOzmType(99));
    EXPECT_STREQ(OzmGetDataTypeNameForIO(odd), "unknown");
    odd.Destroy();
}

TEST_F(ManagerFixture, ValueTypesMapToTheirDataTypes)
{
    // The position in this array is the numeric value of EOzmType, so the entries must follow the
    // order of the enumeration, and the loop bound of 24 must follow the array's length.
    const OzmDataType* expected[] = {
        &OzmUndefinedDT, &OzmCharDT,      &OzmUCharDT,     &OzmShortDT,   &OzmUShortDT,    &OzmUIntDT,
        &OzmLongLongDT,  &OzmULongLongDT, &OzmHalfFloatDT, &OzmBoolDT,    &OzmIntDT,       &OzmFloatDT,
        &OzmDoubleDT,    &OzmDouble2DT,   &OzmDouble3DT,   &OzmDouble4DT, &OzmDouble4x4DT, &OzmEnumDT,
        &OzmStringDT,    &OzmTimeDT,      &OzmReferenceDT, &OzmBlobDT,    &OzmDistanceDT,  &OzmDateTimeDT,
    };
    for (int type = 0; type < 24; ++type)
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(OzmGetDataTypeFromEnum(EOzmType(type)), *expected[type]);
        // Every value type has a file name, so "unknown" never comes for them.
        EXPECT_STRNE(OzmGetDataTypeNameForIO(*expected[type]), "unknown");
    }
    // The mapping does not run both ways: the string list type reports eOzmEnumList, but that
    // value leads back to the enum type.
    EXPECT_EQ(OzmGetDataTypeFromEnum(eOzmEnumList), OzmEnumDT);
    EXPECT_EQ(OzmGetDataTypeFromEnum(eOzmTypeCount), OzmUndefinedDT);
    EXPECT_EQ(OzmGetDataTypeFromEnum(EOzmType(99)), OzmUndefinedDT);
    EXPECT_EQ(OzmStringListDT.GetType(), eOzmEnumList);
}

TEST_F(ManagerFixture, LookupsAllocateNothing)
{
    OzmCountingHooks hooks;
    for (const DataTypeCase& c : kDataTypes)
    {
        EXPECT_EQ(mManager->GetDataTypeFromName(c.name), *c.constant);
        OzmGetDataTypeNameForIO(*c.constant);
        OzmGetDataTypeFromEnum(c.type);
    }
    // These are the two longer ways through the name search: a name that only the older list has,
    // and one that is in neither.
    mManager->GetDataTypeFromName("matrix4x4");
    mManager->GetDataTypeFromName("no such type");
    mManager->FindClass("OzmNode");
    mManager->FindOzmFileClass("Geometry", "Mesh");
    // Blocks and grows are added so that enlarging an existing block is noticed as well as taking
    // a new one.
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 0);
}

TEST(OzmDataTypeRegistry, FirstManagerRegistersAndLastOneClears)
{
    // Holds only if no manager is alive from an earlier test, since the constants are global to
    // the process.
    EXPECT_FALSE(OzmDouble3DT.Valid());
    EXPECT_EQ(OzmGetDataTypeCount(), 0);
    OzmManager* first = OzmManager::Create();
    OzmDataType double3 = OzmDouble3DT;
    OzmManager* second = OzmManager::Create();
    EXPECT_EQ(OzmDouble3DT, double3);  // not registered again
    EXPECT_EQ(second->GetDataTypeCount(), 112);
    // The manager that filled the registry goes first. The types must outlast it, as their life is
    // tied to the last manager and not to the one that registered them.
    first->Destroy();
    EXPECT_EQ(OzmDouble3DT, double3);
    EXPECT_STREQ(OzmDouble3DT.GetName(), "Vector");
    second->Destroy();
    EXPECT_EQ(OzmGetDataTypeCount(), 0);
    EXPECT_FALSE(OzmGetDataTypeFromName("Vector").Valid());
    // The constants do not dangle once the tables are gone.
    for (const DataTypeCase& c : kDataTypes) EXPECT_FALSE(c.constant->Valid()) << c.name;
    EXPECT_STREQ(OzmDouble3DT.GetName(), "");
    // Invalid constants match nothing (they all compare equal to each other).
    EXPECT_STREQ(OzmGetDataTypeNameForIO(OzmDouble3DT), "unknown");

    OzmManager* again = OzmManager::Create();
    EXPECT_EQ(again->GetDataTypeCount(), 112);
    EXPECT_STREQ(OzmDouble3DT.GetName(), "Vector");
    again->Destroy();
}

TEST(OzmDataTypeHandles, CopiesOfADestroyedTypeBecomeInvalid)
{
    // A baseline, since the test cares about the change and not about what was alive before.
    const int tablesBefore = OzmGetLiveDataTypeTableCount();
    OzmDataType made = OzmDataType::Create("p", eOzmInt);
    OzmDataType copy = made;
    ASSERT_TRUE(copy.Valid());
    // Destroying through one handle ends the type for its copies as well. Nothing here touches
    // copy, so it has to find out when it is asked.
    made.Destroy();
    EXPECT_EQ(OzmGetLiveDataTypeTableCount(), tablesBefore);
    EXPECT_FALSE(copy.Valid());
    EXPECT_STREQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetType(), eOzmUndefined);
    EXPECT_EQ(copy.GetTypeTable(), nullptr);
    EXPECT_EQ(copy.GetId(), -1);
    EXPECT_EQ(copy, OzmDataType());
    EXPECT_EQ(copy, OzmUndefinedDT);
    EXPECT_FALSE(OzmDataType::Create("derived", copy).Valid());
    copy.Destroy();  // nothing left to free

    // A type made afterwards may take the same slot; the old copy stays dead.
    OzmDataType next = OzmDataType::Create("q", eOzmDouble);
    EXPECT_TRUE(next.Valid());
    EXPECT_FALSE(copy.Valid());
    // If a handle held no more than its slot, copy could now read as the new double type.
    EXPECT_NE(copy, next);
    next.Destroy();
    EXPECT_EQ(OzmGetLiveDataTypeTableCount(), tablesBefore);
}

TEST(OzmDataTypeHandles, EveryTypeDiesWithTheLastManager)
{
    OzmManager* manager = OzmManager::Create();
    // Five ways to come by a handle: registered by name, left unregistered because the name is
    // known, made without a manager, copied from a constant and fetched by index. None is
    // destroyed by hand, yet each must die with the manager.
    OzmDataType registered = manager->CreateDataType("Mine", eOzmDouble);
    OzmDataType unregistered = manager->CreateDataType("Vector", eOzmDouble);  // known name
    OzmDataType madeAlone = OzmDataType::Create("Alone", eOzmBool);
    OzmDataType intCopy = OzmIntDT;
    OzmDataType fromRegistry = manager->GetDataType(0);
    const OzmDataType handles[] = {registered, unregistered, madeAlone, intCopy, fromRegistry};
    for (const OzmDataType& handle : handles) ASSERT_TRUE(handle.Valid());
    manager->Destroy();

    // An absolute zero, unlike the baselines in the neighbouring tests: even types that belong to
    // their creator are freed when the last manager goes.
    EXPECT_EQ(OzmGetLiveDataTypeTableCount(), 0);
    for (const OzmDataType& handle : handles)
    {
        EXPECT_FALSE(handle.Valid());
        EXPECT_STREQ(handle.GetName(), "");
        EXPECT_EQ(handle.GetType(), eOzmUndefined);
    }
    OzmProperty refused = OzmProperty::Create(OzmProperty(), intCopy, "x");
    EXPECT_FALSE(refused.IsValid());

    // The next generation's constants are new types: old copies stay invalid.
    OzmManager* again = OzmManager::Create();
    EXPECT_TRUE(OzmIntDT.Valid());
    // The new constant has the same name and value type as before, yet the old copy must not come
    // back to life through it.
    EXPECT_NE(intCopy, OzmIntDT);
    EXPECT_FALSE(intCopy.Valid());
    again->Destroy();
}

TEST(OzmDataTypeHandles, ADerivedTypeKeepsItsBaseTableReadable)
{
    const int tablesBefore = OzmGetLiveDataTypeTableCount();
    OzmDataType base = OzmDataType::Create("Base", eOzmDouble3);
    OzmDataType baseCopy = base;
    OzmDataType derived = OzmDataType::Create("Derived", base);
    OzmDataType twice = OzmDataType::Create("Twice", derived);
    base.Destroy();
    EXPECT_FALSE(baseCopy.Valid());
    EXPECT_EQ(derived.GetType(), eOzmDouble3);  // read through the base's kept table
    // The three are Base, Derived and Twice. The base's handle is dead, but its table stays
    // because derived still reads through it; freeing it at once would leave GetType without a
    // source.
    EXPECT_EQ(OzmGetLiveDataTypeTableCount(), tablesBefore + 3);
    derived.Destroy();
    EXPECT_EQ(twice.GetType(), eOzmDouble3);
    // The last user of the chain goes here, so by now all three tables are released and the count
    // is back where it began.
    twice.Destroy();
    EXPECT_EQ(OzmGetLiveDataTypeTableCount(), tablesBefore);
}

TEST_F(ManagerFixture, APropertyOfADestroyedTypeAnswersAnInvalidDataType)
{
    OzmObject* object = OzmObject::Create(mManager, "holder");
    OzmDataType made = mManager->CreateDataType("Made", eOzmDouble);
    OzmProperty property = OzmProperty::Create(object, made, "Value");
    ASSERT_TRUE(property.IsValid());
    EXPECT_EQ(property.GetPropertyDataType(), made);
    made.Destroy();
    EXPECT_FALSE(property.GetPropertyDataType().Valid());
    // The property still reads and writes through the type's kept table.
    double value = 2.5;
    EXPECT_TRUE(property.Set(&value, eOzmDouble));
    // Cleared so that the 2.5 checked below can only have come from the property and not from the
    // variable's old content.
    value = 0;
    EXPECT_TRUE(property.Get(&value, eOzmDouble));
    EXPECT_EQ(value, 2.5);
    object->Destroy();
}

TEST_F(ManagerFixture, ResolvingADataTypeAllocatesNothing)
{
    OzmDataType copy = OzmLocalTranslationDT;
    OzmCountingHooks hooks;
    // A thousand rounds would also show a cost that arises only now and then, such as a buffer
    // that fills up. ASSERT leaves at the first failure and so does not report it a thousand
    // times.
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(copy.Valid());
        ASSERT_NE(copy.GetTypeTable(), nullptr);
        ASSERT_EQ(copy.GetType(), eOzmDouble3);
    }
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 0);
}
