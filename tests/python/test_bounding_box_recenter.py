"""Undeformed bounding boxes of nodes and scenes, and re-centring a scene on
its box."""

import pytest

import ozm
from ozm import OzmDouble3, OzmGeometryConverter, OzmMesh, OzmNode, OzmScene, OzmVector4 as V4

SRC = OzmNode.EPivotSet.eSourcePivot
BIG = 1.7976931348623157e308


def vec(v, n=4):
    return [v[i] for i in range(n)]


def box_mesh(container, low, high, name="box"):
    """A mesh whose control points are the two corners of a box."""
    mesh = OzmMesh.Create(container, name)
    mesh.InitControlPoints(3)
    for i, p in enumerate([low, high, low]):
        mesh.SetControlPointAt(V4(*p), i)
    mesh.BeginPolygon()
    for corner in range(3):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    return mesh


def box_node(scene, name, low, high, parent=None):
    node = OzmNode.Create(scene, name)
    (parent or scene.GetRootNode()).AddChild(node)
    node.SetNodeAttribute(box_mesh(scene, low, high, name + "Mesh"))
    return node


def scene_box(scene, selected=False):
    mn, mx, c = V4(7, 7, 7, 7), V4(8, 8, 8, 8), V4(9, 9, 9, 9)
    result = scene.ComputeBoundingBoxMinMaxCenter(mn, mx, c, selected)
    return result, vec(mn), vec(mx), vec(c)


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


def test_node_box_goes_through_geometric_then_global_transform(scene):
    node = box_node(scene, "n", (0, 0, 0), (1, 2, 3))
    node.SetGeometricScaling(SRC, V4(2, 2, 2))
    node.SetGeometricTranslation(SRC, V4(1, 0, 0))
    node.LclTranslation.Set(OzmDouble3(10, 0, 0))
    node.LclRotation.Set(OzmDouble3(0, 0, 90))
    # A second mesh on the same node widens the box with the same matrix.
    node.AddNodeAttribute(box_mesh(scene, (0, 0, 0), (0, 0, -1), "second"))
    mn, mx, c = V4(), V4(), V4()
    assert node.EvaluateGlobalBoundingBoxMinMaxCenter(mn, mx, c) is True
    # Scaled by 2, moved by 1 along x, turned a quarter about z, moved by 10.
    assert vec(mn) == pytest.approx([6, 1, -2, 0])
    assert vec(mx) == pytest.approx([10, 3, 6, 0])
    assert vec(c) == pytest.approx([8, 2, 2, 0])


def test_node_box_skips_meshes_without_points(scene):
    node = OzmNode.Create(scene, "n")
    node.SetNodeAttribute(OzmMesh.Create(scene, "empty"))
    low, high, center = V4(1, 1, 1), V4(1, 1, 1), V4(1, 1, 1)
    assert node.EvaluateGlobalBoundingBoxMinMaxCenter(low, high, center) is False
    assert vec(low) == [BIG, BIG, BIG, 0] and vec(high) == [-BIG, -BIG, -BIG, 0] and vec(center) == [0] * 4


def test_scene_box_over_shown_nodes(scene):
    a = box_node(scene, "a", (0, 0, 0), (1, 1, 1))
    b = box_node(scene, "b", (2, 2, 2), (3, 3, 3))
    assert scene_box(scene) == (True, [0, 0, 0, 0], [3, 3, 3, 0], [1.5, 1.5, 1.5, 0])
    # Member nodes, not a walk from the root: a node under no parent counts.
    loose = box_node(scene, "c", (-5, 0, 0), (-4, 0, 0))
    scene.GetRootNode().RemoveChild(loose)
    assert scene_box(scene)[1][0] == -5
    loose.Show.Set(False)
    assert scene_box(scene)[1][0] == 0
    # Only the selected ones.
    b.SetSelected(True)
    assert scene_box(scene, True) == (True, [2, 2, 2, 0], [3, 3, 3, 0], [2.5, 2.5, 2.5, 0])
    # Candidates but no box: false at the extremes.
    b.SetSelected(False)
    a.SetSelected(True)
    a.RemoveNodeAttribute(a.GetNodeAttribute())
    assert scene_box(scene, True) == (False, [BIG, BIG, BIG, 0], [-BIG, -BIG, -BIG, 0], [0, 0, 0, 0])


def test_scene_box_without_candidates_leaves_the_vectors(scene):
    for node in (scene.GetRootNode(), box_node(scene, "a", (0, 0, 0), (1, 1, 1))):
        node.Show.Set(False)
    assert scene_box(scene) == (False, [7] * 4, [8] * 4, [9] * 4)


def children(node):
    return [node.GetChild(i).GetName() for i in range(node.GetChildCount())]


@pytest.mark.parametrize("low, high, threshold, moved", [
    pytest.param((10, 0, 0), (12, 0, 0), 0.5, True, id="off-centre"),
    pytest.param((10, 0, 0), (12, 0, 0), 20, False, id="below-threshold"),
    pytest.param((10, 0, 0), (12, 0, 0), 11, True, id="threshold-equal"),
    pytest.param((-1, -1, -1), (1, 1, 1), 0, True, id="centred-zero-threshold"),
    pytest.param((1.5e308, 0, 0), (1.7e308, 0, 0), 0, False, id="centre-not-finite"),
])
def test_recenter(manager, scene, low, high, threshold, moved):
    node = box_node(scene, "mesh", low, high)
    other = OzmNode.Create(scene, "empty")
    scene.GetRootNode().AddChild(other)
    root = scene.GetRootNode()
    count = scene.GetNodeCount()
    assert OzmGeometryConverter(manager).RecenterSceneToWorldCenter(scene, threshold) is moved
    if not moved:
        assert children(root) == ["mesh", "empty"] and scene.GetNodeCount() == count
        return
    assert children(root) == ["Re-center Root Node"]
    inserted = root.GetChild(0)
    assert children(inserted) == ["mesh", "empty"]
    centre = [(lo + hi) / 2 for lo, hi in zip(low, high)]
    assert list(inserted.LclTranslation.Get()) == [-x + 0.0 for x in centre]
    # The box moved to the origin; the node keeps its own transform.
    result, mn, mx, _ = scene_box(scene)
    assert result and [(a + b) / 2 for a, b in zip(mn[:3], mx[:3])] == pytest.approx([0, 0, 0])
    assert list(node.LclTranslation.Get()) == [0, 0, 0]


def test_recenter_refusals(manager, scene):
    converter = OzmGeometryConverter(manager)
    assert converter.RecenterSceneToWorldCenter(None, 0) is False
    # A root without children.
    assert converter.RecenterSceneToWorldCenter(scene, 0) is False
    # Children but no box.
    scene.GetRootNode().AddChild(OzmNode.Create(scene, "bare"))
    assert converter.RecenterSceneToWorldCenter(scene, 0) is False
    assert children(scene.GetRootNode()) == ["bare"]
    # Twice: a second level above the first.
    box_node(scene, "mesh", (4, 0, 0), (6, 0, 0))
    assert converter.RecenterSceneToWorldCenter(scene, 0)
    assert converter.RecenterSceneToWorldCenter(scene, 0)
    outer = scene.GetRootNode().GetChild(0)
    assert outer.GetName() == "Re-center Root Node" and children(outer) == ["Re-center Root Node"]
    assert list(outer.LclTranslation.Get()) == [0, 0, 0]
