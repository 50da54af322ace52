"""BVH files between us and other BVH tools: a file we write opened by
Assimp's command line and by bvhio with the same joint tree, offsets and
per-frame rotations, a file bvhio writes read by us with the same values,
and a captured-looking take (still with small drifts, walking, still
again) read by us and by bvhio with the same root position at every
frame. Each peer's tests skip when it is missing."""

import json
import math
import shutil
import subprocess

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmScene

SOURCE = """HIERARCHY
ROOT Hips
{
  OFFSET 0 0 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT Chest
  {
    OFFSET 0 10 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    JOINT Neck
    {
      OFFSET 0 6 1
      CHANNELS 3 Zrotation Xrotation Yrotation
      End Site
      {
        OFFSET 0 4 0
      }
    }
  }
  JOINT Leg
  {
    OFFSET 3 -2 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 -8 0
    }
  }
}
MOTION
Frames: 3
Frame Time: 0.0333333
1 2 3 10 20 30 5 0 0 0 0 15 -40 10 0
1 2 4 20 25 35 10 5 0 0 5 15 -30 10 5
1 2 5 30 30 40 15 10 0 0 10 15 -20 10 10
"""
JOINTS = ["Hips", "Chest", "Neck", "Leg"]
OFFSETS = {"Chest": (0, 10, 0), "Neck": (0, 6, 1), "Leg": (3, -2, 0)}


def rotations_of(text):
    """The numbers of the frame lines of a BVH text, frame after frame."""
    lines = text.split("Frame Time:")[1].strip().splitlines()[1:]
    return [float(v) for line in lines for v in line.split()]


def round_trip(tmp_path):
    """SOURCE imported, then exported; the scene before and after."""
    source = tmp_path / "source.bvh"
    source.write_text(SOURCE)
    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        scene = OzmScene.Create(manager, "Scene")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(source), -1, settings)
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        importer.Destroy()
        hips = scene.GetRootNode().FindChild("Hips", True)
        hips.SetSelected(True)
        settings.SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3)
        settings.SetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 30.0)
        settings.SetBoolProp("Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", False)
        out = tmp_path / "out.bvh"
        exporter = OzmExporter.Create(manager, "")
        writer = manager.GetIOPluginRegistry().FindWriterIDByExtension("bvh")
        assert exporter.Initialize(str(out), writer, settings)
        assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
        exporter.Destroy()
    finally:
        manager.Destroy()
    return out


def test_we_write_what_we_read(tmp_path):
    out = round_trip(tmp_path)
    text = out.read_text()
    for name in JOINTS[1:]:
        assert f"JOINT {name}\n" in text
    assert rotations_of(text) == pytest.approx(rotations_of(SOURCE), abs=1e-3)


@pytest.mark.skipif(shutil.which("assimp") is None, reason="assimp command missing")
def test_assimp_reads_our_joint_tree(tmp_path):
    out = round_trip(tmp_path)
    target = tmp_path / "out.json"
    subprocess.run(["assimp", "export", str(out), str(target), "-fassjson"], check=True, capture_output=True)
    tree = json.loads(target.read_text())["rootnode"]
    found = {}

    def walk(node, parent):
        found[node["name"]] = (parent, node["transformation"])
        for child in node.get("children", []):
            walk(child, node["name"])

    walk(tree, None)
    assert found["Chest"][0] == "Hips" and found["Neck"][0] == "Chest" and found["Leg"][0] == "Hips"
    for name, offset in OFFSETS.items():
        matrix = found[name][1]
        # Row-major 4x4: the translation is the last column.
        assert (matrix[3], matrix[7], matrix[11]) == pytest.approx(offset, abs=1e-4), name


def test_bvhio_reads_our_file(tmp_path):
    """bvhio finds in our file the joints, offsets and per-frame rotations
    it finds in the source."""
    bvhio = pytest.importorskip("bvhio")
    out = round_trip(tmp_path)
    source = tmp_path / "source.bvh"

    def joints(path):
        return [joint for joint, _, _ in bvhio.readAsBvh(str(path)).Root.layout()]

    ours, theirs = joints(out), joints(source)
    assert [j.Name for j in ours] == [j.Name for j in theirs] == JOINTS
    for a, b in zip(ours, theirs):
        if a.Name != "Hips":  # the root's OFFSET is its rest translation, which its channels replace
            assert tuple(a.Offset) == pytest.approx(tuple(b.Offset), abs=1e-4), a.Name
        assert len(a.Keyframes) == len(b.Keyframes) == 3
        for frame, (ka, kb) in enumerate(zip(a.Keyframes, b.Keyframes)):
            qa, qb = ka.Rotation, kb.Rotation
            dot = abs(qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z)
            assert dot == pytest.approx(1.0, abs=1e-6), (a.Name, frame)


def test_we_read_what_bvhio_writes(tmp_path):
    bvhio = pytest.importorskip("bvhio")
    source = tmp_path / "source.bvh"
    source.write_text(SOURCE)
    container = bvhio.readAsBvh(str(source))
    written = tmp_path / "bvhio.bvh"
    bvhio.writeBvh(str(written), container, percision=6)
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "Scene")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(written), -1)
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        importer.Destroy()
        for name, offset in OFFSETS.items():
            node = scene.GetRootNode().FindChild(name, True)
            t = node.LclTranslation.Get()
            assert (t[0], t[1], t[2]) == pytest.approx(offset, abs=1e-4)
    finally:
        manager.Destroy()


STILL_HIERARCHY = """HIERARCHY
ROOT Hips
{
  OFFSET 0 0 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT Chest
  {
    OFFSET 0 10 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 5 0
    }
  }
}
"""


def test_a_drifting_still_take_reads_as_bvhio_reads_it(tmp_path):
    """Each step of the still stretches is below our key reducer's
    tolerance, their ends are not: the reduced curves still give bvhio's
    root position at every frame, and exactly at the first and last."""
    bvhio = pytest.importorskip("bvhio")
    xs = [9.372, 9.380, 9.388, 9.3885, 9.388, 9.3878, 9.3882, 9.388] + [9.388 + 0.5 * k for k in range(1, 17)]
    xs += [xs[-1] + step for step in (0.0002, 0.0, 0.008, 0.016)]
    frames = "".join("%.4f 90.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n" % x for x in xs)
    source = tmp_path / "stand_walk.bvh"
    source.write_text(STILL_HIERARCHY + "MOTION\nFrames: %d\nFrame Time: 0.04\n" % len(xs) + frames)
    theirs = [tuple(key.Position) for key in bvhio.readAsBvh(str(source)).Root.Keyframes]
    assert len(theirs) == len(xs)
    tolerance = ozm.OzmAnimCurveFilterConstantKeyReducer().GetValueTolerance()
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "Scene")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(source), -1, OzmIOSettings.Create(manager, "in"))
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        importer.Destroy()
        hips = scene.FindNodeByName("Hips")
        for frame, position in enumerate(theirs):
            time = ozm.OzmTime()
            time.SetSecondDouble(frame * 0.04)
            ours = hips.EvaluateLocalTranslation(time)
            allowed = 1e-4 if frame in (0, len(xs) - 1) else tolerance
            assert (ours[0], ours[1], ours[2]) == pytest.approx(position, abs=allowed), frame
    finally:
        manager.Destroy()
