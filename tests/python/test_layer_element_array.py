import ctypes
import struct

import pytest

import ozm
from ozm import EOzmType as T, OzmLayerElementArray as Array

S = ozm.LockAccessStatus.ELockAccessStatus
RW = Array.ELockMode.eReadWriteLock
READ = Array.ELockMode.eReadLock
WRITE = Array.ELockMode.eWriteLock

# (value type, item size, one item as bytes)
ITEM_TYPES = [
    (T.eOzmBool, 1, b"\x01"),
    (T.eOzmInt, 4, struct.pack("<i", -7)),
    (T.eOzmFloat, 4, struct.pack("<f", 1.5)),
    (T.eOzmDouble, 8, struct.pack("<d", 2.25)),
    (T.eOzmDouble2, 16, struct.pack("<2d", 1, 2)),
    (T.eOzmDouble3, 24, struct.pack("<3d", 1, 2, 3)),
    (T.eOzmDouble4, 32, struct.pack("<4d", 1, 2, 3, 4)),
    (T.eOzmReference, 8, struct.pack("<Q", 0x1234)),
]


def read(pointer, size):
    return ctypes.string_at(int(pointer), size)


@pytest.mark.parametrize("kind,size,item", ITEM_TYPES, ids=lambda v: getattr(v, "name", None))
def test_arrays_of_each_value_type(kind, size, item):
    array = Array(kind)
    assert array.GetStride() == size
    assert array.Add(bytearray(item), kind) == 0
    assert array.Add(bytearray(size), T.eOzmUndefined) == 1
    assert array.GetCount() == 2 and array.GetStatus() is S.eSuccess

    found, pointer = array.GetAt(0, kind)
    assert found and isinstance(pointer, ozm.voidptr) and pointer.getsize() == size
    assert pointer.asstring() == item
    assert array.Find(bytearray(item), kind) == 0

    data = array.GetLocked()
    assert data is not None and array.IsWriteLocked()
    assert read(data, 2 * size) == item + bytes(size)
    assert array.Release() is None
    assert not array.IsInUse()

    removed = array.RemoveAt(0, kind)
    assert removed.asstring() == item and array.GetCount() == 1


def test_undefined_type_has_no_item_size():
    array = Array(T.eOzmUndefined)
    assert array.GetStride() == 0
    assert array.GetLocked() is None and not array.IsInUse()


def test_raw_results_own_their_item():
    array = Array(T.eOzmInt)
    array.Add(bytearray(struct.pack("<i", 5)), T.eOzmInt)
    results = [array.GetAt(0, T.eOzmInt)[1] for _ in range(3)]
    assert len({int(p) for p in results}) == 3, "each result has a block of its own"
    del array
    assert [struct.unpack("<i", p.asstring())[0] for p in results] == [5, 5, 5]


def test_raw_reads_out_of_range_or_of_another_size_copy_nothing():
    array = Array(T.eOzmInt)
    array.Add(bytearray(struct.pack("<i", 5)), T.eOzmInt)
    found, pointer = array.GetAt(1, T.eOzmInt)
    assert not found and pointer.asstring() == bytes(4)
    assert array.GetStatus() is S.eBadValue
    for method, args in [("GetAt", (0,)), ("GetFirst", ()), ("GetLast", ())]:
        found, pointer = getattr(array, method)(*args, T.eOzmDouble4)
        assert not found and pointer.getsize() == 4 and pointer.asstring() == bytes(4), method
        assert array.GetStatus() is S.eUnsupportedDTConversion
    # Another type of the same size is read as it is.
    assert array.GetFirst(T.eOzmFloat)[0]
    assert array.RemoveLast(T.eOzmDouble).asstring() == bytes(4)
    assert array.GetStatus() is S.eUnsupportedDTConversion and array.GetCount() == 1
    # RemoveIt searches for the item its own zeroed block holds.
    assert array.RemoveIt(T.eOzmInt)[0] is False
    array.Add(bytearray(4), T.eOzmInt)
    removed, pointer = array.RemoveIt(T.eOzmInt)
    assert removed and pointer.asstring() == bytes(4) and array.GetCount() == 1


def test_null_and_short_items():
    array = Array(T.eOzmDouble)
    assert array.Find(None, T.eOzmDouble) == -1
    assert array.GetStatus() is S.eBadValue
    assert array.Add(None, T.eOzmDouble) == -1 and array.GetStatus() is S.eBadValue
    array.SetAt(0, None, T.eOzmDouble)
    assert array.GetStatus() is S.eBadValue
    with pytest.raises(ValueError):
        array.Add(bytearray(4), T.eOzmDouble)
    assert array.Add(bytearray(struct.pack("<d", 1.0)), T.eOzmInt) == -1
    assert array.GetStatus() is S.eUnsupportedDTConversion
    assert array.GetCount() == 0


def test_insert_set_and_count():
    array = Array(T.eOzmInt)
    one, two = bytearray(struct.pack("<i", 1)), bytearray(struct.pack("<i", 2))
    assert array.InsertAt(0, one, T.eOzmInt) == 0
    assert array.InsertAt(1, two, T.eOzmInt) == 1
    assert array.InsertAt(3, two, T.eOzmInt) == -1 and array.InsertAt(-1, two, T.eOzmInt) == -1
    array.SetLast(one, T.eOzmInt)
    array.SetCount(-2)
    assert array.GetCount() == 0
    array.SetCount(3)
    assert [array.GetAt(i, T.eOzmInt)[1].asstring() for i in range(3)] == [bytes(4)] * 3
    array.Resize(1)
    assert array.GetCount() == 1
    array.Clear()
    assert array.GetCount() == 0


def test_direct_lock_rules():
    array = Array(T.eOzmInt)
    array.SetCount(2)
    assert array.GetLocked() is not None
    assert array.IsWriteLocked() and array.ReadUnlock() == -1
    array.ReadWriteUnlock()
    assert array.IsWriteLocked() and array.GetStatus() is S.eDirectLockExist
    assert array.GetCount() == -1 and array.ReadLock() == 0
    assert array.GetLocked(READ, T.eOzmInt) is None and array.GetStatus() is S.eLockMismatch
    array.Release()
    assert not array.IsInUse()

    assert array.GetLocked(READ, T.eOzmInt) is not None
    assert array.GetReadLockCount() == 1 and array.GetCount() == 2
    assert not array.ReadWriteLock()
    array.Release(T.eOzmInt)
    assert not array.IsInUse()


def test_converted_lock_is_copied_back_on_release():
    array = Array(T.eOzmDouble4)
    array.Add(bytearray(struct.pack("<4d", 1, 2, 3, 4)), T.eOzmDouble4)
    data = array.GetLocked(RW, T.eOzmDouble3)
    assert array.GetStride() == 24
    ctypes.memmove(int(data), struct.pack("<3d", 7, 8, 9), 24)
    assert array.Release(T.eOzmDouble3) is None
    assert array.GetStatus() is S.eSuccess and array.GetStride() == 32 and not array.IsInUse()
    assert struct.unpack("<4d", array.GetAt(0, T.eOzmDouble4)[1].asstring())[:3] == (7, 8, 9)

    # Read-only: the buffer goes, the items stay.
    data = array.GetLocked(READ, T.eOzmDouble)
    assert struct.unpack("<d", read(data, 8)) == (7,)
    array.Release(T.eOzmDouble)
    assert array.GetStride() == 32 and not array.IsInUse()


def test_write_only_lock_zeroes_the_items():
    array = Array(T.eOzmInt)
    array.Add(bytearray(struct.pack("<i", 9)), T.eOzmInt)
    data = array.GetLocked(WRITE, T.eOzmInt)
    assert read(data, 4) == bytes(4)
    array.Release()
    assert array.GetCount() == 1


def test_copy_and_equality():
    source = Array(T.eOzmInt)
    source.Add(bytearray(struct.pack("<i", 0x3F800000)), T.eOzmInt)
    copy = Array(source)
    floats = Array(T.eOzmFloat)
    floats.Add(bytearray(struct.pack("<f", 1.0)), T.eOzmFloat)
    assert copy.IsEqual(source) and copy.IsEqual(floats)
    del source
    copy.SetCount(2)
    assert copy.GetCount() == 2 and not copy.IsEqual(floats)
    with pytest.raises(TypeError):
        copy.IsEqual(None)
    with pytest.raises(TypeError):
        Array(None)


class Recording(Array):
    """Counts what reaches the re-implemented virtuals."""

    def __init__(self, kind):
        super().__init__(kind)
        self.calls = []

    def GetLocked(self, mode, kind):
        self.calls.append(("GetLocked", mode, kind))
        return Array.GetLocked(self, mode, kind)

    def GetStride(self):
        self.calls.append(("GetStride",))
        return 99

    def Release(self, kind):
        self.calls.append(("Release", kind))
        return Array.Release(self, kind)


def test_subclass_is_reached_through_the_one_argument_forms():
    array = Recording(T.eOzmDouble)
    array.Add(bytearray(struct.pack("<d", 1.0)), T.eOzmDouble)
    data = Array.GetLocked(array)
    assert data is not None
    assert array.calls == [("GetLocked", RW, T.eOzmDouble)]
    assert array.GetStride() == 99 and Array.GetStride(array) == 8
    assert Array.Release(array) is None
    assert array.calls[-1] == ("Release", T.eOzmDouble)
    assert not array.IsInUse()


class Broken(Array):
    def GetLocked(self, mode, kind):
        raise RuntimeError("no storage for you")


def test_failing_reimplementation_gives_null(capsys):
    array = Broken(T.eOzmInt)
    array.SetCount(1)
    assert Array.GetLocked(array) is None
    assert "no storage for you" in capsys.readouterr().err
    assert not array.IsInUse()
