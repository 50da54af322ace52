"""Archives written by bpy (Blender as a module, PyPI bpy==4.2.0) imported
through OzmImporter: positions, faces and transform values as bpy stored
them (Y up), and a shape-key deformation read through the vertex cache.
Skipped when bpy is not installed."""

import importlib.util
import os
import subprocess
import sys

import pytest

import ozm

pytestmark = pytest.mark.skipif(importlib.util.find_spec("bpy") is None, reason="bpy is not installed")

# One run of Blender writes every archive the tests read.
WRITER = r"""
import sys
import bpy

out = sys.argv[1]

def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.frame_start, scene.frame_end = 1, 3

# A static cube moved, turned a quarter about Z and scaled.
reset()
bpy.ops.mesh.primitive_cube_add(size=2, location=(1, 2, 3), rotation=(0, 0, 1.5707963267948966))
cube = bpy.context.active_object
cube.name = "Box"
cube.data.name = "Box"
cube.scale = (1, 2, 1)
bpy.ops.wm.alembic_export(filepath=out + "/static.abc", start=1, end=1)

# A transform moving along X over three frames.
reset()
bpy.ops.mesh.primitive_plane_add(size=2)
plane = bpy.context.active_object
plane.name = "Mover"
for frame, x in ((1, 0.0), (2, 2.0), (3, 4.0)):
    plane.location = (x, 0, 0)
    plane.keyframe_insert("location", frame=frame)
bpy.ops.wm.alembic_export(filepath=out + "/moving.abc", start=1, end=3)

# A plane deformed by a shape key.
reset()
bpy.ops.mesh.primitive_plane_add(size=2)
plane = bpy.context.active_object
plane.name = "Wave"
plane.data.name = "Wave"
plane.shape_key_add(name="Basis")
key = plane.shape_key_add(name="Up")
for v in key.data:
    v.co.z += 1.0
key.value = 0.0
key.keyframe_insert("value", frame=1)
key.value = 1.0
key.keyframe_insert("value", frame=3)
bpy.ops.wm.alembic_export(filepath=out + "/wave.abc", start=1, end=3)
"""


@pytest.fixture(scope="module")
def archives(tmp_path_factory):
    out = tmp_path_factory.mktemp("bpy")
    done = subprocess.run([sys.executable, "-c", WRITER, str(out)], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    return out


def import_abc(manager, path):
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    ok = importer.Initialize(str(path)) and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    assert ok, text
    return scene


def triple(value):
    return tuple(round(float(value[i]), 5) + 0.0 for i in range(3))


def test_static_cube_positions_faces_and_transform(manager, archives):
    scene = import_abc(manager, archives / "static.abc")
    box = scene.GetRootNode().FindChild("Box")
    # Blender's (x, y, z) is stored as (x, z, -y): a turn about Z becomes
    # one about Y.
    assert triple(box.LclTranslation.Get()) == (1, 3, -2)
    assert triple(box.LclRotation.Get()) == (0, 90, 0)
    assert triple(box.LclScaling.Get()) == (1, 1, 2)
    # Object and mesh share the name: two nodes of one name.
    shape = box.GetChild(0)
    assert shape.GetName() == "Box"
    mesh = shape.GetMesh()
    points = {triple(mesh.GetControlPointAt(i)) for i in range(mesh.GetControlPointsCount())}
    assert points == {(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)}
    assert mesh.GetPolygonCount() == 6 and all(mesh.GetPolygonSize(p) == 4 for p in range(6))
    # Each face is a side of the cube: its corners share one coordinate.
    for p in range(6):
        corners = [triple(mesh.GetControlPointAt(mesh.GetPolygonVertex(p, c))) for c in range(4)]
        assert any(len({c[axis] for c in corners}) == 1 for axis in range(3))
    assert mesh.GetElementUVCount() == 1
    assert scene.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId)) == 0


def test_animated_transform_values(manager, archives):
    scene = import_abc(manager, archives / "moving.abc")
    mover = scene.GetRootNode().FindChild("Mover")
    layer = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0).GetMember(0)
    curve = mover.LclTranslation.GetCurve(layer, "X")
    values = [round(curve.KeyGetValue(k), 4) for k in range(curve.KeyGetCount())]
    assert values == [0.0, 2.0, 4.0]
    frame = 5880000
    assert [curve.KeyGetTime(k).Get() for k in range(3)] == [frame, 2 * frame, 3 * frame]
    assert mover.LclRotation.GetCurve(layer, "X") is None


def test_shape_key_deformation_reaches_the_cache(manager, archives):
    scene = import_abc(manager, archives / "wave.abc")
    cache = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId), 0)
    assert cache.GetName() == "wave.abcCache"
    mesh = scene.GetRootNode().FindChild("Wave").GetChild(0).GetMesh()
    deformers = [mesh.GetDeformer(i) for i in range(mesh.GetDeformerCount())]
    channels = [d.Channel.Get().Buffer() for d in deformers]
    assert "/Wave/Wave[P]" in channels
    position = deformers[channels.index("/Wave/Wave[P]")]
    assert position.Type.Get().value == 0
    assert cache.OpenFileForRead()
    index = cache.GetChannelIndex("/Wave/Wave[P]")
    assert index >= 0
    assert cache.GetChannelSampleCount(index) == (True, 3)
    name = ozm.OzmString()
    assert cache.GetChannelName(index, name) and name.Buffer() == "P"
    cache.CloseFile()
