import pytest

import ozm
from ozm import (OzmAnimCurve, OzmAnimCurveDef, OzmAnimCurveFilter, OzmAnimCurveFilterConstantKeyReducer,
                 OzmAnimCurveFilterKeyReducer, OzmAnimCurveFilterKeySync, OzmAnimCurveFilterResample,
                 OzmAnimCurveFilterScale, OzmAnimCurveFilterTSS, OzmAnimCurveNode, OzmAnimLayer, OzmAnimStack,
                 OzmNode, OzmStatus, OzmTime)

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


def values(curve):
    return [curve.KeyGetValue(i) for i in range(curve.KeyGetCount())]


# Channel keys of every animated node of the take: X nearly straight, Y
# flat, Z with a key time of its own.
CHANNEL_KEYS = [[(0, 0.0), (5, 5.01), (10, 10.0)], [(0, 1.0), (4, 1.0), (10, 1.0)], [(0, 0.0), (3, 6.0), (10, 20.0)]]


class Take:
    """A stack of two layers: nodes A and B animated in the first, A's
    scaling in the second; 9 curves in all, 6 of them A's."""

    def __init__(self, scene):
        self.stack = OzmAnimStack.Create(scene, "take")
        scene.ConnectSrcObject(self.stack)
        layers = []
        for name in ("base", "top"):
            layer = OzmAnimLayer.Create(scene, name)
            self.stack.AddMember(layer)
            layers.append(layer)
        self.a = OzmNode.Create(scene, "A")
        self.b = OzmNode.Create(scene, "B")
        scene.GetRootNode().AddChild(self.a)
        scene.GetRootNode().AddChild(self.b)
        self.curves = {}
        for key, layer, prop in (("a", layers[0], self.a.LclTranslation), ("b", layers[0], self.b.LclTranslation),
                                 ("a_scaling", layers[1], self.a.LclScaling)):
            curve_node = layer.CreateCurveNode(prop)
            self.curves[key] = []
            for channel, keys in enumerate(CHANNEL_KEYS):
                curve = curve_node.CreateCurve(curve_node.GetName(), channel)
                for seconds, value in keys:
                    i = curve.KeyAdd(OzmTime(int(seconds * SECOND)))[0]
                    curve.KeySetValue(i, value)
                    curve.KeySetInterpolation(i, OzmAnimCurveDef.EInterpolationType.eInterpolationLinear)
                self.curves[key].append(curve)


@pytest.fixture
def take(scene):
    return Take(scene)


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


# The count form runs the class's own curve-array operation, not the base's.
@pytest.mark.parametrize("cls, method, count, result, message", [
    (OzmAnimCurveFilterKeySync, "Apply", 2, False, "No key were changed by filter"),
    (OzmAnimCurveFilterKeySync, "NeedApply", 2, False, ""),
    (OzmAnimCurveFilterKeyReducer, "Apply", 0, False, "before"),
    (OzmAnimCurveFilterScale, "Apply", 2, True, "FilterScale, No key were changed by filter"),
    (OzmAnimCurveFilterTSS, "Apply", 2, True, "before"),
], ids=["key_sync", "key_sync_need", "bezier_fit_none", "scale", "time_shift"])
def test_count_form_runs_the_filters_own_array_operation(cls, method, count, result, message):
    status = OzmStatus()
    status.SetCode(OzmStatus.EStatusCode.eFailure, "before")
    # Empty elements are refused cleanly, never read as curves.
    assert getattr(cls(), method)(count, status) == (result, None)
    assert status.GetErrorString() == message


@pytest.mark.parametrize("walk", ["node", "stack", "object_in_stack"])
@pytest.mark.parametrize("answer, printed", [
    (lambda: (_ for _ in ()).throw(RuntimeError("count form fails")), "RuntimeError: count form fails"),
    (lambda: "yes", "a 'bool' is expected not 'str'"),
], ids=["raises", "wrong_kind"])
def test_faulty_override_prints_once_and_reads_false(scene, take, capsys, answer, printed, walk):
    class Faulty(OzmAnimCurveFilter):
        def Apply(self, target, status=None):
            if isinstance(target, int):
                result = answer()
                return result, None
            return answer()

    node = make_node(scene, [make_curve(scene, [(0, 1)])])
    args = {"node": (node,), "stack": (take.stack,), "object_in_stack": (take.a, take.stack)}[walk]
    f = Faulty()
    assert OzmAnimCurveFilter.Apply(f, *args) is False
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


@pytest.mark.parametrize("cls, kinds", [
    (OzmAnimCurveFilterKeySync, ["OzmAnimStack", "OzmObject, OzmAnimStack", "OzmAnimCurveNode", "int", "OzmAnimCurve"]),
    (OzmAnimCurveFilterScale, ["OzmAnimStack", "OzmObject, OzmAnimStack", "int", "OzmAnimCurveNode", "OzmAnimCurve"]),
], ids=lambda v: v.__name__ if isinstance(v, type) else "")
def test_wrong_arguments_list_the_overloads_in_order(cls, kinds):
    with pytest.raises(TypeError) as info:
        cls().Apply("x")
    listed = [line.split("(self, ")[1].split(", OzmStatus")[0] for line in str(info.value).splitlines()[1:]]
    assert listed == kinds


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


WALKED_CLASSES = [OzmAnimCurveFilter, OzmAnimCurveFilterConstantKeyReducer, OzmAnimCurveFilterKeyReducer,
                  OzmAnimCurveFilterKeySync, OzmAnimCurveFilterResample, OzmAnimCurveFilterScale,
                  OzmAnimCurveFilterTSS]


@pytest.mark.parametrize("cls", WALKED_CLASSES, ids=lambda c: c.__name__)
def test_stack_walks_call_the_python_count_form(take, cls):
    class Counting(cls):
        def __init__(self):
            super().__init__()
            self.calls = []

        def Apply(self, target, status=None):
            self.calls.append(("Apply", target))
            return (True, None) if isinstance(target, int) else True

        def NeedApply(self, target, status=None):
            self.calls.append(("NeedApply", target))
            return (False, None) if isinstance(target, int) else False

    f = Counting()
    assert cls.Apply(f, take.stack) is True
    assert cls.Apply(f, take.a, take.stack) is True
    assert cls.NeedApply(f, take.stack) is False
    assert cls.NeedApply(f, take.b, take.stack) is False
    # Nothing reaches Python without a stack or an object.
    assert cls.Apply(f, None) is False
    assert cls.NeedApply(f, None, take.stack) is False
    assert f.calls == [("Apply", 9), ("Apply", 6), ("NeedApply", 9), ("NeedApply", 3)]
    # The walk's array is the SDK's own: the curves are untouched.
    assert all(times(c) == [k[0] for k in keys] for c, keys in zip(take.curves["b"], CHANNEL_KEYS))


def scaled(factor):
    f = OzmAnimCurveFilterScale()
    f.SetScale(factor)
    return f


def shifted(seconds):
    f = OzmAnimCurveFilterTSS()
    f.SetShift(OzmTime(int(seconds * SECOND)))
    return f


def resampled(period):
    f = OzmAnimCurveFilterResample()
    f.SetPeriodTime(OzmTime(int(period * SECOND)))
    return f


# (filter, channel looked at, its key times and values afterwards; None
# where the values are not checked)
STACK_CASES = {
    "constant_key_reducer": (OzmAnimCurveFilterConstantKeyReducer, 1, [], []),
    "bezier_fit": (OzmAnimCurveFilterKeyReducer, 0, [0, 10], [0.0, 10.0]),
    "key_sync": (OzmAnimCurveFilterKeySync, 0, [0, 3, 4, 5, 10], None),
    "resample": (lambda: resampled(2.5), 0, [0, 2.5, 5, 7.5, 10], None),
    "scale": (lambda: scaled(2.0), 0, [0, 5, 10], [0.0, 10.02, 20.0]),
    "time_shift": (lambda: shifted(1), 0, [1, 6, 11], [0.0, 5.01, 10.0]),
}


@pytest.mark.parametrize("form", ["stack", "object_in_stack"])
@pytest.mark.parametrize("case", STACK_CASES.values(), ids=STACK_CASES.keys())
def test_ready_made_filters_on_a_stack_and_an_object_in_it(take, case, form):
    make, channel, expected_times, expected_values = case
    f = make()
    status = OzmStatus()
    status.SetCode(OzmStatus.EStatusCode.eFailure, "before")
    args = (take.stack,) if form == "stack" else (take.a, take.stack)
    assert f.Apply(*args, status) is True

    filtered = ["a", "a_scaling", "b"] if form == "stack" else ["a", "a_scaling"]
    for group, curves in take.curves.items():
        curve = curves[channel]
        if group not in filtered:
            assert times(curve) == [k[0] for k in CHANNEL_KEYS[channel]]
            continue
        assert times(curve) == pytest.approx(expected_times)
        if expected_values is not None:
            assert values(curve) == pytest.approx(expected_values, abs=1e-5)
        if not expected_times:
            # A run of equal keys goes whole; the curve keeps their value.
            assert curve.Evaluate(OzmTime(2 * SECOND))[0] == pytest.approx(1.0)
    if make is STACK_CASES["time_shift"][0]:
        # The time shift's wider forms report nothing.
        assert status.GetErrorString() == "before"


def test_a_none_status_keeps_a_curve_or_a_node_in_its_own_form(scene):
    curve = make_curve(scene, [(0, 1.0), (1, 2.0)])
    channel = make_curve(scene, [(0, 3.0)])
    node = make_node(scene, [channel])
    f = scaled(2.0)
    assert f.Apply(curve, None) is True
    assert f.Apply(node, None) is True
    assert values(curve) == [2.0, 4.0]
    assert values(channel) == [6.0]
    # An object needs a stack.
    with pytest.raises(TypeError):
        f.Apply(node, None, None)
