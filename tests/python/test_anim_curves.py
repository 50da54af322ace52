import pytest

import ozm
from ozm import (OzmAnimCurve, OzmAnimCurveBase, OzmAnimCurveDef, OzmAnimCurveKey, OzmAnimCurveKeyBase,
                 OzmAnimCurveNode, OzmAnimCurveTangentInfo, OzmTime, OzmTimeSpan)

Interp = OzmAnimCurveDef.EInterpolationType
Tangent = OzmAnimCurveDef.ETangentMode
Weighted = OzmAnimCurveDef.EWeightedMode
Data = OzmAnimCurveDef.EDataIndex
INFINITE = 9223372036854775807


@pytest.fixture
def curve(manager):
    return OzmAnimCurve.Create(manager, "c")


@pytest.fixture
def scene(manager):
    return ozm.OzmScene.Create(manager, "s")


# ---------------------------------------------------------------------------
# Curves


def test_created_curve_is_an_anim_curve(manager, curve):
    assert type(curve) is OzmAnimCurve
    assert curve.GetClassId() == OzmAnimCurve.ClassId
    assert OzmAnimCurve.GetClassId(curve) == OzmAnimCurve.ClassId
    assert OzmAnimCurveBase.GetClassId(curve) == OzmAnimCurveBase.ClassId
    assert OzmAnimCurveBase.Create(manager, "x") is None
    assert OzmAnimCurve.Create(None, "x") is None
    assert OzmAnimCurveNode.Create(None, "x") is None
    with pytest.raises(TypeError, match="cannot be instantiated or sub-classed"):
        OzmAnimCurve()


@pytest.mark.parametrize("cls", [OzmAnimCurve, OzmAnimCurveNode], ids=lambda cls: cls.__name__)
def test_class_id_cannot_be_reassigned(manager, cls):
    made = cls.Create(manager, "c")
    with pytest.raises(AttributeError, match="object attribute 'ClassId' is read-only"):
        made.ClassId = OzmAnimCurveBase.ClassId
    assert cls.ClassId.GetName() == cls.__name__
    assert type(cls.Create(manager, "next")) is cls


def test_key_add_without_key_replaces_at_the_same_time(curve):
    t = OzmTime(100)
    assert curve.KeyAdd(t) == (0, 0)
    assert curve.KeyAdd(t) == (0, 0)
    assert curve.KeyGetCount() == 1
    assert curve.KeyGetValue(0) == 0.0
    assert curve.KeyGetRightTangentWeight(0) == pytest.approx(1 / 3, abs=1e-4)
    assert curve.KeyGetLeftTangentWeight(0) == pytest.approx(1 / 3, abs=1e-4)
    mode = curve.KeyGetTangentMode(0, True)
    assert isinstance(mode, Tangent) and mode.value == 8448 and mode.name == "8448"
    assert curve.KeyGetTangentMode(0) is Tangent.eTangentAuto


def test_class_qualified_calls(curve):
    curve.KeyAdd(OzmTime(5))
    assert OzmAnimCurve.KeyGetCount(curve) == curve.KeyGetCount() == 1
    assert OzmAnimCurve.KeyGetTime(curve, 0).Get() == 5
    assert OzmAnimCurveBase.KeyGetTime(curve, 0).Get() == INFINITE
    span = OzmTimeSpan(OzmTime(3), OzmTime(4))
    curve.KeyAdd(OzmTime(9))
    assert OzmAnimCurveBase.GetTimeInterval(curve, span) is False
    assert (span.GetStart().Get(), span.GetStop().Get()) == (0, 0)
    assert curve.GetTimeInterval(span) is True
    assert (span.GetStart().Get(), span.GetStop().Get()) == (5, 9)


def test_key_find_and_evaluate_return_the_hint(curve):
    assert curve.KeyFind(OzmTime(7)) == (-1.0, 0)
    assert curve.Evaluate(OzmTime(7)) == (0.0, 0)
    curve.KeyAdd(OzmTime(0))
    curve.KeyAdd(OzmTime(141120000))
    curve.KeySetValue(1, 4.0)
    value, last = curve.Evaluate(OzmTime(70560000))
    assert last in (0, 1) and 0.0 < value < 4.0
    index, last = curve.KeyFind(OzmTime(70560000))
    assert index == 0.5 and last in (0, 1)


def test_long_key_set_stores_weights_and_velocities(curve):
    curve.KeyAdd(OzmTime(0))
    curve.KeySet(0, OzmTime(0), 1.0, Interp.eInterpolationCubic, Tangent.eTangentUser, 0.0, 0.0,
                 Weighted.eWeightedAll, 0.0, 1.0, 2.0, 0.0)
    key = curve.KeyGet(0)
    assert key.GetDataFloat(Data.eRightWeight) == pytest.approx(1 / 9999)
    assert key.GetDataFloat(Data.eNextLeftWeight) == pytest.approx(9899 / 9999)
    assert key.GetDataFloat(Data.eRightVelocity) == pytest.approx(19998 / 9999)
    assert key.GetTangentWeightMode() is Weighted.eWeightedAll


def test_key_set_at_the_count_appends_and_beyond_does_nothing(curve):
    assert curve.KeySet(0, OzmTime(10), 1.0) is None
    curve.KeySetTCB(1, OzmTime(20), 2.0, 0.5)
    assert curve.KeyGetCount() == 2
    assert curve.KeyGetTangentMode(1) is Tangent.eTangentTCB
    curve.KeySet(4, OzmTime(40), 4.0)
    curve.KeySetTCB(-1, OzmTime(40), 4.0)
    assert curve.KeyGetCount() == 2
    assert curve.KeyGetTime(2).Get() == INFINITE
    assert curve.KeyGetValue(2) == 0.0
    assert curve.KeyGetInterpolation(2) is Interp.eInterpolationCubic


def test_key_set_with_a_key_writes_the_key_data_time(curve):
    curve.KeyAdd(OzmTime(5))
    assert curve.KeySet(0, OzmAnimCurveKey(OzmTime(77))) is True
    assert curve.KeyGetTime(0).Get() == 0
    curve.KeyAdd(OzmTime(50))
    assert curve.KeySet(1, OzmAnimCurveKey(OzmTime(60))) is False  # time 0 is not after key 0
    key = curve.KeyGet(1)
    key.SetTime(OzmTime(70))
    key.SetValue(3.0)
    assert curve.KeyGetValue(1) == 0.0
    assert curve.KeySet(1, key) is True
    assert (curve.KeyGetTime(1).Get(), curve.KeyGetValue(1)) == (50, 3.0)
    key.Set(OzmTime(80), 6.0)
    assert curve.KeySet(1, key) is True
    assert curve.KeyGetTime(1).Get() == 80


def test_bare_key_base_is_refused(curve):
    bare = OzmAnimCurveKeyBase()
    assert curve.KeyAdd(OzmTime(3), bare) == (-1, 0)
    assert curve.KeySet(0, bare) is False
    assert curve.KeyGetCount() == 0
    assert curve.KeyAdd(OzmTime(3), OzmAnimCurveKey(OzmTime(1), 2.0)) == (0, 0)
    assert (curve.KeyGetTime(0).Get(), curve.KeyGetValue(0)) == (3, 2.0)


@pytest.mark.parametrize("index", [-1, 0, 1, 2 ** 31 - 1])
def test_out_of_range_keys_answer_defaults(curve, index):
    curve.KeyAdd(OzmTime(1))
    if index in (0,):
        index = 1
    assert curve.KeyGetTime(index).Get() == INFINITE
    assert curve.KeyGetValue(index) == 0.0
    assert curve.KeyGetInterpolation(index) is Interp.eInterpolationCubic
    assert curve.KeyGetTangentMode(index) is Tangent.eTangentAuto
    assert curve.KeyGetConstantMode(index) is OzmAnimCurveDef.EConstantMode.eConstantStandard
    assert curve.KeyGetBreak(index) is False
    info = curve.KeyGetLeftDerivativeInfo(index)
    assert info.mWeight == pytest.approx(1 / 3) and info.mWeighted is False
    assert curve.KeyGet(index).GetTime().Get() == 0
    curve.KeySetValue(index, 5.0)
    curve.KeySetTangentMode(index, Tangent.eTangentUser)
    assert curve.KeyGetCount() == 1 and curve.KeyGetValue(0) == 0.0


def test_extrapolation(curve):
    assert curve.GetPreExtrapolation() is OzmAnimCurveBase.EExtrapolationType.eConstant
    assert curve.GetPostExtrapolationCount() == 0
    curve.SetPreExtrapolation(OzmAnimCurveBase.EExtrapolationType.eRepetition)
    assert curve.GetPreExtrapolation() is OzmAnimCurveBase.EExtrapolationType.eRepetition
    with pytest.raises(OverflowError):
        curve.SetPreExtrapolationCount(-1)
    with pytest.raises(TypeError):
        curve.SetPostExtrapolation(2)


def test_copy_from_without_keys_and_equality(manager, curve):
    curve.KeyAdd(OzmTime(1))
    curve.SetPostExtrapolation(OzmAnimCurveBase.EExtrapolationType.eKeepSlope)
    other = OzmAnimCurve.Create(manager, "c")
    other.KeyAdd(OzmTime(3))
    other.CopyFrom(curve, False)
    assert other.KeyGetCount() == 0
    assert other.GetPostExtrapolation() is OzmAnimCurveBase.EExtrapolationType.eKeepSlope
    other.KeyAdd(OzmTime(8))
    assert other == curve and not (other != curve)
    assert (curve == 5) is False


# ---------------------------------------------------------------------------
# Keys and definitions


def test_definitions():
    assert Data.eTCBBias is Data.eWeights and Data.eTCBTension is Data.eRightSlope
    assert not hasattr(OzmAnimCurveDef, "eTangentAuto")
    assert OzmAnimCurveDef.sMAX_WEIGHT == 0.9900000095367432
    assert OzmAnimCurveDef().sMIN_WEIGHT == 9.999999747378752e-05
    assert OzmAnimCurveDef.sDEFAULT_WEIGHT == 0.3333333432674408
    info = OzmAnimCurveTangentInfo()
    assert info.mWeight == 0.3333333432674408
    info.mWeighted = 2 ** 40
    assert info.mWeighted is True
    with pytest.raises(TypeError, match="a 'bool' is expected not 'str'"):
        info.mWeighted = "yes"


def test_default_key():
    key = OzmAnimCurveKey()
    assert key.GetTime().Get() == 0 and key.GetValue() == 0.0
    assert key.GetInterpolation() is Interp.eInterpolationCubic
    assert key.GetTangentMode() is Tangent.eTangentAuto
    assert key.GetTangentMode(True).value == 8448
    key = OzmAnimCurveKey(OzmTime(4), 2.5)
    assert (key.GetTime().Get(), key.GetValue()) == (4, 2.5)
    key.SetTangentWeightMode(Weighted.eWeightedNextLeft)
    key.SetTangentWeightMode(Weighted.eWeightedRight, Weighted.eWeightedRight)
    assert key.GetTangentWeightMode() is Weighted.eWeightedAll


def test_key_time_attribute_is_a_view():
    key = OzmAnimCurveKey(OzmTime(3))
    first = key.mTime
    assert key.mTime is first
    first.Set(9)
    assert key.GetTime().Get() == 9
    del key
    assert first.Get() == 9


class FixedTime(OzmAnimCurveKey):
    def GetTime(self):
        return OzmTime(1234)


class BrokenTime(OzmAnimCurveKey):
    def GetTime(self):
        raise RuntimeError("no time here")


class StringTime(OzmAnimCurveKey):
    def GetTime(self):
        return "soon"


def test_subclass_get_time_is_used_by_the_key_copy_only():
    sub = FixedTime(OzmTime(5))
    assert sub.GetTime().Get() == 1234
    assert OzmAnimCurveKeyBase.GetTime(sub).Get() == 5
    assert OzmAnimCurveKey(sub).GetTime().Get() == 1234
    assert OzmAnimCurveKeyBase(sub).GetTime().Get() == 5


@pytest.mark.parametrize("cls, message", [(BrokenTime, "no time here"), (StringTime, "OzmTime")],
                         ids=["raises", "wrong-type"])
def test_failing_get_time_gives_time_zero_and_reports(capfd, cls, message):
    copy = OzmAnimCurveKey(cls(OzmTime(5)))
    assert copy.GetTime().Get() == 0
    assert message in capfd.readouterr().err


def test_subclass_key_added_to_a_curve(curve):
    assert curve.KeyAdd(OzmTime(10), FixedTime(OzmTime(5), 1.5)) == (0, 0)
    assert curve.KeyGetValue(0) == 1.5


# ---------------------------------------------------------------------------
# Curve nodes


@pytest.fixture
def node(scene):
    n = ozm.OzmNode.Create(scene, "n")
    n.LclTranslation.Set(ozm.OzmDouble3(1.0, 2.0, 3.0))
    return n


def names(cn):
    return [cn.GetChannelName(i).Buffer() for i in range(cn.GetChannelsCount())]


def test_typed_curve_nodes(scene, node):
    t = OzmAnimCurveNode.CreateTypedCurveNode(node.LclTranslation, scene)
    assert t.GetName() == "T" and names(t) == ["X", "Y", "Z"]
    assert [t.GetChannelValue(i, 0.0) for i in range(3)] == [1.0, 2.0, 3.0]
    m = OzmAnimCurveNode.CreateTypedCurveNode(ozm.OzmProperty.Create(node, ozm.OzmDouble4x4DT, "M"), scene)
    assert "".join(names(m)) == "0123456789ABCDEF"
    flag = ozm.OzmProperty.Create(node, ozm.OzmBoolDT, "Flag")
    b = OzmAnimCurveNode.CreateTypedCurveNode(flag, scene)
    assert names(b) == ["Flag"]
    assert OzmAnimCurveNode.CreateTypedCurveNode(flag, None) is None

    assert t.AddChannel("Extra", 1.5) is True
    assert t.AddChannel("Extra", 2.5) is False
    t.ResetChannels()
    assert names(t) == ["X", "Y", "Z"]
    assert t.GetChannelIndex("") == 0 and t.GetChannelIndex(None) == 0 and t.GetChannelIndex("Q") == -1
    assert t.GetChannelName(3) == "" and t.GetChannelName(-1) == ""
    assert t.Find("TX") is t and t.Find("Lcl Translation") is t
    assert t.Find("") is None and t.Find(None) is None


def test_channel_values(manager):
    cn = OzmAnimCurveNode.Create(manager, "cn")
    assert cn.AddChannel("X", 1.0) is True and cn.GetChannelsCount() == 1
    assert cn.AddChannel("X", 2.0) is False and cn.GetChannelValue("X", 0.0) == 1.0
    assert cn.GetChannelValue("Y", 7.5) == 7.5 and cn.GetChannelValue(0, 7.5) == 1.0
    cn.SetChannelValue(None, 3.0)
    assert cn.GetChannelValue(0, 0.0) == 3.0
    assert cn.AddChannel("Label", "text") is True
    value = cn.GetChannelValue("Label", ozm.OzmString())
    assert isinstance(value, ozm.OzmString) and value == "text"
    cn.SetChannelValue(1, ozm.OzmString("other"))
    assert cn.GetChannelValue(1, ozm.OzmString("")) == "other"
    with pytest.raises(OverflowError):
        cn.GetChannelValue(-1, 0.0)
    assert cn.GetChannelValue(2 ** 32 - 1, 4.0) == 4.0
    assert cn.CreateCurve("cn", 0) is None  # belongs to no scene


def test_curves_on_channels(scene, node):
    cn = OzmAnimCurveNode.CreateTypedCurveNode(node.LclTranslation, scene)
    c1, c2 = OzmAnimCurve.Create(scene, "c1"), OzmAnimCurve.Create(scene, "c2")
    assert cn.ConnectToChannel(c1, "X") is True
    assert cn.ConnectToChannel(c2, "X", True) is True
    assert cn.GetCurve(0, 0) == c2 and cn.GetCurve(0, 0).GetName() == "c2"
    assert cn.GetCurve(0, 1).GetName() == "c1"
    assert cn.GetCurve(0, 5) is None and cn.GetCurveCount(0) == 2
    assert cn.ConnectToChannel(None, 0) is False and cn.ConnectToChannel(c1, 2 ** 32 - 1) is False
    with pytest.raises(OverflowError):
        cn.GetCurve(-1)
    assert cn.DisconnectFromChannel(c1, 0) is True and cn.DisconnectFromChannel(None, 0) is False

    assert cn.IsAnimated() is False
    c2.KeyAdd(OzmTime(10))
    assert cn.IsAnimated() is True
    span = OzmTimeSpan(OzmTime(0), OzmTime(0))
    assert cn.GetAnimationInterval(span) is False
    c2.KeyAdd(OzmTime(20))
    assert cn.GetAnimationInterval(span) is True
    assert (span.GetStart().Get(), span.GetStop().Get()) == (0, 20)

    made = cn.CreateCurve("T", "Y")
    assert type(made) is OzmAnimCurve and cn.GetCurve(1).GetName() == made.GetName()
    assert cn.CreateCurve("T", 9) is None and cn.CreateCurve("", 0) is None

    group = OzmAnimCurveNode.Create(scene, "group")
    group.ConnectSrcObject(cn)
    assert group.IsComposite() is True
    assert group.IsAnimated() is False and group.IsAnimated(True) is True


def test_shape_channel_curve(scene):
    geometry = ozm.OzmGeometry.Create(scene, "g")
    blend = ozm.OzmBlendShape.Create(scene, "bs")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "ch")
    assert blend.AddBlendShapeChannel(channel)
    geometry.AddDeformer(blend)
    layer = ozm.OzmAnimLayer.Create(scene, "layer")
    status = ozm.OzmStatus()
    assert geometry.GetShapeChannel(0, 0, layer, False, status) is None
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eSuccess
    made = geometry.GetShapeChannel(0, 0, layer, True)
    assert type(made) is OzmAnimCurve
    assert geometry.GetShapeChannel(0, 0, layer).GetName() == made.GetName()
    made.KeyAdd(OzmTime(0))
    assert geometry.GetShapeChannel(0, 0, layer).KeyGetCount() == 1
