import ctypes
import enum
import struct

import pytest

import ozm
from ozm import EOzmType as T
from ozm import OzmPropertyFlags, OzmPropertyValue

FLAGS = [
    ("eNone", 0), ("eStatic", 0x1), ("eAnimatable", 0x2), ("eAnimated", 0x4), ("eImported", 0x8),
    ("eUserDefined", 0x10), ("eHidden", 0x20), ("eNotSavable", 0x40), ("eLockedMember0", 0x80),
    ("eLockedMember1", 0x100), ("eLockedMember2", 0x200), ("eLockedMember3", 0x400), ("eLockedAll", 0x780),
    ("eMutedMember0", 0x800), ("eMutedMember1", 0x1000), ("eMutedMember2", 0x2000), ("eMutedMember3", 0x4000),
    ("eMutedAll", 0x7800), ("eUIDisabled", 0x8000), ("eUIGroup", 0x10000), ("eUIBoolGroup", 0x20000),
    ("eUIExpanded", 0x40000), ("eUINoCaption", 0x80000), ("eUIPanel", 0x100000), ("eUILeftLabel", 0x200000),
    ("eUIHidden", 0x400000), ("eCtrlFlags", 0x7FFF), ("eUIFlags", 0x7F8000), ("eAllFlags", 0x7FFFFF),
    ("eFlagCount", 23),
]
INHERIT = [("eOverride", 0), ("eInherit", 1), ("eDeleted", 2)]


def test_flags_class_surface():
    assert OzmPropertyFlags.__doc__.splitlines() == ["OzmPropertyFlags()", "OzmPropertyFlags(OzmPropertyFlags)"]
    public = {name for name in dir(OzmPropertyFlags) if not name.startswith("_")}
    assert public == {"EFlags", "EInheritType"} | {n for n, _ in FLAGS + INHERIT}
    copy = OzmPropertyFlags(OzmPropertyFlags())
    assert isinstance(copy, OzmPropertyFlags)
    with pytest.raises(TypeError):
        OzmPropertyFlags(32)


@pytest.mark.parametrize("enum_name, members", [("EFlags", FLAGS), ("EInheritType", INHERIT)])
def test_flag_enumerations_in_both_forms(enum_name, members):
    cls = getattr(OzmPropertyFlags, enum_name)
    assert issubclass(cls, enum.Enum) and not issubclass(cls, int)
    assert [(m.name, m.value) for m in cls] == members
    for name, value in members:
        constant = getattr(OzmPropertyFlags, name)
        assert type(constant) is int and constant == value
        assert getattr(cls, name) != constant


def test_flag_constant_arithmetic():
    F = OzmPropertyFlags
    assert F.eLockedAll == F.eLockedMember0 | F.eLockedMember1 | F.eLockedMember2 | F.eLockedMember3
    assert F.eMutedAll == F.eMutedMember0 | F.eMutedMember1 | F.eMutedMember2 | F.eMutedMember3
    assert F.eAllFlags == F.eCtrlFlags | F.eUIFlags
    assert F.eFlagCount == 23
    assert (F.EFlags.eHidden == 32) is False


def test_pseudo_members_reach_the_sdk():
    F = OzmPropertyFlags
    p = ozm.OzmProperty()
    assert not p.GetFlag(F.EFlags(1 << 30))
    assert not p.SetFlagInheritType(F.EFlags(-1), F.EInheritType(7))


def test_value_class_surface():
    V = OzmPropertyValue
    assert V.__doc__.splitlines() == ["OzmPropertyValue()", "OzmPropertyValue(OzmPropertyValue)"]
    docs = {
        "Create": "Create(sip.voidptr, EOzmType) -> OzmPropertyValue",
        "Destroy": "Destroy(self)",
        "Get": "Get(self, sip.voidptr, EOzmType) -> bool",
        "Set": "Set(self, sip.voidptr, EOzmType) -> bool",
        "GetSizeOf": "GetSizeOf(self) -> int",
        "GetComponentCount": "GetComponentCount(self) -> int",
        "IncRef": "IncRef(self)",
        "DecRef": "DecRef(self)",
        "GetRef": "GetRef(self) -> int",
    }
    assert {name for name in dir(V) if not name.startswith("_")} == set(docs)
    for name, doc in docs.items():
        assert getattr(V, name).__doc__ == doc
    zero = V()
    assert (zero.GetRef(), zero.GetSizeOf(), zero.GetComponentCount()) == (0, 0, 0)
    zero.Destroy()


@pytest.mark.parametrize("kind, size, components", [
    (T.eOzmDouble3, 24, 3), (T.eOzmString, 8, 0), (T.eOzmDateTime, 10, 0), (T.eOzmEnum, 4, 1),
    (T.eOzmDouble4x4, 128, 16), (T.eOzmBool, 1, 1), (T.eOzmBlob, 24, 0), (T.eOzmUndefined, 0, 0),
])
def test_created_records_report_their_type(kind, size, components):
    value = OzmPropertyValue.Create(None, kind)
    assert (value.GetSizeOf(), value.GetComponentCount(), value.GetRef()) == (size, components, 0)
    value.Destroy()


def test_values_convert_through_buffers():
    value = OzmPropertyValue.Create(bytearray(struct.pack("<3d", 1.5, 2, 3)), T.eOzmDouble3)
    out = bytearray(8)
    assert value.Get(out, T.eOzmDouble)
    assert struct.unpack("<d", out) == (1.5,)
    as_int = bytearray(b"\7\0\0\0")
    assert not value.Get(as_int, T.eOzmInt)  # a tuple reads only as a double
    assert as_int == bytearray(b"\7\0\0\0")
    assert value.Set(struct.pack("<i", -4), T.eOzmInt)  # read-only buffers serve as sources
    tuple_out = bytearray(24)
    assert value.Get(tuple_out, T.eOzmDouble3)
    assert struct.unpack("<3d", tuple_out) == (-4, -4, -4)
    assert not value.Get(bytearray(10), T.eOzmDateTime)  # no such conversion
    # A raw address is taken as it is.
    raw = ctypes.c_double(0)
    assert value.Get(ozm.voidptr(ctypes.addressof(raw)), T.eOzmDouble) and raw.value == -4
    assert value.Get(ctypes.addressof(raw), T.eOzmDouble)
    assert not value.Get(None, T.eOzmDouble)
    value.Destroy()


def test_buffers_too_small_or_read_only_are_refused():
    value = OzmPropertyValue.Create(None, T.eOzmDouble)
    with pytest.raises(ValueError, match="smaller than a value of the type"):
        value.Get(bytearray(4), T.eOzmDouble)
    with pytest.raises(ValueError):
        value.Set(b"\0\0", T.eOzmInt)
    with pytest.raises(ValueError):
        OzmPropertyValue.Create(bytearray(3), T.eOzmDouble3)
    with pytest.raises(BufferError):
        value.Get(b"12345678", T.eOzmDouble)
    # A reference record takes nothing from its source, so no size applies.
    reference = OzmPropertyValue.Create(bytearray(1), T.eOzmReference)
    reference.Destroy()
    with pytest.raises(TypeError):
        value.Get(bytearray(8), ozm.eOzmDouble)  # the int constant is not the member
    value.Destroy()


@pytest.mark.parametrize("kind", [T.eOzmString, T.eOzmBlob])
def test_buffers_never_stand_for_strings_or_blobs(kind):
    # Their storage is a pointer owned by the SDK: bytes from Python taken
    # as one would be read, assigned or freed as an address.
    value = OzmPropertyValue.Create(None, T.eOzmDouble)
    garbage = bytearray(b"\x41" * 24)
    for call in (lambda: value.Get(garbage, kind), lambda: value.Set(bytes(garbage), kind),
                 lambda: OzmPropertyValue.Create(garbage, kind)):
        with pytest.raises(ValueError, match="a buffer cannot hold a value of the type"):
            call()
    assert garbage == bytearray(b"\x41" * 24)
    value.Destroy()


@pytest.mark.parametrize("call, signature", [
    (lambda v, a: OzmPropertyValue.Create(a, T.eOzmDouble), "Create(sip.voidptr, EOzmType)"),
    (lambda v, a: v.Get(a, T.eOzmDouble), "Get(self, sip.voidptr, EOzmType)"),
    (lambda v, a: v.Set(a, T.eOzmDouble), "Set(self, sip.voidptr, EOzmType)"),
])
@pytest.mark.parametrize("address", ["12345678", 1.5, [0] * 8])
def test_addresses_of_another_type_are_refused(call, signature, address):
    value = OzmPropertyValue.Create(None, T.eOzmDouble)
    expected = f"{signature}: argument 1 has unexpected type '{type(address).__name__}'"
    with pytest.raises(TypeError) as raised:
        call(value, address)
    assert str(raised.value) == expected
    value.Destroy()


def test_reference_counting_and_destruction():
    value = OzmPropertyValue.Create(None, T.eOzmInt)
    value.IncRef()
    value.IncRef()
    assert value.GetRef() == 2
    value.DecRef()
    assert value.GetRef() == 1
    value.DecRef()  # from 1 to 0: the record is gone
    with pytest.raises(RuntimeError, match="has been deleted"):
        value.GetRef()

    original = OzmPropertyValue.Create(struct.pack("<d", 2.5), T.eOzmDouble)
    original.IncRef()
    copy = OzmPropertyValue(original)
    assert copy.GetRef() == 1
    original.Destroy()
    with pytest.raises(RuntimeError):
        original.Get(bytearray(8), T.eOzmDouble)
    out = bytearray(8)
    assert copy.Get(out, T.eOzmDouble) and struct.unpack("<d", out) == (2.5,)  # its own storage
    copy.Destroy()
