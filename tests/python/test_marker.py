import enum

import pytest

import ozm
from ozm import OzmColor, OzmMarker, OzmNode, OzmNodeAttribute

MT = OzmMarker.EType
LOOKS = ["eCube", "eHardCross", "eLightCross", "eSphere", "eCapsule", "eBox", "eBone", "eCircle", "eSquare",
         "eStick", "eNone"]


def test_enumerations():
    assert issubclass(MT, enum.Enum) and issubclass(OzmMarker.ELook, enum.Enum)
    assert [m.name for m in MT] == ["eStandard", "eOptical", "eEffectorFK", "eEffectorIK"]
    assert [m.name for m in OzmMarker.ELook] == LOOKS
    assert [getattr(OzmMarker, name) for name in LOOKS] == list(range(11))
    assert OzmMarker.eEffectorIK == 3


@pytest.mark.parametrize("kind", list(MT), ids=lambda m: m.name)
def test_attribute_type_whatever_the_type(manager, kind):
    marker = OzmMarker.Create(manager, "m")
    marker.SetType(kind)
    assert marker.GetType() is kind
    assert OzmMarker.GetAttributeType(marker) is OzmNodeAttribute.EType.eMarker
    assert marker.GetAttributeType() is OzmNodeAttribute.EType.eMarker


def test_properties(manager):
    marker = OzmMarker.Create(manager, "m")
    assert type(marker) is OzmMarker and marker.GetClassId().GetName() == "OzmMarker"
    kinds = {"Look": "OzmPropertyELook", "DrawLink": "OzmPropertyBool1", "Size": "OzmPropertyDouble1",
             "ShowLabel": "OzmPropertyBool1", "IKPivot": "OzmPropertyDouble3"}
    for name, cls in kinds.items():
        assert type(getattr(marker, name)) is getattr(ozm, cls), name
        with pytest.raises(AttributeError, match="read-only"):
            setattr(marker, name, getattr(marker, name))
    marker.Look.Set(OzmMarker.ELook.eSphere.value)
    assert marker.Look.Get() is OzmMarker.ELook.eSphere
    assert OzmMarker.Create(None, "x") is None


# (type, getter, setter, property getter) of the values one type owns.
TYPE_VALUES = [
    (MT.eOptical, "GetDefaultOcclusion", "SetDefaultOcclusion", "GetOcclusion"),
    (MT.eEffectorIK, "GetDefaultIKReachTranslation", "SetDefaultIKReachTranslation", "GetIKReachTranslation"),
    (MT.eEffectorIK, "GetDefaultIKReachRotation", "SetDefaultIKReachRotation", "GetIKReachRotation"),
]


@pytest.mark.parametrize("owner, get, set_, prop", TYPE_VALUES, ids=lambda x: x if isinstance(x, str) else x.name)
def test_type_dependent_values(manager, owner, get, set_, prop):
    marker = OzmMarker.Create(manager, "m")
    assert not getattr(marker, prop)().IsValid() and getattr(marker, get)() == 0.0
    other = MT.eOptical if owner is MT.eEffectorIK else MT.eEffectorIK
    marker.SetType(other)
    getattr(marker, set_)(10.0)  # ignored: this type has no such value
    assert getattr(marker, get)() == 0.0 and not getattr(marker, prop)().IsValid()
    marker.SetType(owner)
    handle = getattr(marker, prop)()
    assert type(handle) is ozm.OzmProperty and handle.IsValid()
    getattr(marker, set_)(0.5)
    assert getattr(marker, get)() == 0.5
    marker.SetType(MT.eStandard)
    assert not getattr(marker, prop)().IsValid() and getattr(marker, get)() == 0.0


def test_default_color_fills_the_callers_colour(manager):
    marker = OzmMarker.Create(manager, "m")
    marker.SetDefaultColor(OzmColor(0.2, 0.4, 0.6, 0.1))
    out = OzmColor()
    assert marker.GetDefaultColor(out) is out
    assert [out.mRed, out.mGreen, out.mBlue, out.mAlpha] == pytest.approx([0.2, 0.4, 0.6, 1.0])
    with pytest.raises(TypeError):
        marker.GetDefaultColor(None)
    with pytest.raises(TypeError):
        marker.SetDefaultColor((1, 0, 0))
    with pytest.raises(TypeError):
        marker.SetType(OzmMarker.eOptical)  # a plain int is not a member


def test_reset_restores_class_defaults(manager):
    marker = OzmMarker.Create(manager, "m")
    marker.SetType(MT.eOptical)
    marker.SetDefaultColor(OzmColor(0, 0, 1))
    marker.Size.Set(3.0)
    marker.Reset()
    # The type goes back to standard; the optical property stays.
    assert marker.GetType() is MT.eStandard and marker.GetOcclusion().IsValid()
    assert marker.Size.Get() == 100.0
    out = marker.GetDefaultColor(OzmColor())
    assert [out.mRed, out.mGreen, out.mBlue] == [1.0, 0.0, 0.0]


def test_node_getter_and_destroy(manager):
    node = OzmNode.Create(manager, "n")
    marker = OzmMarker.Create(manager, "m")
    node.SetNodeAttribute(marker)
    assert node.GetMarker() is marker and node.GetLight() is None
    marker.Destroy()
    assert node.GetMarker() is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        marker.GetType()
