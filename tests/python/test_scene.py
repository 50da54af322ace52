import pytest

import ozm
from ozm import (OzmDocumentInfo, OzmDouble3, OzmGlobalSettings, OzmNode, OzmNodeArray, OzmNull, OzmObject,
                 OzmScene, OzmSceneReference, OzmString, OzmTime, OzmVector4)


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


def gone(*wrappers):
    """Each wrapper raises on use: its object (or record) was freed."""
    for wrapper in wrappers:
        with pytest.raises(RuntimeError, match="has been deleted"):
            if isinstance(wrapper, ozm.OzmAMatrix):
                wrapper.GetT()
            elif isinstance(wrapper, OzmVector4):
                wrapper[0]
            else:
                wrapper.GetName()


def x_of(node):
    return node.EvaluateGlobalTransform().GetT()[0]


def evaluator_of(scene):
    members = [scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())]
    return next(m for m in members if m.GetName() == "OzmSdkSceneEvaluator")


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


def test_global_settings_equal_themselves_until_changed(manager, scene):
    settings = scene.GetGlobalSettings()
    other = OzmScene.Create(manager, "other").GetGlobalSettings()
    assert settings == settings and settings == scene.GetGlobalSettings() and settings == other
    settings.SetSystemUnit(ozm.OzmSystemUnit.m)
    assert settings == settings and settings != other
    other.SetSystemUnit(ozm.OzmSystemUnit.m)
    assert settings == other


@pytest.mark.parametrize("unbound", [False, True], ids=["method", "unbound"])
def test_clear_keeps_the_scene_consistent(manager, scene, unbound):
    a, b, c = build_tree(scene, manager)
    null = b.GetNodeAttribute()
    settings = scene.GetGlobalSettings()
    root = scene.GetRootNode()
    translation = c.LclTranslation
    info = scene.GetSceneInfo()
    evaluator = evaluator_of(scene)
    if unbound:
        OzmScene.Clear(scene)
    else:
        scene.Clear()
    assert scene.GetNodeCount() == 1 and scene.GetRootNode() is root
    assert root.GetChildCount() == 0
    gone(a, b, c, null, settings, translation, info)
    assert scene.GetSceneInfo() is None
    # The evaluator stays, a member again.
    assert evaluator_of(scene) is evaluator and evaluator.GetName() == "OzmSdkSceneEvaluator"
    fresh = scene.GetGlobalSettings()
    assert type(fresh) is OzmGlobalSettings and fresh.GetName() == "GlobalSettings"
    # The scene works as new afterwards.
    d = OzmNode.Create(scene, "d")
    assert root.AddChild(d) and scene.FindNodeByName("d") is d


@pytest.mark.parametrize("recursive", [False, True], ids=["alone", "with_children"])
def test_destroying_the_root_node_leaves_a_usable_scene(manager, scene, recursive):
    a, b, c = build_tree(scene, manager)
    root = scene.GetRootNode()
    view = root.EvaluateGlobalTransform()
    root.Destroy(recursive)
    gone(root, view)
    assert scene.GetRootNode() is None
    if recursive:
        gone(a, b, c)
        assert scene.GetNodeCount() == 0
    else:
        assert a.GetParent() is None and scene.GetNodeCount() == 3
        a.LclTranslation.Set(OzmDouble3(2, 0, 0))
        assert x_of(c) == 2
    # Clearing gives the scene a root node again.
    scene.Clear()
    fresh = scene.GetRootNode()
    assert fresh is not None and fresh.GetName() == "RootNode"
    assert scene.GetNodeCount() == 1 and scene.GetNode(0) is fresh
    d = OzmNode.Create(scene, "d")
    assert fresh.AddChild(d)
    scene.Destroy()
    gone(fresh, d)


@pytest.mark.parametrize("how", ["directly", "after_leaving_the_scene", "with_its_scene"])
def test_views_of_a_destroyed_evaluator_are_detached(manager, scene, how):
    """The evaluator's records go with it: views taken from them raise, and
    the nodes evaluate anew."""
    a, b, c = build_tree(scene, manager)
    a.LclTranslation.Set(OzmDouble3(1, 0, 0))
    views = [c.EvaluateGlobalTransform(), c.EvaluateLocalTranslation()]
    assert views[0].GetT()[0] == 1
    evaluator = evaluator_of(scene)
    if how == "with_its_scene":
        a.RemoveChild(b)
        for node in (b, c):
            scene.RemoveNode(node)
        scene.Destroy()
        gone(a, evaluator)
    else:
        if how == "after_leaving_the_scene":
            assert scene.DisconnectSrcObject(evaluator)
        evaluator.Destroy()
        gone(evaluator)
    gone(*views)
    b.LclTranslation.Set(OzmDouble3(0, 3, 0))
    assert c.EvaluateGlobalTransform().GetT()[1] == 3


@pytest.mark.parametrize("recursive", [False, True], ids=["alone", "with_children"])
def test_destroying_a_node_detaches_what_went_with_it(manager, scene, recursive):
    a, b, c = build_tree(scene, manager)
    null, bone = b.GetNodeAttribute(), c.GetNodeAttribute()
    shared = OzmNull.Create(scene, "shared")
    b.AddNodeAttribute(shared)
    a.AddNodeAttribute(shared)
    own = [b.EvaluateGlobalTransform(), b.EvaluateLocalTranslation(), b.LclTranslation, null, null.Size]
    below = [c.EvaluateGlobalTransform(), c.EvaluateLocalScaling(), c.LclTranslation, c, bone, bone.Size]
    b.Destroy(recursive)
    gone(b, *own)
    assert shared.GetNodeCount() == 1 and shared.GetNode() is a
    if recursive:
        gone(*below)
    else:
        assert c.GetParent() is None and bone.GetNode() is c
        c.LclTranslation.Set(OzmDouble3(5, 0, 0))
        assert x_of(c) == 5 and below[0].GetT()[0] == 5
    assert a.EvaluateGlobalTransform().GetT()[0] == 0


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
    with pytest.raises(AttributeError, match="read-only"):
        reference.ReferenceDepth = reference.IsLoaded
