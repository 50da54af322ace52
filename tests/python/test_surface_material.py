import pytest

import ozm
from ozm import OzmDouble3, OzmSurfaceLambert, OzmSurfaceMaterial, OzmSurfacePhong

LAMBERT = {
    "Emissive": ("OzmPropertyDouble3", (0, 0, 0)),
    "EmissiveFactor": ("OzmPropertyDouble1", 1.0),
    "Ambient": ("OzmPropertyDouble3", (0.2, 0.2, 0.2)),
    "AmbientFactor": ("OzmPropertyDouble1", 1.0),
    "Diffuse": ("OzmPropertyDouble3", (0.8, 0.8, 0.8)),
    "DiffuseFactor": ("OzmPropertyDouble1", 1.0),
    "NormalMap": ("OzmPropertyDouble3", (0, 0, 0)),
    "Bump": ("OzmPropertyDouble3", (0, 0, 0)),
    "BumpFactor": ("OzmPropertyDouble1", 1.0),
    "TransparentColor": ("OzmPropertyDouble3", (0, 0, 0)),
    "TransparencyFactor": ("OzmPropertyDouble1", 0.0),
    "DisplacementColor": ("OzmPropertyDouble3", (0, 0, 0)),
    "DisplacementFactor": ("OzmPropertyDouble1", 1.0),
    "VectorDisplacementColor": ("OzmPropertyDouble3", (0, 0, 0)),
    "VectorDisplacementFactor": ("OzmPropertyDouble1", 1.0),
}
PHONG = {
    "Specular": ("OzmPropertyDouble3", (0.2, 0.2, 0.2)),
    "SpecularFactor": ("OzmPropertyDouble1", 1.0),
    "Shininess": ("OzmPropertyDouble1", 20.0),
    "Reflection": ("OzmPropertyDouble3", (0, 0, 0)),
    "ReflectionFactor": ("OzmPropertyDouble1", 1.0),
}


def value(prop):
    got = prop.Get()
    return tuple(got[i] for i in range(3)) if isinstance(got, OzmDouble3) else got


@pytest.mark.parametrize("cls,model", [(OzmSurfaceMaterial, "Unknown"), (OzmSurfaceLambert, "Lambert"),
                                       (OzmSurfacePhong, "Phong")], ids=["material", "lambert", "phong"])
def test_each_class_and_its_defaults(manager, cls, model):
    material = cls.Create(manager, "m")
    assert type(material) is cls and isinstance(material, OzmSurfaceMaterial)
    assert material.GetClassId().GetName() == cls.__name__
    assert str(material.ShadingModel.Get()) == model and material.MultiLayer.Get() is False
    expected = {}
    if cls is not OzmSurfaceMaterial:
        expected.update(LAMBERT)
    if cls is OzmSurfacePhong:
        expected.update(PHONG)
    for name, (kind, default) in expected.items():
        prop = getattr(material, name)
        assert type(prop) is getattr(ozm, kind), name
        assert value(prop) == pytest.approx(default), name
    for name in set(LAMBERT) | set(PHONG):
        assert hasattr(material, name) == (name in expected), name


def test_create_in_a_container(manager):
    assert OzmSurfacePhong.Create(None, "p") is None
    holder = ozm.OzmObject.Create(manager, "holder")
    material = OzmSurfaceLambert.Create(holder, "l")
    assert type(material) is OzmSurfaceLambert and holder.IsConnectedSrcObject(material)


def test_name_constants():
    assert OzmSurfaceMaterial.sDiffuse == "DiffuseColor"
    assert OzmSurfacePhong.sShininess == "ShininessExponent"
    assert OzmSurfaceMaterial.sShadingModelDefault == "Unknown"
    assert OzmSurfaceMaterial.sMultiLayerDefault is False
    assert not hasattr(OzmSurfaceMaterial, "sVectorDisplacementColor")


def test_replaced_name_renames_later_materials(manager):
    before = OzmSurfaceLambert.Create(manager, "before")
    probe = OzmSurfaceLambert.Create(manager, "probe")
    probe.sDiffuse = "BaseColor"
    try:
        assert OzmSurfaceMaterial.sDiffuse == "BaseColor" and OzmSurfaceLambert.sDiffuse == "BaseColor"
        after = OzmSurfaceLambert.Create(manager, "after")
        assert after.FindProperty("BaseColor").IsValid()
        assert before.FindProperty("DiffuseColor").IsValid()
        with pytest.raises(TypeError):
            probe.sDiffuse = None
    finally:
        probe.sDiffuse = "DiffuseColor"
    assert OzmSurfaceMaterial.sDiffuse == "DiffuseColor"


def test_equality(manager):
    first, second = OzmSurfaceLambert.Create(manager, "a"), OzmSurfaceLambert.Create(manager, "b")
    phong = OzmSurfacePhong.Create(manager, "p")
    assert first == second and not first != second
    assert not first == phong and not phong == first
    second.Diffuse.Set(OzmDouble3(1, 0, 0))
    assert first != second
