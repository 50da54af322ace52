"""OBJ files between us and other OBJ tools: a file we write opened by
trimesh and by the assimp command with the same positions, faces and
colours (opaque materials opaque), and files they write read by us with the
same counts and positions, and with trimesh's normals and texture
coordinates at every polygon vertex. Each peer's tests skip when it is missing."""

import json
import shutil
import subprocess

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene

M = ozm.OzmLayerElement.EMappingMode

# name, offset, corners, polygons, material (name, diffuse, Phong)
CUBE = [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
CUBE_FACES = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
MESHES = [
    ("cube", (0, 0, 0), CUBE, CUBE_FACES, ("red", (1.0, 0.0, 0.0), True)),
    ("quad", (0, 5, 0), [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)], [(0, 1, 3, 2)],
     ("blue", (0.0, 0.0, 1.0), False)),
]


def build_scene(manager):
    scene = OzmScene.Create(manager, "Scene")
    for name, offset, corners, faces, (material_name, diffuse, phong) in MESHES:
        mesh = OzmMesh.Create(scene, name)
        mesh.InitControlPoints(len(corners))
        for index, corner in enumerate(corners):
            mesh.SetControlPointAt(ozm.OzmVector4(*corner, 1), index)
        for face in faces:
            mesh.BeginPolygon()
            for corner in face:
                mesh.AddPolygon(corner)
            mesh.EndPolygon()
        layer = mesh.GetLayer(mesh.CreateLayer())
        normals = ozm.OzmLayerElementNormal.Create(mesh, "normals")
        normals.SetMappingMode(M.eByControlPoint)
        for corner in corners:
            normals.GetDirectArray().Add(ozm.OzmVector4(*(c - 0.5 for c in corner), 0))
        layer.SetNormals(normals)
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(mesh)
        node.LclTranslation.Set(ozm.OzmDouble3(*offset))
        scene.GetRootNode().AddChild(node)
        material = (ozm.OzmSurfacePhong if phong else ozm.OzmSurfaceLambert).Create(scene, material_name)
        material.Diffuse.Set(ozm.OzmDouble3(*diffuse))
        material.DiffuseFactor.Set(1.0)
        node.AddMaterial(material)
    return scene


def triangles_of_scene():
    """Our meshes' triangles in world positions, each a sorted tuple of
    rounded corners, with the diffuse colour of their mesh."""
    found = []
    for _, offset, corners, faces, (_, diffuse, _) in MESHES:
        world = [tuple(round(c + o, 5) for c, o in zip(corner, offset)) for corner in corners]
        for face in faces:
            for fan in range(1, len(face) - 1):
                found.append((tuple(sorted(world[i] for i in (face[0], face[fan], face[fan + 1]))), diffuse))
    return sorted(found)


def export_obj(tmp_path):
    manager = ozm.OzmManager.Create()
    try:
        scene = build_scene(manager)
        exporter = OzmExporter.Create(manager, "")
        writer = manager.GetIOPluginRegistry().FindWriterIDByExtension("obj")
        path = tmp_path / "pair.obj"
        assert exporter.Initialize(str(path), writer)
        assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
        exporter.Destroy()
    finally:
        manager.Destroy()
    return path


def import_obj(path):
    """(corner count, polygon count, sorted world positions of the points)
    over every mesh the file gives us."""
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        criteria = ozm.OzmCriteria.ObjectType(OzmMesh.ClassId)
        points, polygons, corners = set(), 0, 0
        for i in range(scene.GetSrcObjectCount(criteria)):
            mesh = scene.GetSrcObject(criteria, i)
            polygons += mesh.GetPolygonCount()
            corners += len(mesh.GetPolygonVertices())
            for p in range(mesh.GetControlPointsCount()):
                points.add(tuple(round(v, 5) for v in list(mesh.GetControlPointAt(p))[:3]))
        return corners, polygons, sorted(points)
    finally:
        manager.Destroy()


def test_trimesh_opens_our_file_with_our_triangles_and_colours(tmp_path):
    trimesh = pytest.importorskip("trimesh")
    path = export_obj(tmp_path)
    scene = trimesh.load(str(path), force="scene", process=False)
    found = []
    for geometry in scene.geometry.values():
        material = geometry.visual.material
        rgba = material.main_color if hasattr(material, "main_color") else material.diffuse
        assert rgba[3] == 255, "an opaque material came out transparent"
        diffuse = tuple(round(c / 255.0, 2) for c in rgba[:3])
        for face in geometry.faces:
            corners = tuple(sorted(tuple(round(float(c), 5) for c in geometry.vertices[i]) for i in face))
            found.append((corners, diffuse))
    assert sorted(found) == triangles_of_scene()


def test_assimp_opens_our_file_with_our_triangles_and_colours(tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    path = export_obj(tmp_path)
    out = tmp_path / "pair.assjson"
    subprocess.run([assimp, "export", str(path), str(out), "-fassjson"], check=True, capture_output=True)
    data = json.loads(out.read_text())
    colours = []
    for material in data["materials"]:
        props = {p["key"]: p["value"] for p in material["properties"]}
        colours.append((tuple(round(c, 2) for c in props["$clr.diffuse"][:3]), props.get("$mat.opacity", 1.0)))
    found = []
    for mesh in data["meshes"]:
        vertices = mesh["vertices"]
        diffuse, opacity = colours[mesh["materialindex"]]
        assert opacity == 1.0, "an opaque material came out transparent"
        for face in mesh["faces"]:
            corners = tuple(sorted(tuple(round(vertices[3 * i + k], 5) for k in range(3)) for i in face))
            found.append((corners, diffuse))
    assert sorted(found) == triangles_of_scene()


def test_we_read_what_trimesh_writes(tmp_path):
    trimesh = pytest.importorskip("trimesh")
    box = trimesh.creation.box(extents=(2, 4, 6))
    path = tmp_path / "box.obj"
    path.write_text(trimesh.exchange.obj.export_obj(box, include_normals=True))
    corners, polygons, points = import_obj(path)
    assert polygons == len(box.faces) == 12
    assert corners == 36
    assert points == sorted({tuple(round(float(c), 5) for c in v) for v in box.vertices})


def test_normals_and_uvs_come_one_per_polygon_vertex_as_trimesh_gives_them(tmp_path):
    """trimesh writes one normal and one texture coordinate per point and
    names them by the point's number; we keep them per polygon vertex,
    each corner with its point's values."""
    trimesh = pytest.importorskip("trimesh")
    box = trimesh.creation.box(extents=(2, 4, 6))
    uv = [(float(v[0] + 1) / 2, float(v[1] + 2) / 4) for v in box.vertices]
    box.visual = trimesh.visual.TextureVisuals(uv=uv)
    path = tmp_path / "box.obj"
    path.write_text(trimesh.exchange.obj.export_obj(box, include_normals=True, include_texture=True))
    theirs = trimesh.load(str(path), process=False)
    by_position = {tuple(round(float(c), 5) for c in v): (tuple(n), tuple(t))
                   for v, n, t in zip(theirs.vertices, theirs.vertex_normals, theirs.visual.uv)}
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        mesh = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(OzmMesh.ClassId), 0)
        corners = mesh.GetPolygonVertices()
        normals, uvs = mesh.GetElementNormal(), mesh.GetElementUV()
        assert normals.GetMappingMode() == M.eByPolygonVertex
        assert normals.GetReferenceMode() == ozm.OzmLayerElement.EReferenceMode.eDirect
        assert normals.GetDirectArray().GetCount() == len(corners) == 36
        assert uvs.GetMappingMode() == M.eByPolygonVertex
        assert [uvs.GetIndexArray().GetAt(c) for c in range(len(corners))] == list(range(36))
        for c, point in enumerate(corners):
            position = tuple(round(v, 5) for v in list(mesh.GetControlPointAt(point))[:3])
            normal, texture = by_position[position]
            assert list(normals.GetDirectArray().GetAt(c))[:3] == pytest.approx(normal, abs=1e-6)
            assert list(uvs.GetDirectArray().GetAt(c)) == pytest.approx(texture, abs=1e-6)
    finally:
        manager.Destroy()


def test_we_read_what_assimp_writes(tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    ours = export_obj(tmp_path)
    theirs = tmp_path / "theirs.obj"
    subprocess.run([assimp, "export", str(ours), str(theirs)], check=True, capture_output=True)
    corners, polygons, points = import_obj(theirs)
    expected = {tuple(round(c + o, 5) for c, o in zip(corner, offset))
                for _, offset, cs, _, _ in MESHES for corner in cs}
    assert polygons == len(triangles_of_scene())
    assert corners == 3 * polygons
    assert points == sorted(expected)
