"""The animation stack a save or an export takes as the scene's current
one: the stack "ActiveAnimStackName" names; when it names none, the stack
the caller made current; else the first. A native file saved so loads with
that stack current, and a Collada export writes that stack's animation."""

import re

import pytest

import ozm
from ozm import OzmAnimLayer, OzmAnimStack, OzmExporter, OzmImporter, OzmNode, OzmNull, OzmScene, OzmTime

# (id, stack made current or None, "ActiveAnimStackName", stack current after a load)
CHOICES = [
    pytest.param("Second", "", "Second", id="made_current"),
    pytest.param("Second", "First", "First", id="name_wins"),
    pytest.param("Second", "Gone", "Second", id="name_of_no_stack"),
    pytest.param(None, "", "First", id="none_made_current"),
]


def frame(number):
    time = OzmTime()
    time.SetFrame(number)
    return time


def key_x(node, layer, pairs):
    curve = node.LclTranslation.GetCurve(layer, "X", True)
    curve.KeyModifyBegin()
    for number, value in pairs:
        index = curve.KeyAdd(frame(number))[0]
        curve.KeySetValue(index, value)
    curve.KeyModifyEnd()


def two_stacks(manager, current, name):
    """Node "N" still in stack "First", moving X 0 -> 24 over frames 0..24 in
    "Second"."""
    scene = OzmScene.Create(manager, "s")
    node = OzmNode.Create(scene, "N")
    node.SetNodeAttribute(OzmNull.Create(scene, "NNull"))
    scene.GetRootNode().AddChild(node)
    stacks = {}
    for stack_name in ("First", "Second"):
        stack = OzmAnimStack.Create(scene, stack_name)
        layer = OzmAnimLayer.Create(scene, stack_name + "Layer")
        stack.AddMember(layer)
        stacks[stack_name] = stack, layer
    key_x(node, stacks["Second"][1], [(0, 0.0), (24, 24.0)])
    if current:
        scene.SetCurrentAnimationStack(stacks[current][0])
    scene.ActiveAnimStackName.Set(ozm.OzmString(name))
    return scene


def transfer(manager, scene, path, export, writer=-1):
    mover = (OzmExporter if export else OzmImporter).Create(manager, "")
    assert mover.Initialize(str(path), writer)
    ok = mover.Export(scene) if export else mover.Import(scene)
    text = mover.GetStatus().GetErrorString()
    mover.Destroy()
    assert ok, text


# Writer ids of the registry: the native forms of the two file versions.
NATIVE = [
    pytest.param(0, id="binary"),
    pytest.param(1, id="ascii"),
    pytest.param(3, id="binary-6"),
    pytest.param(4, id="ascii-6"),
]


@pytest.mark.parametrize("writer", NATIVE)
@pytest.mark.parametrize("current,name,loaded", CHOICES)
def test_native_save_keeps_the_current_stack(manager, tmp_path, writer, current, name, loaded):
    scene = two_stacks(manager, current, name)
    path = tmp_path / "stacks.ozm"
    transfer(manager, scene, path, True, writer)
    # The save names the stack for the file only.
    assert scene.ActiveAnimStackName.Get() == name

    back = OzmScene.Create(manager, "back")
    transfer(manager, back, path, False)
    assert back.GetCurrentAnimationStack().GetName() == loaded
    moved = back.FindNodeByName("N").EvaluateLocalTranslation(frame(12))[0]
    assert moved == pytest.approx(12.0 if loaded == "Second" else 0.0)


@pytest.mark.parametrize("current,name,loaded", CHOICES)
def test_collada_export_writes_the_current_stack(manager, tmp_path, current, name, loaded):
    scene = two_stacks(manager, current, name)
    path = tmp_path / "stacks.dae"
    transfer(manager, scene, path, True, manager.GetIOPluginRegistry().FindWriterIDByExtension("dae"))
    animations = len(re.findall("<animation[ >]", path.read_text()))
    # Only "Second" holds keys.
    assert (animations > 0) == (loaded == "Second")
