"""Object names through the writers that rename for their format and the
readers that undo it: names alike, names that differ only by case and
names with characters a format cannot hold. Each writer leaves the
caller's scene with its own names."""

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene

# Two nodes share a name, two differ only by case, three hold what some
# formats forbid (a blank, a leading digit, a byte above 127, a colon).
NAMES = ["Cube", "Cube", "Body", "body", "left arm", "1st", "caf\u00e9", "a:b"]

# What each format gives back: exactly the names for the native files and
# Collada; OBJ keeps names apart (numbering what its writer had to mark)
# and cannot carry the characters it replaces.
CASES = [
    pytest.param("ascii.ozm", 4, NAMES, id="native-v6-ascii"),
    pytest.param("binary.ozm", 3, NAMES, id="native-v6-binary"),
    pytest.param("scene.dae", "dae", NAMES, id="collada"),
    pytest.param("scene.obj", "obj", ["Cube", "Cube1", "Body", "body", "left_arm", "1st", "caf__", "a:b"],
                 id="obj"),
]


def build(manager):
    """One mesh node per name; node i's mesh has i + 3 points in a row of
    polygons, so each node can be told apart by its mesh after a read."""
    scene = OzmScene.Create(manager, "Scene")
    for i, name in enumerate(NAMES):
        mesh = OzmMesh.Create(scene, name)
        count = i + 3
        mesh.InitControlPoints(count)
        for k in range(count):
            mesh.SetControlPointAt(ozm.OzmVector4(k, k * k % 5, i), k)
        mesh.BeginPolygon()
        for k in range(count):
            mesh.AddPolygon(k)
        mesh.EndPolygon()
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(mesh)
        scene.GetRootNode().AddChild(node)
    return scene


def names_of(scene):
    return [(scene.GetSrcObject(i).GetName(), scene.GetSrcObject(i).GetNameSpaceOnly())
            for i in range(scene.GetSrcObjectCount())]


def mesh_nodes(node, found):
    mesh = node.GetMesh()
    if mesh is not None:
        found.append((node.GetName(), mesh.GetControlPointsCount()))
    for i in range(node.GetChildCount()):
        mesh_nodes(node.GetChild(i), found)
    return found


@pytest.mark.parametrize("file_name, writer, expected", CASES)
def test_names_come_back_and_the_written_scene_keeps_its_own(tmp_path, file_name, writer, expected):
    manager = ozm.OzmManager.Create()
    try:
        scene = build(manager)
        before = names_of(scene)
        path = tmp_path / file_name
        if isinstance(writer, str):
            writer = manager.GetIOPluginRegistry().FindWriterIDByExtension(writer)
        exporter = OzmExporter.Create(manager, "")
        assert exporter.Initialize(str(path), writer, OzmIOSettings.Create(manager, "out"))
        assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
        exporter.Destroy()
        assert names_of(scene) == before

        back = OzmScene.Create(manager, "back")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
        assert importer.Import(back), importer.GetStatus().GetErrorString()
        importer.Destroy()
        # Matched by point count: a name that went to the wrong node, or
        # two nodes merged into one, shows.
        read = sorted(mesh_nodes(back.GetRootNode(), []), key=lambda item: item[1])
        assert read == [(name, i + 3) for i, name in enumerate(expected)]
    finally:
        manager.Destroy()


def test_obj_groups_are_apart_ignoring_case(tmp_path):
    """Readers group faces by name ignoring case: every "g" line differs
    from the others in more than case."""
    manager = ozm.OzmManager.Create()
    try:
        scene = build(manager)
        path = tmp_path / "groups.obj"
        exporter = OzmExporter.Create(manager, "")
        writer = manager.GetIOPluginRegistry().FindWriterIDByExtension("obj")
        assert exporter.Initialize(str(path), writer, OzmIOSettings.Create(manager, "out"))
        assert exporter.Export(scene)
        exporter.Destroy()
        groups = [line[2:] for line in path.read_text().splitlines() if line.startswith("g ")]
        assert len(groups) == len(NAMES)
        assert len({group.lower() for group in groups}) == len(NAMES), groups
    finally:
        manager.Destroy()
