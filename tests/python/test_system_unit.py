import math

import pytest

from ozm import OzmDistance, OzmString, OzmSystemUnit

U = OzmSystemUnit
EPSILON = 2.0 ** -52

PRESETS = [
    ("mm", 0.1, "mm", "millimeter", "Millimeters"),
    ("cm", 1.0, "cm", "centimeter", "Centimeters"),
    ("dm", 10.0, "dm", "decimeter", "Decimeters"),
    ("m", 100.0, "m", "meter", "Meters"),
    ("km", 100000.0, "km", "kilometer", "Kilometers"),
    ("Inch", 2.54, "in", "inch", "Inches"),
    ("Foot", 30.48, "ft", "foot", "Feet"),
    ("Yard", 91.44, "yd", "yard", "Yards"),
    ("Mile", 160934.4, "mi", "mile", "Miles"),
]

FLAGS = ["mConvertRrsNodes", "mConvertLimits", "mConvertClusters", "mConvertLightIntensity",
         "mConvertPhotometricLProperties", "mConvertCameraClipPlanes"]


@pytest.fixture(autouse=True)
def restore_predefined_units():
    yield
    U(1)  # any construction points the table back at the presets


@pytest.mark.parametrize("attr, scale, short, full, plural", PRESETS)
def test_presets(attr, scale, short, full, plural):
    unit = getattr(U, attr)
    assert isinstance(unit, U)
    assert unit.GetScaleFactor() == scale and unit.GetMultiplier() == 1.0
    assert unit is not getattr(U, attr)  # a new copy on every read
    names = (unit.GetScaleFactorAsString(), unit.GetScaleFactorAsString(False), unit.GetScaleFactorAsString_Plurial())
    assert all(isinstance(n, OzmString) for n in names)
    assert tuple(str(n) for n in names) == (short, full, plural)
    assert U(scale) == unit


@pytest.mark.parametrize("unit, names", [
    (U(100), ("m", "meter", "Meters")),
    (U(100, 2), ("custom unit", "custom unit", "Custom unit")),
    (U(2.54), ("in", "inch", "Inches")),
    (U(2.54 + 9e-7), ("in", "inch", "Inches")),
    (U(3), ("custom unit", "custom unit", "Custom unit")),
])
def test_names(unit, names):
    assert (unit.GetScaleFactorAsString(True), unit.GetScaleFactorAsString(False),
            unit.GetScaleFactorAsString_Plurial()) == names


def test_constructor_and_docstrings():
    assert U.__doc__.splitlines() == ["OzmSystemUnit(float, float = 1)"]
    assert U(5).GetMultiplier() == 1.0 and U(5, 3).GetMultiplier() == 3.0
    with pytest.raises(TypeError, match=r"OzmSystemUnit\(float, float = 1\): not enough arguments"):
        U()
    with pytest.raises(TypeError):
        U(U.cm)  # no copy constructor
    with pytest.raises(TypeError, match="'multiplier' is an unknown keyword argument"):
        U(1, multiplier=2)
    docs = {
        "GetScaleFactor": "GetScaleFactor(self) -> float",
        "GetMultiplier": "GetMultiplier(self) -> float",
        "GetScaleFactorAsString": "GetScaleFactorAsString(self, bool = True) -> OzmString",
        "GetScaleFactorAsString_Plurial": "GetScaleFactorAsString_Plurial(self) -> OzmString",
        "GetConversionFactorTo": "GetConversionFactorTo(self, OzmSystemUnit) -> float",
        "GetConversionFactorFrom": "GetConversionFactorFrom(self, OzmSystemUnit) -> float",
    }
    for name, doc in docs.items():
        assert getattr(U, name).__doc__ == doc


def test_equality():
    assert U(1) == U(1.0000005) and not U(1) != U(1.0000005)
    assert U(1) != U(1.00001)
    assert U(2.54) == U.Inch
    assert U(1, 2) != U(1, 2.00001)
    assert not U(1) == 1 and U(1) != "cm"  # other operands are declined


def test_conversion_factors():
    assert U.m.GetConversionFactorTo(U.cm) == 100.0
    assert U.cm.GetConversionFactorFrom(U.m) == 100.0
    assert U(100, 5).GetConversionFactorTo(U(1, 9)) == 100.0  # multipliers take no part
    assert U(10).GetConversionFactorFrom(U(0)) == -EPSILON / 10
    assert U(0).GetConversionFactorTo(U(10)) == -EPSILON / 10
    assert U(1e-17).GetConversionFactorTo(U(2)) == EPSILON / 2
    assert math.isinf(U(10).GetConversionFactorTo(U(0)))
    with pytest.raises(TypeError, match="argument 1 has unexpected type 'NoneType'"):
        U.cm.GetConversionFactorTo(None)


def test_presets_cannot_be_assigned_through_an_instance():
    with pytest.raises(AttributeError, match="'OzmSystemUnit' object attribute 'cm' is read-only"):
        U(1).cm = U(2)


def test_predefined_units_pointer():
    assert U.sPredefinedUnits.GetScaleFactor() == 0.1
    other = U(42)
    holder = U(1)
    holder.sPredefinedUnits = other
    assert U.sPredefinedUnits is other
    del other  # the stored unit stays alive while the table points at it
    assert U.sPredefinedUnits.GetScaleFactor() == 42.0
    with pytest.raises(TypeError, match="int cannot be converted to ozm.OzmSystemUnit"):
        holder.sPredefinedUnits = 5
    assert U.sPredefinedUnits.GetScaleFactor() == 42.0
    holder.sPredefinedUnits = None
    assert U.sPredefinedUnits is None
    U(7)
    assert U.sPredefinedUnits.GetScaleFactor() == 0.1


def test_conversion_options():
    C = U.ConversionOptions
    assert C.__doc__.splitlines() == ["OzmSystemUnit.ConversionOptions()",
                                      "OzmSystemUnit.ConversionOptions(OzmSystemUnit.ConversionOptions)"]
    plain = C()
    default = U.DefaultConversionOptions
    assert isinstance(default, C) and default is not U.DefaultConversionOptions
    for flag in FLAGS:
        assert getattr(plain, flag) is False
        assert getattr(default, flag) is True
    default.mConvertLimits = False
    assert U.DefaultConversionOptions.mConvertLimits is True
    plain.mConvertClusters = 2
    assert plain.mConvertClusters is True
    copy = C(plain)
    assert copy.mConvertClusters is True and copy.mConvertLimits is False
    with pytest.raises(TypeError, match="a 'bool' is expected not 'str'"):
        plain.mConvertLimits = "yes"
    assert plain.mConvertLimits is False
    with pytest.raises(AttributeError):
        del plain.mConvertLimits


# Distances

def test_distance_constructors():
    assert OzmDistance.__doc__.splitlines() == [
        "OzmDistance()", "OzmDistance(float, OzmSystemUnit)", "OzmDistance(float, str)", "OzmDistance(OzmDistance)"]
    zero = OzmDistance()
    assert zero.value() == 0.0 and zero.unit() == U.cm and zero.unitName() == "cm"
    d = OzmDistance(0.1, U.m)
    assert d.value() == pytest.approx(0.1) and d.value() != 0.1  # single precision
    assert OzmDistance(d) == d
    unit = d.unit()
    assert isinstance(unit, U) and unit == U.m and unit is not d.unit()
    with pytest.raises(TypeError):
        OzmDistance(1.0, 5)


@pytest.mark.parametrize("name, unit", [
    ("mm", U.mm), ("MILLIMETRES", U.mm), ("Millimeter", U.mm),
    ("CM", U.cm), ("centimetres", U.cm),
    ("dm", U.dm), ("Decimetre", U.dm),
    ("m", U.m), ("METERS", U.m),
    ("km", U.km), ("kilometre", U.km),
    ("in", U.Inch), ("INCHES", U.Inch), ('"', U.Inch),
    ("ft", U.Foot), ("Feet", U.Foot), ("'", U.Foot),
    ("yd", U.Yard), ("YARDS", U.Yard),
    ("mi", U.Mile), ("Miles", U.Mile),
    ("parsec", U.cm), ("", U.cm), (None, U.cm), ("inch ", U.cm),
])
def test_distance_unit_names(name, unit):
    d = OzmDistance(3, name)
    assert d.unit() == unit and d.value() == 3.0


def test_distance_values():
    assert OzmDistance(2.54, "CM").internalValue() == 1.0
    assert OzmDistance(5, "INCHES").internalValue() == 5.0
    assert OzmDistance(1.5, "m").valueAs(U.cm) == 150.0
    assert OzmDistance(1, "ft").valueAs(U.Inch) == pytest.approx(12.0)
    assert OzmDistance(1, "feet").unitName() == "ft"
    assert isinstance(OzmDistance(1, "feet").unitName(), OzmString)
    assert OzmDistance(1, U(7)).unitName() == "custom unit"
    with pytest.raises(TypeError):
        OzmDistance().valueAs(None)


def test_distance_equality():
    assert OzmDistance(1, "m") == OzmDistance(1, U(100.0000005))
    assert OzmDistance(1, "m") != OzmDistance(100, "cm")
    assert OzmDistance(1, "m") != OzmDistance(1, U(100, 2))
    nan = OzmDistance(float("nan"), "m")
    assert not nan == nan and nan != nan
    assert not OzmDistance() == 0
