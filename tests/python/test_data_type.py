import pytest

import ozm

# The module's data-type constants, in the order they are added.
CONSTANTS = [
    "OzmActionDT", "OzmAliasDT", "OzmBlobDT", "OzmBoolDT", "OzmCameraIndexDT", "OzmCharDT", "OzmCharPtrDT",
    "OzmColor3DT", "OzmColor4DT", "OzmCompoundDT", "OzmConeAngleDT", "OzmDateTimeDT", "OzmDistanceDT",
    "OzmDouble2DT", "OzmDouble3DT", "OzmDouble4DT", "OzmDouble4x4DT", "OzmDoubleDT", "OzmEnumDT", "OzmEventDT",
    "OzmFieldOfViewDT", "OzmFieldOfViewXDT", "OzmFieldOfViewYDT", "OzmFloatDT", "OzmFogDT", "OzmHSBDT",
    "OzmHalfFloatDT", "OzmIKReachRotationDT", "OzmIKReachTranslationDT", "OzmIntDT", "OzmIntensityDT",
    "OzmLayerElementBinormalDT", "OzmLayerElementCreaseDT", "OzmLayerElementHoleDT", "OzmLayerElementMaterialDT",
    "OzmLayerElementNormalDT", "OzmLayerElementPolygonGroupDT", "OzmLayerElementSmoothingDT",
    "OzmLayerElementTangentDT", "OzmLayerElementTextureDT", "OzmLayerElementUVDT", "OzmLayerElementUndefinedDT",
    "OzmLayerElementUserDataDT", "OzmLayerElementVertexColorDT", "OzmLayerElementVisibilityDT",
    "OzmLocalQuaternionDT", "OzmLocalRotationDT", "OzmLocalScalingDT", "OzmLocalTranslationDT", "OzmLongLongDT",
    "OzmLookAtDT", "OzmMaterialAmbientDT", "OzmMaterialAmbientFactorDT", "OzmMaterialBumpDT",
    "OzmMaterialCommonFactorDT", "OzmMaterialCommonTextureDT", "OzmMaterialDiffuseDT", "OzmMaterialDiffuseFactorDT",
    "OzmMaterialDisplacementDT", "OzmMaterialEmissiveDT", "OzmMaterialEmissiveFactorDT", "OzmMaterialNormalMapDT",
    "OzmMaterialReflectionDT", "OzmMaterialReflectionFactorDT", "OzmMaterialShininessDT", "OzmMaterialSpecularDT",
    "OzmMaterialSpecularFactorDT", "OzmMaterialTransparencyFactorDT", "OzmMaterialTransparentColorDT",
    "OzmMaterialVectorDisplacementDT", "OzmOcclusionDT", "OzmOpticalCenterXDT", "OzmOpticalCenterYDT",
    "OzmOrientationDT", "OzmPresetsDT", "OzmQuaternionDT", "OzmRealDT", "OzmReferenceDT", "OzmReferenceObjectDT",
    "OzmReferencePropertyDT", "OzmRollDT", "OzmRotationDT", "OzmRotationMatrixDT", "OzmScalingDT",
    "OzmScalingMatrixDT", "OzmScalingUVDT", "OzmShapeDT", "OzmShortDT", "OzmStatisticsDT", "OzmStringDT",
    "OzmStringListDT", "OzmTextLineDT", "OzmTextureRotationDT", "OzmTimeCodeDT", "OzmTimeDT", "OzmTimeWarpDT",
    "OzmTransformMatrixDT", "OzmTranslationDT", "OzmTranslationMatrixDT", "OzmTranslationUVDT", "OzmUCharDT",
    "OzmUIntDT", "OzmULongLongDT", "OzmUShortDT", "OzmUndefinedDT", "OzmUnitsDT", "OzmUrlDT", "OzmVisibilityDT",
    "OzmVisibilityInheritanceDT", "OzmWarningDT", "OzmWebDT", "OzmWeightDT", "OzmXRefUrlDT",
]


def test_all_data_type_constants_exist():
    assert len(CONSTANTS) == 113 and CONSTANTS == sorted(CONSTANTS)
    assert sorted(n for n in dir(ozm) if n.startswith("Ozm") and n.endswith("DT")) == CONSTANTS
    for name in CONSTANTS:
        assert type(getattr(ozm, name)) is ozm.OzmDataType, name
    # The constants are the SDK's own, wrapped once.
    assert ozm.OzmDouble3DT is ozm.OzmDouble3DT


@pytest.mark.parametrize("member, constant", [
    ("eOzmDouble", "OzmDoubleDT"),
    ("eOzmDouble3", "OzmDouble3DT"),
    ("eOzmEnum", "OzmEnumDT"),
    ("eOzmString", "OzmStringDT"),
    ("eOzmDateTime", "OzmDateTimeDT"),
    ("eOzmUndefined", "OzmUndefinedDT"),
])
def test_data_type_from_enum_is_a_new_equal_copy(member, constant):
    found = ozm.OzmGetDataTypeFromEnum(getattr(ozm.EOzmType, member))
    assert type(found) is ozm.OzmDataType
    assert found == getattr(ozm, constant) and not (found != getattr(ozm, constant))
    assert found is not getattr(ozm, constant)


@pytest.mark.parametrize("argument", [12, ozm.eOzmDouble, None, "eOzmDouble"])
def test_data_type_from_enum_takes_only_the_member(argument):
    with pytest.raises(TypeError, match=r"^OzmGetDataTypeFromEnum\(EOzmType\): argument 1 has unexpected type"):
        ozm.OzmGetDataTypeFromEnum(argument)


def test_name_for_io_needs_a_data_type():
    assert isinstance(ozm.OzmGetDataTypeNameForIO(ozm.OzmDoubleDT), str)
    with pytest.raises(TypeError):
        ozm.OzmGetDataTypeNameForIO(None)
    assert ozm.OzmGetDataTypeNameForIO.__doc__ == "OzmGetDataTypeNameForIO(OzmDataType) -> str"
    assert ozm.OzmGetDataTypeFromEnum.__doc__ == "OzmGetDataTypeFromEnum(EOzmType) -> OzmDataType"


def test_invalid_data_type():
    dt = ozm.OzmDataType()
    assert not dt.Valid()
    assert dt.GetName() == ""
    assert dt.GetType() is ozm.EOzmType.eOzmUndefined
    assert dt == ozm.OzmDataType(dt) and dt.Is(ozm.OzmDataType())
    assert (dt == 0) is False and dt != "x"
    dt.Destroy()
    assert not dt.Valid()


def test_created_data_type_reports_its_value_type():
    made = ozm.OzmDataType.Create("ScriptType", ozm.EOzmType.eOzmDouble3)
    derived = ozm.OzmDataType.Create("ScriptDerived", made)
    try:
        assert made.Valid() and derived.Valid()
        assert made.GetType() is ozm.EOzmType.eOzmDouble3
        assert derived.GetType() is ozm.EOzmType.eOzmDouble3
        assert made != derived and not made.Is(derived)
        with pytest.raises(TypeError):
            ozm.OzmDataType.Create("x", 14)
    finally:
        derived.Destroy()
        made.Destroy()
    assert not made.Valid()
    assert ozm.OzmDataType.__doc__.splitlines() == ["OzmDataType()", "OzmDataType(OzmDataType)"]
    assert ozm.OzmDataType.Create.__doc__.splitlines() == ["Create(str, EOzmType) -> OzmDataType",
                                                            "Create(str, OzmDataType) -> OzmDataType"]


# With a live manager: constant, registered name, value type and file name.
REGISTERED = [
    ("OzmCharDT", "Byte", "eOzmChar", "Byte"),
    ("OzmBoolDT", "Bool", "eOzmBool", "bool"),
    ("OzmIntDT", "Integer", "eOzmInt", "int"),
    ("OzmDoubleDT", "Number", "eOzmDouble", "double"),
    ("OzmDouble3DT", "Vector", "eOzmDouble3", "Vector3D"),
    ("OzmDouble4x4DT", "Matrix", "eOzmDouble4x4", "matrix4x4"),
    ("OzmColor3DT", "Color", "eOzmDouble3", "ColorRGB"),
    ("OzmLocalTranslationDT", "Lcl Translation", "eOzmDouble3", "ColorRGB"),
    ("OzmStringDT", "KString", "eOzmString", "KString"),
    ("OzmTimeDT", "Time", "eOzmTime", "KTime"),
    ("OzmEnumDT", "Enum", "eOzmEnum", "enum"),
    ("OzmEventDT", "event", "eOzmUndefined", "event"),
    ("OzmDateTimeDT", "DateTime", "eOzmDateTime", "DateTime"),
]


@pytest.mark.parametrize("constant, name, member, io_name", REGISTERED)
def test_constants_of_a_live_manager(manager, constant, name, member, io_name):
    dt = getattr(ozm, constant)
    assert dt.Valid()
    assert dt.GetName() == name
    assert dt.GetType() is getattr(ozm.EOzmType, member)
    assert ozm.OzmGetDataTypeNameForIO(dt) == io_name
    assert manager.GetDataTypeFromName(name) == dt


def test_every_constant_but_undefined_is_registered(manager):
    constants = [getattr(ozm, name) for name in CONSTANTS if name != "OzmUndefinedDT"]
    registered = [manager.GetDataType(i) for i in range(manager.GetDataTypeCount())]
    assert len(constants) == len(registered) == 112
    for dt in constants:
        assert dt.Valid() and sum(dt == other for other in registered) == 1, dt.GetName()
    assert not ozm.OzmUndefinedDT.Valid()
    # Undefined files as the first entry of its value type.
    assert ozm.OzmGetDataTypeNameForIO(ozm.OzmUndefinedDT) == "event"


@pytest.mark.parametrize("member, constant", [
    ("eOzmDouble", "OzmDoubleDT"),
    ("eOzmDouble3", "OzmDouble3DT"),
    ("eOzmEnum", "OzmEnumDT"),
    ("eOzmString", "OzmStringDT"),
    ("eOzmTime", "OzmTimeDT"),
    ("eOzmDateTime", "OzmDateTimeDT"),
])
def test_data_type_from_enum_of_a_live_manager(manager, member, constant):
    found = ozm.OzmGetDataTypeFromEnum(getattr(ozm.EOzmType, member))
    assert found.Valid() and found == getattr(ozm, constant)
    assert found.GetType() is getattr(ozm.EOzmType, member)
    assert not ozm.OzmGetDataTypeFromEnum(ozm.EOzmType.eOzmTypeCount).Valid()


def test_constants_are_invalid_again_after_the_last_manager():
    first = ozm.OzmManager.Create()
    second = ozm.OzmManager.Create()
    first.Destroy()
    try:
        assert ozm.OzmDouble3DT.GetName() == "Vector"
    finally:
        second.Destroy()
    for name in CONSTANTS:
        dt = getattr(ozm, name)
        assert not dt.Valid() and dt.GetName() == "" and dt.GetType() is ozm.EOzmType.eOzmUndefined, name
    assert not ozm.OzmGetDataTypeFromEnum(ozm.EOzmType.eOzmDouble).Valid()
    # A new manager fills them in again.
    again = ozm.OzmManager.Create()
    try:
        assert ozm.OzmDouble3DT.GetName() == "Vector"
    finally:
        again.Destroy()


def test_copy_of_a_destroyed_data_type_is_invalid():
    made = ozm.OzmDataType.Create("p", ozm.EOzmType.eOzmInt)
    copy = ozm.OzmDataType(made)
    made.Destroy()
    assert not copy.Valid() and copy.GetName() == ""
    assert copy.GetType() is ozm.EOzmType.eOzmUndefined
    assert copy == ozm.OzmDataType()
    assert not ozm.OzmDataType.Create("q", copy).Valid()
    copy.Destroy()


def test_data_types_kept_by_a_script_die_with_the_last_manager():
    m = ozm.OzmManager.Create()
    made = [
        m.CreateDataType("ScriptMade", ozm.EOzmType.eOzmDouble),
        m.CreateDataType("Vector", ozm.EOzmType.eOzmDouble),  # a known name: not registered
        ozm.OzmDataType(ozm.OzmIntDT),
        m.GetDataTypeFromName("Lcl Translation"),
    ]
    assert all(dt.Valid() for dt in made)
    m.Destroy()
    for dt in made:
        assert not dt.Valid() and dt.GetName() == "" and dt.GetType() is ozm.EOzmType.eOzmUndefined
        assert ozm.OzmGetDataTypeNameForIO(dt) == "unknown"
        dt.Destroy()
    again = ozm.OzmManager.Create()
    try:
        assert made[2] != ozm.OzmIntDT and not made[2].Valid()
    finally:
        again.Destroy()
