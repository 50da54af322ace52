import pytest

import ozm
from ozm import (OzmAnimCurve, OzmAnimCurveFilter, OzmAnimCurveFilterGimbleKiller, OzmAnimCurveFilterUnroll,
                 OzmAnimCurveNode, OzmStatus, OzmTime)

SECOND = 141120000


@pytest.fixture
def scene(manager):
    return ozm.OzmScene.Create(manager, "s")


def rotation_curves(scene, triples):
    curves = [OzmAnimCurve.Create(scene, "") for _ in range(3)]
    for seconds, triple in triples:
        for curve, value in zip(curves, triple):
            index = curve.KeyAdd(OzmTime(int(seconds * SECOND)))[0]
            curve.KeySetValue(index, value)
    return curves


def rotation_node(scene, curves):
    node = ozm.OzmNode.Create(scene, "n")
    curve_node = OzmAnimCurveNode.CreateTypedCurveNode(node.LclRotation, scene)
    for channel, curve in enumerate(curves):
        curve_node.ConnectToChannel(curve, channel)
    return curve_node


@pytest.mark.parametrize("cls, name", [
    (OzmAnimCurveFilterGimbleKiller, "Gimble Killer"),
    (OzmAnimCurveFilterUnroll, "Unroll Filter"),
], ids=["gimble_killer", "unroll"])
def test_rotation_filters_answer_only_their_node_forms(scene, cls, name):
    curves = rotation_curves(scene, [(0, (0, 0, 0)), (1, (0, 0, 350))])
    stack = ozm.OzmAnimStack.Create(scene, "take")
    node = ozm.OzmNode.Create(scene, "m")
    status = OzmStatus()
    f = cls()
    assert f.GetName() == name
    assert isinstance(f, OzmAnimCurveFilter)
    assert f.Apply(stack) is False
    assert f.Apply(node, stack, status) is False
    assert f.Apply(curves[0], status) is False
    assert f.NeedApply(stack) is False
    assert f.NeedApply(curves[0]) is False
    assert f.NeedApply(rotation_node(scene, curves), status) is True
    assert f.Apply(rotation_node(scene, curves), status) is True, status.GetErrorString()
    # The gimbal-flip filter adds an in-between; both end at -10.
    assert curves[2].KeyGetValue(curves[2].KeyGetCount() - 1) == pytest.approx(-10.0)


def test_defaults_reset_and_copies():
    killer = OzmAnimCurveFilterGimbleKiller()
    assert killer.GetApplyKeySyncFilter() is True
    killer.SetApplyKeySyncFilter(False)
    copy = OzmAnimCurveFilterGimbleKiller(killer)
    assert copy.GetApplyKeySyncFilter() is False
    killer.Reset()
    assert killer.GetApplyKeySyncFilter() is True
    assert copy.GetApplyKeySyncFilter() is False

    unroll = OzmAnimCurveFilterUnroll()
    assert unroll.GetQualityTolerance() == 0.25
    assert unroll.GetTestForPath() is False
    assert unroll.GetForceAutoTangents() is False
    unroll.SetQualityTolerance(2.0)
    unroll.SetTestForPath(True)
    unroll.SetForceAutoTangents(True)
    unroll.SetStartTime(OzmTime(SECOND))
    unroll.Reset()
    assert (unroll.GetQualityTolerance(), unroll.GetTestForPath(), unroll.GetForceAutoTangents()) == (0.25, False, False)
    assert unroll.GetStartTime().Get() == -9223372036854775807


def test_failures_reach_the_status(scene):
    curves = rotation_curves(scene, [(0, (0, 0, 0)), (1, (0, 0, 350))])
    status = OzmStatus()
    node = OzmAnimCurveNode.CreateTypedCurveNode(ozm.OzmNode.Create(scene, "t").LclTranslation, scene)
    for channel, curve in enumerate(curves):
        node.ConnectToChannel(curve, channel)
    assert OzmAnimCurveFilterGimbleKiller().Apply(node, status) is False
    assert status.GetErrorString() == "Not a Rotation node"
    assert OzmAnimCurveFilterUnroll().Apply(node, status) is False
    assert status.GetErrorString() == "Not an Euler rotation node"
    # The count form hands over empty curves, which are refused cleanly.
    assert OzmAnimCurveFilterUnroll().Apply(3, status) == (False, None)
    assert status.GetErrorString() == "Not enough animation curves found"
    assert OzmAnimCurveFilterGimbleKiller().Apply(2, status) == (False, None)
    assert status.GetErrorString() == "Not enough animation curves"


def test_python_subclass_receives_the_three_curves_of_a_node(scene):
    curves = rotation_curves(scene, [(0, (0, 0, 0)), (1, (0, 0, 350))])
    seen = []

    class Watching(OzmAnimCurveFilterUnroll):
        def Apply(self, target, status=None):
            seen.append(target)
            if isinstance(target, int):
                return True, None
            return OzmAnimCurveFilterUnroll.Apply(self, target, status)

    assert Watching().Apply(rotation_node(scene, curves)) is True
    assert seen[-1] == 3
    # The override answered for the curves: they are untouched.
    assert curves[2].KeyGetValue(1) == pytest.approx(350.0)
