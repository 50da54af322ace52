import math

import pytest

import ozm
from ozm import OzmColor, OzmDouble2, OzmDouble3, OzmDouble4, OzmDouble4x4, OzmVector2, OzmVector4


def components(value, count=4):
    return [value[i] for i in range(count)]


@pytest.mark.parametrize("cls, lines", [
    (OzmDouble2, ["OzmDouble2()", "OzmDouble2(float, float)", "OzmDouble2(OzmDouble2)"]),
    (OzmDouble3, ["OzmDouble3()", "OzmDouble3(float, float, float)", "OzmDouble3(OzmDouble3)"]),
    (OzmDouble4, ["OzmDouble4()", "OzmDouble4(float, float, float, float)", "OzmDouble4(OzmDouble4)"]),
    (OzmDouble4x4, ["OzmDouble4x4()", "OzmDouble4x4(OzmDouble4, OzmDouble4, OzmDouble4, OzmDouble4)",
                    "OzmDouble4x4(OzmDouble4x4)"]),
    (OzmVector2, ["OzmVector2()", "OzmVector2(OzmVector2)", "OzmVector2(float, float)"]),
    (OzmVector4, ["OzmVector4()", "OzmVector4(OzmVector4)", "OzmVector4(float, float, float, float = 0)",
                  "OzmVector4(OzmDouble3)"]),
    (OzmColor, ["OzmColor()", "OzmColor(float, float, float, float = 1)", "OzmColor(OzmColor)"]),
])
def test_constructor_docstrings(cls, lines):
    assert cls.__doc__.splitlines() == lines


@pytest.mark.parametrize("cls, name, doc", [
    (OzmVector2, "Set", "Set(self, float, float)"),
    (OzmVector4, "Set", "Set(self, float, float, float, float = 1)"),
    (OzmVector4, "DotProduct", "DotProduct(self, OzmVector4) -> float"),
    (OzmVector4, "CrossProduct", "CrossProduct(self, OzmVector4) -> OzmVector4"),
    (OzmVector4, "Length", "Length(self) -> float"),
    (OzmVector4, "SquareLength", "SquareLength(self) -> float"),
    (OzmVector4, "Distance", "Distance(self, OzmVector4) -> float"),
    (OzmVector4, "Normalize", "Normalize(self)"),
    (OzmVector4, "SetXYZ", "SetXYZ(self, OzmQuaternion)"),
    (OzmVector4, "AxisAlignmentInEulerAngle",
     "AxisAlignmentInEulerAngle(OzmVector4, OzmVector4, OzmVector4, OzmVector4) -> bool"),
    (OzmColor, "Set", "Set(self, float, float, float, float = 1)"),
    (OzmColor, "IsValid", "IsValid(self) -> bool"),
])
def test_method_docstrings(cls, name, doc):
    assert getattr(cls, name).__doc__ == doc


def test_tuples_default_index_and_compare_exactly():
    assert components(OzmDouble2(), 2) == [0, 0]
    assert components(OzmDouble3(1, 2, 3), 3) == [1, 2, 3]
    assert list(OzmDouble4(1, 2, 3, 4)) == [1, 2, 3, 4]  # iteration stops at IndexError
    assert OzmDouble3(1, 2, 3) == OzmDouble3(1, 2, 3)
    assert OzmDouble3(1, 2, 3) != OzmDouble3(1, 2, 3 + 1e-12)
    assert OzmDouble2(math.nan, 0) != OzmDouble2(math.nan, 0)
    a, b, c, d = (OzmDouble4(i, i + 1, i + 2, i + 3) for i in (1, 5, 9, 13))
    m = OzmDouble4x4(a, b, c, d)
    assert m[2] == c and isinstance(m[2], OzmDouble4) and m[2] is not m[2]
    assert m == OzmDouble4x4(m) and m != OzmDouble4x4()
    assert OzmDouble3(1, 2, 3) != "not a tuple"  # declined: identity fallback


@pytest.mark.parametrize("value, size", [
    (OzmDouble2(), 2), (OzmDouble3(), 3), (OzmDouble4(), 4), (OzmDouble4x4(), 4),
    (OzmVector2(), 2), (OzmVector4(), 4),
])
def test_index_is_checked(value, size):
    value[size - 1]
    for index in (size, -1, 1000):
        with pytest.raises(IndexError, match="^sequence index out of range$"):
            value[index]
    with pytest.raises(TypeError, match=r"\.__getitem__\(\): argument 1 has unexpected type 'str'"):
        value["x"]


def test_vector2_operators():
    v = OzmVector2(1, 2)
    assert components(v + 1, 2) == [2, 3]
    assert components(v - 1, 2) == [0, 1]
    assert components(v * 3, 2) == [3, 6]
    assert components(v / 2, 2) == [0.5, 1]
    same = v
    v += 1
    v *= 2.0
    assert v is same and components(v, 2) == [4, 6]
    assert OzmVector2(0.1 + 0.2, 0) != OzmVector2(0.3, 0)
    assert OzmVector2(0, 0) != OzmVector2(0, 1e-12)
    assert OzmVector2(math.nan, 0) != OzmVector2(math.nan, 0)
    v.Set(7, 8)
    assert components(v, 2) == [7, 8]
    for bad in (lambda: v + v, lambda: 2 * v, lambda: -v):
        with pytest.raises(TypeError):
            bad()


@pytest.mark.parametrize("a, b, equal", [
    ((1, 2, 3), (1, 2, 3, 99), True),
    ((0, 0, 0), (0, 0, 5e-7), True),
    ((0, 0, 0), (0, 0, 2e-6), False),
    ((1, 2, 3, 0), (1, 2, 3.000002, 0), False),
])
def test_vector4_equality_within_tolerance_on_xyz(a, b, equal):
    assert (OzmVector4(*a) == OzmVector4(*b)) is equal
    assert (OzmVector4(*a) != OzmVector4(*b)) is (not equal)


def test_vector4_construction_defaults():
    assert components(OzmVector4()) == [0, 0, 0, 0]
    assert components(OzmVector4(1, 2, 3)) == [1, 2, 3, 0]
    assert components(OzmVector4(OzmDouble3(1, 2, 3))) == [1, 2, 3, 1]
    v = OzmVector4(9, 9, 9, 9)
    v.Set(1, 2, 3)
    assert components(v) == [1, 2, 3, 1]
    copy = OzmVector4(v)
    copy.Set(0, 0, 0, 0)
    assert components(v) == [1, 2, 3, 1]


def test_vector4_operators():
    v = OzmVector4(1, 2, 3, 4)
    assert components(v + 1) == [2, 3, 4, 5]
    assert components(v - OzmVector4(1, 1, 1, 1)) == [0, 1, 2, 3]
    assert components(v * OzmVector4(2, 2, 2, 2)) == [2, 4, 6, 8]
    assert components(v / OzmVector4(1, 2, 3, 4)) == [1, 1, 1, 1]
    assert components(v / 2) == [0.5, 1, 1.5, 2]
    assert components(-v) == [-1, -2, -3, -4]
    same = v
    v += OzmVector4(1, 1, 1, 1)
    v -= 2
    v *= 2
    v /= OzmVector4(1, 1, 1, 2)
    assert v is same and components(v) == [0, 2, 4, 3]

    class Sub(OzmVector4):
        pass

    assert type(Sub(1, 2, 3) + 1) is OzmVector4
    for bad in (lambda: 2 * v, lambda: v + "x", lambda: v @ v):
        with pytest.raises(TypeError):
            bad()
    # Division follows IEEE arithmetic.
    inf = OzmVector4(1, -1, 0, 0) / 0.0
    assert inf[0] == math.inf and inf[1] == -math.inf and math.isnan(inf[2])
    assert all(math.isnan(c) for c in components(OzmVector4() / OzmVector4()))


def test_vector4_geometry():
    a, b = OzmVector4(1, 2, 3, 100), OzmVector4(4, 5, 6, -100)
    assert a.DotProduct(b) == 32
    assert components(OzmVector4(1, 0, 0).CrossProduct(OzmVector4(0, 1, 0))) == [0, 0, 1, 1]
    assert OzmVector4(3, 4, 0, 9).Length() == 5
    assert OzmVector4(3, 4, 0, 9).SquareLength() == 25
    assert OzmVector4(1, 1, 1, 7).Distance(OzmVector4(4, 5, 1)) == 5
    v = OzmVector4(3, 0, 4, 7)
    assert v.Normalize() is None
    assert components(v) == pytest.approx([0.6, 0, 0.8, 7])
    zero = OzmVector4(0, 0, 0, 7)
    zero.Normalize()
    assert components(zero) == [0, 0, 0, 7]


def test_vector4_rotation_helpers():
    h = math.sqrt(0.5)
    v = OzmVector4(9, 9, 9, 9)
    v.SetXYZ(ozm.OzmQuaternion(0, 0, h, h))
    assert components(v) == pytest.approx([0, 0, 90, 0])

    angles = OzmVector4(5, 5, 5, 42)
    origin = OzmVector4(1, 1, 1)
    assert OzmVector4.AxisAlignmentInEulerAngle(origin, OzmVector4(2, 1, 1), OzmVector4(1, 3, 1), angles) is True
    assert components(angles) == pytest.approx([0, 0, 90, 42])
    OzmVector4.AxisAlignmentInEulerAngle(origin, OzmVector4(2, 1, 1), OzmVector4(-3, 1, 1), angles)
    assert components(angles) == [180, 0, 0, 42]


def test_vector_text():
    assert str(OzmVector2(1, 2)) == repr(OzmVector2(1, 2)) == "ozm.OzmVector2(1.000000, 2.000000)"
    assert str(OzmVector4(1, -2.5, 3)) == "ozm.OzmVector4(1.000000, -2.500000, 3.000000, 0.000000)"
    # Huge components give the complete text, as long as it needs.
    values = (1e300, -1e300, 1e300, 1e300)
    text = repr(OzmVector4(*values))
    assert text == "ozm.OzmVector4(%f, %f, %f, %f)" % values
    assert len(text) > 1200


def test_color_clamps_on_construction_but_not_on_attribute_writes():
    c = OzmColor(2, -1, 0.5)
    assert (c.mRed, c.mGreen, c.mBlue, c.mAlpha) == (1, 0, 0.5, 1)
    assert c.IsValid()
    assert (OzmColor().mRed, OzmColor().mAlpha) == (1, 1)
    c.mRed = 3
    assert c.mRed == 3.0 and not c.IsValid()
    assert OzmColor(c).mRed == 3.0  # the copy keeps the value
    c.Set(-5, 0.25, 7)
    assert (c.mRed, c.mGreen, c.mBlue, c.mAlpha) == (0, 0.25, 1, 1)
    c.mGreen = math.nan
    assert not c.IsValid()
    with pytest.raises(TypeError):
        c.mBlue = "red"
    assert c.mBlue == 1
    with pytest.raises(AttributeError, match="is an instance attribute"):
        OzmColor.mRed
    with pytest.raises(AttributeError, match="cannot be deleted"):
        del c.mRed
    assert c.mRed == 0


def test_color_assignment_clamps():
    source = OzmColor()
    source.mRed = 4
    target = OzmColor(0.5, 0.5, 0.5)
    ozm.assign(target, source)
    assert target.mRed == 1


@pytest.mark.parametrize("a, b, equal", [
    ((0.5, 0.5, 0.5), (0.5000005, 0.5, 0.5), True),
    ((0.5, 0.5, 0.5), (0.500002, 0.5, 0.5), False),
    ((0.5, 0.5, 0.5, 1), (0.5, 0.5, 0.5, 0.9), False),
])
def test_color_equality(a, b, equal):
    assert (OzmColor(*a) == OzmColor(*b)) is equal
    assert (OzmColor(*a) != OzmColor(*b)) is (not equal)
