import enum

import pytest

import ozm
from ozm import OzmTexture, OzmVector2, OzmVector4

ENUMS = {
    "EAlignMode": ["eLeft", "eRight", "eTop", "eBottom"],
    "EAlphaSource": ["eNone", "eRGBIntensity", "eBlack"],
    "EBlendMode": ["eTranslucent", "eAdditive", "eModulate", "eModulate2", "eOver"],
    "ECoordinates": ["eU", "eV", "eW"],
    "EMappingType": ["eNull", "ePlanar", "eSpherical", "eCylindrical", "eBox", "eFace", "eUV", "eEnvironment"],
    "EPlanarMappingNormal": ["ePlanarNormalX", "ePlanarNormalY", "ePlanarNormalZ"],
    "ETextureUse": ["eStandard", "eShadowMap", "eLightMap", "eSphericalReflectionMap", "eSphereReflectionMap",
                    "eBumpNormalMap"],
    "ETextureUse6": ["eTEXTURE_USE_6_STANDARD", "eTEXTURE_USE_6_SPHERICAL_REFLEXION_MAP",
                     "eTEXTURE_USE_6_SPHERE_REFLEXION_MAP", "eTEXTURE_USE_6_SHADOW_MAP", "eTEXTURE_USE_6_LIGHT_MAP",
                     "eTEXTURE_USE_6_BUMP_NORMAL_MAP"],
    "EUnifiedMappingType": ["eUMT_UV", "eUMT_XY", "eUMT_YZ", "eUMT_XZ", "eUMT_SPHERICAL", "eUMT_CYLINDRICAL",
                            "eUMT_ENVIRONMENT", "eUMT_PROJECTION", "eUMT_BOX", "eUMT_FACE", "eUMT_NO_MAPPING"],
    "EWrapMode": ["eRepeat", "eClamp"],
}
UMT = OzmTexture.EUnifiedMappingType


@pytest.fixture
def texture(manager):
    return OzmTexture.Create(manager, "Wood1")


def test_enumerations():
    for name, members in ENUMS.items():
        kind = getattr(OzmTexture, name)
        assert issubclass(kind, enum.Enum) and [m.name for m in kind] == members, name
        assert [getattr(OzmTexture, m) for m in members] == list(range(len(members))), name


def test_defaults_and_property_attributes(texture):
    assert type(texture) is OzmTexture
    assert texture.GetMappingType() is OzmTexture.EMappingType.eUV
    assert texture.CurrentMappingType.Get() is UMT.eUMT_UV
    assert texture.GetTextureUse() is OzmTexture.ETextureUse.eStandard
    assert texture.GetBlendMode() is OzmTexture.EBlendMode.eAdditive
    assert texture.CurrentTextureBlendMode.Get() is OzmTexture.EBlendMode.eAdditive
    assert texture.PremultiplyAlpha.Get() is True and texture.UVSwap.Get() is False
    assert str(texture.UVSet.Get()) == "default"
    assert texture.WrapModeU.Get() is OzmTexture.EWrapMode.eRepeat
    assert texture.TextureTypeUse.Get() is OzmTexture.ETextureUse6.eTEXTURE_USE_6_STANDARD
    assert texture.Alpha.Get() == 1.0
    assert str(texture.GetTextureType()) == "TextureVideoClip"
    for name in ["Rotation", "RotationPivot", "Scaling", "ScalingPivot", "Translation"]:
        assert type(getattr(texture, name)) is ozm.OzmPropertyDouble3, name


def test_in_place_results(texture):
    v = OzmVector4(9, 9, 9, 9)
    assert texture.GetDefaultS(v) is v
    assert [v[i] for i in range(4)] == [1, 1, 1, 1]
    with pytest.raises(TypeError):
        texture.GetDefaultT(None)
    scaling = texture.GetUVScaling()
    texture.SetUVScaling(OzmVector2(2, 3))
    assert (scaling[0], scaling[1]) == (2, 3)
    scaling.Set(4, 5)
    assert texture.GetUVScaling()[0] == 4


def test_mapping_type_follows_the_property(texture):
    texture.SetPlanarMappingNormal(OzmTexture.EPlanarMappingNormal.ePlanarNormalY)
    texture.SetMappingType(OzmTexture.EMappingType.ePlanar)
    assert texture.CurrentMappingType.Get() is UMT.eUMT_XZ
    texture.SetPlanarMappingNormal(OzmTexture.EPlanarMappingNormal.ePlanarNormalZ)
    assert texture.CurrentMappingType.Get() is UMT.eUMT_XY
    texture.CurrentMappingType.Set(UMT.eUMT_YZ.value)
    assert texture.GetMappingType() is OzmTexture.EMappingType.ePlanar
    assert texture.GetPlanarMappingNormal() is OzmTexture.EPlanarMappingNormal.ePlanarNormalX
    texture.CurrentMappingType.Set(UMT.eUMT_PROJECTION.value)
    assert texture.GetMappingType() is OzmTexture.EMappingType.eNull
    with pytest.raises(TypeError):
        texture.SetMappingType(OzmTexture.ePlanar)


def test_texture_use_and_placement(texture):
    texture.SetTextureUse(OzmTexture.ETextureUse.eShadowMap)
    assert texture.TextureTypeUse.Get() is OzmTexture.ETextureUse6.eTEXTURE_USE_6_SHADOW_MAP
    assert texture.TextureTypeUse.Get().value == 3
    assert texture.GetTextureUse() is OzmTexture.ETextureUse.eShadowMap
    texture.SetScale(2, 3)
    assert tuple(texture.Scaling.Get()[i] for i in range(3)) == (2, 3, 1)
    texture.SetRotation(10, 20)
    assert texture.GetRotationW() == 0
    texture.SetCropping(1, 2, 3, 4)
    assert [texture.GetCroppingLeft(), texture.GetCroppingTop(), texture.GetCroppingRight(),
            texture.GetCroppingBottom()] == [1, 2, 3, 4]
    texture.Reset()
    assert texture.GetCroppingRight() == 0 and texture.GetUVScaling()[0] == 1


def test_equality(manager, texture):
    other = OzmTexture.Create(manager, "Wood 2")
    assert texture == other and not texture != other
    other.SetWrapMode(OzmTexture.EWrapMode.eClamp, OzmTexture.EWrapMode.eClamp)
    assert texture == other
    other.SetDefaultAlpha(0.5)
    assert texture != other
    material = ozm.OzmSurfaceLambert.Create(manager, "Wood1")
    assert texture.__eq__(material) is NotImplemented
    assert not texture == material


def test_camera_and_light_take_it(manager, texture):
    camera = ozm.OzmCamera.Create(manager, "camera")
    camera.SetForegroundTexture(texture)
    assert camera.GetForegroundTexture() is texture
    light = ozm.OzmLight.Create(manager, "light")
    light.SetShadowTexture(texture)
    assert light.GetShadowTexture() is texture
