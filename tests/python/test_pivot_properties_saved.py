"""What a saved node holds in its pivot, offset, rotation-order and limit
properties: the node's source pivot set and limits, written into those
properties for the record whichever way they changed, while the export
leaves the node's properties as they were; loading gives the values back
to the properties and the source pivot set."""

import ozm
import pytest
from ozm import OzmDouble3, OzmExporter, OzmImporter, OzmIOSettings, OzmNode, OzmVector4

S = OzmNode.EPivotSet.eSourcePivot
D = OzmNode.EPivotSet.eDestinationPivot

VECTORS = ["RotationOffset", "RotationPivot", "PreRotation", "PostRotation", "ScalingOffset", "ScalingPivot",
           "GeometricTranslation", "GeometricRotation", "GeometricScaling"]
# Every property the save writes the pivot data and limits into.
MIRRORED = VECTORS + ["RotationOrder", "RotationSpaceForLimitOnly", "QuaternionInterpolate"] + [
    kind + part for kind in ("Translation", "Rotation", "Scaling")
    for part in ("Active", "Min", "Max", "MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ")]
assert len(MIRRORED) == 39


def value(prop):
    found = prop.Get()
    return tuple(found[i] for i in range(3)) if isinstance(found, OzmDouble3) else found


def state(node):
    """The mirrored properties' values and whether the node holds each itself."""
    return {name: (value(getattr(node, name)), getattr(node, name).Modified()) for name in MIRRORED}


def set_source(name):
    return lambda node: getattr(node, "Set" + name)(S, OzmVector4(1.5, -2, 3, 1))


def property_and_pivot(node):
    node.SetRotationPivot(S, OzmVector4(4, 5, 6, 1))
    node.RotationPivot.Set(OzmDouble3(7, 8, 9))


def reset_source(node):
    node.SetRotationPivot(S, OzmVector4(4, 5, 6, 1))
    node.ResetPivotSet(S)


def class_default(node):
    node.GetClassRootProperty().Find("RotationOffset").Set(OzmDouble3(3, 3, 3))


# (way the value changed, property, what the file holds)
CASES = [pytest.param(set_source(name), name, (1.5, -2.0, 3.0), id="source set " + name) for name in VECTORS] + [
    pytest.param(lambda node: node.SetRotationOrder(S, ozm.EOzmRotationOrder.eEulerZYX), "RotationOrder",
                 ozm.EOzmRotationOrder.eEulerZYX, id="source set rotation order"),
    pytest.param(lambda node: node.SetUseRotationSpaceForLimitOnly(S, True), "RotationSpaceForLimitOnly", True,
                 id="source set rotation space"),
    pytest.param(lambda node: node.SetQuaternionInterpolation(S, ozm.EOzmQuatInterpMode.eQuatInterpSlerp),
                 "QuaternionInterpolate", ozm.EOzmQuatInterpMode.eQuatInterpSlerp, id="source set interpolation"),
    pytest.param(lambda node: node.SetRotationActive(True), "RotationActive", True, id="rotation limits on"),
    # The scaling limits' maximum is (0, 0, 0) however the property reads.
    pytest.param(lambda node: None, "ScalingMax", (0.0, 0.0, 0.0), id="fresh node"),
    pytest.param(lambda node: node.SetRotationPivot(D, OzmVector4(4, 5, 6, 1)), "RotationPivot", (0.0, 0.0, 0.0),
                 id="destination set only"),
    pytest.param(lambda node: node.RotationPivot.Set(OzmDouble3(7, 8, 9)), "RotationPivot", (0.0, 0.0, 0.0),
                 id="property written, pivot data not"),
    pytest.param(property_and_pivot, "RotationPivot", (4.0, 5.0, 6.0), id="property and pivot data written"),
    pytest.param(reset_source, "RotationPivot", (0.0, 0.0, 0.0), id="source set reset"),
    pytest.param(class_default, "RotationOffset", (0.0, 0.0, 0.0), id="class default changed"),
]


def save(manager, scene, path, writer):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer, OzmIOSettings.Create(manager, "out"))
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()


def load(path):
    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "loaded")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
    assert importer.Import(scene), importer.GetStatus().GetErrorString()
    return manager, scene


def saved_node(manager, scene, node, path, writer):
    """node's record read back from a file (its manager stays alive)."""
    save(manager, scene, path, writer)
    loaded_manager, loaded_scene = load(path)
    found = loaded_scene.GetRootNode().FindChild(node.GetName())
    assert found is not None
    return loaded_manager, found


def expect_source_set(node, name, expected):
    if name in VECTORS:
        found = getattr(node, "Get" + name)(S)
        assert tuple(found[i] for i in range(3)) == expected
    elif name == "RotationOrder":
        assert node.GetRotationOrder(S) == expected


@pytest.fixture
def world():
    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "scene")
    node = OzmNode.Create(scene, "node")
    scene.GetRootNode().AddChild(node)
    yield manager, scene, node
    # Class defaults outlive the manager.
    node.GetClassRootProperty().Find("RotationOffset").Set(OzmDouble3(0, 0, 0))
    manager.Destroy()


@pytest.mark.parametrize("writer", [0, 1], ids=["binary", "ascii"])
@pytest.mark.parametrize("change, name, expected", CASES)
def test_the_file_holds_the_pivot_data_and_the_node_stays_as_it_was(world, tmp_path, writer, change, name,
                                                                    expected):
    manager, scene, node = world
    change(node)
    before = state(node)
    loaded_manager, loaded = saved_node(manager, scene, node, tmp_path / "saved.ozm", writer)
    try:
        assert state(node) == before
        assert value(getattr(loaded, name)) == expected
        expect_source_set(loaded, name, expected)
    finally:
        loaded_manager.Destroy()


@pytest.mark.parametrize("name", ["RotationPivot", "GeometricScaling"])
def test_a_clone_and_a_loaded_node_save_the_pivot_data_they_were_given(world, tmp_path, name):
    manager, scene, node = world
    set_source(name)(node)
    clone = node.Clone(ozm.OzmObject.ECloneType.eDeepClone, scene)
    clone.SetName("clone")
    scene.GetRootNode().AddChild(clone)
    first_manager, loaded = saved_node(manager, scene, clone, tmp_path / "first.ozm", 0)
    try:
        # Loaded, then saved again from the loaded scene.
        second_manager, again = saved_node(first_manager, loaded.GetScene(), loaded, tmp_path / "second.ozm", 1)
        try:
            for found in (loaded, again):
                assert value(getattr(found, name)) == (1.5, -2.0, 3.0)
                expect_source_set(found, name, (1.5, -2.0, 3.0))
        finally:
            second_manager.Destroy()
    finally:
        first_manager.Destroy()
