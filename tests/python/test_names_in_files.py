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


# ---- Names a text format cannot hold -------------------------------------------------------------
#
# Each text writer makes '_' of what its format cannot hold in a name:
# control characters everywhere, and what the format separates names by
# or reads as a comment or section mark where a line starts. The file
# reads back with the names written, no more and no fewer. The skeleton
# writers refuse a blank, a tab or a line feed (their own message).

MOTION = "Export|AdvOptGrp|FileFormat|Motion_Base|"
JOINTS = ["Chest", "Neck", "Leg"]


def transfer(manager, settings, path, scene, export):
    mover = (OzmExporter if export else OzmImporter).Create(manager, "")
    assert mover.Initialize(str(path), -1, settings)
    ok = mover.Export(scene) if export else mover.Import(scene)
    text = mover.GetStatus().GetErrorString()
    mover.Destroy()
    return ok, text


def skeleton(manager, settings, tmp_path, names):
    """The BVH peers' skeleton, its three joints below the hips renamed."""
    from test_bvh_peers import SOURCE
    source = tmp_path / "source.bvh"
    source.write_text(SOURCE)
    scene = OzmScene.Create(manager, "Scene")
    assert transfer(manager, settings, source, scene, False)[0]
    for joint, name in zip(JOINTS, names):
        scene.GetRootNode().FindChild(joint, True).SetName(name)
    scene.GetRootNode().FindChild("Hips", True).SetSelected(True)
    settings.SetIntProp(MOTION + "MotionFrameCount", 3)
    settings.SetDoubleProp(MOTION + "MotionFrameRate", 30.0)
    return scene


def markers(manager, settings, tmp_path, names):
    """One selected node per name, each somewhere else."""
    scene = OzmScene.Create(manager, "Scene")
    for i, name in enumerate(names):
        node = OzmNode.Create(scene, name)
        node.LclTranslation.Set(ozm.OzmDouble3(i, 2 * i, 3 * i))
        node.SetSelected(True)
        scene.GetRootNode().AddChild(node)
    settings.SetIntProp(MOTION + "MotionFrameCount", 1)
    settings.SetDoubleProp(MOTION + "MotionFrameRate", 30.0)
    return scene


def meshes(manager, settings, tmp_path, names):
    """One mesh node per name, each with a material of the same name."""
    scene = OzmScene.Create(manager, "Scene")
    for i, name in enumerate(names):
        mesh = OzmMesh.Create(scene, name)
        mesh.InitControlPoints(3)
        for k in range(3):
            mesh.SetControlPointAt(ozm.OzmVector4(k, k % 2, i), k)
        mesh.BeginPolygon()
        for k in range(3):
            mesh.AddPolygon(k)
        mesh.EndPolygon()
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(mesh)
        node.AddMaterial(ozm.OzmSurfaceLambert.Create(scene, name))
        scene.GetRootNode().AddChild(node)
    return scene


def all_names(node, found):
    found.append(node.GetName())
    for i in range(node.GetChildCount()):
        all_names(node.GetChild(i), found)
    return found


def materials(scene):
    kind = ozm.OzmCriteria.ObjectType(ozm.OzmSurfaceMaterial.ClassId)
    return sorted(scene.GetSrcObject(kind, i).GetName() for i in range(scene.GetSrcObjectCount(kind)))


HOSTILE = ["new\nline", "tab\there", "car\rriage", "two words"]
MADE = ["new_line", "tab_here", "car_riage", "two_words"]

# (files written in turn, scene, names given, names read back or the
# start of the refusal). Names read back are those below the scene's
# root, the file's own nodes left out.
TEXT_CASES = [
    pytest.param(["trc"], markers, HOSTILE + ["\x01bell\x7f", ""], MADE + ["_bell_", "_"], id="trc"),
    pytest.param(["bvh"], skeleton, ["car\rriage", "form\x0cfeed", "v\x0btab"],
                 ["car_riage", "form_feed", "v_tab"], id="bvh"),
    pytest.param(["htr"], skeleton, ["car\rriage", "#hash", "[bracket]"], ["car_riage", "_hash", "_bracket_"],
                 id="htr"),
    pytest.param(["asf", "amc"], skeleton, ["a,b(c)", "#hash\r", ":colon"], ["a_b_c_", "_hash_", "_colon"],
                 id="asf-amc"),
    pytest.param(["obj"], meshes, HOSTILE + ["back\\"], MADE + ["back_"], id="obj"),
    pytest.param(["dxf"], meshes, HOSTILE + ["trailing "], ["new_line", "tab_here", "car_riage", "two words",
                                                            "trailing_"], id="dxf"),
    pytest.param(["bvh"], skeleton, HOSTILE[:3], "Spaces are not allowed in BVH node names:", id="bvh-refuses"),
    pytest.param(["htr"], skeleton, HOSTILE[:3], "Spaces are not allowed in HTR node names:", id="htr-refuses"),
    pytest.param(["asf"], skeleton, HOSTILE[1:], "Spaces are not allowed in ASF node names:", id="asf-refuses"),
]


@pytest.mark.parametrize("extensions, make, names, expected", TEXT_CASES)
def test_text_writers_fit_names_their_format_cannot_hold(tmp_path, extensions, make, names, expected):
    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        scene = make(manager, settings, tmp_path, names)
        before = all_names(scene.GetRootNode(), [])
        for extension in extensions:
            ok, text = transfer(manager, settings, tmp_path / ("out." + extension), scene, True)
            if isinstance(expected, str):
                assert not ok and text.startswith(expected), text
                return
            assert ok, text
        # The caller's scene keeps its own names.
        assert all_names(scene.GetRootNode(), []) == before

        back = OzmScene.Create(manager, "Back")
        for extension in extensions:
            ok, text = transfer(manager, settings, tmp_path / ("out." + extension), back, False)
            assert ok, text
        read = all_names(back.GetRootNode(), [])
        for name in expected:
            assert read.count(name) == 1, (name, read)
        assert not any(c < " " or c == "\x7f" for name in read for c in name), read
        if make is meshes and extensions == ["obj"]:
            assert materials(back) == sorted(expected)
    finally:
        manager.Destroy()


def test_obj_reads_back_mark_text_its_writer_did_not_make(tmp_path):
    """The OBJ reader takes off the marks the writer gives names that
    clash; text of the same form a name held already is broken on the way
    out, so that reading cuts or changes nothing the writer did not mark."""
    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        names = ["x", "x_ncl1_2", "Body_ncl2_lu1", "body"]
        scene = meshes(manager, settings, tmp_path, names)
        assert transfer(manager, settings, tmp_path / "marks.obj", scene, True)[0]
        back = OzmScene.Create(manager, "Back")
        assert transfer(manager, settings, tmp_path / "marks.obj", back, False)[0]
        expected = ["x", "x_ncl__2", "Body_ncl__lu1", "body"]
        assert sorted(all_names(back.GetRootNode(), [])[2:]) == sorted(expected)
        assert materials(back) == sorted(expected)
    finally:
        manager.Destroy()
