import enum

import pytest

import ozm


def test_runtime_names_live_in_the_module():
    assert ozm.SIP_VERSION == 0x060602
    assert ozm.SIP_VERSION_STR == "6.6.2"
    for name in ("wrappertype", "simplewrapper", "wrapper", "voidptr", "array", "assign", "cast",
                 "delete", "dump", "enableautoconversion", "isdeleted", "ispycreated", "ispyowned",
                 "setdeleted", "settracemask", "transferback", "transferto", "wrapinstance",
                 "unwrapinstance"):
        assert hasattr(ozm, name), name


@pytest.mark.parametrize("name, value", [
    ("IOSROOT", "IOSRoot"),
    ("EXP_OZM_ANIMATION", "Export|AdvOptGrp|Ozm|Animation"),
    ("EXP_OZM_COLLAPSE_EXTERNALS", "Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS"),
    ("EXP_OZM_EMBEDDED_PROPERTIES_SKIP", "Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties"),
    ("EXP_OZM_PASSWORD_ENABLE", "Export|AdvOptGrp|Ozm|Password_Enable"),
    ("OZMSDK_CAMERA_PERSPECTIVE", "Producer Perspective"),
    ("OZMSDK_CAMERA_SWITCHER", "Camera Switcher"),
])
def test_string_constants(name, value):
    assert getattr(ozm, name) == value
    assert isinstance(getattr(ozm, name), str)


def test_all_string_constants_present():
    names = [n for n in dir(ozm) if n.startswith(("EXP_OZM_", "OZMSDK_CAMERA_"))]
    assert len(names) == 28


@pytest.mark.parametrize("enum_name, members", [
    ("EOzmQuatInterpMode", ["eQuatInterpOff", "eQuatInterpClassic", "eQuatInterpSlerp", "eQuatInterpCubic",
                            "eQuatInterpTangentDependent", "eQuatInterpCount"]),
    ("EOzmRotationOrder", ["eEulerXYZ", "eEulerXZY", "eEulerYZX", "eEulerYXZ", "eEulerZXY", "eEulerZYX",
                           "eSphericXYZ"]),
    ("EOzmType", ["eOzmUndefined", "eOzmChar", "eOzmUChar", "eOzmShort", "eOzmUShort", "eOzmUInt",
                  "eOzmLongLong", "eOzmULongLong", "eOzmHalfFloat", "eOzmBool", "eOzmInt", "eOzmFloat",
                  "eOzmDouble", "eOzmDouble2", "eOzmDouble3", "eOzmDouble4", "eOzmDouble4x4", "eOzmEnum",
                  "eOzmString", "eOzmTime", "eOzmReference", "eOzmBlob", "eOzmDistance", "eOzmDateTime",
                  "eOzmTypeCount"]),
])
def test_module_enumerations_in_both_forms(enum_name, members):
    cls = getattr(ozm, enum_name)
    assert issubclass(cls, enum.Enum) and not issubclass(cls, int)
    assert [m.name for m in cls] == members
    for value, name in enumerate(members):
        member = getattr(cls, name)
        constant = getattr(ozm, name)
        assert type(constant) is int and constant == value
        assert member.value == value
        assert member != constant


def test_unknown_enum_value_becomes_pseudo_member():
    pseudo = ozm.EOzmType(99)
    assert isinstance(pseudo, ozm.EOzmType)
    assert pseudo.value == 99 and pseudo.name == "99"
    assert ozm.EOzmType(99) is pseudo


def test_enum_parameter_refuses_plain_int():
    s = ozm.OzmString("ab")
    with pytest.raises(TypeError, match=r"argument 1 has unexpected type 'int'"):
        s.Pad(ozm.OzmString.eRight, 4)
    assert s.Pad(ozm.OzmString.EPaddingType.eRight, 4) == "ab  "


# A pseudo-member carries any int into the SDK; every enumeration Python can
# pass must hold it (a fixed underlying type), and the SDK answers it as it
# answers other values without a member.
@pytest.mark.parametrize("call, expected", [
    (lambda: ozm.OzmProperty().GetFlag(ozm.OzmPropertyFlags.EFlags(1 << 30)), False),
    (lambda: ozm.OzmProperty().ModifiedFlag(ozm.OzmPropertyFlags.EFlags(-1)), False),
    (lambda: ozm.OzmProperty().SetValueInheritType(ozm.OzmPropertyFlags.EInheritType(7)), False),
    (lambda: ozm.OzmString("ab").Pad(ozm.OzmString.EPaddingType(7), 4), "ab"),
])
def test_enum_parameters_take_pseudo_members(call, expected):
    assert call() == expected


def test_instance_attributes_are_refused_through_the_class():
    for cls, name in ((ozm.OzmColor, "mRed"), (ozm.OzmLocalTime, "mYear")):
        message = f"'{cls.__name__}' object attribute '{name}' is an instance attribute"
        with pytest.raises(AttributeError, match=message):
            getattr(cls, name)
        with pytest.raises(AttributeError, match=message):
            setattr(cls, name, 3)
        with pytest.raises(AttributeError):
            delattr(cls, name)
        value = cls()
        setattr(value, name, 1)  # the attribute still works on instances
        assert getattr(value, name) == 1
