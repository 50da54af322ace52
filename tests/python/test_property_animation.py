"""A property's animation from scripts: curve nodes per layer or stack,
curves per channel, keys the scene's evaluator sees, and the blend-shape
weights' curves in the oldest native version."""

import pytest

import ozm
from ozm import (OzmAnimCurve, OzmAnimCurveNode, OzmAnimLayer, OzmAnimStack, OzmExporter, OzmImporter,
                 OzmIOSettings, OzmNode, OzmScene, OzmTime)

SECOND = 46186158000
Linear = ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationLinear


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "s")


@pytest.fixture
def stack(scene):
    made = OzmAnimStack.Create(scene, "take")
    scene.ConnectSrcObject(made)
    return made


@pytest.fixture
def layer(scene, stack):
    return add_layer(scene, stack, "base")


@pytest.fixture
def node(scene):
    made = OzmNode.Create(scene, "n")
    scene.GetRootNode().AddChild(made)
    return made


def add_layer(scene, stack, name):
    made = OzmAnimLayer.Create(scene, name)
    stack.AddMember(made)
    return made


def key(curve, *values):
    """Linear keys at 0, 1, 2 .. seconds."""
    curve.KeyModifyBegin()
    for second, value in enumerate(values):
        index, _ = curve.KeyAdd(OzmTime(second * SECOND))
        curve.KeySetValue(index, value)
        curve.KeySetInterpolation(index, Linear)
    curve.KeyModifyEnd()


def same(a, b):
    return a is not None and b is not None and a.GetUniqueID() == b.GetUniqueID()


def test_keys_on_a_channel_curve_move_the_node(scene, layer, node):
    node.LclTranslation.Set(ozm.OzmDouble3(1, 2, 3))
    curve = node.LclTranslation.GetCurve(layer, "X", True)
    assert type(curve) is OzmAnimCurve
    key(curve, 0.0, 10.0)
    assert same(node.LclTranslation.GetCurve(layer, "X"), curve)
    cn = node.LclTranslation.GetCurveNode(layer)
    assert type(cn) is OzmAnimCurveNode and cn.GetChannelsCount() == 3
    assert same(cn.GetCurve(0), curve)
    assert node.LclTranslation.GetFlag(ozm.OzmPropertyFlags.EFlags.eAnimated)

    evaluator = scene.GetAnimationEvaluator()
    half = OzmTime(SECOND // 2)
    assert evaluator.GetNodeLocalTranslation(node, half)[0] == pytest.approx(5.0)
    assert evaluator.GetNodeLocalTranslation(node, OzmTime(SECOND))[0] == pytest.approx(10.0)
    assert node.EvaluateLocalTranslation(half)[0] == pytest.approx(5.0)
    # The channels without a curve keep the value the node was made with.
    assert list(evaluator.GetNodeLocalTranslation(node, half))[:3] == pytest.approx([5.0, 2.0, 3.0])


def test_curve_node_forms(scene, stack, layer, node):
    rotation = node.LclRotation
    assert rotation.GetCurveNode(layer) is None
    made = rotation.GetCurveNode(layer, True)
    assert type(made) is OzmAnimCurveNode
    assert same(rotation.GetCurveNode(layer), made)
    # The stack form takes the stack's first layer; None the scene's first stack.
    assert same(rotation.GetCurveNode(stack), made)
    assert same(rotation.GetCurveNode(None), made)
    other = OzmAnimStack.Create(scene, "other")
    scene.ConnectSrcObject(other)
    other_layer = add_layer(scene, other, "otherBase")
    assert rotation.GetCurveNode(other) is None
    in_other = rotation.GetCurveNode(other, True)
    assert other_layer.IsConnectedSrcObject(in_other) and not layer.IsConnectedSrcObject(in_other)
    # CreateCurveNode always makes another node.
    upper = add_layer(scene, stack, "upper")
    created = rotation.CreateCurveNode(upper)
    assert upper.IsConnectedSrcObject(created) and same(rotation.GetCurveNode(upper), created)


def test_properties_of_a_layer_are_animated_in_it(scene, stack, layer):
    upper = add_layer(scene, stack, "upper")
    made = upper.Weight.GetCurveNode(stack, True)
    assert upper.IsConnectedSrcObject(made) and not layer.IsConnectedSrcObject(made)
    assert same(upper.Weight.GetCurveNode(None), made)


@pytest.mark.parametrize("call", [
    pytest.param(lambda p, layer, stack: p.CreateCurveNode(None), id="create-without-layer"),
    pytest.param(lambda p, layer, stack: p.GetCurve(None, True), id="curve-without-layer"),
    pytest.param(lambda p, layer, stack: p.GetCurve(layer, "", "X", True), id="empty-node-name"),
    pytest.param(lambda p, layer, stack: p.GetCurve(layer, None, "X", True), id="no-node-name"),
    pytest.param(lambda p, layer, stack: ozm.OzmProperty().GetCurve(layer, True), id="invalid-property"),
    pytest.param(lambda p, layer, stack: ozm.OzmProperty().GetCurveNode(layer, True), id="invalid-node"),
])
def test_refusals_answer_none_and_make_nothing(layer, stack, node, call):
    assert call(node.LclTranslation, layer, stack) is None
    assert node.LclTranslation.GetCurveNode(layer) is None


def test_unknown_channel_has_no_curve(layer, node):
    # The curve node is made on the way; the channel is not there.
    assert node.LclTranslation.GetCurve(layer, "W", True) is None
    made = node.LclTranslation.GetCurveNode(layer)
    assert made is not None and made.GetCurveCount(0) == 0


def test_owner_outside_a_scene_has_no_stack(manager, stack, layer):
    loose = OzmNode.Create(manager, "loose")
    assert loose.LclTranslation.GetCurveNode(stack, True) is None
    assert loose.LclTranslation.GetCurveNode(None, True) is None
    # A layer of a scene still animates it.
    assert loose.LclTranslation.GetCurve(layer, "X", True) is not None


def test_curve_forms_pick_node_and_channel(layer, node):
    scaling = node.LclScaling
    # A curve starts at its channel's value, taken when the node is made.
    scaling.Set(ozm.OzmDouble3(1, 2, 3))
    # No channel name: the first channel; the node is named after the property.
    first = scaling.GetCurve(layer, True)
    assert same(scaling.GetCurve(layer, "X"), first)
    assert same(scaling.GetCurve(layer, "Lcl Scaling", "X"), first)
    z = scaling.GetCurve(layer, "Lcl Scaling", "Z", True)
    assert same(scaling.GetCurveNode(layer).GetCurve(2), z)
    assert not same(z, first)
    assert z.Evaluate(OzmTime(0))[0] == pytest.approx(3.0)
    y = scaling.GetCurve(layer, "Y", True)
    assert y.Evaluate(OzmTime(0))[0] == pytest.approx(2.0)


def test_typed_handles_reach_the_same_curves(layer, node):
    curve = node.Visibility.GetCurve(layer, True)
    assert same(ozm.OzmProperty(node.Visibility).GetCurve(layer), curve)
    assert same(ozm.OzmPropertyDouble1(node.Visibility).GetCurve(layer, "Visibility", None), curve)


def test_overload_error_lists_every_form(layer, node):
    with pytest.raises(TypeError) as error:
        node.LclTranslation.GetCurve(layer, 1, 2)
    text = str(error.value)
    for line in ("GetCurve(self, OzmAnimLayer, bool = False)", "GetCurve(self, OzmAnimLayer, str, bool = False)",
                 "GetCurve(self, OzmAnimLayer, str, str, bool = False)"):
        assert line + ":" in text


def test_shape_channel_curve_is_the_percentage_curve(scene, layer):
    geometry = ozm.OzmGeometry.Create(scene, "g")
    blend = ozm.OzmBlendShape.Create(scene, "bs")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "ch")
    blend.AddBlendShapeChannel(channel)
    geometry.AddDeformer(blend)
    status = ozm.OzmStatus()
    assert geometry.GetShapeChannel(0, 0, layer, False, status) is None
    made = geometry.GetShapeChannel(0, 0, layer, True, status)
    assert type(made) is OzmAnimCurve
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eSuccess
    assert same(channel.DeformPercent.GetCurve(layer), made)
    assert geometry.GetShapeChannel(0, 1, layer, True, status) is None
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eIndexOutOfRange


def test_oldest_version_carries_the_weight_curve(manager, scene, layer, tmp_path):
    mesh = ozm.OzmMesh.Create(scene, "mesh")
    mesh.InitControlPoints(3)
    mesh.BeginPolygon()
    for i in range(3):
        mesh.AddPolygon(i)
    mesh.EndPolygon()
    holder = OzmNode.Create(scene, "holder")
    holder.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(holder)
    blend = ozm.OzmBlendShape.Create(scene, "bs")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "smile")
    blend.AddBlendShapeChannel(channel)
    target = ozm.OzmShape.Create(scene, "smile")
    target.InitControlPoints(3)
    channel.AddTargetShape(target)
    mesh.AddDeformer(blend)
    channel.DeformPercent.Set(40.0)
    key(channel.DeformPercent.GetCurve(layer, True), 10.0, 90.0)

    path = tmp_path / "old.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 1, OzmIOSettings.Create(manager, "out"))
    assert exporter.SetFileExportVersion(ozm.OzmString("OZM201100"))
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    # The scene keeps its own form.
    assert not mesh.FindProperty("smile").IsValid()
    assert channel.DeformPercent.GetCurve(layer).KeyGetCount() == 2

    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path), -1, OzmIOSettings.Create(other, "in")) and importer.Import(loaded)
        read = next(loaded.GetSrcObject(i) for i in range(loaded.GetSrcObjectCount())
                    if isinstance(loaded.GetSrcObject(i), ozm.OzmMesh))
        first_layer = loaded.GetCurrentAnimationStack().GetMember(0)
        # The reader moves the weight and its curve back onto the channel.
        curve = read.GetShapeChannel(0, 0, first_layer)
        assert curve is not None
        assert [curve.KeyGetValue(i) for i in range(curve.KeyGetCount())] == [10.0, 90.0]
        assert read.GetDefaultShape(0, 0) == pytest.approx(40.0)
        assert not read.FindProperty("smile").IsValid()
    finally:
        other.Destroy()
