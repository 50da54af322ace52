import pytest

import ozm
from ozm import EOzmType as T, OzmLayerElement as Element

E = Element.EType
S = ozm.LockAccessStatus.ELockAccessStatus


def material(manager, name):
    return ozm.OzmSurfaceLambert.Create(manager, name)


# (class, data type, another type of another item size, two items, start
# value, zero item); items of the pointer classes are made from the manager.
MEMBERS = [
    ("OzmColor", T.eOzmDouble4, T.eOzmInt,
     lambda m: [ozm.OzmColor(0.5, 0.25, 0, 1), ozm.OzmColor(0, 0, 1, 0.5)],
     ozm.OzmColor(1, 1, 1, 1), ozm.OzmColor(0, 0, 0, 0)),
    ("OzmVector2", T.eOzmDouble2, T.eOzmDouble4,
     lambda m: [ozm.OzmVector2(1, 2), ozm.OzmVector2(3, 4)], ozm.OzmVector2(0, 0), ozm.OzmVector2(0, 0)),
    ("OzmVector4", T.eOzmDouble4, T.eOzmDouble2,
     lambda m: [ozm.OzmVector4(1, 2, 3, 4), ozm.OzmVector4(0, 0, 1, 0)],
     ozm.OzmVector4(0, 0, 0, 0), ozm.OzmVector4(0, 0, 0, 0)),
    ("HOzmSurfaceMaterial", T.eOzmReference, T.eOzmDouble4,
     lambda m: [material(m, "red"), None], None, None),
    ("HOzmTexture", T.eOzmReference, T.eOzmBool,
     lambda m: [ozm.OzmTexture.Create(m, "wood"), ozm.OzmTexture.Create(m, "stone")], None, None),
    ("bool", T.eOzmBool, T.eOzmInt, lambda m: [True, False], False, False),
    ("double", T.eOzmDouble, T.eOzmDouble4, lambda m: [1.5, -2.0], 0.0, 0.0),
    ("int", T.eOzmInt, T.eOzmDouble4, lambda m: [7, -3], 0, 0),
]


def same(a, b):
    if isinstance(a, ozm.OzmColor):
        return (a.mRed, a.mGreen, a.mBlue, a.mAlpha) == (b.mRed, b.mGreen, b.mBlue, b.mAlpha)
    if isinstance(a, ozm.OzmObject) or a is None:
        return a is b
    return a == b


@pytest.fixture(params=MEMBERS, ids=lambda m: m[0])
def member(request, manager):
    name, kind, other_kind, items, start, zero = request.param
    return getattr(ozm, "OzmLayerElementArrayTemplate_" + name), kind, other_kind, items(manager), start, zero


def test_items_round_trip(member):
    cls, kind, _, (first, second), start, zero = member
    array = cls(kind)
    assert array.Add(first) == 0 and array.Add(second) == 1
    assert same(array.GetAt(0), first) and same(array[1], second)
    assert same(array.GetFirst(), first) and same(array.GetLast(), second)
    assert array.Find(second) == 1 and array.FindAfter(0, second) == 1 and array.FindBefore(1, first) == 0
    assert array.FindAfter(1, second) == -1 and array.FindBefore(2, first) == -1
    assert array.InsertAt(2, first) == 2 and array.InsertAt(4, first) == -1
    array.SetAt(2, second)
    array.SetLast(first)
    assert same(array.GetAt(2), first)
    assert array.RemoveIt(first) is True and array.GetCount() == 2
    assert same(array.RemoveLast(), first) and same(array.RemoveAt(0), second)
    assert array.GetCount() == 0
    assert [x for x in cls(cls(kind))] == []


def test_reads_outside_the_items(member):
    cls, kind, _, (first, _second), start, zero = member
    array = cls(kind)
    assert same(array.GetLast(), zero) and same(array.RemoveLast(), start)
    array.Add(first)
    for index in (-1, 1):
        assert same(array.GetAt(index), zero)
        with pytest.raises(IndexError, match="sequence index out of range"):
            array[index]
    assert same(array.RemoveAt(5), start) and array.GetCount() == 1
    assert len([item for item in array]) == 1
    with pytest.raises(TypeError):
        len(array)


def test_write_lock_hides_the_items(member):
    cls, kind, _, (first, _second), start, zero = member
    array = cls(kind)
    array.Add(first)
    assert array.WriteLock()
    with pytest.raises(IndexError):
        array[0]
    assert same(array.GetAt(0), start) and array.GetStatus() is S.eNoReadLock
    array.WriteUnlock()
    assert same(array.GetAt(0), zero)


def test_array_of_another_item_size_copies_and_compares_nothing(member):
    cls, kind, other_kind, (first, second), start, zero = member
    array = cls(other_kind)
    assert array.Add(first) == -1 and array.GetStatus() is S.eUnsupportedDTConversion
    array.SetCount(2)
    array.ClearStatus()
    assert same(array.GetAt(0), start) and array.GetStatus() is S.eUnsupportedDTConversion
    assert same(array.RemoveAt(0), start) and array.RemoveIt(first) is False
    assert array.Find(first) == -1 and array.GetCount() == 2

    good = cls(kind)
    good.Add(second)
    ozm.assign(array, good)
    assert array.GetStatus() is S.eUnsupportedDTConversion and array.GetCount() == 2
    ozm.assign(good, array)
    assert good.GetStatus() is S.eUnsupportedDTConversion and good.GetCount() == 1


def test_assign_and_copy(member):
    cls, kind, _, (first, second), start, zero = member
    a, b = cls(kind), cls(kind)
    a.Add(first)
    ozm.assign(a, a)
    assert a.GetCount() == 1
    b.Add(second)
    b.Add(first)
    ozm.assign(a, b)
    assert a.GetCount() == 2 and same(a[0], second) and b.GetCount() == 2
    copy = cls(b)
    del b
    copy.Add(second)
    assert copy.GetCount() == 3


def test_double_array_tells_negative_zero_apart():
    array = ozm.OzmLayerElementArrayTemplate_double(T.eOzmDouble)
    array.Add(0.0)
    assert array.Find(-0.0) == -1 and array.Find(0.0) == 0


def test_material_items_may_be_null(manager):
    array = ozm.OzmLayerElementArrayTemplate_HOzmSurfaceMaterial(T.eOzmReference)
    red = material(manager, "red")
    assert array.Add(None) == 0 and array.Add(red) == 1
    assert array.GetAt(0) is None and array.Find(None) == 0
    assert type(array.GetAt(1)) is ozm.OzmSurfaceLambert


def test_class_items_refuse_none():
    array = ozm.OzmLayerElementArrayTemplate_OzmVector2(T.eOzmDouble2)
    with pytest.raises(TypeError):
        array.Add(None)
    with pytest.raises(TypeError):
        ozm.OzmLayerElementArrayTemplate_OzmVector2(None)


def test_element_arrays_are_live_views(manager):
    container = ozm.OzmLayerContainer.Create(manager, "mesh")
    colors = ozm.OzmLayerElementVertexColor.Create(container, "c")
    view = colors.GetDirectArray()
    view.Add(ozm.OzmColor(0, 1, 0, 1))
    assert colors.GetDirectArray().GetCount() == 1
    assert same(colors.GetDirectArray()[0], ozm.OzmColor(0, 1, 0, 1))


# ---- OzmLayerElementTypeArray ----------------------------------------------------------


def test_type_array_basics():
    array = ozm.OzmLayerElementTypeArray()
    assert array.GetCount() == 0 and array.Find(E.eNormal) == -1 and array.RemoveIt(E.eNormal) is False
    for name in ("GetFirst", "GetLast", "RemoveLast"):
        with pytest.raises(IndexError, match="sequence index out of range"):
            getattr(array, name)()
    for name in ("GetAt", "RemoveAt", "__getitem__"):
        with pytest.raises(IndexError, match="sequence index out of range"):
            getattr(array, name)(0)
    array.Add(E.eUV)
    array.Add(E.eNormal)
    assert array.InsertAt(10, E.eUV) == 2 and array.InsertAt(-1, E.eUV) == -1
    assert array.AddUnique(E.eNormal) == 1 and array.GetCount() == 3
    with pytest.raises(IndexError):
        array[-1]
    assert list(array) == [E.eUV, E.eNormal, E.eUV]
    assert array.RemoveAt(0) is E.eUV

    copy = ozm.OzmLayerElementTypeArray(array)
    copy.Add(E.eHole)
    assert array.GetCount() == 2


def test_type_array_merges_and_removals():
    def of(*items):
        array = ozm.OzmLayerElementTypeArray()
        for item in items:
            array.Add(item)
        return array

    target = of(E.eUV)
    target.AddArrayNoDuplicate(of(E.eNormal, E.eNormal, E.eUV))
    assert list(target) == [E.eUV, E.eNormal]
    target = of(E.eNormal, E.eUV, E.eNormal)
    target.RemoveArray(of(E.eNormal))
    assert list(target) == [E.eUV, E.eNormal]
    target.AddArray(target)
    assert list(target) == [E.eUV, E.eNormal, E.eUV, E.eNormal]


def test_untyped_assign_copies_into_the_targets_own_storage():
    source = ozm.OzmLayerElementArray(T.eOzmInt)
    source.Add(bytearray(b"\x05\x00\x00\x00"), T.eOzmInt)
    target = ozm.OzmLayerElementArray(T.eOzmFloat)
    ozm.assign(target, source)
    assert target.GetCount() == 1
    del source
    assert target.GetAt(0, T.eOzmUndefined)[1].asstring() == b"\x05\x00\x00\x00"
    wide = ozm.OzmLayerElementArray(T.eOzmDouble4)
    ozm.assign(wide, target)
    assert wide.GetStatus() is S.eUnsupportedDTConversion and wide.GetCount() == 0
