import gc
import math

import pytest

import ozm
from ozm import BoolArray, DoubleArray, IntArray, OzmString, OzmStringArray

# class, element name in docstrings, three distinct sample elements
FAMILY = [
    (BoolArray, "bool", lambda: [True, False, True]),
    (IntArray, "int", lambda: [7, -3, 2147483647]),
    (DoubleArray, "float", lambda: [1.5, -0.25, 1e300]),
    (OzmStringArray, "OzmString", lambda: [OzmString("a"), OzmString("b"), OzmString("c")]),
    (ozm.OzmVector2Array, "OzmVector2", lambda: [ozm.OzmVector2(1, 2), ozm.OzmVector2(-3, 0.5), ozm.OzmVector2(0, 0)]),
    (ozm.OzmVector4Array, "OzmVector4",
     lambda: [ozm.OzmVector4(1, 2, 3), ozm.OzmVector4(-1, 0, 4, 0), ozm.OzmVector4(0, 0, 0, 1)]),
]
IDS = [cls.__name__ for cls, _, _ in FAMILY]


def filled(cls, values):
    array = cls()
    for value in values:
        array.Add(value)
    return array


def same(a, b):
    return a is b if isinstance(a, OzmString) else a == b


@pytest.mark.parametrize("cls, element, samples", FAMILY, ids=IDS)
def test_docstrings(cls, element, samples):
    name = cls.__name__
    assert cls.__doc__.splitlines() == [f"{name}()", f"{name}({name})"]
    expected = {
        "GetCount": "GetCount(self) -> int",
        "Add": f"Add(self, {element}) -> int",
        "InsertAt": f"InsertAt(self, int, {element}) -> int",
        "AddUnique": f"AddUnique(self, {element}) -> int",
        "AddArray": f"AddArray(self, {name})",
        "AddArrayNoDuplicate": f"AddArrayNoDuplicate(self, {name})",
        "SetAt": f"SetAt(self, int, {element})",
        "SetLast": f"SetLast(self, {element})",
        "GetAt": f"GetAt(self, int) -> {element}",
        "GetFirst": f"GetFirst(self) -> {element}",
        "GetLast": f"GetLast(self) -> {element}",
        "RemoveAt": f"RemoveAt(self, int) -> {element}",
        "RemoveLast": f"RemoveLast(self) -> {element}",
        "RemoveIt": f"RemoveIt(self, {element}) -> bool",
        "RemoveArray": f"RemoveArray(self, {name})",
        "Find": f"Find(self, {element}) -> int",
    }
    for method, doc in expected.items():
        assert getattr(cls, method).__doc__ == doc


# BoolArray has only two distinct elements; test_bool_array covers it.
@pytest.mark.parametrize("cls, element, samples", FAMILY[1:], ids=IDS[1:])
def test_common_interface(cls, element, samples):
    a, b, c = samples()
    array = cls()
    assert array.GetCount() == 0
    assert array.Add(a) == 0 and array.Add(b) == 1
    assert array.InsertAt(0, c) == 0
    assert array.InsertAt(100, a) == 3
    assert array.InsertAt(-1, a) == -1
    assert [same(x, y) for x, y in zip(list(array), [c, a, b, a])] == [True] * 4
    assert array.Find(a) == 1 and array.AddUnique(b) == 2 and array.GetCount() == 4
    assert same(array.GetFirst(), c) and same(array.GetLast(), a) and same(array[2], b)
    assert same(array.RemoveAt(0), c)
    assert array.RemoveIt(a) and array.GetCount() == 2
    assert same(array.RemoveLast(), a)
    array.SetLast(c)
    assert same(array.GetAt(0), c) and array.GetCount() == 1

    copy = cls(array)
    copy.AddArray(filled(cls, [a, b]))
    assert copy.GetCount() == 3 and array.GetCount() == 1
    copy.RemoveArray(array)
    assert [same(x, y) for x, y in zip(list(copy), [a, b])] == [True, True]
    copy.AddArrayNoDuplicate(filled(cls, [b, c, c]))
    assert copy.GetCount() == 3 and same(copy[2], c)

    target = cls()
    ozm.assign(target, copy)
    assert target.GetCount() == 3 and same(target[0], a)


@pytest.mark.parametrize("cls, element, samples", FAMILY, ids=IDS)
@pytest.mark.parametrize("call", [
    lambda array: array.GetAt(1),
    lambda array: array.GetAt(-1),
    lambda array: array.RemoveAt(1),
    lambda array: array.RemoveAt(-1),
    lambda array: array[1],
    lambda array: array[-1],
    lambda array: type(array)().GetFirst(),
    lambda array: type(array)().GetLast(),
    lambda array: type(array)().RemoveLast(),
])
def test_indices_outside_the_elements_raise(cls, element, samples, call):
    array = filled(cls, samples()[:2])
    array.RemoveLast()  # slot 1 is still storage, but no element
    with pytest.raises(IndexError, match="^sequence index out of range$"):
        call(array)
    assert array.GetCount() == 1


@pytest.mark.parametrize("cls, element, samples", FAMILY, ids=IDS)
def test_wrong_argument_types(cls, element, samples):
    array = cls()
    with pytest.raises(TypeError, match=r"^GetAt\(self, int\): argument 1 has unexpected type 'str'$"):
        array.GetAt("x")
    with pytest.raises(TypeError, match=rf"^{cls.__name__}\.__getitem__\(\): argument 1 has unexpected type 'str'$"):
        array["x"]
    with pytest.raises(TypeError, match="not enough arguments"):
        array.Add()
    with pytest.raises(TypeError, match="too many arguments"):
        array.GetCount(1)
    with pytest.raises(TypeError):
        array.AddArray(None)
    with pytest.raises(TypeError):
        cls(None)
    with pytest.raises(TypeError, match="unknown keyword argument"):
        cls(other=array)
    with pytest.raises(OverflowError):
        array.GetAt(2 ** 31)


def test_set_at_follows_the_storage_and_never_exposes_unwritten_slots():
    array = IntArray()
    array.SetAt(0, 5)
    assert array.GetCount() == 0
    array.Add(1)
    array.SetAt(0, 5)
    assert list(array) == [5]

    array = filled(IntArray, [1, 2, 3])  # capacity 4
    array.RemoveLast()
    array.SetAt(3, 9)
    assert list(array) == [1, 2, 3, 9]
    array.SetAt(4, 10)  # past the capacity
    assert array.GetCount() == 4

    array = filled(IntArray, [100, 101, 102, 103, 104])  # capacity 8
    array.SetAt(7, 9)
    assert list(array) == [100, 101, 102, 103, 104, 0, 0, 9]
    for _ in range(6):
        array.RemoveAt(0)
    array.SetAt(5, 42)  # moved-down elements still lie behind the count
    assert list(array) == [0, 9, 9, 9, 9, 42]
    IntArray().SetLast(1)


@pytest.mark.parametrize("other, start, expected", [
    ([1, 1, 2], [], [1, 2]),
    ([2, 2], [2, 2, 2], [2]),
])
def test_duplicate_handling(other, start, expected):
    array = filled(IntArray, start)
    if start:
        array.RemoveArray(filled(IntArray, other))
    else:
        array.AddArrayNoDuplicate(filled(IntArray, other))
    assert list(array) == expected


def test_an_array_given_to_itself():
    array = filled(IntArray, [1, 2])
    array.AddArray(array)
    assert list(array) == [1, 2, 1, 2]
    array.AddArrayNoDuplicate(array)
    assert array.GetCount() == 4
    array.RemoveArray(array)
    assert array.GetCount() == 0


def test_bool_array():
    array = filled(BoolArray, [True, False])
    assert array.InsertAt(1, True) == 1
    assert list(array) == [True, True, False]
    assert array.Find(False) == 2 and array.AddUnique(True) == 0
    assert array.RemoveIt(True) and list(array) == [True, False]
    array.SetLast(True)
    assert array.RemoveLast() is True and array.GetFirst() is True
    copy = BoolArray(array)
    copy.AddArrayNoDuplicate(filled(BoolArray, [False, False]))
    assert list(copy) == [True, False]
    copy.RemoveArray(filled(BoolArray, [True]))
    assert list(copy) == [False]


def test_element_conversions():
    with pytest.raises(OverflowError, match=r"^argument 1 overflowed: value must be in the range -2147483648 to 2147483647$"):
        IntArray().Add(2 ** 31)
    with pytest.raises(TypeError, match=r"^Add\(self, int\): argument 1 has unexpected type 'float'$"):
        IntArray().Add(1.5)
    doubles = DoubleArray()
    doubles.Add(3)
    assert doubles[0] == 3.0 and isinstance(doubles[0], float)
    bools = BoolArray()
    bools.Add(5)
    bools.Add(0)
    assert list(bools) == [True, False]
    with pytest.raises(TypeError):
        OzmStringArray().Add(5)


def test_double_equality():
    doubles = filled(DoubleArray, [math.nan, -0.0])
    assert doubles.Find(math.nan) == -1
    assert doubles.Find(0.0) == 1
    assert not doubles.RemoveIt(math.nan)


def test_string_elements_compare_by_address():
    first, second = OzmString("same"), OzmString("same")
    array = filled(OzmStringArray, [first, None])
    assert array.Find(second) == -1
    assert array.Find(first) == 0
    assert array.GetAt(0) is first
    assert array.GetAt(1) is None
    assert array.Find(None) == 1
    assert array.Find("same") == -1  # a str becomes a string of its own


def live_strings():
    gc.collect()
    return sum(1 for o in gc.get_objects() if type(o) is OzmString)


def test_stored_strings_outlive_their_python_names():
    array = OzmStringArray()
    array.Add("from str")
    array.InsertAt(0, OzmString("temporary"))
    array.SetAt(1, "set")
    array.Add("x")
    array.SetLast("last")
    array.AddUnique("unique")
    copy = OzmStringArray(array)
    joined = OzmStringArray()
    joined.AddArray(array)
    del array
    gc.collect()
    for survivor in (copy, joined):
        assert [str(s) for s in survivor] == ["temporary", "set", "last", "unique"]
        assert isinstance(survivor[0], OzmString)
    assert copy[1] is joined[1]
    with pytest.raises(UnicodeEncodeError):
        copy.Add("é")
    assert copy.GetCount() == 4


def test_assigned_array_keeps_the_strings_of_its_source():
    source = filled(OzmStringArray, ["first", OzmString("second")])
    target = filled(OzmStringArray, ["old"])
    ozm.assign(target, source)
    del source
    gc.collect()
    assert [str(s) for s in target] == ["first", "second"]


def test_replaced_strings_are_released():
    array = filled(OzmStringArray, ["a", "b", "c", "d"])
    before = live_strings()
    for i in range(2000):
        array.SetAt(i % 4, f"v{i}")
    assert [str(s) for s in array] == ["v1996", "v1997", "v1998", "v1999"]
    assert live_strings() - before < 20
    del array
    assert live_strings() < before


def test_vector4_array_find_uses_vector_equality():
    array = filled(ozm.OzmVector4Array, [ozm.OzmVector4(1, 2, 3, 1), ozm.OzmVector4(4, 5, 6, 1)])
    # x, y, z within 1e-6 match; w is not compared
    assert array.Find(ozm.OzmVector4(4, 5, 6 + 5e-7, 0)) == 1
    assert array.Find(ozm.OzmVector4(4, 5, 6.001, 1)) == -1
    element = array[0]
    element.Set(9, 9, 9)
    assert array[0] == ozm.OzmVector4(1, 2, 3)  # results are copies
