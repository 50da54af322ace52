import pytest

import ozm
from ozm import (OzmAMatrix, OzmAnimCurve, OzmAnimCurveFilter, OzmAnimCurveFilterMatrixConverter,
                 OzmAnimCurveNode, OzmEuler, OzmRotationOrder, OzmStatus, OzmTime, OzmVector4)

Converter = OzmAnimCurveFilterMatrixConverter
Index = Converter.EMatrixIndex
SECOND = 141120000


@pytest.fixture
def scene(manager):
    return ozm.OzmScene.Create(manager, "s")


def translation(x, y, z):
    m = OzmAMatrix()
    m.SetT(OzmVector4(x, y, z, 1.0))
    return m


def close(a, b, tol=1e-9):
    return all(abs(a.Get(r, c) - b.Get(r, c)) <= tol for r in range(4) for c in range(4))


def nine_curve_node(scene, rotation_z_end=0.0):
    """One node whose nine channels hold T, R, S curves keyed at 0 and 1 s."""
    node = OzmAnimCurveNode.Create(scene, "TRS")
    curves = []
    for channel in range(9):
        base = 1.0 if channel >= 6 else 0.0
        curve = OzmAnimCurve.Create(scene, "")
        for seconds, value in ((0, base), (1, base)):
            index = curve.KeyAdd(OzmTime(seconds * SECOND))[0]
            curve.KeySetValue(index, value)
        node.AddChannel(str(channel), base)
        node.ConnectToChannel(curve, channel)
        curves.append(curve)
    curves[3].KeySetValue(1, 30.0)
    curves[5].KeySetValue(1, rotation_z_end)
    return node, curves


def test_enumeration_members_and_values():
    names = ["ePreGlobal", "ePreTranslate", "ePostTranslate", "ePreRotate", "ePostRotate", "ePreScale",
             "ePostScale", "ePostGlobal", "eScaleOffset", "eInactivePre", "eInactivePost", "eRotationPivot",
             "eScalingPivot", "eMatrixIndexCount"]
    assert [m.name for m in Index] == names
    assert [m.value for m in Index] == list(range(14))
    assert not hasattr(Converter, "ePreGlobal")


def test_fresh_filter_matrices_reset_and_copy():
    f = Converter()
    assert f.GetName() == "FCurve Matrix Converter"
    assert f.GetResamplingPeriod().Get() == 0
    assert all(g() for g in (f.GetResamplingOnFrameRateMultiple, f.GetApplyUnroll, f.GetApplyConstantKeyReducer,
                             f.GetGenerateLastKeyExactlyAtEndTime, f.GetResampleTranslation))
    assert not f.GetForceApply()
    m = translation(5, 5, 5)
    f.GetSourceMatrix(Index.ePreGlobal, m)
    assert m.IsIdentity()

    pivot = translation(1, 2, 3)
    f.SetSourceMatrix(Index.eRotationPivot, pivot)
    f.SetResamplingPeriod(OzmTime(SECOND))
    f.SetForceApply(True)
    copy = Converter(f)
    copy.SetSourceMatrix(Index.eRotationPivot, translation(9, 0, 0))
    f.Reset()
    n = OzmAMatrix()
    f.GetSourceMatrix(Index.eRotationPivot, n)
    assert close(n, pivot)
    f.GetDestMatrix(Index.eRotationPivot, n)
    assert n.IsIdentity()
    assert f.GetResamplingPeriod().Get() == SECOND and not f.GetForceApply()
    copy.GetSourceMatrix(Index.eRotationPivot, n)
    assert close(n, translation(9, 0, 0))
    # The period comes back as a separate value.
    period = f.GetResamplingPeriod()
    period.Set(7)
    assert f.GetResamplingPeriod().Get() == SECOND


@pytest.mark.parametrize("call", ["GetSourceMatrix", "SetSourceMatrix", "GetDestMatrix", "SetDestMatrix"])
def test_the_count_member_is_no_slot(call):
    with pytest.raises(IndexError, match="sequence index out of range"):
        getattr(Converter(), call)(Index.eMatrixIndexCount, OzmAMatrix())


def test_arguments_are_checked():
    f = Converter()
    with pytest.raises(TypeError):
        f.SetSourceMatrix(3, OzmAMatrix())
    with pytest.raises(TypeError):
        f.SetSrcRotateOrder(5)
    f.SetSrcRotateOrder(OzmEuler.EOrder.eOrderZYX)


def test_forms_without_nine_curves(scene):
    f = Converter()
    stack = ozm.OzmAnimStack.Create(scene, "take")
    curve = OzmAnimCurve.Create(scene, "")
    assert f.Apply(stack) is False and f.NeedApply(stack) is False
    assert f.Apply(scene, stack) is False and f.NeedApply(scene, stack) is False
    assert f.Apply(curve) is False and f.NeedApply(curve) is False
    status = OzmStatus()
    # The status-only and count forms hand the filter empty curves only.
    assert f.Apply(status) == (False, None, 0.0)
    assert status.GetErrorString() == "9 curves required"
    for count in (0, 1, 9, 12):
        status.Clear()
        assert f.Apply(count, status) == (False, None)
        assert status.GetErrorString() == "9 curves required"
    assert f.NeedApply(9, status) == (True, None)


def test_curve_node_walk_converts_nine_curves(scene):
    node, curves = nine_curve_node(scene, rotation_z_end=-40.0)
    f = Converter()
    f.SetResamplingPeriod(OzmTime(SECOND // 4))
    f.SetDestRotateOrder(OzmEuler.EOrder.eOrderZYX)
    f.SetApplyUnroll(False)
    f.SetApplyConstantKeyReducer(False)
    expected = []
    for i in range(5):
        t = OzmTime(i * SECOND // 4)
        m = OzmAMatrix()
        OzmRotationOrder(OzmEuler.EOrder.eOrderXYZ).V2M(m, OzmVector4(*(curves[c].Evaluate(t)[0] for c in (3, 4, 5))))
        expected.append(m)
    status = OzmStatus()
    assert OzmAnimCurveFilter.Apply(f, node, status) is True
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eSuccess
    for i in range(5):
        t = OzmTime(i * SECOND // 4)
        assert curves[3].KeyGetTime(i).Get() == t.Get()
        m = OzmAMatrix()
        OzmRotationOrder(OzmEuler.EOrder.eOrderZYX).V2M(m, OzmVector4(*(curves[c].Evaluate(t)[0] for c in (3, 4, 5))))
        assert close(m, expected[i], 1e-5)


def test_curve_node_walk_with_three_curves_is_refused(scene):
    node = OzmAnimCurveNode.Create(scene, "T")
    for channel in range(3):
        node.AddChannel("XYZ"[channel], 0.0)
        curve = OzmAnimCurve.Create(scene, "")
        curve.KeyAdd(OzmTime(0))
        node.ConnectToChannel(curve, channel)
    status = OzmStatus()
    assert OzmAnimCurveFilter.Apply(Converter(), node, status) is False
    assert status.GetErrorString() == "9 curves required"


def test_python_subclass_sees_the_nine_curve_call(scene):
    class Watching(Converter):
        def __init__(self):
            super().__init__()
            self.counts = []

        def Apply(self, target, status=None):
            self.counts.append(target)
            return False, None

    node, curves = nine_curve_node(scene)
    f = Watching()
    assert OzmAnimCurveFilter.Apply(f, node) is False
    assert f.counts == [9]
    assert curves[3].KeyGetCount() == 2
