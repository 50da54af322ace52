import enum

import pytest

import ozm
from ozm import OzmLight, OzmNode, OzmNodeAttribute

ENUMERATIONS = [
    (OzmLight.EType, ["ePoint", "eDirectional", "eSpot", "eArea", "eVolume"]),
    (OzmLight.EDecayType, ["eNone", "eLinear", "eQuadratic", "eCubic"]),
    (OzmLight.EAreaLightShape, ["eRectangle", "eSphere"]),
]

# (attribute, property class, value of a new light)
PROPERTIES = [
    ("LightType", "OzmPropertyEType", OzmLight.EType.ePoint),
    ("CastLight", "OzmPropertyBool1", True),
    ("DrawVolumetricLight", "OzmPropertyBool1", True),
    ("DrawGroundProjection", "OzmPropertyBool1", True),
    ("DrawFrontFacingVolumetricLight", "OzmPropertyBool1", False),
    ("Intensity", "OzmPropertyDouble1", 100.0),
    ("InnerAngle", "OzmPropertyDouble1", 0.0),
    ("OuterAngle", "OzmPropertyDouble1", 45.0),
    ("Fog", "OzmPropertyDouble1", 50.0),
    ("DecayType", "OzmPropertyEDecayType", OzmLight.EDecayType.eNone),
    ("DecayStart", "OzmPropertyDouble1", 0.0),
    ("FileName", "OzmPropertyString", None),
    ("EnableNearAttenuation", "OzmPropertyBool1", False),
    ("NearAttenuationStart", "OzmPropertyDouble1", 0.0),
    ("NearAttenuationEnd", "OzmPropertyDouble1", 0.0),
    ("EnableFarAttenuation", "OzmPropertyBool1", False),
    ("FarAttenuationStart", "OzmPropertyDouble1", 0.0),
    ("FarAttenuationEnd", "OzmPropertyDouble1", 0.0),
    ("CastShadows", "OzmPropertyBool1", False),
    ("ShadowColor", "OzmPropertyDouble3", None),
    ("AreaLightShape", "OzmPropertyEAreaLightShape", OzmLight.EAreaLightShape.eRectangle),
    ("LeftBarnDoor", "OzmPropertyFloat1", 20.0),
    ("RightBarnDoor", "OzmPropertyFloat1", 20.0),
    ("TopBarnDoor", "OzmPropertyFloat1", 20.0),
    ("BottomBarnDoor", "OzmPropertyFloat1", 20.0),
    ("EnableBarnDoor", "OzmPropertyBool1", False),
    ("Color", "OzmPropertyDouble3", None),
]


@pytest.mark.parametrize("enumeration, names", ENUMERATIONS, ids=lambda x: getattr(x, "__name__", ""))
def test_enumerations(enumeration, names):
    assert issubclass(enumeration, enum.Enum)
    assert [m.name for m in enumeration] == names
    assert [m.value for m in enumeration] == list(range(len(names)))
    assert [getattr(OzmLight, name) for name in names] == list(range(len(names)))


def test_create_and_attribute_type(manager):
    light = OzmLight.Create(manager, "light")
    assert type(light) is OzmLight
    assert light.GetAttributeType() is OzmNodeAttribute.EType.eLight
    assert OzmLight.GetAttributeType(light) is OzmNodeAttribute.EType.eLight
    assert light.GetClassId().GetName() == "OzmLight"
    assert OzmLight.Create(None, "x") is None
    with pytest.raises(AttributeError, match="read-only"):
        light.ClassId = OzmNodeAttribute.ClassId


@pytest.mark.parametrize("name, cls, value", PROPERTIES, ids=[row[0] for row in PROPERTIES])
def test_property_attributes(manager, name, cls, value):
    light = OzmLight.Create(manager, "light")
    prop = getattr(light, name)
    assert type(prop) is getattr(ozm, cls)
    assert prop.IsValid()
    assert getattr(light, name) is prop  # cached per instance
    if value is not None:
        got = prop.Get()
        assert got is value if isinstance(value, enum.Enum) else got == pytest.approx(value)


def test_property_names_and_writes(manager):
    light = OzmLight.Create(manager, "light")
    assert light.CastLight.GetName() == "CastLightOnObject"
    light.LightType.Set(OzmLight.EType.eSpot.value)
    light.DecayType.Set(OzmLight.EDecayType.eQuadratic.value)
    light.AreaLightShape.Set(OzmLight.EAreaLightShape.eSphere.value)
    light.Intensity.Set(25.0)
    assert light.LightType.Get() is OzmLight.EType.eSpot
    assert light.DecayType.Get() is OzmLight.EDecayType.eQuadratic
    assert light.AreaLightShape.Get() is OzmLight.EAreaLightShape.eSphere
    assert light.Intensity.Get() == 25.0


def test_property_attributes_are_read_only(manager):
    light, other = OzmLight.Create(manager, "a"), OzmLight.Create(manager, "b")
    for name in ("Intensity", "LightType", "CastLight", "Color"):
        with pytest.raises(AttributeError, match="read-only"):
            setattr(light, name, getattr(other, name))
    with pytest.raises(AttributeError, match="read-only"):
        light.Color = None
    assert light.Color.GetName() == "Color" and light.Color.GetDstObject() is None


def test_shadow_texture_takes_only_textures(manager):
    light = OzmLight.Create(manager, "light")
    assert light.GetShadowTexture() is None
    light.SetShadowTexture(None)
    with pytest.raises(TypeError, match=r"SetShadowTexture\(self, OzmTexture\): argument 1 has unexpected type"):
        light.SetShadowTexture(ozm.OzmObject.Create(manager, "not a texture"))
    assert light.GetShadowTexture() is None and light.GetSrcObjectCount() == 0


def test_comparison(manager):
    a, b = OzmLight.Create(manager, "a"), OzmLight.Create(manager, "b")
    assert a == b and not (a != b)
    b.Intensity.Set(1.0)
    assert a != b
    assert (a == ozm.OzmNull.Create(manager, "n")) is False


def test_node_getter(manager):
    node = OzmNode.Create(manager, "n")
    assert node.GetLight() is None
    light = OzmLight.Create(manager, "light")
    node.SetNodeAttribute(light)
    assert node.GetLight() is light and type(node.GetNodeAttribute()) is OzmLight
    assert node.GetMarker() is None and node.GetLodGroup() is None and node.GetNull() is None


def test_use_after_destroy_raises(manager):
    light = OzmLight.Create(manager, "light")
    intensity = light.Intensity
    light.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        light.GetShadowTexture()
    with pytest.raises(RuntimeError, match="has been deleted"):
        light.LightType
    with pytest.raises(RuntimeError, match="has been deleted"):
        intensity.Get()
