"""A native read that stands never answers with an error: the object checks
that follow it mend the scene (a faulty skin or shape is removed or emptied)
and tell of it as a warning, in files of versions 5, 6 and 7 alike."""

import re

import ozm
import pytest
from test_native_v5 import version5_file
from test_native_v6 import CODE, load, save


def quad(scene, name):
    mesh = ozm.OzmMesh.Create(scene, "")
    mesh.InitControlPoints(4)
    for i, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1)]):
        mesh.SetControlPointAt(ozm.OzmVector4(x, y, 0, 1), i)
    mesh.BeginPolygon()
    for corner in range(4):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    node = ozm.OzmNode.Create(scene, name)
    scene.GetRootNode().AddChild(node)
    node.SetNodeAttribute(mesh)
    return mesh


def edited(manager, scene, tmp_path, writer_id, pattern, replacement):
    path = tmp_path / "scene.ozm"
    assert save(manager, scene, path, writer_id)[0]
    text, count = re.subn(pattern, replacement, path.read_text(), count=1)
    assert count == 1
    path.write_text(text)
    return path


def version5(manager, tmp_path):
    """A "Link" naming point 9 of the quad's four."""
    return version5_file(tmp_path, """\tLink: "Model::bone" {
\t\tIndexes: 2,9
\t\tWeights: 0.5,1
\t}
""")


def version6(manager, tmp_path):
    """A cluster naming point 9 of the quad's four."""
    scene = ozm.OzmScene.Create(manager, "")
    mesh = quad(scene, "quad")
    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    skin.AddCluster(cluster)
    bone = ozm.OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(bone)
    cluster.SetLink(bone)
    cluster.AddControlPointIndex(1, 1.0)
    return edited(manager, scene, tmp_path, 4, r"Indexes: 1\n", "Indexes: 9\n")


def version7(manager, tmp_path):
    """A blend-shape target naming point 9 of the quad's four."""
    scene = ozm.OzmScene.Create(manager, "")
    mesh = quad(scene, "quad")
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    mesh.AddDeformer(blend)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "channel")
    blend.AddBlendShapeChannel(channel)
    shape = ozm.OzmShape.Create(scene, "raised")
    shape.InitControlPoints(4)
    for i in range(4):
        shape.SetControlPointAt(mesh.GetControlPointAt(i), i)
    shape.SetControlPointAt(ozm.OzmVector4(1, 1, 3, 1), 2)
    channel.AddTargetShape(shape)
    return edited(manager, scene, tmp_path, 1, r"Indexes: \*1 \{\s*a: 2", "Indexes: *1 {\n a: 9")


@pytest.mark.parametrize("make, removed", [
    (version5, "Mesh(quad) [Skin(0) Cluster(0)]: Bad value in index array"),
    (version6, "Mesh(quad) [Skin(0) Cluster(0)]: Bad value in index array"),
    (version7, "Bad value in index array"),
], ids=["v5", "v6", "v7"])
def test_a_mended_object_is_a_warning_and_the_read_stands(manager, tmp_path, make, removed):
    back, scene, ok, code, message, _ = load(make(manager, tmp_path))
    try:
        assert ok, message
        assert code == CODE.eSuccess
        assert removed in message
        assert scene.FindNodeByName("quad").GetMesh() is not None
    finally:
        back.Destroy()
