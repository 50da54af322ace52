import math
import struct

import pytest

import ozm
from ozm import (EOzmType, OzmAnimLayer, OzmAnimStack, OzmAudio, OzmAudioLayer, OzmDouble3, OzmNode, OzmTime,
                 OzmTimeSpan, OzmTransform, OzmVector4)

Blend = OzmAnimLayer.EBlendMode
SECOND = 141120000
T1 = OzmTime(SECOND)
T2 = OzmTime(9 * SECOND)


@pytest.fixture
def scene(manager):
    return ozm.OzmScene.Create(manager, "s")


@pytest.fixture
def stack(scene):
    made = OzmAnimStack.Create(scene, "take")
    scene.ConnectSrcObject(made)
    return made


@pytest.fixture
def node(scene):
    made = OzmNode.Create(scene, "n")
    scene.GetRootNode().AddChild(made)
    return made


def add_layer(scene, stack, name, mode=Blend.eBlendAdditive, weight=100.0):
    layer = OzmAnimLayer.Create(scene, name)
    stack.AddMember(layer)
    layer.BlendMode.Set(mode.value)
    layer.Weight.Set(weight)
    return layer


def animate(layer, prop, start, end=None):
    """Keys every channel linearly from start (at 0) to end (at 10 s)."""
    end = start if end is None else end
    cn = layer.CreateCurveNode(prop)
    for j, (a, b) in enumerate(zip(start, end)):
        curve = cn.CreateCurve(cn.GetName(), j)
        for t, v in ((0, a), (10 * SECOND, b)):
            i, _ = curve.KeyAdd(OzmTime(t))
            curve.KeySetValue(i, v)
            curve.KeySetInterpolation(i, ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationLinear)
    return cn


@pytest.mark.parametrize("base, mode, weight, top, muted, bypass, expected", [
    pytest.param(1, Blend.eBlendAdditive, 100, 2, False, False, 3, id="additive"),
    pytest.param(4, Blend.eBlendOverride, 50, 2, False, False, 1, id="override-half"),
    pytest.param(4, Blend.eBlendOverridePassthrough, 50, 2, False, False, 3, id="passthrough-half"),
    pytest.param(4, Blend.eBlendOverride, 100, 2, True, False, 4, id="muted-ignored"),
    pytest.param(4, Blend.eBlendAdditive, 50, 2, False, True, 1, id="bypass-is-override"),
])
def test_layers_blend_translation(scene, stack, node, base, mode, weight, top, muted, bypass, expected):
    animate(add_layer(scene, stack, "base"), node.LclTranslation, (base, 0, 0))
    layer = add_layer(scene, stack, "top", mode, weight)
    layer.Mute.Set(muted)
    layer.SetBlendModeBypass(EOzmType.eOzmDouble3, bypass)
    animate(layer, node.LclTranslation, (top, 0, 0))
    ev = scene.GetAnimationEvaluator()
    assert ev.GetNodeLocalTranslation(node, T1)[0] == pytest.approx(expected)
    assert ev.GetNodeGlobalTransform(node, T1).GetT()[0] == pytest.approx(expected)


def test_rotation_layers_compose_and_scaling_only_in_a_later_layer_keeps_its_value(scene, stack, node):
    base = add_layer(scene, stack, "base")
    top = add_layer(scene, stack, "top")
    animate(base, node.LclRotation, (0, 0, 45))
    animate(top, node.LclRotation, (0, 0, 45))
    animate(top, node.LclScaling, (2, 3, 4))
    ev = scene.GetAnimationEvaluator()
    assert ev.GetNodeLocalRotation(node, T1)[2] == pytest.approx(90.0)
    s = ev.GetNodeLocalScaling(node, T1)
    assert (s[0], s[1], s[2]) == pytest.approx((2.0, 3.0, 4.0))
    # The infinite time answers the static values.
    assert ev.GetNodeLocalRotation(node)[2] == 0.0


def test_pivoted_node_against_a_hand_computed_golden(scene, stack, node):
    node.SetRotationPivot(OzmNode.EPivotSet.eSourcePivot, OzmVector4(1, 0, 0))
    animate(add_layer(scene, stack, "base"), node.LclRotation, (0, 0, 0), (0, 0, 180))
    # Half-way, 90 degrees about the pivot at x = 1 sends the origin to (1, -1, 0).
    t = OzmTime(5 * SECOND)
    ev = scene.GetAnimationEvaluator()
    g = ev.GetNodeGlobalTransform(node, t)
    assert (g.GetT()[0], g.GetT()[1], g.GetT()[2]) == pytest.approx((1.0, -1.0, 0.0), abs=1e-9)
    x = g.MultT(OzmVector4(1, 0, 0)) - g.GetT()
    assert (x[0], x[1]) == pytest.approx((0.0, 1.0), abs=1e-9)
    tr, rot, sc = ev.ComputeLocalTRSFromGlobal(node, g, t)
    assert (tr[0], tr[1], tr[2]) == pytest.approx((0.0, 0.0, 0.0), abs=1e-9)
    assert rot[2] == pytest.approx(90.0)
    assert (sc[0], sc[1], sc[2]) == pytest.approx((1.0, 1.0, 1.0))


Inherit = OzmTransform.EInheritType


@pytest.mark.parametrize("inherit, child_rotation, x_length", [
    pytest.param(Inherit.eInheritRrSs, 90, 2.0, id="RrSs"),
    pytest.param(Inherit.eInheritRSrs, 90, 1.0, id="RSrs-rotated"),
    pytest.param(Inherit.eInheritRSrs, 0, 2.0, id="RSrs"),
    pytest.param(Inherit.eInheritRrs, 0, 1.0, id="Rrs"),
])
def test_inherit_types_at_an_animated_time(scene, stack, node, inherit, child_rotation, x_length):
    child = OzmNode.Create(scene, "child")
    node.AddChild(child)
    node.LclScaling.Set(OzmDouble3(2, 1, 1))
    child.InheritType.Set(inherit.value)
    child.SetPreRotation(OzmNode.EPivotSet.eSourcePivot, OzmVector4(0, 0, 0))
    layer = add_layer(scene, stack, "base")
    animate(layer, node.LclRotation, (0, 0, 90))
    animate(layer, child.LclTranslation, (1, 0, 0))
    animate(layer, child.LclRotation, (0, 0, child_rotation))
    ev = scene.GetAnimationEvaluator()
    g = ev.GetNodeGlobalTransform(child, T1)
    t = g.GetT()
    assert (t[0], t[1], t[2]) == pytest.approx((0.0, 2.0, 0.0), abs=1e-9)
    x = g.MultT(OzmVector4(1, 0, 0)) - t
    assert x.Length() == pytest.approx(x_length)
    tr, rot, sc = ev.ComputeLocalTRSFromGlobal(child, g, T1)
    assert (tr[0], tr[1], tr[2]) == pytest.approx((1.0, 0.0, 0.0), abs=1e-9)
    assert rot[2] == pytest.approx(child_rotation, abs=1e-9)


def test_validate_time(manager, scene, stack):
    stack.SetLocalTimeSpan(OzmTimeSpan(OzmTime(10), OzmTime(20)))
    ev = scene.GetAnimationEvaluator()
    assert [ev.ValidateTime(OzmTime(t)).Get() for t in (5, 15, 25)] == [10, 15, 20]
    empty = ozm.OzmScene.Create(manager, "empty")
    assert empty.GetAnimationEvaluator().ValidateTime(OzmTime(15)).Get() == 0


@pytest.mark.parametrize("start, stop, times", [
    pytest.param(0, 10, [0, 5, 10], id="exact"),
    pytest.param(0, 11, [0, 5, 10, 15], id="past-stop"),
    pytest.param(20, 10, [20], id="start-after-stop"),
])
def test_bake_layers_sample_times(scene, stack, node, start, stop, times):
    base = add_layer(scene, stack, "base")
    animate(base, node.LclTranslation, (1, 0, 0), (4, 0, 0))
    animate(add_layer(scene, stack, "top"), node.LclTranslation, (0, 0, 0), (2, 0, 0))
    ev = scene.GetAnimationEvaluator()
    before = [ev.GetNodeLocalTranslation(node, OzmTime(t))[0] for t in times]
    assert stack.BakeLayers(ev, OzmTime(start), OzmTime(stop), OzmTime(5))
    assert stack.GetMemberCount(OzmAnimLayer.ClassId) == 1
    curve = ev.GetPropertyCurveNode(node.LclTranslation, base).GetCurve(0)
    assert [curve.KeyGetTime(i).Get() for i in range(curve.KeyGetCount())] == times
    after = [ev.GetNodeLocalTranslation(node, OzmTime(t))[0] for t in times]
    assert after == pytest.approx(before, abs=1e-5)


def test_bake_layers_refuses_bad_sampling(scene, stack, node):
    animate(add_layer(scene, stack, "base"), node.LclTranslation, (1, 0, 0))
    animate(add_layer(scene, stack, "top"), node.LclTranslation, (1, 0, 0))
    ev = scene.GetAnimationEvaluator()
    infinite = OzmTime(9223372036854775807)
    assert not stack.BakeLayers(ev, OzmTime(0), OzmTime(10), OzmTime(0))
    assert not stack.BakeLayers(ev, OzmTime(0), infinite, OzmTime(5))
    assert not stack.BakeLayers(ev, OzmTime(0), OzmTime(1 << 40), OzmTime(1))
    assert not stack.BakeLayers(None, OzmTime(0), OzmTime(10), OzmTime(5))
    assert stack.GetMemberCount(OzmAnimLayer.ClassId) == 2


def test_bypass_for_the_type_count_and_resets(scene, stack):
    layer = add_layer(scene, stack, "base", Blend.eBlendOverride, 20.0)
    layer.SetBlendModeBypass(EOzmType.eOzmTypeCount, True)
    assert all(layer.GetBlendModeBypass(EOzmType(t)) for t in range(1, 24))
    assert layer.GetBlendModeBypass(EOzmType.eOzmTypeCount) is False
    layer.Reset()
    assert layer.Weight.Get() == 100.0 and layer.BlendMode.Get() == 0
    assert not layer.GetBlendModeBypass(EOzmType.eOzmDouble3)
    stack.Description.Set(ozm.OzmString("notes"))
    stack.SetReferenceTimeSpan(OzmTimeSpan(OzmTime(1), OzmTime(2)))
    stack.Reset()
    assert stack.Description.Get().Buffer() == ""
    assert stack.GetReferenceTimeSpan().GetStop().Get() == 0


def test_audio_clip_volume_and_audio_layer_members(scene):
    clip = OzmAudio.Create(scene, "clip")
    volume = clip.Volume()
    assert volume.GetName().Buffer() == "Volume"
    assert volume.GetParent().GetName().Buffer() == "AnimFX"
    assert clip.Volume().GetFlag(ozm.OzmPropertyFlags.EFlags.eAnimatable)
    clip.SampleRate.Set(44100)
    clip.Reset()
    assert clip.SampleRate.Get() == 0
    assert clip.GetPlaySpeed() == 0.0 and clip.GetAccessMode() == ozm.OzmMediaClip.EAccessMode.eDisk
    layer = OzmAudioLayer.Create(scene, "sounds")
    layer.AddMember(clip)
    member = layer.GetMember(0)
    assert type(member) is OzmAudio and member.GetName() == "clip"
    layer.Color.Set(OzmDouble3(1, 0, 0))
    layer.Reset()
    c = layer.Color.Get()
    assert (c[0], c[1], c[2]) == pytest.approx((0.8, 0.8, 0.8))


@pytest.mark.parametrize("reset", [
    pytest.param(lambda clip: clip.Reset(), id="bound"),
    pytest.param(lambda clip: OzmAudio.Reset(clip), id="through-OzmAudio"),
    pytest.param(lambda clip: ozm.OzmMediaClip.Reset(clip), id="through-OzmMediaClip"),
])
def test_audio_reset_is_the_audio_reset_however_called(manager, reset):
    clip = OzmAudio.Create(manager, "c")
    clip.SampleRate.Set(8000)
    clip.BitRate.Set(128)
    reset(clip)
    assert clip.SampleRate.Get() == 0 and clip.BitRate.Get() == 0


def _set_value_in_bracket(curve, cn):
    curve.KeyModifyBegin()
    curve.KeySetValue(1, 20.0)
    curve.KeyModifyEnd()


LINEAR = ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationLinear


@pytest.mark.parametrize("edit, at, after", [
    pytest.param(_set_value_in_bracket, 10, 20.0, id="KeySetValue-in-bracket"),
    pytest.param(lambda curve, cn: curve.KeySetValue(1, 30.0), 10, 30.0, id="KeySetValue"),
    pytest.param(lambda curve, cn: curve.KeySet(1, OzmTime(10 * SECOND), 40.0, LINEAR), 10, 40.0, id="KeySet"),
    pytest.param(lambda curve, cn: curve.KeySetTime(1, OzmTime(20 * SECOND)), 10, 5.0, id="KeySetTime"),
    pytest.param(lambda curve, cn: curve.KeyAdd(OzmTime(5 * SECOND), ozm.OzmAnimCurveKey(OzmTime(5 * SECOND), 50.0)),
                 5, 50.0, id="KeyAdd"),
    pytest.param(lambda curve, cn: curve.KeyRemove(1), 10, 0.0, id="KeyRemove"),
    pytest.param(lambda curve, cn: cn.DisconnectFromChannel(curve, 0), 10, 0.0, id="curve-disconnected"),
])
def test_key_edits_after_an_evaluation_are_seen(scene, stack, node, edit, at, after):
    # The child's global is composed from its parent's: it must follow too.
    child = OzmNode.Create(scene, "child")
    node.AddChild(child)
    child.LclTranslation.Set(OzmDouble3(1, 0, 0))
    cn = animate(add_layer(scene, stack, "base"), node.LclTranslation, (0, 0, 0), (10, 0, 0))
    curve = cn.GetCurve(0)
    ev = scene.GetAnimationEvaluator()
    t = OzmTime(at * SECOND)
    assert ev.GetNodeGlobalTransform(node, t).GetT()[0] == pytest.approx(at)
    assert ev.GetNodeGlobalTransform(child, t).GetT()[0] == pytest.approx(at + 1)
    assert ev.GetNodeLocalTranslation(node, t)[0] == pytest.approx(at)
    value = bytearray(24)
    assert ev.GetPropertyValue(node.LclTranslation, t).Get(value, EOzmType.eOzmDouble3)
    assert struct.unpack("3d", value)[0] == pytest.approx(at)
    edit(curve, cn)
    assert ev.GetNodeGlobalTransform(node, t).GetT()[0] == pytest.approx(after)
    assert ev.GetNodeGlobalTransform(child, t).GetT()[0] == pytest.approx(after + 1)
    assert ev.GetNodeLocalTranslation(node, t)[0] == pytest.approx(after)
    assert ev.GetPropertyValue(node.LclTranslation, t).Get(value, EOzmType.eOzmDouble3)
    assert struct.unpack("3d", value)[0] == pytest.approx(after)


def test_layer_and_channel_value_edits_after_an_evaluation_are_seen(scene, stack, node):
    animate(add_layer(scene, stack, "base"), node.LclTranslation, (0, 0, 0), (10, 0, 0))
    top = add_layer(scene, stack, "top")
    # A curve node without curves adds its channel values.
    cn = top.CreateCurveNode(node.LclTranslation)
    cn.SetChannelValue(0, 5.0)
    ev = scene.GetAnimationEvaluator()
    T10 = OzmTime(10 * SECOND)
    assert ev.GetNodeGlobalTransform(node, T10).GetT()[0] == pytest.approx(15.0)
    cn.SetChannelValue(0, 7.0)
    assert ev.GetNodeGlobalTransform(node, T10).GetT()[0] == pytest.approx(17.0)
    top.Weight.Set(50.0)
    assert ev.GetNodeGlobalTransform(node, T10).GetT()[0] == pytest.approx(13.5)
    top.Mute.Set(True)
    assert ev.GetNodeGlobalTransform(node, T10).GetT()[0] == pytest.approx(10.0)


def test_evaluator_results_follow_the_cache_then_keep_their_last_value(scene, stack, node):
    animate(add_layer(scene, stack, "base"), node.LclTranslation, (0, 0, 0), (10, 0, 0))
    ev = scene.GetAnimationEvaluator()
    m = ev.GetNodeGlobalTransform(node, T1)
    t = ev.GetNodeLocalTranslation(node, T1)
    v = ev.GetPropertyValue(node.LclTranslation, T1)
    assert type(m) is ozm.OzmAMatrix and type(t) is OzmVector4 and type(v) is ozm.OzmPropertyValue
    assert m.GetT()[0] == pytest.approx(1.0)
    ev.GetNodeGlobalTransform(node, T2)
    ev.GetPropertyValue(node.LclTranslation, T2)
    assert m.GetT()[0] == pytest.approx(9.0) and t[0] == pytest.approx(9.0)
    value = bytearray(24)
    assert v.Get(value, EOzmType.eOzmDouble3)
    assert struct.unpack("3d", value)[0] == pytest.approx(9.0)
    ev.Reset()
    ev.GetNodeGlobalTransform(node, T1)
    assert m.GetT()[0] == pytest.approx(9.0)
    late = ev.GetNodeLocalTransform(node, T1)
    ev.Destroy()
    assert m.GetT()[0] == pytest.approx(9.0) and late.GetT()[0] == pytest.approx(1.0)
    # Destroying a value taken from the evaluator leaves the cache intact.
    v.Destroy()
    del m, t, v, late


def test_result_passed_back_is_read_before_reevaluation(scene, stack, node):
    animate(add_layer(scene, stack, "base"), node.LclTranslation, (0, 0, 0), (10, 0, 0))
    ev = scene.GetAnimationEvaluator()
    g = ev.GetNodeGlobalTransform(node, T1)
    tr, rot, sc = OzmVector4(), OzmVector4(), OzmVector4()
    assert ev.ComputeLocalTRSFromGlobal(tr, rot, sc, node, g, T2) is None
    assert tr[0] == pytest.approx(1.0) and sc[0] == pytest.approx(1.0)
    assert g.GetT()[0] == pytest.approx(9.0)


def test_is_animated_and_is_channel_animated(scene, stack, node):
    util = ozm.OzmAnimUtilities
    assert not util.IsAnimated(None) and not util.IsChannelAnimated(None, "Lcl Translation")
    assert not util.IsAnimated(node)
    animate(add_layer(scene, stack, "base"), node.LclRotation, (0, 0, 45))
    assert util.IsAnimated(node)
    assert util.IsChannelAnimated(node, "Lcl Rotation") and util.IsChannelAnimated(node, "Lcl Rotation", "Z")
    assert not util.IsChannelAnimated(node, "Lcl Rotation", "Q")
    assert not util.IsChannelAnimated(node, "Lcl Translation", "X")
    assert isinstance(util(util()), util)


def test_none_arguments_answer_neutral_values(manager, scene, stack):
    ev = scene.GetAnimationEvaluator()
    assert ev.GetNodeGlobalTransform(None, T1).GetT()[0] == 0.0
    assert ev.GetNodeLocalTranslation(None, T1)[0] == 0.0
    prop = ozm.OzmProperty()
    assert ev.GetPropertyCurveNode(prop, None) is None
    assert ozm.OzmAnimEvaluator.Create(manager, "e") is None
