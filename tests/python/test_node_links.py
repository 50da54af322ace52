"""A node's materials, typed geometry access, character links, animation
interval and pivot conversion entry, as scripts reach them."""

import pytest

from ozm import (OzmAnimLayer, OzmAnimStack, OzmCharacter, OzmCharacterLink, OzmEffector, OzmGeometry, OzmLight,
                 OzmLine, OzmMesh, OzmNode, OzmScene, OzmSurfaceLambert, OzmSurfacePhong, OzmTime, OzmTimeSpan)

EMPTY = (0x7FFFFFFFFFFFFFFF, -0x7FFFFFFFFFFFFFFF)


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


@pytest.fixture
def node(scene):
    made = OzmNode.Create(scene, "n")
    scene.GetRootNode().AddChild(made)
    return made


def span_of(span):
    return span.GetStart().Get(), span.GetStop().Get()


# ---- Materials


def test_materials_add_remove_and_read_back(scene, node):
    red = OzmSurfaceLambert.Create(scene, "red")
    blue = OzmSurfacePhong.Create(scene, "blue")
    assert node.AddMaterial(red) == 0 and node.AddMaterial(blue) == 1
    # Nothing connects, the answer is still the count minus one.
    assert node.AddMaterial(None) == 1
    assert node.GetMaterialCount() == 2
    assert node.GetMaterial(0) is red and type(node.GetMaterial(1)) is OzmSurfacePhong
    assert node.GetMaterial(2) is None and node.GetMaterial(-1) is None
    assert node.RemoveMaterial(red) is True and node.RemoveMaterial(red) is False
    assert node.GetMaterial(0) is blue
    child = OzmNode.Create(scene, "child")
    node.AddChild(child)
    node.RemoveAllMaterials()
    assert node.GetMaterialCount() == 0 and node.GetChild(0) is child


@pytest.mark.parametrize("name, index", [
    ("red", 0), ("blue", 1), (b"blue", 1), ("re", -1), ("redd", -1), ("Red", -1), ("", -1), (None, -1),
], ids=["first-of-two", "second", "bytes", "prefix", "longer", "case", "empty", "none"])
def test_material_index_compares_whole_names(scene, node, name, index):
    for text in ("red", "blue", "red"):
        node.AddMaterial(OzmSurfaceLambert.Create(scene, text))
    assert node.GetMaterialIndex(name) == index


def test_material_arguments_are_typed(scene, node):
    with pytest.raises(TypeError):
        node.AddMaterial(OzmNode.Create(scene, "not a material"))
    with pytest.raises(TypeError):
        node.GetMaterial("0")


# ---- Typed access to geometry


def test_mesh_behind_a_light_default(scene, node):
    light = OzmLight.Create(scene, "light")
    mesh = OzmMesh.Create(scene, "mesh")
    node.AddNodeAttribute(light)
    node.AddNodeAttribute(mesh)
    assert node.GetLight() is light
    assert node.GetGeometry() is None
    assert node.GetMesh() is mesh


def test_default_geometry_reaches_python_as_its_class(scene, node):
    line = OzmLine.Create(scene, "line")
    mesh = OzmMesh.Create(scene, "mesh")
    node.AddNodeAttribute(line)
    node.AddNodeAttribute(mesh)
    geometry = node.GetGeometry()
    assert geometry is line and type(geometry) is OzmLine and isinstance(geometry, OzmGeometry)
    assert node.GetMesh() is mesh
    node.SetDefaultNodeAttributeIndex(1)
    assert type(node.GetGeometry()) is OzmMesh


@pytest.mark.parametrize("getter", ["GetNurbs", "GetNurbsSurface", "GetNurbsCurve", "GetTrimNurbsSurface",
                                    "GetPatch"])
def test_surface_kinds_answer_none(scene, node, getter):
    node.AddNodeAttribute(OzmMesh.Create(scene, "mesh"))
    assert getattr(node, getter)() is None
    assert getattr(OzmNode, getter).__doc__.startswith(getter + "(self) -> Ozm")


# ---- Character links


def test_character_links_read_back_as_the_character(scene, node):
    hero = OzmCharacter.Create(scene, "hero")
    link = OzmCharacterLink()
    link.mNode = node
    hips = OzmCharacter.ENodeId.eHips
    assert hero.SetCharacterLink(hips, link)
    effector = OzmEffector()
    effector.mNode = node
    assert hero.GetControlSet().SetEffector(OzmEffector.ENodeId.eLeftWrist, effector)

    assert node.GetCharacterLinkCount() == 2
    found, character, kind, node_id, sub_index = node.GetCharacterLink(0)
    assert found is True and character is hero and type(character) is OzmCharacter
    assert (kind, node_id, sub_index) == (0, hips.value, 0)
    assert node.FindCharacterLink(hero, 0, hips.value, 0) == 0
    second = node.GetCharacterLink(1)
    assert second[:2] == (True, hero) and second[2] == 2
    assert node.FindCharacterLink(hero, *second[2:]) == 1


@pytest.mark.parametrize("index", [-1, 0, 1], ids=["negative", "first-of-none", "past"])
def test_character_link_outside_the_links(node, index):
    assert node.GetCharacterLink(index) == (False, None, 0, 0, 0)


def test_find_character_link_without_a_match(scene, node):
    hero = OzmCharacter.Create(scene, "hero")
    assert node.FindCharacterLink(None, 0, 0, 0) == -1
    assert node.FindCharacterLink(hero, 0, 0, 0) == -1
    with pytest.raises(TypeError):
        node.FindCharacterLink(node, 0, 0, 0)


# ---- Animation interval


def animate(layer, prop, start, stop):
    curve_node = layer.CreateCurveNode(prop)
    curve = curve_node.CreateCurve(curve_node.GetName(), 0)
    curve.KeyAdd(OzmTime(start))
    curve.KeyAdd(OzmTime(stop))


def add_stack(scene, name):
    stack = OzmAnimStack.Create(scene, name)
    scene.ConnectSrcObject(stack)
    layer = OzmAnimLayer.Create(scene, name + " base")
    stack.AddMember(layer)
    return stack, layer


def test_animation_interval_over_the_subtree(scene, node):
    stack, base = add_stack(scene, "take")
    child = OzmNode.Create(scene, "child")
    node.AddChild(child)
    animate(base, node.LclTranslation, 10, 20)
    animate(base, child.Visibility, 5, 15)
    span = OzmTimeSpan(OzmTime(100), OzmTime(200))
    assert node.GetAnimationInterval(span) is True
    assert span_of(span) == (5, 20)
    other, other_base = add_stack(scene, "other")
    animate(other_base, child.LclScaling, 70, 80)
    assert node.GetAnimationInterval(span, other, 0) is True and span_of(span) == (70, 80)
    assert node.GetAnimationInterval(span, stack) is True and span_of(span) == (5, 20)


def test_animation_interval_reads_the_default_attribute(scene, node):
    _, base = add_stack(scene, "take")
    light = OzmLight.Create(scene, "light")
    node.AddNodeAttribute(light)
    animate(base, light.Intensity, 30, 40)
    span = OzmTimeSpan()
    assert node.GetAnimationInterval(span) and span_of(span) == (30, 40)


@pytest.mark.parametrize("stacks, layer", [(False, 0), (True, 1), (True, -1)],
                         ids=["no-stack", "layer-past-the-end", "negative-layer"])
def test_animation_interval_without_a_layer_overwrites_the_span(scene, node, stacks, layer):
    if stacks:
        _, base = add_stack(scene, "take")
        animate(base, node.LclTranslation, 10, 20)
    span = OzmTimeSpan(OzmTime(1), OzmTime(2))
    assert node.GetAnimationInterval(span, None, layer) is False
    assert span_of(span) == EMPTY


def test_animation_interval_arguments(manager, scene, node):
    alone = OzmNode.Create(manager, "alone")
    span = OzmTimeSpan()
    assert alone.GetAnimationInterval(span) is False and span_of(span) == EMPTY
    with pytest.raises(TypeError):
        node.GetAnimationInterval(None)
    with pytest.raises(TypeError):
        node.GetAnimationInterval((0, 1))


# ---- Pivot conversion entry


def test_convert_pivot_animation_takes_a_pivot_set_member(scene, node):
    stack, _ = add_stack(scene, "take")
    node.ConvertPivotAnimationRecursive(None, OzmNode.EPivotSet.eDestinationPivot, 30.0)
    node.ConvertPivotAnimationRecursive(stack, OzmNode.EPivotSet.eSourcePivot, 24.0, False)
    with pytest.raises(TypeError):
        node.ConvertPivotAnimationRecursive(stack, OzmNode.eDestinationPivot, 30.0)
