"""Animation curves and curve nodes saved in native files and loaded back."""

import ozm
import pytest
from ozm import (
    OzmAnimCurve,
    OzmAnimCurveDef,
    OzmAnimCurveNode,
    OzmExporter,
    OzmImporter,
    OzmIOSettings,
    OzmNode,
    OzmScene,
    OzmTime,
)

Interp = OzmAnimCurveDef.EInterpolationType
Tangent = OzmAnimCurveDef.ETangentMode
Weighted = OzmAnimCurveDef.EWeightedMode

FORMS = {0: "binary", 1: "ascii"}
SECOND = 46186158000


def writer_versions():
    manager = ozm.OzmManager.Create()
    exporter = OzmExporter.Create(manager, "")
    exporter.Initialize("x.ozm", 0)
    versions = [str(v) for v in exporter.GetCurrentWritableVersions()]
    manager.Destroy()
    return versions


def t(seconds):
    return OzmTime(int(seconds * SECOND))


def build_scene(manager):
    scene = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(scene, "box")
    scene.GetRootNode().AddChild(node)
    curve_node = OzmAnimCurveNode.CreateTypedCurveNode(node.LclTranslation, scene)
    curve_node.ConnectDstProperty(node.LclTranslation)

    curves = {}
    kinds = {
        "constant": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationConstant),
        "linear": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationLinear),
        "auto": lambda c, i, v: c.KeySet(i, t(i), v),
        "user": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentUser, 0.5, -0.25,
                                         Weighted.eWeightedAll, 0.2, 0.6),
        "tcb": lambda c, i, v: c.KeySetTCB(i, t(i), v, 0.5, -0.25, 0.3),
        "break": lambda c, i, v: c.KeySet(i, t(i), v, Interp.eInterpolationCubic, Tangent.eTangentBreak, 1.5, -2.0),
    }
    for name, set_key in kinds.items():
        curve = OzmAnimCurve.Create(scene, name)
        curve.KeyModifyBegin()
        for i, value in enumerate([0.0, 2.0, -1.0, 3.0]):
            set_key(curve, i, value)
        curve.KeyModifyEnd()
        curves[name] = curve
    # A curve without keys still has a record, so it and its connections survive.
    curves["empty"] = OzmAnimCurve.Create(scene, "empty")
    for channel, name in enumerate(["auto", "user", "tcb"]):
        curve_node.ConnectToChannel(curves[name], channel)
    return scene, curves


def curves_of(scene):
    found = {}
    for i in range(scene.GetSrcObjectCount()):
        obj = scene.GetSrcObject(i)
        if isinstance(obj, OzmAnimCurve):
            found[str(obj.GetName())] = obj
    return found


def export(manager, scene, path, writer_id, version):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert ok, message


def load(path, options=None):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    for key, value in (options or {}).items():
        settings.SetBoolProp(key, value)
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    assert ok, importer.GetStatus().GetErrorString()
    return manager, scene


def keys(curve):
    out = []
    for i in range(curve.KeyGetCount()):
        key = curve.KeyGet(i)
        out.append((key.GetTime().Get(), key.GetValue(), key.GetInterpolation(), key.GetTangentMode(True)))
    return out


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
@pytest.mark.parametrize("version", writer_versions())
def test_curves_round_trip_with_equal_keys_and_values(manager, tmp_path, writer_id, version):
    scene, curves = build_scene(manager)
    path = tmp_path / "anim.ozm"
    export(manager, scene, path, writer_id, version)
    other, loaded = load(path)
    try:
        back = curves_of(loaded)
        for name, curve in curves.items():
            assert name in back, name
            twin = back[name]
            assert keys(twin) == keys(curve), name
            for step in range(40):
                time = t(step * 0.1 - 0.5)
                assert twin.Evaluate(time)[0] == pytest.approx(curve.Evaluate(time)[0], abs=1e-5), (name, step)
        box = loaded.GetRootNode().FindChild("box")
        assert box is not None
        assert box.LclTranslation.GetSrcObjectCount() == 1
        assert isinstance(box.LclTranslation.GetSrcObject(0), OzmAnimCurveNode)
    finally:
        other.Destroy()


def test_version_7100_writes_user_tangents_for_clamp_progressive_keys(manager, tmp_path):
    scene, curves = build_scene(manager)
    curve = curves["auto"]
    curve.KeySetTangentMode(1, Tangent.eTangentGenericClampProgressive)
    before = keys(curve)
    count = scene.GetSrcObjectCount()
    path = tmp_path / "old.ozm"
    export(manager, scene, path, 1, "OZM201100")
    text = path.read_text(errors="replace")
    assert "KeyVer: 4007" in text
    # The scene is unchanged: same keys, no leftover copy.
    assert keys(curve) == before
    assert scene.GetSrcObjectCount() == count
    other, loaded = load(path)
    try:
        twin = curves_of(loaded)["auto"]
        assert twin.KeyGetTangentMode(1) is Tangent.eTangentUser
        assert twin.KeyGetLeftDerivative(1) == pytest.approx(curve.EvaluateLeftDerivative(t(1))[0], abs=1e-5)
        assert twin.KeyGetRightDerivative(1) == pytest.approx(curve.EvaluateRightDerivative(t(1))[0], abs=1e-5)
    finally:
        other.Destroy()


def test_animation_off_reads_no_curves(manager, tmp_path):
    scene, _ = build_scene(manager)
    path = tmp_path / "anim.ozm"
    export(manager, scene, path, 0, writer_versions()[0])
    other, loaded = load(path, {"Import|AdvOptGrp|FileFormat|Ozm|Animation": False,
                                "Import|AdvOptGrp|FileFormat|Ozm|Audio": True})
    try:
        assert curves_of(loaded) == {}
    finally:
        other.Destroy()
