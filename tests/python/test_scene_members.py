"""The scene's members by class from Python: counts and indexes that take
derived classes in, adding and removing, look-ups by name, the character
family, the filled material and texture arrays, the members the scene
cannot hold yet, and the current animation stack."""
import gc

import pytest

import ozm
from ozm import (OzmAnimStack, OzmGeometry, OzmMesh, OzmNode, OzmPose, OzmScene, OzmSurfaceLambert,
                 OzmSurfaceMaterial, OzmSurfaceMaterialArray, OzmSurfacePhong, OzmTexture, OzmTextureArray,
                 OzmVector4)


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "Scene")


def deleted():
    return pytest.raises(RuntimeError, match="has been deleted")


# kind, the classes made for it (a derived one among them), the getter prefix
KINDS = [
    ("Geometry", [OzmMesh, OzmGeometry, ozm.OzmLine], "Geometry"),
    ("Material", [OzmSurfacePhong, OzmSurfaceMaterial, OzmSurfaceLambert], "Material"),
    ("Texture", [OzmTexture, OzmTexture], "Texture"),
    ("Pose", [OzmPose, OzmPose], "Pose"),
]


def listing(scene, kind):
    return [getattr(scene, f"Get{kind}")(i) for i in range(getattr(scene, f"Get{kind}Count")())]


@pytest.mark.parametrize("kind, classes, _", KINDS, ids=[k[0] for k in KINDS])
def test_members_by_class_take_derived_classes_in(manager, scene, kind, classes, _):
    # Members of every other kind are around them.
    OzmNode.Create(scene, "node")
    for other, others, _ in KINDS:
        if other != kind:
            for cls in others:
                cls.Create(scene, f"other {cls.__name__}")
    made = [cls.Create(scene, f"{kind} {i}") for i, cls in enumerate(classes)]
    found = listing(scene, kind)
    assert len(found) == len(made) and all(a is b for a, b in zip(found, made))
    # Wrapped as their own class: a mesh comes back an OzmMesh.
    assert [type(x) for x in found] == classes
    get = getattr(scene, f"Get{kind}")
    assert get(-1) is None and get(len(made)) is None

    add, remove = getattr(scene, f"Add{kind}"), getattr(scene, f"Remove{kind}")
    assert remove(made[0]) and not remove(made[0])
    assert get(0) is made[1]
    assert add(made[0]) and get(len(made) - 1) is made[0]
    assert not add(None) and not remove(None)
    outside = classes[0].Create(manager, "outside")
    assert add(outside) and listing(scene, kind)[-1] is outside


@pytest.mark.parametrize("kind, method", [("Geometry", "AddGeometry"), ("Material", "AddMaterial"),
                                          ("Texture", "AddTexture"), ("Pose", "AddPose")])
def test_add_refuses_another_class(manager, scene, kind, method):
    with pytest.raises(TypeError):
        getattr(scene, method)(OzmNode.Create(manager, "node"))


def test_materials_and_textures_by_name(scene):
    wood_texture = OzmTexture.Create(scene, "wood")
    OzmNode.Create(scene, "wood")
    wood = OzmSurfacePhong.Create(scene, "wood")
    OzmSurfaceMaterial.Create(scene, "wood")
    assert scene.GetMaterial("wood") is wood
    assert scene.GetTexture("wood") is wood_texture
    assert scene.GetMaterial("Wood") is None and scene.GetTexture("stone") is None
    # The int line is tried first; the str line takes the rest.
    assert scene.GetMaterial(0) is wood
    assert scene.GetMaterial.__doc__.splitlines() == ["GetMaterial(self, int) -> OzmSurfaceMaterial",
                                                      "GetMaterial(self, str) -> OzmSurfaceMaterial"]
    with pytest.raises(TypeError):
        scene.GetMaterial(1.5)


def test_remove_pose_by_index(scene):
    bind, rest = OzmPose.Create(scene, "bind"), OzmPose.Create(scene, "rest")
    assert not scene.RemovePose(2) and not scene.RemovePose(-1)
    assert scene.RemovePose(0)
    assert scene.GetPoseCount() == 1 and scene.GetPose(0) is rest
    assert bind.GetName() == "bind"  # taken out, not destroyed
    assert not scene.RemovePose(None)


# name, create, destroy, count, get (None where Python has no getter)
CHARACTER_KINDS = [
    ("Character", "CreateCharacter", "DestroyCharacter", "GetCharacterCount", "GetCharacter"),
    ("CharacterPose", "CreateCharacterPose", "DestroyCharacterPose", "GetCharacterPoseCount", "GetCharacterPose"),
    ("ControlSetPlug", "CreateControlSetPlug", "DestroyControlSetPlug", "GetControlSetPlugCount", None),
]


@pytest.mark.parametrize("name, create, destroy, count, get", CHARACTER_KINDS, ids=[k[0] for k in CHARACTER_KINDS])
def test_character_family_create_and_destroy(scene, name, create, destroy, count, get):
    assert getattr(scene, count)() == 0
    assert getattr(scene, create)("first") == 0
    assert getattr(scene, create)("second") == 1
    for index in (5, -1, 2):
        getattr(scene, destroy)(index)
    assert getattr(scene, count)() == 2
    if get:
        first, second = getattr(scene, get)(0), getattr(scene, get)(1)
        assert type(first).__name__ == f"Ozm{name}" and second.GetName() == "second"
        assert getattr(scene, get)(2) is None
    getattr(scene, destroy)(0)
    assert getattr(scene, count)() == 1
    if get:
        with deleted():
            first.GetName()
        assert getattr(scene, get)(0) is second


# ---- Filled arrays ------------------------------------------------------------


FILLS = [
    (OzmSurfaceMaterialArray, "FillMaterialArray", "GetMaterial", "GetMaterialCount",
     [OzmSurfaceLambert, OzmSurfacePhong, OzmSurfaceMaterial]),
    (OzmTextureArray, "FillTextureArray", "GetTexture", "GetTextureCount", [OzmTexture, OzmTexture]),
]
FILL_IDS = ["materials", "textures"]


@pytest.mark.parametrize("array_class, fill, get, count, classes", FILLS, ids=FILL_IDS)
def test_fill_array_empties_then_lists_members_in_order(manager, scene, array_class, fill, get, count, classes):
    stale = classes[0].Create(manager, "stale")
    array = array_class()
    for _ in range(3):
        array.Add(stale)
    getattr(scene, fill)(array)
    assert array.GetCount() == 0

    made = [cls.Create(scene, f"m{i}") for i, cls in enumerate(classes)]
    OzmNode.Create(scene, "not listed")
    array.Add(stale)
    getattr(scene, fill)(array)
    assert array.GetCount() == getattr(scene, count)() == len(made)
    assert all(array[i] is getattr(scene, get)(i) for i in range(len(made)))
    assert [type(x) for x in array] == classes
    with pytest.raises(TypeError):
        getattr(scene, fill)(None)
    with pytest.raises(TypeError):
        getattr(scene, fill)(ozm.OzmObjectArray())


@pytest.mark.parametrize("array_class, fill, get, count, classes", FILLS, ids=FILL_IDS)
def test_filled_array_element_destroyed_raises_on_read(scene, array_class, fill, get, count, classes):
    classes[0].Create(scene, "kept")
    classes[-1].Create(scene, "gone")
    array = array_class()
    getattr(scene, fill)(array)
    gc.collect()  # only the array keeps the wrappers
    assert array[0].GetName() == "kept"
    array[1].Destroy()
    with deleted():
        array.GetAt(1)
    assert array[0].GetName() == "kept"


# element class, the other array class of the same family
ARRAYS = [(OzmSurfaceMaterialArray, OzmSurfaceMaterial, OzmSurfacePhong),
          (OzmTextureArray, OzmTexture, OzmTexture)]


@pytest.mark.parametrize("cls, element, derived", ARRAYS, ids=["OzmSurfaceMaterialArray", "OzmTextureArray"])
def test_new_arrays_are_members_of_the_array_family(manager, cls, element, derived):
    name, e = cls.__name__, element.__name__
    assert cls.__doc__.splitlines() == [f"{name}()", f"{name}({name})"]
    docs = {
        "GetCount": "GetCount(self) -> int", "Add": f"Add(self, {e}) -> int",
        "InsertAt": f"InsertAt(self, int, {e}) -> int", "AddUnique": f"AddUnique(self, {e}) -> int",
        "AddArray": f"AddArray(self, {name})", "AddArrayNoDuplicate": f"AddArrayNoDuplicate(self, {name})",
        "SetAt": f"SetAt(self, int, {e})", "SetLast": f"SetLast(self, {e})", "GetAt": f"GetAt(self, int) -> {e}",
        "GetFirst": f"GetFirst(self) -> {e}", "GetLast": f"GetLast(self) -> {e}",
        "RemoveAt": f"RemoveAt(self, int) -> {e}", "RemoveLast": f"RemoveLast(self) -> {e}",
        "RemoveIt": f"RemoveIt(self, {e}) -> bool", "RemoveArray": f"RemoveArray(self, {name})",
        "Find": f"Find(self, {e}) -> int",
    }
    for method, doc in docs.items():
        assert getattr(cls, method).__doc__ == doc, method

    a, b = element.Create(manager, "a"), derived.Create(manager, "b")
    array = cls()
    assert array.Add(a) == 0 and array.Add(None) == 1 and array.AddUnique(a) == 0 and array.Add(b) == 2
    assert array[0] is a and array[1] is None and array.GetLast() is b and type(array[2]) is derived
    assert array.Find(b) == 2 and array.Find(element.Create(manager, "a")) == -1
    copy = cls(array)
    assert copy.RemoveIt(a) and copy.GetCount() == 2 and array.GetCount() == 3
    with pytest.raises(IndexError, match="sequence index out of range"):
        array[3]
    with pytest.raises(IndexError, match="sequence index out of range"):
        cls().GetAt(0)
    with pytest.raises(TypeError):
        array.Add(OzmNode.Create(manager, "node"))

    # A wrapper that only the array holds stays readable; a destroyed
    # element raises.
    array.Add(element.Create(manager, "only in the array"))
    gc.collect()
    assert array[3].GetName() == "only in the array"
    b.Destroy()
    with deleted():
        array[2]


# ---- Not held yet, and animation ------------------------------------------------


def test_videos_and_surfaces_the_scene_cannot_hold_yet(manager, scene):
    assert scene.GetVideoCount() == 0 and scene.GetVideo(0) is None
    assert not scene.AddVideo(None) and not scene.RemoveVideo(None)
    with pytest.raises(TypeError, match=r"AddVideo\(self, OzmVideo\)"):
        scene.AddVideo(OzmTexture.Create(manager, "texture"))
    with pytest.raises(TypeError, match=r"RemoveVideo\(self, OzmVideo\)"):
        scene.RemoveVideo(1)
    assert scene.GetVideo.__doc__ == "GetVideo(self, int) -> OzmVideo"
    assert scene.GetCurveOnSurfaceCount() == 0


def test_bounding_box_leaves_the_vectors_when_it_has_none(scene):
    scene.GetRootNode().Show.Set(False)
    mn, mx, c = OzmVector4(1, 2, 3), OzmVector4(4, 5, 6), OzmVector4(7, 8, 9)
    assert scene.ComputeBoundingBoxMinMaxCenter(mn, mx, c) is False
    assert scene.ComputeBoundingBoxMinMaxCenter(mn, mx, c, True, ozm.OzmTime(0)) is False
    assert (mn[0], mx[1], c[2]) == (1, 5, 9)
    with pytest.raises(TypeError):
        scene.ComputeBoundingBoxMinMaxCenter((0, 0, 0), mx, c)
    assert scene.SyncShowPropertyForInstance() is None


def test_current_animation_stack_and_evaluator(manager, scene):
    assert scene.GetCurrentAnimationStack() is None
    first, second = OzmAnimStack.Create(scene, "first"), OzmAnimStack.Create(scene, "second")
    assert scene.GetCurrentAnimationStack() is first
    scene.SetCurrentAnimationStack(second)
    assert scene.GetCurrentAnimationStack() is second
    scene.SetCurrentAnimationStack(None)
    assert scene.GetCurrentAnimationStack() is first
    with pytest.raises(TypeError):
        scene.SetCurrentAnimationStack(OzmNode.Create(manager, "node"))

    own = scene.GetAnimationEvaluator()
    other = OzmScene.Create(manager, "other").GetAnimationEvaluator()
    scene.SetAnimationEvaluator(other)
    assert scene.GetAnimationEvaluator() is other
    # Only the pointer was stored: the scene's own stays its member.
    assert scene.IsConnectedSrcObject(own) and not scene.IsConnectedSrcObject(other)
    scene.SetAnimationEvaluator(None)
    assert scene.GetAnimationEvaluator() is None
