"""Cloning a scene with its skinned geometry from Python."""

from ozm import OzmCluster, OzmGeometry, OzmNode, OzmScene, OzmSkin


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
