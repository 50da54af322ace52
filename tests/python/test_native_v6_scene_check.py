"""The scene check after a version-6 read: a cycle refuses the file, a faulty
skin is removed with its message left in the status, and "RelaxedOzmCheck"
skips all of it."""

import re

import pytest

import ozm
from test_native_v6 import load, save

RELAXED = "Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck"


def saved_text(tmp_path):
    """A version-6 text file of A > B and a skinned quad Box, as text."""
    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "")
    a = ozm.OzmNode.Create(scene, "A")
    scene.GetRootNode().AddChild(a)
    b = ozm.OzmNode.Create(scene, "B")
    a.AddChild(b)
    mesh = ozm.OzmMesh.Create(scene, "")
    mesh.InitControlPoints(4)
    mesh.BeginPolygon()
    for corner in (0, 1, 2, 3):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    box = ozm.OzmNode.Create(scene, "Box")
    scene.GetRootNode().AddChild(box)
    box.SetNodeAttribute(mesh)
    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    skin.AddCluster(cluster)
    cluster.SetLink(b)
    cluster.AddControlPointIndex(1, 1.0)
    path = tmp_path / "scene.ozm"
    assert save(manager, scene, path, 4)[0]
    manager.Destroy()
    return path, path.read_text()


def add_cycle(text):
    return text.replace("Connections:  {\n", 'Connections:  {\n\tConnect: "OO", "Model::A", "Model::B"\n', 1)


def point_past_the_mesh(text):
    edited, count = re.subn(r"Indexes: 1\n", "Indexes: 9\n", text, count=1)
    assert count == 1
    return edited


def skins(scene):
    return scene.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(ozm.OzmSkin.ClassId))


@pytest.mark.parametrize("relaxed", [False, True], ids=["strict", "relaxed"])
def test_a_cycle_is_refused_unless_relaxed(tmp_path, relaxed):
    path, text = saved_text(tmp_path)
    path.write_text(add_cycle(text))
    manager, _, ok, code, message, _ = load(path, {RELAXED: relaxed})
    manager.Destroy()
    if relaxed:
        assert ok, message
    else:
        assert not ok
        assert message == "Cycle(s) detected in the scene graph: " + str(path)


@pytest.mark.parametrize("relaxed", [False, True], ids=["strict", "relaxed"])
def test_a_faulty_skin_is_removed_with_its_message_and_the_read_stands(tmp_path, relaxed):
    path, text = saved_text(tmp_path)
    path.write_text(point_past_the_mesh(text))
    manager, scene, ok, code, message, _ = load(path, {RELAXED: relaxed})
    try:
        assert ok, message
        if relaxed:
            assert skins(scene) == 1
        else:
            assert skins(scene) == 0
            assert message == "Mesh(Box) [Skin(0) Cluster(0)]: Bad value in index array"
    finally:
        manager.Destroy()


def test_a_clean_file_reads_without_a_status(tmp_path):
    path, _ = saved_text(tmp_path)
    manager, scene, ok, code, message, _ = load(path)
    manager.Destroy()
    assert ok and code == ozm.OzmStatus.EStatusCode.eSuccess and message == ""
