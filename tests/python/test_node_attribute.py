import enum

import pytest

import ozm
from ozm import OzmColor, OzmDouble3, OzmNode, OzmNodeAttribute, OzmNull, OzmScene, OzmSkeleton

ET = OzmNodeAttribute.EType

TYPE_NAMES = ["eUnknown", "eNull", "eMarker", "eSkeleton", "eMesh", "eNurbs", "ePatch", "eCamera", "eCameraStereo",
              "eCameraSwitcher", "eLight", "eOpticalReference", "eOpticalMarker", "eNurbsCurve", "eTrimNurbsSurface",
              "eBoundary", "eNurbsSurface", "eShape", "eLODGroup", "eSubDiv", "eCachedEffect", "eLine"]


def color(c):
    return [c.mRed, c.mGreen, c.mBlue, c.mAlpha]


def test_enumerations():
    assert issubclass(ET, enum.Enum)
    assert [m.name for m in ET] == TYPE_NAMES
    assert [getattr(OzmNodeAttribute, name) for name in TYPE_NAMES] == list(range(22))
    assert [m.name for m in OzmNull.ELook] == ["eNone", "eCross"] and OzmNull.eCross == 1
    assert [m.name for m in OzmSkeleton.EType] == ["eRoot", "eLimb", "eLimbNode", "eEffector"]


@pytest.mark.parametrize("cls, kind", [(OzmNodeAttribute, ET.eUnknown), (OzmNull, ET.eNull),
                                       (OzmSkeleton, ET.eSkeleton)], ids=["base", "null", "skeleton"])
def test_attribute_type_and_unbound_calls(manager, cls, kind):
    attribute = cls.Create(manager, "x")
    assert type(attribute) is cls
    assert attribute.GetAttributeType() is kind
    assert OzmNodeAttribute.GetAttributeType(attribute) is ET.eUnknown
    assert attribute.GetClassId().GetName() == cls.__name__
    assert type(attribute.Color) is ozm.OzmPropertyDouble3
    assert [attribute.Color.Get()[i] for i in range(3)] == pytest.approx([0.8, 0.8, 0.8])
    assert cls.Create(None, "x") is None
    assert attribute.GetNodeCount() == 0 and attribute.GetNode() is None


def test_null(manager):
    null = OzmNull.Create(manager, "null")
    assert OzmNull.GetAttributeType(null) is ET.eNull
    assert type(null.Size) is ozm.OzmPropertyDouble1 and type(null.Look) is ozm.OzmPropertyOzmNullELook
    assert null.Size.Get() == 100.0 and null.Look.Get() is OzmNull.ELook.eCross
    null.Size.Set(5.0)
    null.Look.Set(OzmNull.ELook.eNone.value)
    null.Reset()
    assert null.Size.Get() == 100.0 and null.Look.Get() is OzmNull.ELook.eCross
    assert null.GetSizeDefaultValue() == 100.0


def test_statics(manager):
    assert OzmNodeAttribute.sColor == "Color"
    first, second = OzmNodeAttribute.sDefaultColor, OzmNodeAttribute.sDefaultColor
    assert first is not second and [first[i] for i in range(3)] == pytest.approx([0.8] * 3)
    assert OzmNull.sSize == "Size" and OzmNull.sLook == "Look"
    assert OzmNull.sDefaultSize == 100.0 and OzmNull.sDefaultLook is OzmNull.ELook.eCross
    assert OzmSkeleton.sLimbLength == "LimbLength" and OzmSkeleton.sSize == "Size"
    assert OzmSkeleton.sDefaultLimbLength == 1.0 and OzmSkeleton.sDefaultSize == 100.0
    null = OzmNull.Create(manager, "n")
    for obj, name in ((null, "sDefaultSize"), (null, "sDefaultLook"), (null, "sDefaultColor")):
        with pytest.raises(AttributeError, match="is read-only"):
            setattr(obj, name, 1)
    with pytest.raises(TypeError):
        null.sSize = None
    assert OzmNull.sSize == "Size"


def test_renamed_size_property_names_later_nulls(manager):
    before = OzmNull.Create(manager, "before")
    try:
        before.sSize = "Extent"
        assert OzmNull.sSize == "Extent"
        after = OzmNull.Create(manager, "after")
        assert after.Size.GetName() == "Extent"
        assert before.Size.GetName() == "Size"
    finally:
        before.sSize = "Size"
    assert OzmNull.Create(manager, "again").Size.GetName() == "Size"


def test_skeleton(manager, scene_with_bones):
    root_bone, limb = scene_with_bones
    bone = OzmSkeleton.Create(manager, "b")
    assert bone.GetSkeletonType() is OzmSkeleton.EType.eRoot and not bone.GetSkeletonTypeIsSet()
    assert bone.LimbLength.Get() == 1.0 and bone.Size.Get() == 100.0
    assert bone.SetLimbNodeColor(OzmColor(1, 0, 0)) is False  # a root bone takes no limb colour
    bone.SetSkeletonType(OzmSkeleton.EType.eLimbNode)
    assert bone.GetSkeletonType() is OzmSkeleton.EType.eLimbNode and bone.GetSkeletonTypeIsSet()
    assert bone.SetLimbNodeColor(OzmColor(1, 0, 0)) and bone.GetLimbNodeColorIsSet()
    assert color(bone.GetLimbNodeColor()) == [1, 0, 0, 1]
    bone.Size.Set(3.0)
    bone.Reset()
    assert bone.GetSkeletonType() is OzmSkeleton.EType.eRoot and not bone.GetSkeletonTypeIsSet()
    assert not bone.GetLimbNodeColorIsSet() and bone.Size.Get() == 100.0
    assert color(bone.GetLimbNodeColor()) == pytest.approx([0.8, 0.8, 0.8, 1])
    assert color(bone.GetLimbNodeColorDefaultValue()) == pytest.approx([0.8, 0.8, 0.8, 1])
    assert bone.GetSkeletonTypeDefaultValue() is OzmSkeleton.EType.eRoot
    assert bone.GetLimbLengthDefaultValue() == 1.0 and bone.GetLimbNodeSizeDefaultValue() == 100.0
    assert not bone.IsSkeletonRoot()  # on no node
    assert root_bone.IsSkeletonRoot() and not limb.IsSkeletonRoot()
    with pytest.raises(TypeError):
        bone.SetSkeletonType(OzmSkeleton.eLimb)
    with pytest.raises(TypeError):
        bone.SetLimbNodeColor((1, 0, 0))


@pytest.fixture
def scene_with_bones(manager):
    scene = OzmScene.Create(manager, "s")
    top, below = OzmNode.Create(scene, "top"), OzmNode.Create(scene, "below")
    scene.GetRootNode().AddChild(top)
    top.AddChild(below)
    root_bone, limb = OzmSkeleton.Create(manager, "root"), OzmSkeleton.Create(manager, "limb")
    top.SetNodeAttribute(root_bone)
    below.SetNodeAttribute(limb)
    assert below.GetSkeleton() is limb
    return root_bone, limb


def test_comparison(manager):
    a, b = OzmNull.Create(manager, "a"), OzmNull.Create(manager, "b")
    assert a == b
    b.Size.Set(1.0)
    assert a != b
    assert (a == None) is False  # noqa: E711
