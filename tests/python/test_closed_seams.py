"""Operations that reach across layers from Python: a pivot-set reset
clearing the pivot of a node's geometry, bind poses checked against the
skins of their nodes, and the connection order of saved scenes with
characters."""

import pytest

from ozm import (OzmAMatrix, OzmCharacter, OzmCluster, OzmControlSetPlug, OzmExporter, OzmLight, OzmMatrix, OzmMesh,
                 OzmNode, OzmNodeArray, OzmPose, OzmScene, OzmSkeleton, OzmSkin, OzmStatus, OzmVector4)


def translation(x, y, z):
    m = OzmAMatrix()
    m.SetT(OzmVector4(x, y, z))
    return m


def pivot_of(geometry):
    return geometry.GetPivot(OzmAMatrix())


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


def add(scene, name, parent):
    node = OzmNode.Create(scene, name)
    parent.AddChild(node)
    return node


def test_reset_pivot_set_clears_the_pivots_of_the_geometries_below(scene):
    top = add(scene, "top", scene.GetRootNode())
    child = add(scene, "child", top)
    lit = add(scene, "lit", top)
    meshes = []
    for node in (top, child):
        mesh = OzmMesh.Create(scene, node.GetName())
        mesh.SetPivot(translation(1, 2, 3))
        node.SetNodeAttribute(mesh)
        meshes.append(mesh)
    # A mesh behind a light is not the node's geometry.
    lit.SetNodeAttribute(OzmLight.Create(scene, "light"))
    hidden = OzmMesh.Create(scene, "hidden")
    hidden.SetPivot(translation(1, 2, 3))
    lit.AddNodeAttribute(hidden)

    top.ResetPivotSet(OzmNode.EPivotSet.eDestinationPivot)
    assert all(pivot_of(mesh).IsIdentity() for mesh in meshes)
    assert pivot_of(hidden) == translation(1, 2, 3)


@pytest.fixture
def rig(scene):
    """root -> rig -> hips -> arm (skeletons); root -> body, a mesh whose skin
    has one cluster linked to arm, bound with body at (0, 1, 0) and arm at
    (1, 2, 3)."""
    nodes = {"rig": add(scene, "rig", scene.GetRootNode())}
    nodes["hips"] = add(scene, "hips", nodes["rig"])
    nodes["arm"] = add(scene, "arm", nodes["hips"])
    for name in ("hips", "arm"):
        nodes[name].SetNodeAttribute(OzmSkeleton.Create(scene, name + "Bone"))
    nodes["body"] = add(scene, "body", scene.GetRootNode())
    mesh = OzmMesh.Create(scene, "bodyMesh")
    nodes["body"].SetNodeAttribute(mesh)
    skin = OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = OzmCluster.Create(scene, "cluster")
    cluster.SetLink(nodes["arm"])
    cluster.SetTransformMatrix(translation(0, 1, 0))
    cluster.SetTransformLinkMatrix(translation(1, 2, 3))
    skin.AddCluster(cluster)
    return nodes


def bind_pose(scene, rig, entries):
    pose = OzmPose.Create(scene, "bind")
    pose.SetIsBindPose(True)
    for name, matrix in entries:
        pose.Add(rig[name], OzmMatrix(matrix))
    return pose


def verbose(scene, pose):
    arrays = [OzmNodeArray() for _ in range(4)]
    status = OzmStatus()
    ok = pose.IsValidBindPoseVerbose(scene.GetRootNode(), *arrays, 0.0001, status)
    return ok, status.GetErrorString(), [[node.GetName() for node in array] for array in arrays]


@pytest.mark.parametrize("entries, message, found", [
    pytest.param([("body", translation(5, 1, 0)), ("hips", OzmAMatrix()), ("arm", translation(6, 2, 3))],
                 "", [[], [], [], []], id="agreeing"),
    pytest.param([("body", translation(0, 1, 0)), ("hips", OzmAMatrix()), ("arm", translation(1.01, 2, 3))],
                 "The relative matrices do not match", [[], [], [], ["arm"]], id="matrix-off"),
    # The status keeps the last fault the verbose check met.
    pytest.param([("body", translation(0, 1, 0))], "Not all the deformers parents are stored in this BindPose",
                 [[], ["arm"], ["hips", "rig"], []], id="link-and-ancestors-missing"),
])
def test_bind_poses_are_checked_against_the_skins_of_their_nodes(scene, rig, entries, message, found):
    ok, text, arrays = verbose(scene, bind_pose(scene, rig, entries))
    assert ok is (message == "")
    assert arrays == found
    if message:
        assert text == message


def test_saved_scenes_list_plug_and_character_connections_first(manager, scene, tmp_path):
    early = add(scene, "Early", scene.GetRootNode())
    hero = OzmCharacter.Create(scene, "Hero")
    hero.ConnectSrcObject(add(scene, "HeroInput", scene.GetRootNode()))
    plug = OzmControlSetPlug.Create(scene, "Plug")
    plug.ConnectSrcObject(add(scene, "PlugInput", scene.GetRootNode()))
    assert early is not None

    path = tmp_path / "scene.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 1)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    text = path.read_text(encoding="utf-8", errors="replace")
    connections = text[text.index("Connections:"):]
    order = [connections.index(comment) for comment in (";Model::PlugInput, ControlSetPlug::Plug",
                                                         ";Model::HeroInput, Constraint::Hero",
                                                         ";Model::Early, Model::RootNode")]
    assert order == sorted(order)
