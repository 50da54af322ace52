import pytest

import ozm
from ozm import (OzmDocumentInfo, OzmGlobalSettings, OzmNode, OzmNodeArray, OzmNull, OzmObject, OzmScene,
                 OzmSceneReference, OzmString, OzmTime, OzmVector4)


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "Scene")


def build_tree(scene, manager):
    """root - a - b - c, with a null on b and a skeleton on c."""
    root = scene.GetRootNode()
    a, b, c = (OzmNode.Create(scene, name) for name in "abc")
    root.AddChild(a)
    a.AddChild(b)
    b.AddChild(c)
    b.AddNodeAttribute(OzmNull.Create(scene, "null"))
    c.AddNodeAttribute(ozm.OzmSkeleton.Create(scene, "bone"))
    return a, b, c


def test_new_scene(manager, scene):
    assert type(scene) is OzmScene and isinstance(scene, ozm.OzmDocument)
    root = scene.GetRootNode()
    assert type(root) is OzmNode and root.GetName() == "RootNode"
    assert scene.GetNodeCount() == 1 and scene.GetNode(0) is root
    assert scene.GetNode(1) is None and scene.GetNode(-1) is None
    settings = scene.GetGlobalSettings()
    assert type(settings) is OzmGlobalSettings and settings.GetName() == "GlobalSettings"
    assert scene.GetClassId().GetName() == "OzmScene"
    assert OzmScene.Create(None, "x") is None


def test_nodes_by_name_and_membership(manager, scene):
    a, b, c = build_tree(scene, manager)
    assert scene.GetNodeCount() == 4
    assert [scene.GetNode(i) for i in range(4)] == [scene.GetRootNode(), a, b, c]
    assert scene.FindNodeByName("b") is b
    assert scene.FindNodeByName(OzmString("RootNode")) is scene.GetRootNode()
    assert scene.FindNodeByName("nothing") is None
    with pytest.raises(TypeError):
        scene.FindNodeByName(None)
    loose = OzmNode.Create(manager, "loose")
    assert scene.AddNode(loose) and scene.GetNodeCount() == 5
    assert scene.RemoveNode(loose) and scene.GetNodeCount() == 4
    assert scene.AddNode(None) is False and scene.RemoveNode(None) is False
    assert a.GetScene() is scene and loose.GetScene() is None


def test_scene_info(manager, scene):
    info = OzmDocumentInfo.Create(manager, "info")
    scene.SetSceneInfo(info)
    assert scene.GetSceneInfo() is info
    scene.SetSceneInfo(info)  # setting it again keeps it alive
    assert scene.GetSceneInfo() is info and info.GetName() == "info"
    scene.SetSceneInfo(None)
    assert scene.GetSceneInfo() is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        info.GetName()


@pytest.mark.parametrize("unbound", [False, True], ids=["method", "unbound"])
def test_clear_keeps_the_scene_consistent(manager, scene, unbound):
    a, b, c = build_tree(scene, manager)
    null = b.GetNodeAttribute()
    settings = scene.GetGlobalSettings()
    root = scene.GetRootNode()
    translation = c.LclTranslation
    if unbound:
        OzmScene.Clear(scene)
    else:
        scene.Clear()
    assert scene.GetNodeCount() == 1 and scene.GetRootNode() is root
    assert root.GetChildCount() == 0
    for gone in (a, b, c, null, settings, translation):
        with pytest.raises(RuntimeError, match="has been deleted"):
            gone.GetName()
    fresh = scene.GetGlobalSettings()
    assert type(fresh) is OzmGlobalSettings and fresh.GetName() == "GlobalSettings"
    # The scene works as new afterwards.
    d = OzmNode.Create(scene, "d")
    assert root.AddChild(d) and scene.FindNodeByName("d") is d


def test_destroying_the_scene_detaches_its_nodes(manager, scene):
    a, b, c = build_tree(scene, manager)
    root = scene.GetRootNode()
    settings = scene.GetGlobalSettings()
    scene.Destroy(True)
    for gone in (scene, root, a, b, c, settings):
        with pytest.raises(RuntimeError, match="has been deleted"):
            gone.GetName()


def test_destroying_the_manager_detaches_everything(scene):
    manager = ozm.OzmManager.Create()
    other = OzmScene.Create(manager, "other")
    node = OzmNode.Create(other, "n")
    other.GetRootNode().AddChild(node)
    manager.Destroy()
    for gone in (other, node):
        with pytest.raises(RuntimeError, match="has been deleted"):
            gone.GetName()


def test_node_array(manager, scene):
    a, b, c = build_tree(scene, manager)
    nodes = OzmNodeArray()
    assert nodes.Add(a) == 0 and nodes.Add(b) == 1 and nodes.Add(None) == 2
    assert nodes.GetAt(0) is a and nodes.GetAt(2) is None and nodes.Find(b) == 1
    with pytest.raises(IndexError):
        nodes.GetAt(3)
    with pytest.raises(TypeError):
        nodes.Add(OzmObject.Create(manager, "not a node"))


def test_scene_reference(manager):
    reference = OzmSceneReference.Create(manager, "ref")
    assert type(reference) is OzmSceneReference
    assert reference.GetClassId().GetName() == "OzmSceneReference"
    expected = [("ReferenceFilePath", "OzmPropertyString"), ("ReferenceNameSpace", "OzmPropertyString"),
                ("ReferenceNodeName", "OzmPropertyString"), ("ReferenceDepth", "OzmPropertyInteger1"),
                ("IsLoaded", "OzmPropertyBool1"), ("IsLocked", "OzmPropertyBool1"),
                ("IsOriginalProxy", "OzmPropertyBool1"), ("IsActiveProxy", "OzmPropertyBool1"),
                ("ProxyManagerName", "OzmPropertyString"), ("ProxyTag", "OzmPropertyString")]
    for name, cls in expected:
        attribute = getattr(reference, name)
        assert type(attribute) is getattr(ozm, cls) and attribute is getattr(reference, name)
        assert attribute.GetName() == name
    assert reference.ReferenceFilePath.Set(OzmString("/tmp/other.ozm"))
    assert reference.ReferenceFilePath.Get() == "/tmp/other.ozm"
    with pytest.raises(TypeError):
        reference.ReferenceDepth = reference.IsLoaded
