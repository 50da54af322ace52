"""Poses, selection nodes and selection sets from Python, with the arrays
their look-ups fill."""

import ozm
import pytest
from ozm import (IntArray, OzmMatrix, OzmNameHandler, OzmNode, OzmNodeArray, OzmObjectArray, OzmPose, OzmPoseArray,
                 OzmScene, OzmSelectionNode, OzmSelectionNodeArray, OzmSelectionSet)


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


def shifted(x):
    m = OzmMatrix()
    m.Set(3, 0, x)
    return m


def test_pose_entries(scene):
    pose = OzmPose.Create(scene, "pose")
    node = OzmNode.Create(scene, "n")
    assert (pose.IsRestPose(), pose.IsBindPose(), pose.GetCount()) == (True, False, 0)
    assert pose.Add(node, shifted(1)) == 0
    assert pose.Add(node, shifted(2)) == 0
    assert pose.GetMatrix(0) == shifted(1)
    assert pose.Add(node, shifted(2), False, False) == -1
    assert pose.Add(None, shifted(1)) == -1
    copy = pose.GetMatrix(0)
    copy.Set(0, 0, 9.0)
    assert pose.GetMatrix(0) == shifted(1)
    assert pose.GetMatrix(5) == OzmMatrix() and pose.GetNode(5) is None and not pose.IsLocalMatrix(5)
    pose.Remove(5)
    pose.Remove(-1)
    assert pose.GetCount() == 1
    assert pose.GetNodeName(0).GetCurrentName() == "n"


def test_pose_find_takes_a_one_character_mask(scene):
    pose = OzmPose.Create(scene, "pose")
    node = OzmNode.Create(scene, "n")
    pose.Add(node, OzmMatrix())
    handler = OzmNameHandler("Model::n")
    assert pose.Find(node) == 0
    assert pose.Find(handler) == 0
    assert pose.Find(handler, chr(OzmPose.eCurrentNameComponent)) == 0
    assert pose.Find(handler, b"\x00") == -1
    with pytest.raises(TypeError):
        pose.Find(handler, OzmPose.eCurrentNameComponent)


def test_poses_containing_append(manager, scene):
    node = OzmNode.Create(scene, "n")
    for name in ("one", "two"):
        OzmPose.Create(scene, name).Add(node, OzmMatrix())
    poses, indexes = OzmPoseArray(), IntArray()
    assert OzmPose.GetPosesContaining(scene, node, poses, indexes)
    assert OzmPose.GetPosesContaining(manager, node, poses, indexes)
    assert [p.GetName() for p in poses] == ["one", "two", "one", "two"]
    assert OzmPose.GetBindPoseContaining(scene, node, poses, indexes) is False
    assert not OzmPose.IsValidBindPoseVerbose(poses[0], node, OzmNodeArray(), OzmNodeArray(), OzmNodeArray(),
                                              OzmNodeArray())
    with pytest.raises(IndexError, match="sequence index out of range"):
        poses[-1]
    with pytest.raises(TypeError):
        len(poses)


def test_selection_node_index_arrays_are_live_views(scene):
    node = OzmSelectionNode.Create(scene, "partial")
    assert not node.IsValid() and node.GetSelectionObject() is None and not node.mIsTheNodeInSet
    view = node.mVertexIndexArray
    view.Add(7)
    assert node.mVertexIndexArray.GetAt(0) == 7 and node.mVertexIndexArray is view
    given = IntArray()
    for value in (1, 2, 3):
        given.Add(value)
    node.mEdgeIndexArray = given
    given.Add(4)
    assert [node.mEdgeIndexArray.GetAt(i) for i in range(node.mEdgeIndexArray.GetCount())] == [1, 2, 3]
    node.mIsTheNodeInSet = 5
    assert node.mIsTheNodeInSet is True
    for bad in ("yes", None):
        with pytest.raises(TypeError):
            node.mIsTheNodeInSet = bad
        with pytest.raises(TypeError):
            node.mPolygonIndexArray = bad


def test_selection_set_members_and_component_selections(scene):
    target = OzmNode.Create(scene, "target")
    node = OzmSelectionNode.Create(scene, "partial")
    assert node.SetSelectionObject(target) and node.GetSelectionObject() == target
    node.mPolygonIndexArray.Add(6)
    selection = OzmSelectionSet.Create(scene, "set")
    selection.AddMember(node)
    selection.AddMember(target)
    nodes, objects = OzmSelectionNodeArray(), OzmObjectArray()
    selection.GetSelectionNodesAndDirectObjects(nodes, objects)
    assert [n.GetName() for n in nodes] == ["partial"] and [o.GetName() for o in objects] == ["target"]
    found = IntArray()
    OzmSelectionSet.Create(scene, "other").GetFaceSelection(target, found)
    assert found.GetCount() == 1 and found.GetAt(0) == 6
    untouched = OzmNode.Create(scene, "untouched")
    selection.GetVertexSelection(untouched, found)
    assert found.GetAt(0) == 6
    assert not node.SetSelectionObject(None) and not node.IsValid()
