"""Converting scenes between axis systems and length units."""

import pytest

import ozm
from ozm import (OzmAnimLayer, OzmAnimStack, OzmAxisSystem, OzmCamera, OzmDouble3, OzmNode, OzmScene,
                 OzmSystemUnit, OzmTime)

SECOND = 141120000
INFINITE = OzmTime(0x7FFFFFFFFFFFFFFF)
Def = ozm.OzmAnimCurveDef


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "s")


def add_node(scene, name, parent=None, translation=None):
    node = OzmNode.Create(scene, name)
    (parent or scene.GetRootNode()).AddChild(node)
    if translation:
        node.LclTranslation.Set(OzmDouble3(*translation))
    return node


def add_camera(scene, node, near=10.0, far=1000.0):
    camera = OzmCamera.Create(scene, "cam")
    node.SetNodeAttribute(camera)
    camera.NearPlane.Set(near)
    camera.FarPlane.Set(far)
    camera.Position.Set(OzmDouble3(1, 2, 3))
    return camera


def base_layer(scene):
    stack = OzmAnimStack.Create(scene, "take")
    layer = OzmAnimLayer.Create(scene, "base")
    stack.AddMember(layer)
    return layer


def keyed(curve_node, channel, values):
    curve = curve_node.CreateCurve(curve_node.GetName(), channel)
    for second, value in enumerate(values):
        i, _ = curve.KeyAdd(OzmTime(second * SECOND))
        curve.KeySet(i, OzmTime(second * SECOND), value, Def.EInterpolationType.eInterpolationCubic,
                     Def.ETangentMode.eTangentUser, 0.5, 0.5)
    return curve


def triple(value):
    return [pytest.approx(v, abs=1e-9) for v in (value[0], value[1], value[2])]


def position(node):
    t = node.EvaluateGlobalTransform(INFINITE, OzmNode.EPivotSet.eSourcePivot, False, True).GetT()
    return [t[0], t[1], t[2]]


@pytest.mark.parametrize("cls, name, doc", [
    pytest.param(OzmAxisSystem, "ConvertScene",
                 ["ConvertScene(self, OzmScene)", "ConvertScene(self, OzmScene, OzmNode)"], id="axis-scene"),
    pytest.param(OzmAxisSystem, "ConvertChildren",
                 ["ConvertChildren(self, OzmNode, OzmAxisSystem)"], id="axis-children"),
    pytest.param(OzmSystemUnit, "ConvertScene", [
        "ConvertScene(self, OzmScene, OzmSystemUnit.ConversionOptions = OzmSystemUnit.DefaultConversionOptions)",
        "ConvertScene(self, OzmScene, OzmNode, OzmSystemUnit.ConversionOptions = "
        "OzmSystemUnit.DefaultConversionOptions)"], id="unit-scene"),
    pytest.param(OzmSystemUnit, "ConvertChildren", [
        "ConvertChildren(self, OzmNode, OzmSystemUnit, OzmSystemUnit.ConversionOptions = "
        "OzmSystemUnit.DefaultConversionOptions)"], id="unit-children"),
])
def test_docstrings(cls, name, doc):
    assert getattr(cls, name).__doc__.splitlines() == doc


def test_none_scenes_and_nodes_do_nothing(scene):
    node = add_node(scene, "top", translation=(1, 2, 3))
    assert OzmAxisSystem.OpenGL.ConvertScene(None) is None
    assert OzmSystemUnit.cm.ConvertScene(None) is None
    OzmAxisSystem.Dexmo.ConvertScene(scene, None)
    OzmAxisSystem.Dexmo.ConvertScene(None, node)
    OzmAxisSystem.Dexmo.ConvertChildren(None, OzmAxisSystem.OpenGL)
    OzmSystemUnit.m.ConvertScene(scene, None)
    OzmSystemUnit.m.ConvertChildren(None, OzmSystemUnit.cm)
    assert triple(node.LclTranslation.Get()) == [1, 2, 3]


@pytest.mark.parametrize("call", [
    pytest.param(lambda scene, node: OzmAxisSystem.Dexmo.ConvertChildren(node, None), id="axis-system"),
    pytest.param(lambda scene, node: OzmSystemUnit.m.ConvertScene(scene, None, None), id="scene-options"),
    pytest.param(lambda scene, node: OzmSystemUnit.m.ConvertChildren(node, None), id="source-unit"),
    pytest.param(lambda scene, node: OzmSystemUnit.m.ConvertChildren(node, OzmSystemUnit.cm, None), id="options"),
])
def test_required_values_refuse_none(scene, call):
    with pytest.raises(TypeError):
        call(scene, add_node(scene, "top"))


def test_axis_conversion_remaps_top_level_translations_curves_and_cameras(scene):
    scene.GetGlobalSettings().SetAxisSystem(OzmAxisSystem.VaskoYUp)
    top = add_node(scene, "top", translation=(1, 2, 3))
    top.LclRotation.Set(OzmDouble3(0, 30, 0))
    child = add_node(scene, "child", top, translation=(4, 5, 6))
    camera = add_camera(scene, child)
    curve_node = base_layer(scene).CreateCurveNode(top.LclTranslation)
    y = keyed(curve_node, 1, [2, 5])
    z = keyed(curve_node, 2, [3, 6])
    x0, y0, z0 = position(child)

    OzmAxisSystem.Dexmo.ConvertScene(scene)

    assert triple(top.LclTranslation.Get()) == [1, -3, 2]
    assert curve_node.GetCurve(2) == y and curve_node.GetCurve(1) == z
    assert z.KeyGetValue(1) == pytest.approx(-6)
    assert z.KeyGetRightDerivative(0) == pytest.approx(-0.5)
    assert y.KeyGetValue(1) == pytest.approx(5)
    assert position(child) == [pytest.approx(v) for v in (x0, -z0, y0)]
    assert triple(camera.Position.Get()) == [1, -3, 2]
    assert scene.GetGlobalSettings().GetAxisSystem() == OzmAxisSystem.Dexmo


def test_axis_conversion_through_a_conversion_root(scene):
    scene.GetGlobalSettings().SetAxisSystem(OzmAxisSystem.VaskoYUp)
    plain = add_node(scene, "Root")
    OzmAxisSystem.Dexmo.ConvertScene(scene, plain)
    assert scene.GetGlobalSettings().GetAxisSystem() == OzmAxisSystem.VaskoYUp

    root = add_node(scene, "Ozm_Root")
    leaf = add_node(scene, "leaf", root, translation=(1, 2, 3))
    OzmAxisSystem.Dexmo.ConvertScene(scene, root)
    assert triple(leaf.LclTranslation.Get()) == [1, 2, 3]
    assert position(leaf) == [pytest.approx(v) for v in (1, -3, 2)]
    assert scene.GetGlobalSettings().GetAxisSystem() == OzmAxisSystem.Dexmo


def test_unit_conversion_scales_the_top_level_and_clip_planes(scene):
    top = add_node(scene, "top", translation=(100, 200, 300))
    child = add_node(scene, "child", top, translation=(10, 0, 0))
    camera = add_camera(scene, child)
    curve = keyed(base_layer(scene).CreateCurveNode(top.LclTranslation), 0, [100, 400])
    before = position(child)

    OzmSystemUnit.m.ConvertScene(scene)

    assert triple(top.LclTranslation.Get()) == [1, 2, 3]
    assert triple(top.LclScaling.Get()) == [0.01, 0.01, 0.01]
    assert triple(child.LclTranslation.Get()) == [10, 0, 0]
    assert position(child) == [pytest.approx(v * 0.01) for v in before]
    assert curve.KeyGetValue(1) == pytest.approx(4)
    assert camera.NearPlane.Get() == pytest.approx(0.1)
    assert camera.FarPlane.Get() == pytest.approx(10)
    settings = scene.GetGlobalSettings()
    assert settings.GetSystemUnit() == OzmSystemUnit.m
    assert settings.GetOriginalSystemUnit() == OzmSystemUnit.cm


def test_the_same_unit_changes_no_node_but_records_the_units(scene):
    settings = scene.GetGlobalSettings()
    settings.SetSystemUnit(OzmSystemUnit.m)
    settings.SetOriginalSystemUnit(OzmSystemUnit.Inch)
    top = add_node(scene, "top", translation=(1, 2, 3))
    OzmSystemUnit.m.ConvertScene(scene)
    assert triple(top.LclTranslation.Get()) == [1, 2, 3]
    assert settings.GetOriginalSystemUnit() == OzmSystemUnit.m


def test_options_choose_what_the_unit_conversion_touches(scene):
    camera = add_camera(scene, add_node(scene, "top"))
    defaults = OzmSystemUnit.DefaultConversionOptions
    defaults.mConvertCameraClipPlanes = False  # a copy: the default stays
    OzmSystemUnit.dm.ConvertScene(scene)
    assert camera.NearPlane.Get() == pytest.approx(1)

    OzmSystemUnit.cm.ConvertScene(scene, defaults)
    assert camera.NearPlane.Get() == pytest.approx(1)
    assert scene.GetGlobalSettings().GetSystemUnit() == OzmSystemUnit.cm


def test_unit_conversion_through_a_conversion_root(scene):
    root = add_node(scene, "Ozm_Root")
    leaf = add_node(scene, "leaf", root, translation=(100, 0, 0))
    camera = add_camera(scene, leaf)
    OzmSystemUnit.m.ConvertScene(scene, root, OzmSystemUnit.ConversionOptions())
    assert triple(root.LclScaling.Get()) == [0.01, 0.01, 0.01]
    assert triple(leaf.LclTranslation.Get()) == [100, 0, 0]
    assert position(leaf) == [pytest.approx(1), 0, 0]
    assert camera.NearPlane.Get() == 10
    assert scene.GetGlobalSettings().GetSystemUnit() == OzmSystemUnit.m


def test_convert_children_leaves_the_settings_alone(scene):
    branch = add_node(scene, "branch")
    below = add_node(scene, "below", branch, translation=(100, 0, 0))
    OzmSystemUnit.m.ConvertChildren(branch, OzmSystemUnit.cm)
    OzmAxisSystem.Dexmo.ConvertChildren(branch, OzmAxisSystem.VaskoYUp)
    assert triple(below.LclTranslation.Get()) == [1, 0, 0]
    assert triple(below.LclScaling.Get()) == [0.01, 0.01, 0.01]
    assert scene.GetGlobalSettings().GetSystemUnit() == OzmSystemUnit.cm
    assert scene.GetGlobalSettings().GetAxisSystem() == OzmAxisSystem.posewright
