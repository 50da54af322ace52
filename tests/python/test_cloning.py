"""Cloning a scene with its skinned geometry from Python."""

import itertools

import pytest

from ozm import OzmCluster, OzmGeometry, OzmLayerElement, OzmNode, OzmObject, OzmScene, OzmSkin


def test_scene_clone_carries_skinned_geometry(manager):
    scene = OzmScene.Create(manager, "scene")
    body = OzmNode.Create(scene, "body")
    bone = OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(body)
    body.AddChild(bone)
    geometry = OzmGeometry.Create(scene, "shape")
    skin = OzmSkin.Create(scene, "skin")
    cluster = OzmCluster.Create(scene, "cluster")
    body.SetNodeAttribute(geometry)
    geometry.AddDeformer(skin)
    skin.AddCluster(cluster)
    cluster.SetLink(bone)

    clone = scene.Clone()
    assert isinstance(clone, OzmScene)
    root = clone.GetRootNode()
    assert root is not None and root is not scene.GetRootNode()
    cloned_body = root.GetChild(0)
    assert cloned_body.GetName() == "body"
    cloned_geometry = cloned_body.GetNodeAttribute()
    assert isinstance(cloned_geometry, OzmGeometry) and cloned_geometry.GetName() == "shape"
    cloned_skin = cloned_geometry.GetDeformer(0)
    assert isinstance(cloned_skin, OzmSkin)
    cloned_cluster = cloned_skin.GetCluster(0)
    assert cloned_cluster.GetName() == "cluster"
    cloned_bone = cloned_body.GetChild(0)
    assert cloned_bone is not bone
    # Identity: the wrapper of the same object is the same Python object.
    assert cloned_cluster.GetLink() is cloned_bone
    # The original is untouched.
    assert scene.GetRootNode().GetChildCount() == 1
    assert cluster.GetLink() is bone


# The clones are matched in the order of their addresses, so the objects are
# made in every order: the node before or after its geometry and materials.
# Reading the material element first fills its list from the node, so the
# clone's list starts as a copy naming the original materials.
@pytest.mark.parametrize("read_first", [False, True], ids=["unread", "read_first"])
@pytest.mark.parametrize("order", ["".join(p) for p in itertools.permutations("ngab")])
def test_scene_clone_keeps_each_material_connection_once(manager, order, read_first):
    scene = OzmScene.Create(manager, "scene")
    phong = manager.FindClass("OzmSurfacePhong")
    made = {}
    for kind in order:
        if kind == "n":
            made[kind] = OzmNode.Create(scene, "nodeA")
        elif kind == "g":
            made[kind] = OzmGeometry.Create(scene, "geo")
        else:
            made[kind] = manager.CreateNewObjectFromClassId(phong, "mat" + kind.upper(), scene)
    node, geometry = made["n"], made["g"]
    scene.GetRootNode().AddChild(node)
    geometry.InitControlPoints(3)
    node.AddNodeAttribute(geometry)
    node.ConnectSrcObject(made["a"])
    node.ConnectSrcObject(made["b"])
    geometry.CreateLayer()
    element = geometry.GetLayer(0).CreateLayerElementOfType(OzmLayerElement.EType.eMaterial)
    if read_first:
        listed = element.GetDirectArray()
        assert [listed.GetAt(i).GetName() for i in range(listed.GetCount())] == ["matA", "matB"]

    clone = scene.Clone(OzmObject.ECloneType.eDeepClone)
    assert clone is not None
    cloned = clone.GetRootNode().GetChild(0)
    sources = [cloned.GetSrcObject(i) for i in range(cloned.GetSrcObjectCount())]
    assert [source.GetName() for source in sources] == ["geo", "matA", "matB"]
    originals = (made["a"], made["b"], geometry)
    assert not any(source is original for source in sources for original in originals)
    element = cloned.GetNodeAttribute().GetLayer(0).GetMaterials()
    array = element.GetDirectArray()
    assert [array.GetAt(i).GetName() for i in range(array.GetCount())] == ["matA", "matB"]
    assert not any(array.GetAt(i) is made[k] for i in range(array.GetCount()) for k in "ab")
    # The original keeps its own.
    assert [node.GetSrcObject(i).GetName() for i in range(node.GetSrcObjectCount())] == ["geo", "matA", "matB"]
