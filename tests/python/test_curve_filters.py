import pytest

import ozm
from ozm import (OzmAnimCurve, OzmAnimCurveFilter, OzmAnimCurveFilterConstantKeyReducer,
                 OzmAnimCurveFilterKeyReducer, OzmAnimCurveFilterKeySync, OzmAnimCurveFilterResample,
                 OzmAnimCurveFilterScale, OzmAnimCurveFilterTSS, OzmAnimCurveNode, OzmStatus, OzmTime)

SECOND = 141120000
INFINITE = 9223372036854775807


@pytest.fixture
def scene(manager):
    return ozm.OzmScene.Create(manager, "s")


def make_curve(scene, keys):
    curve = OzmAnimCurve.Create(scene, "")
    for seconds, value in keys:
        index = curve.KeyAdd(OzmTime(int(seconds * SECOND)))[0]
        curve.KeySetValue(index, value)
    return curve


def make_node(scene, curves):
    node = OzmAnimCurveNode.Create(scene, "N")
    for channel, curve in enumerate(curves):
        node.AddChannel("XYZ"[channel], 0.0)
        node.ConnectToChannel(curve, channel)
    return node


def times(curve):
    return [curve.KeyGetTime(i).Get() / SECOND for i in range(curve.KeyGetCount())]


class Counting(OzmAnimCurveFilter):
    """Answers the count form and records what the SDK hands it."""

    def __init__(self):
        super().__init__()
        self.calls = []

    def Apply(self, target, status=None):
        self.calls.append(target)
        if isinstance(target, int):
            return True, None
        return True


def test_base_cannot_be_created_but_an_empty_subclass_can():
    with pytest.raises(TypeError):
        OzmAnimCurveFilter()

    class Empty(OzmAnimCurveFilter):
        pass

    f = Empty()
    assert f.GetName() is None
    assert f.GetStartTime().Get() == -INFINITE
    assert f.GetStopTime().Get() == INFINITE
    f.SetStartTime(OzmTime(5))
    f.Reset()
    assert f.GetStartTime().Get() == -INFINITE


def test_sdk_walk_calls_python_count_form(scene):
    curves = [make_curve(scene, [(0, 1)]), make_curve(scene, [(0, 2)])]
    node = make_node(scene, curves)
    f = Counting()
    assert OzmAnimCurveFilter.Apply(f, node) is True
    assert f.calls == [2]


def test_count_form_from_python_hands_that_many_empty_curves(scene):
    class Recording(OzmAnimCurveFilter):
        def __init__(self):
            super().__init__()
            self.seen = []

        def Apply(self, curve, status=None):
            self.seen.append(curve)
            return True

    f = Recording()
    # The base walk hands each (empty) element to the one-curve form.
    assert OzmAnimCurveFilter.Apply(f, 3) == (True, None)
    assert f.seen == [None, None, None]
    assert OzmAnimCurveFilter.Apply(f, 0) == (True, None)
    # A ready-made filter refuses the empty elements cleanly.
    assert OzmAnimCurveFilterScale().Apply(2) == (True, None)


@pytest.mark.parametrize("answer, printed", [
    (lambda: (_ for _ in ()).throw(RuntimeError("count form fails")), "RuntimeError: count form fails"),
    (lambda: "yes", "a 'bool' is expected not 'str'"),
], ids=["raises", "wrong_kind"])
def test_faulty_override_prints_once_and_reads_false(scene, capsys, answer, printed):
    class Faulty(OzmAnimCurveFilter):
        def Apply(self, target, status=None):
            if isinstance(target, int):
                result = answer()
                return result, None
            return answer()

    node = make_node(scene, [make_curve(scene, [(0, 1)])])
    f = Faulty()
    assert OzmAnimCurveFilter.Apply(f, node) is False
    err = capsys.readouterr().err
    assert printed in err
    assert sum(line.startswith(("RuntimeError:", "TypeError:")) for line in err.splitlines()) == 1


def test_missing_apply_is_reported_once(scene, capsys):
    class NoApply(OzmAnimCurveFilter):
        pass

    f = NoApply()
    curve = make_curve(scene, [(0, 1)])
    assert f.Apply(curve) is False
    err = capsys.readouterr().err
    assert "NotImplementedError" in err and "OzmAnimCurveFilter" in err and "Apply" in err
    assert f.Apply(curve) is False
    assert capsys.readouterr().err == ""
    assert f.NeedApply(curve) is True
    assert f.GetStartKey(make_curve(scene, [])) == -1


def test_returning_two_counts_as_true(scene):
    class Two(OzmAnimCurveFilter):
        def Apply(self, target, status=None):
            return (2, None) if isinstance(target, int) else 2

    node = make_node(scene, [make_curve(scene, [(0, 1)])])
    assert OzmAnimCurveFilter.Apply(Two(), node) is True


def test_start_time_refers_to_the_filter_and_keeps_it_alive():
    f = OzmAnimCurveFilterScale()
    start = f.GetStartTime()
    start.Set(7)
    assert f.GetStartTime().Get() == 7
    f.SetStartTime(OzmTime(9))
    assert start.Get() == 9
    del f
    import gc
    gc.collect()
    assert start.Get() == 9


def test_wrong_arguments_list_the_overloads():
    with pytest.raises(TypeError) as info:
        OzmAnimCurveFilterScale().Apply("x")
    assert "OzmAnimCurveNode" in str(info.value) and "int" in str(info.value)


@pytest.mark.parametrize("cls, name", [
    (OzmAnimCurveFilterConstantKeyReducer, "Constant Key Reducer"),
    (OzmAnimCurveFilterKeyReducer, "Bezier Fit/Key Reducer"),
    (OzmAnimCurveFilterKeySync, "FCurve Key Synchronizer"),
    (OzmAnimCurveFilterResample, "FCurve Resample"),
    (OzmAnimCurveFilterScale, "Filter Scale"),
    (OzmAnimCurveFilterTSS, "TimeShiftAndScaleFilter"),
], ids=lambda v: v.__name__ if isinstance(v, type) else None)
def test_ready_made_filters_name_themselves(cls, name):
    assert cls().GetName() == name
    assert isinstance(cls(), OzmAnimCurveFilter)


def test_filters_from_python(scene):
    status = OzmStatus()
    a = make_curve(scene, [(0, 1), (10, 3)])
    b = make_curve(scene, [(5, 7)])
    node = make_node(scene, [a, b])
    assert OzmAnimCurveFilterKeySync().Apply(node, status) is True
    assert times(a) == times(b) == [0, 5, 10]

    tss = OzmAnimCurveFilterTSS()
    tss.SetShift(OzmTime(SECOND))
    tss.SetScale(2.0)
    assert tss.Apply(a, status) is True
    assert times(a) == [2, 12, 22]
    tss.SetScale(-1.0)
    assert tss.Apply(a, status) is False
    assert status.GetErrorString()

    resample = OzmAnimCurveFilterResample()
    resample.SetPeriodTime(OzmTime(0))
    assert resample.Apply(b, status) is False
    assert status.GetErrorString() == "Bad period"

    flat = make_curve(scene, [(i, 4.0) for i in range(5)])
    reducer = OzmAnimCurveFilterConstantKeyReducer()
    reducer.SetKeepOneKey(True)
    assert reducer.Apply(flat, status) is True
    assert flat.KeyGetCount() == 1

    fit = OzmAnimCurveFilterKeyReducer()
    fit.SetStartTime(OzmTime(100 * SECOND))
    assert fit.Apply(b, status) is False
    assert status.GetErrorString() == "Invalid Time Span. No key were changed by filter"
