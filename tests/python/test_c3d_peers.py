"""C3D files between us and ezc3d: files we write, with float and with
integer points, opened by ezc3d with the same labels, rate and points
(occluded points NaN); a file ezc3d writes with gaps read by us with
occlusion 1 there. Skipped when ezc3d is missing. ezc3d runs in a child
interpreter of its own, so that its native code never shares a process with
ours (or with the sanitizers loaded into ours)."""

import importlib.util
import json
import math
import os
import subprocess
import sys
import textwrap

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmScene

if importlib.util.find_spec("ezc3d") is None or importlib.util.find_spec("numpy") is None:
    pytest.skip("ezc3d or numpy missing", allow_module_level=True)


def ezc3d_child(script, path):
    """Runs script with ezc3d and numpy imported and the path as `path`;
    returns what it prints as JSON."""
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    prologue = "import json, sys\nimport ezc3d\nimport numpy as np\npath = sys.argv[1]\n"
    result = subprocess.run([sys.executable, "-c", prologue + textwrap.dedent(script), str(path)],
                            capture_output=True, text=True, env=env, timeout=300)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout or "null")

EXPORT = "Export|AdvOptGrp|FileFormat|Motion_Base|"
IMPORT = "Import|AdvOptGrp|FileFormat|Motion_Base|"
# Scene positions in centimetres; the second marker is occluded in frame 2.
MARKERS = {"LFHD": (1.0, 2.0, 3.0), "RFHD": (-4.5, 0.25, 12.0), "Bob:C7": (0.0, 150.0, -7.5)}
FRAMES = 4
RATE = 60.0


def seconds(value):
    time = ozm.OzmTime()
    time.SetSecondDouble(value)
    return time


def marker_scene(manager):
    scene = OzmScene.Create(manager, "Scene")
    stack = ozm.OzmAnimStack.Create(scene, "take")
    layer = ozm.OzmAnimLayer.Create(scene, "Layer0")
    stack.AddMember(layer)
    scene.ActiveAnimStackName.Set("take")
    for index, (name, position) in enumerate(MARKERS.items()):
        node = ozm.OzmNode.Create(scene, name)
        marker = ozm.OzmMarker.Create(scene, "")
        marker.SetType(ozm.OzmMarker.EType.eOptical)
        node.SetNodeAttribute(marker)
        node.LclTranslation.Set(ozm.OzmDouble3(*position))
        node.SetSelected(True)
        scene.GetRootNode().AddChild(node)
        if index == 1:
            curve = marker.GetOcclusion().GetCurve(layer, True)
            curve.KeyModifyBegin()
            for frame in range(FRAMES):
                key, _ = curve.KeyAdd(seconds(frame / RATE))
                curve.KeySet(key, seconds(frame / RATE), 1.0 if frame == 2 else 0.0,
                             ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationConstant)
            curve.KeyModifyEnd()
    return scene


def export(manager, scene, path, real):
    settings = OzmIOSettings.Create(manager, "settings")
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), -1, settings)
    assert exporter.GetExportOptions()
    settings.SetIntProp(EXPORT + "MotionFrameCount", FRAMES)
    settings.SetDoubleProp(EXPORT + "MotionFrameRate", RATE)
    settings.SetBoolProp(EXPORT + "MotionC3DRealFormat", real)
    ok = exporter.Export(scene)
    text = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert ok, text


@pytest.mark.parametrize("real", [True, False], ids=["float", "integer"])
def test_ezc3d_reads_what_we_write(tmp_path, real):
    manager = ozm.OzmManager.Create()
    try:
        path = tmp_path / "ours.c3d"
        export(manager, marker_scene(manager), path, real)
    finally:
        manager.Destroy()
    read = ezc3d_child("""
        c3d = ezc3d.c3d(path)
        point = c3d["parameters"]["POINT"]
        print(json.dumps({"labels": list(point["LABELS"]["value"]), "rate": float(point["RATE"]["value"][0]),
                          "shape": list(c3d["data"]["points"].shape),
                          "points": c3d["data"]["points"].tolist()}))
    """, path)
    assert read["labels"] == ["LFHD", "RFHD", "C7"]
    assert read["rate"] == pytest.approx(RATE)
    assert read["shape"] == [4, 3, FRAMES]
    points = read["points"]
    # The integer scale keeps a point within 0.15 mm.
    tolerance = 1e-4 if real else 0.15
    for index, (x, y, z) in enumerate(MARKERS.values()):
        for frame in range(FRAMES):
            got = [points[axis][index][frame] for axis in range(3)]
            if index == 1 and frame == 2:
                assert all(math.isnan(v) for v in got)
                continue
            assert got == pytest.approx([-10 * x, 10 * z, 10 * y], abs=tolerance)


def test_we_read_what_ezc3d_writes_with_gaps(tmp_path):
    path = tmp_path / "theirs.c3d"
    ezc3d_child("""
        c3d = ezc3d.c3d()
        c3d["parameters"]["POINT"]["RATE"]["value"] = [100.0]
        c3d["parameters"]["POINT"]["LABELS"]["value"] = ("HEAD", "KNEE")
        c3d["parameters"]["POINT"]["UNITS"]["value"] = ["mm"]
        points = np.ones((4, 2, 5))
        for frame in range(5):
            points[:3, 0, frame] = (10.0 * frame, 20.0, 30.0)
            points[:3, 1, frame] = (-5.0, 0.0, 2.5 * frame)
        points[:3, 1, 2] = np.nan
        c3d["data"]["points"] = points
        c3d.write(path)
    """, path)

    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        scene = OzmScene.Create(manager, "Scene")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, settings)
        assert importer.GetImportOptions()
        settings.SetBoolProp(IMPORT + "MotionSetOccludedToLastValidPos", False)
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        importer.Destroy()
        assert settings.GetDoubleProp(IMPORT + "MotionFrameRate", 0.0) == pytest.approx(100.0)
        reference = scene.GetRootNode().FindChild("C3D:optical")
        assert [reference.GetChild(i).GetName() for i in range(reference.GetChildCount())] == ["HEAD", "KNEE"]
        stack = scene.GetCurrentAnimationStack()
        layer = stack.GetMember(ozm.OzmCriteria.ObjectType(ozm.OzmAnimLayer.ClassId))
        knee = scene.GetRootNode().FindChild("KNEE")
        occlusion = knee.GetMarker().GetOcclusion().GetCurve(layer)
        assert [occlusion.KeyGetValue(i) for i in range(5)] == [0.0, 0.0, 1.0, 0.0, 0.0]
        head = scene.GetRootNode().FindChild("HEAD")
        # File (x, y, z) millimetres become scene (-x, z, y) centimetres.
        axes = [head.LclTranslation.GetCurve(layer, axis) for axis in "XYZ"]
        assert [curve.KeyGetValue(3) for curve in axes] == pytest.approx([-3.0, 3.0, 2.0])
        z = knee.LclTranslation.GetCurve(layer, "Y")
        assert z.KeyGetValue(4) == pytest.approx(1.0)
    finally:
        manager.Destroy()
