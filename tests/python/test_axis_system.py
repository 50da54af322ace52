import enum
import itertools

import pytest

from ozm import OzmAxisSystem as AS

PRESETS = ["VaskoZUp", "VaskoYUp", "Dexmo", "posewright", "OpenGL", "DirectX", "Lightwave"]
GROUPS = [{"DirectX", "Lightwave"}, {"Dexmo", "VaskoZUp"}, {"VaskoYUp", "posewright", "OpenGL"}]


def test_constructor_and_method_docstrings():
    assert AS.__doc__.splitlines() == [
        "OzmAxisSystem(OzmAxisSystem.EUpVector, OzmAxisSystem.EFrontVector, OzmAxisSystem.ECoordSystem)",
        "OzmAxisSystem(OzmAxisSystem)",
        "OzmAxisSystem(OzmAxisSystem.EPreDefinedAxisSystem)",
    ]
    assert AS.GetUpVector.__doc__ == "GetUpVector(self) -> Tuple[OzmAxisSystem.EUpVector, int]"
    assert AS.GetFrontVector.__doc__ == "GetFrontVector(self) -> Tuple[OzmAxisSystem.EFrontVector, int]"
    assert AS.GetCoorSystem.__doc__ == "GetCoorSystem(self) -> OzmAxisSystem.ECoordSystem"


@pytest.mark.parametrize("name, members", [
    ("EUpVector", [("eXAxis", 1), ("eYAxis", 2), ("eZAxis", 3)]),
    ("EFrontVector", [("eParityEven", 1), ("eParityOdd", 2)]),
    ("ECoordSystem", [("eRightHanded", 0), ("eLeftHanded", 1)]),
    ("EPreDefinedAxisSystem", [("eVaskoZUp", 0), ("eVaskoYUp", 1), ("eDexmo", 2), ("ePosewright", 3),
                               ("eOpenGL", 4), ("eDirectX", 5), ("eLightwave", 6)]),
])
def test_enumerations(name, members):
    enumeration = getattr(AS, name)
    assert issubclass(enumeration, enum.Enum)
    assert [(m.name, m.value) for m in enumeration] == members
    for member, value in members:
        assert getattr(AS, member) == value and type(getattr(AS, member)) is int


@pytest.mark.parametrize("a, b", list(itertools.product(PRESETS, PRESETS)))
def test_presets_compare_equal_in_their_groups(a, b):
    same_group = any(a in g and b in g for g in GROUPS)
    assert (getattr(AS, a) == getattr(AS, b)) is same_group
    assert (getattr(AS, a) != getattr(AS, b)) is (not same_group)


def test_presets_are_fresh_copies():
    assert AS.DirectX is not AS.DirectX
    first = AS.DirectX
    first_copy = AS(first)
    assert first == first_copy
    with pytest.raises(AttributeError, match="read-only"):
        first.DirectX = AS.OpenGL
    assert AS.OpenGL != AS.DirectX


@pytest.mark.parametrize("preset, name", [
    (AS.EPreDefinedAxisSystem.eVaskoZUp, "VaskoZUp"), (AS.EPreDefinedAxisSystem.eVaskoYUp, "VaskoYUp"),
    (AS.EPreDefinedAxisSystem.eDexmo, "Dexmo"), (AS.EPreDefinedAxisSystem.ePosewright, "posewright"),
    (AS.EPreDefinedAxisSystem.eOpenGL, "OpenGL"), (AS.EPreDefinedAxisSystem.eDirectX, "DirectX"),
    (AS.EPreDefinedAxisSystem.eLightwave, "Lightwave"), (AS.EPreDefinedAxisSystem(9), "posewright"),
])
def test_preset_constructor(preset, name):
    assert AS(preset) == getattr(AS, name)


def test_preset_frames():
    assert AS.OpenGL.GetUpVector() == (AS.EUpVector.eYAxis, 1)
    assert AS.OpenGL.GetFrontVector() == (AS.EFrontVector.eParityOdd, 1)
    assert AS.VaskoZUp.GetUpVector() == (AS.EUpVector.eZAxis, 1)
    assert AS.VaskoZUp.GetFrontVector() == (AS.EFrontVector.eParityOdd, -1)
    assert AS.DirectX.GetCoorSystem() is AS.ECoordSystem.eLeftHanded
    assert AS.OpenGL.GetCoorSystem() is AS.ECoordSystem.eRightHanded


ALL = [(AS.EUpVector(u), AS.EFrontVector(f), AS.ECoordSystem(c))
       for u in (1, 2, 3, -1, -2, -3) for f in (1, 2, -1, -2) for c in (0, 1)]


def test_all_forty_eight_systems_give_back_their_arguments():
    systems = [AS(*args) for args in ALL]
    for (up, front, coord), system in zip(ALL, systems):
        assert system.GetUpVector() == (AS.EUpVector(abs(up.value)), 1 if up.value > 0 else -1)
        assert system.GetFrontVector() == (AS.EFrontVector(abs(front.value)), 1 if front.value > 0 else -1)
        assert system.GetCoorSystem() is coord
    assert all((a == b) is (i == j) for (i, a), (j, b) in itertools.product(enumerate(systems), repeat=2))


def test_constructor_refuses_plain_ints_and_values_without_an_axis():
    with pytest.raises(TypeError, match="argument 1 has unexpected type 'int'"):
        AS(AS.eDirectX)
    with pytest.raises(TypeError):
        AS(AS.EUpVector.eYAxis, AS.eParityOdd, AS.ECoordSystem.eRightHanded)
    for up, front in [(0, 1), (4, 1), (-4, 2), (2, 0), (2, 3), (1, -3), (2**31 - 1, 1)]:
        with pytest.raises(IndexError, match="^sequence index out of range$"):
            AS(AS.EUpVector(up), AS.EFrontVector(front), AS.ECoordSystem.eRightHanded)
    # Any handedness other than right counts as left.
    odd = AS(AS.EUpVector.eYAxis, AS.EFrontVector.eParityOdd, AS.ECoordSystem(5))
    assert odd == AS.DirectX


def test_comparison_with_other_types_is_declined():
    assert (AS.OpenGL == None) is False  # noqa: E711
    assert AS.OpenGL != "OpenGL"
