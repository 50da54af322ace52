"""DXF files between us and ezdxf: a file ezdxf writes (layers with one
off, 3D faces, a polyface and a block with a negative base point inserted
scaled and turned) read by us with every point where ezdxf puts it, 3D
faces with a repeated corner read as the polygons ezdxf's mesh builder
makes of them, and a file we write passing ezdxf's audit with our
triangles and layer colours.
The tests skip when ezdxf is missing."""

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene

ezdxf = pytest.importorskip("ezdxf")


def rounded(point):
    return tuple(round(float(c), 5) + 0.0 for c in point)


def write_peer_file(path):
    doc = ezdxf.new("R12")
    doc.layers.add("Walls", color=1)
    doc.layers.add("Hidden", color=3).off()
    msp = doc.modelspace()
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={"layer": "Walls"})
    msp.add_3dface([(0, 0, 5), (2, 0, 5), (0, 1, 6)], dxfattribs={"layer": "Hidden", "color": 5})
    polyface = msp.add_polyface(dxfattribs={"layer": "Walls"})
    polyface.append_face([(3, 0, 0), (4, 0, 0), (4, 1, 1), (3, 1, 1)], dxfattribs={"color": 3})
    polyface.append_face([(4, 0, 0), (5, 0, 0), (4, 1, 1)])
    block = doc.blocks.new("Box", base_point=(-1, -2, 0.5))
    block.add_3dface([(0, 0, 0), (1, 0, 0), (0, 1, 1)], dxfattribs={"layer": "Walls"})
    msp.add_blockref("Box", (10, 1, 2), dxfattribs={"xscale": 2, "yscale": 3, "zscale": 4, "rotation": 30})
    doc.saveas(path)


def peer_points(path):
    """Every point of the file's faces where ezdxf places it."""
    doc = ezdxf.readfile(str(path))
    points = set()

    def face_points(entity):
        if entity.dxftype() == "3DFACE":
            for i in range(4):
                points.add(rounded(entity.dxf.get("vtx%d" % i)))
        elif entity.dxftype() == "POLYLINE":
            for vertex in entity.vertices:
                if vertex.dxf.flags & 64:
                    points.add(rounded(vertex.dxf.location))

    for entity in doc.modelspace():
        if entity.dxftype() == "INSERT":
            for part in entity.virtual_entities():
                face_points(part)
        else:
            face_points(entity)
    return points


def import_file(path, derivation=0):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    settings.SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", derivation)
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, settings)
    assert importer.Import(scene), importer.GetStatus().GetErrorString()
    importer.Destroy()
    return manager, scene


def mesh_nodes(node):
    if node.GetMesh() is not None:
        yield node
    for i in range(node.GetChildCount()):
        yield from mesh_nodes(node.GetChild(i))


def world_points(node):
    global_matrix = node.EvaluateGlobalTransform()
    mesh = node.GetMesh()
    return {rounded(list(global_matrix.MultT(mesh.GetControlPointAt(p)))[:3])
            for p in range(mesh.GetControlPointsCount())}


@pytest.mark.parametrize("derivation", [0, 1, 2], ids=["by-layer", "by-entity", "by-block"])
def test_we_read_what_ezdxf_writes_with_its_world_positions(tmp_path, derivation):
    path = tmp_path / "peer.dxf"
    write_peer_file(path)
    expected = peer_points(path)
    manager, scene = import_file(path, derivation)
    try:
        ours = set()
        for node in mesh_nodes(scene.GetRootNode()):
            ours |= world_points(node)
        assert ours == expected
        if derivation == 0:
            reference = scene.GetRootNode().GetChild(0)
            assert reference.GetName() == "Ozm_Root"
            hidden = reference.FindChild("Hidden")
            assert not hidden.GetVisibility()
            assert reference.FindChild("Walls").GetVisibility()
    finally:
        manager.Destroy()


A, B, C, D = (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)
# 3D faces written with a corner repeated where some writers put it: layer
# name, the four corners.
REPEATED_CORNERS = [
    ("Quad", (A, B, C, D)),
    ("LastRepeated", (A, B, C, C)),
    ("MiddleRepeated", (A, B, B, C)),
    ("FirstRepeated", (A, A, B, C)),
    ("ClosedOnTheFirst", (A, B, C, A)),
    ("TwoCornersInPairs", (A, A, B, B)),
]


def cyclic(polygon):
    """A polygon's corners from its smallest one on, in the direction whose
    second corner is the smaller: equal for two polygons that differ only
    in their first corner or their winding."""
    start = polygon.index(min(polygon))
    forward = polygon[start:] + polygon[:start]
    backward = [forward[0]] + forward[1:][::-1]
    return tuple(min(forward, backward))


def peer_polygons(path):
    """The polygons ezdxf's mesh builder makes of the file's 3D faces: the
    corners merged by position, repeated corners left out, and faces of
    fewer than three corners dropped; by layer."""
    from ezdxf.render import MeshVertexMerger

    polygons = {}
    for face in ezdxf.readfile(str(path)).modelspace().query("3DFACE"):
        builder = MeshVertexMerger()
        builder.add_face([face.dxf.get("vtx%d" % i) for i in range(4)])
        builder.normalize_faces()
        for corners in builder.faces_as_vertices():
            polygons.setdefault(face.dxf.layer, []).append(cyclic([rounded(c) for c in corners]))
    return polygons


@pytest.mark.parametrize("derivation", [0, 1], ids=["by-layer", "by-entity"])
def test_faces_with_a_repeated_corner_keep_the_polygon_ezdxf_finds(tmp_path, derivation):
    path = tmp_path / "repeated.dxf"
    doc = ezdxf.new("R12")
    for layer, corners in REPEATED_CORNERS:
        doc.modelspace().add_3dface(corners, dxfattribs={"layer": layer})
    doc.saveas(path)
    expected = peer_polygons(path)
    assert "MiddleRepeated" in expected and "TwoCornersInPairs" not in expected
    manager, scene = import_file(path, derivation)
    try:
        ours = {}
        for node in mesh_nodes(scene.GetRootNode()):
            world = node.EvaluateGlobalTransform()
            mesh = node.GetMesh()
            for p in range(mesh.GetPolygonCount()):
                corners = [rounded(list(world.MultT(mesh.GetControlPointAt(mesh.GetPolygonVertex(p, k))))[:3])
                           for k in range(mesh.GetPolygonSize(p))]
                ours.setdefault(node.GetName(), []).append(cyclic(corners))
        if derivation == 0:
            assert ours == expected
        else:  # nodes are named after the entity: compare the polygons alone
            assert sorted(p for ps in ours.values() for p in ps) == sorted(p for ps in expected.values() for p in ps)
    finally:
        manager.Destroy()


CUBE = [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
CUBE_FACES = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
# name, offset, corners, polygons, diffuse, visible, DXF colour
MESHES = [
    ("cube", (2, 0, 0), CUBE, CUBE_FACES, (1.0, 0.0, 0.0), True, 1),
    ("roof", (0, 5, 0), [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)], [(0, 1, 3, 2)], (0.0, 0.0, 1.0), True, 5),
    ("ghost", (0, 0, 3), [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1, 2)], (0.5, 0.5, 0.5), False, 251),
]


def export_scene(path):
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "Scene")
        for name, offset, corners, faces, diffuse, visible, _ in MESHES:
            mesh = OzmMesh.Create(scene, name)
            mesh.InitControlPoints(len(corners))
            for index, corner in enumerate(corners):
                mesh.SetControlPointAt(ozm.OzmVector4(*corner, 1), index)
            for face in faces:
                mesh.BeginPolygon()
                for corner in face:
                    mesh.AddPolygon(corner)
                mesh.EndPolygon()
            node = OzmNode.Create(scene, name)
            node.SetNodeAttribute(mesh)
            node.LclTranslation.Set(ozm.OzmDouble3(*offset))
            node.SetVisibility(visible)
            material = ozm.OzmSurfaceLambert.Create(scene, name)
            material.Diffuse.Set(ozm.OzmDouble3(*diffuse))
            node.AddMaterial(material)
            scene.GetRootNode().AddChild(node)
        exporter = OzmExporter.Create(manager, "")
        writer = manager.GetIOPluginRegistry().FindWriterIDByExtension("dxf")
        assert exporter.Initialize(str(path), writer)
        assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
        exporter.Destroy()
    finally:
        manager.Destroy()


def expected_triangles():
    """Our meshes' triangles: each a sorted tuple of world corners, by layer."""
    found = {}
    for name, offset, corners, faces, *_ in MESHES:
        world = [rounded(c + o for c, o in zip(corner, offset)) for corner in corners]
        found[name] = sorted(tuple(sorted(world[i] for i in (face[0], face[k], face[k + 1])))
                             for face in faces for k in range(1, len(face) - 1))
    return found


def test_ezdxf_audits_our_file_and_finds_our_triangles_and_colours(tmp_path):
    path = tmp_path / "ours.dxf"
    export_scene(path)
    doc = ezdxf.readfile(str(path))
    auditor = doc.audit()
    assert not auditor.has_errors, [str(error) for error in auditor.errors]
    for name, *_, visible, color in MESHES:
        layer = doc.layers.get(name)
        assert layer.color == color
        assert layer.is_on() == visible
    expected = expected_triangles()
    found = {}
    for polyline in doc.modelspace().query("POLYLINE"):
        assert polyline.is_poly_face_mesh
        triangles = found.setdefault(polyline.dxf.layer, [])
        for face in polyline.faces():
            corners = [rounded(vertex.dxf.location) for vertex in face[:-1]]
            assert len(corners) == 3
            triangles.append(tuple(sorted(corners)))
        points = {rounded(v.dxf.location) for v in polyline.vertices if v.dxf.flags & 64}
        assert points == {c for triangle in expected[polyline.dxf.layer] for c in triangle}
    assert {name: sorted(t) for name, t in found.items()} == expected
