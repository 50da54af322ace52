"""Collada documents imported through OzmImporter: the "dae" row, files
written by other programs (pycollada, Assimp), and hostile or broken files,
each run in a child process so a crash or a hang fails one test."""

import math
import os
import shutil
import subprocess

import pytest

import ozm
from child_process import child_output

DATA = os.path.join(os.path.dirname(__file__), "..", "data", "collada")


def import_dae(manager, path, scene=None):
    """Imports path into scene (a new one by default): (ok, scene, status text)."""
    scene = scene or ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    ok = importer.Initialize(str(path)) and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    return ok, scene, text


def find(scene, name):
    return scene.GetRootNode().FindChild(name)


def triple(value):
    return tuple(round(float(value[i]), 9) for i in range(3))


def polygons(mesh):
    """Each polygon as the tuple of its corners' coordinates."""
    result = []
    for p in range(mesh.GetPolygonCount()):
        result.append(tuple(triple(mesh.GetControlPointAt(mesh.GetPolygonVertex(p, c)))
                            for c in range(mesh.GetPolygonSize(p))))
    return result


def corner_normals(mesh):
    """The normal of every corner, polygon by polygon."""
    normals = []
    for p in range(mesh.GetPolygonCount()):
        for c in range(mesh.GetPolygonSize(p)):
            normal = ozm.OzmVector4()
            mesh.GetPolygonVertexNormal(p, c, normal)
            normals.append(triple(normal))
    return normals


def same_polygon(a, b):
    """The same corners in the same cyclic order."""
    return len(a) == len(b) and any(a[i:] + a[:i] == b for i in range(len(a)))


def same_polygons(got, expected):
    remaining = list(expected)
    for polygon in got:
        match = next((e for e in remaining if same_polygon(polygon, e)), None)
        if match is None:
            return False
        remaining.remove(match)
    return not remaining


# ---- The "dae" row -----------------------------------------------------------------


def test_dae_row_is_registered_as_a_genuine_reader_and_writer(manager):
    registry = manager.GetIOPluginRegistry()
    reader = registry.FindReaderIDByExtension("dae")
    assert reader > 0
    assert registry.GetReaderFormatDescription(reader) == "Collada DAE (*.dae)"
    assert registry.ReaderIsGenuine(reader) and not registry.ReaderIsOZM(reader)
    writer = registry.FindWriterIDByExtension("dae")
    assert writer > 0
    assert registry.GetWriterFormatDescription(writer) == "Collada DAE (*.dae)"
    assert registry.WriterIsGenuine(writer) and not registry.WriterIsOZM(writer)


def test_hand_written_cube_imports_with_transforms_and_layers(manager):
    ok, scene, text = import_dae(manager, os.path.join(DATA, "cube_polylist.dae"))
    assert ok, text
    cube = find(scene, "Cube")
    mesh = cube.GetMesh()
    assert mesh.GetControlPointsCount() == 8 and mesh.GetPolygonCount() == 6
    assert all(mesh.GetPolygonSize(p) == 4 for p in range(6))
    assert corner_normals(mesh)[:4] == [(0.0, 0.0, -1.0)] * 4
    assert mesh.GetLayer(0).GetUVs() is not None
    assert triple(cube.LclTranslation.Get()) == (1, 2, 3)
    assert triple(cube.LclRotation.Get()) == (90, 0, 45)
    assert triple(cube.LclScaling.Get()) == (2, 2, 2)
    assert triple(find(scene, "Empty").LclTranslation.Get()) == (0, 0, 5)
    settings = scene.GetGlobalSettings()
    assert settings.GetSystemUnit().GetScaleFactor() == 100
    assert scene.GetDocumentInfo().mAuthor == "ozm tests"


# ---- Files of other programs ------------------------------------------------------------

CUBE_POINTS = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
CUBE_FACES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
CUBE_NORMALS = [(0, 0, -1), (0, 0, 1), (0, -1, 0), (1, 0, 0), (0, 1, 0), (-1, 0, 0)]


def test_file_written_by_pycollada(manager, tmp_path):
    collada = pytest.importorskip("collada")
    numpy = pytest.importorskip("numpy")
    # Two triangles of a quad, each corner with its own normal.
    points = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
    normals = [0, 0, 1, 0, 0, 1, 0.6, 0, 0.8, 0, 0.6, 0.8]
    document = collada.Collada()
    geometry = collada.geometry.Geometry(document, "quad", "Quad", [
        collada.source.FloatSource("quad-points", numpy.array(points), ("X", "Y", "Z")),
        collada.source.FloatSource("quad-normals", numpy.array(normals), ("X", "Y", "Z"))])
    inputs = collada.source.InputList()
    inputs.addInput(0, "VERTEX", "#quad-points")
    inputs.addInput(1, "NORMAL", "#quad-normals")
    geometry.primitives.append(geometry.createTriangleSet(numpy.array([0, 0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3]),
                                                          inputs, "none"))
    document.geometries.append(geometry)
    node = collada.scene.Node("quad-node", children=[collada.scene.GeometryNode(geometry, [])],
                              transforms=[collada.scene.TranslateTransform(4, 5, 6)])
    document.scenes.append(collada.scene.Scene("main", [node]))
    document.scene = document.scenes[0]
    path = tmp_path / "pycollada.dae"
    document.write(str(path))

    ok, scene, text = import_dae(manager, path)
    assert ok, text
    imported = find(scene, "quad-node")
    assert triple(imported.LclTranslation.Get()) == (4, 5, 6)
    mesh = imported.GetMesh()
    quad = [tuple(float(v) for v in points[i:i + 3]) for i in range(0, 12, 3)]
    assert polygons(mesh) == [(quad[0], quad[1], quad[2]), (quad[0], quad[2], quad[3])]
    expected = [tuple(normals[i * 3:i * 3 + 3]) for i in (0, 1, 2, 0, 2, 3)]
    # pytest.approx takes flat sequences only: compare corner by corner.
    assert all(normal == pytest.approx(want) for normal, want in zip(corner_normals(mesh), expected, strict=True))


def test_textured_phong_written_by_pycollada(manager, tmp_path):
    collada = pytest.importorskip("collada")
    numpy = pytest.importorskip("numpy")
    document = collada.Collada()
    image = collada.material.CImage("wood-image", "maps/wood%20grain.png")
    surface = collada.material.Surface("wood-surface", image)
    sampler = collada.material.Sampler2D("wood-sampler", surface)
    effect = collada.material.Effect("wood-effect", [surface, sampler], "phong",
                                     diffuse=collada.material.Map(sampler, "UVSET0"),
                                     ambient=(0.1, 0.2, 0.3, 1.0), specular=(0.5, 0.6, 0.7, 1.0),
                                     shininess=25.0)
    material = collada.material.Material("wood", "Wood", effect)
    document.images.append(image)
    document.effects.append(effect)
    document.materials.append(material)
    geometry = collada.geometry.Geometry(document, "tri", "Tri", [
        collada.source.FloatSource("tri-points", numpy.array([0, 0, 0, 1, 0, 0, 0, 1, 0]), ("X", "Y", "Z"))])
    inputs = collada.source.InputList()
    inputs.addInput(0, "VERTEX", "#tri-points")
    geometry.primitives.append(geometry.createTriangleSet(numpy.array([0, 1, 2]), inputs, "woodsymbol"))
    document.geometries.append(geometry)
    bound = collada.scene.MaterialNode("woodsymbol", material, inputs=[])
    node = collada.scene.Node("tri-node", children=[collada.scene.GeometryNode(geometry, [bound])])
    document.scenes.append(collada.scene.Scene("main", [node]))
    document.scene = document.scenes[0]
    path = tmp_path / "textured.dae"
    document.write(str(path))

    ok, scene, text = import_dae(manager, path)
    assert ok, text
    imported = find(scene, "tri-node")
    assert imported.GetMaterialCount() == 1
    phong = imported.GetMaterial(0)
    assert isinstance(phong, ozm.OzmSurfacePhong)
    assert phong.GetName() == "Wood"
    assert triple(phong.Ambient.Get()) == (0.1, 0.2, 0.3)
    assert triple(phong.Specular.Get()) == (0.5, 0.6, 0.7)
    assert phong.Shininess.Get() == 25.0
    texture = phong.Diffuse.GetSrcObject(0)
    assert isinstance(texture, ozm.OzmFileTexture)
    assert texture.GetRelativeFileName() == "maps/wood grain.png"
    assert texture.GetFileName() == str(tmp_path / "maps" / "wood grain.png")


def test_textured_obj_exported_by_assimp(manager, tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("assimp (assimp-utils) is not installed")
    (tmp_path / "tri.mtl").write_text("newmtl painted\nKa 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\n"
                                      "Ns 30\nmap_Kd paint.png\n")
    (tmp_path / "paint.png").write_bytes(b"")
    obj = tmp_path / "tri.obj"
    obj.write_text("mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                   "usemtl painted\nf 1/1 2/2 3/3\n")
    dae = tmp_path / "tri.dae"
    subprocess.run([assimp, "export", str(obj), str(dae)], check=True, capture_output=True, timeout=60)

    ok, scene, text = import_dae(manager, dae)
    assert ok, text
    materials, pending = [], [scene.GetRootNode()]
    while pending:
        node = pending.pop()
        materials += [node.GetMaterial(i) for i in range(node.GetMaterialCount())]
        pending += [node.GetChild(i) for i in range(node.GetChildCount())]
    assert len(materials) == 1, open(dae).read()
    material = materials[0]
    assert material.GetName() == "painted"
    # Assimp writes single-precision values.
    assert triple(material.Ambient.Get()) == pytest.approx((0.1, 0.2, 0.3), abs=1e-6)
    assert triple(material.Specular.Get()) == pytest.approx((0.7, 0.8, 0.9), abs=1e-6)
    texture = material.Diffuse.GetSrcObject(0)
    assert isinstance(texture, ozm.OzmFileTexture)
    assert os.path.basename(texture.GetFileName()) == "paint.png"


def test_polylist_cube_written_by_assimp(manager, tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("assimp (assimp-utils) is not installed")
    obj = tmp_path / "cube.obj"
    obj.write_text("".join(f"v {x} {y} {z}\n" for x, y, z in CUBE_POINTS) +
                   "".join(f"vn {x} {y} {z}\n" for x, y, z in CUBE_NORMALS) +
                   "".join("f " + " ".join(f"{i + 1}//{f + 1}" for i in face) + "\n"
                           for f, face in enumerate(CUBE_FACES)))
    dae = tmp_path / "cube.dae"
    subprocess.run([assimp, "export", str(obj), str(dae)], check=True, capture_output=True, timeout=60)
    assert "<polylist" in dae.read_text()

    ok, scene, text = import_dae(manager, dae)
    assert ok, text
    node = scene.GetRootNode().GetChild(0)
    mesh = node.GetMesh()
    expected = [tuple(tuple(float(v) for v in CUBE_POINTS[i]) for i in face) for face in CUBE_FACES]
    assert same_polygons(polygons(mesh), expected)
    # Every corner carries its face's normal.
    normals = corner_normals(mesh)
    corner = 0
    for p, polygon in enumerate(polygons(mesh)):
        face = next(f for f, e in enumerate(expected) if same_polygon(polygon, e))
        for _ in polygon:
            assert normals[corner] == tuple(float(v) for v in CUBE_NORMALS[face])
            corner += 1
    assert triple(node.LclTranslation.Get()) == (0, 0, 0)
    assert triple(node.LclRotation.Get()) == (0, 0, 0)
    assert triple(node.LclScaling.Get()) == (1, 1, 1)


BVH_WALK = """HIERARCHY
ROOT Hips
{
  OFFSET 0 0 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT Chest
  {
    OFFSET 0 5 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 5 0
    }
  }
}
MOTION
Frames: 3
Frame Time: 0.5
0 0 0 0 0 0 0 0 0
1 0 0 10 0 0 5 0 0
2 0 0 20 0 0 10 0 0
"""


def test_skinned_bvh_exported_by_assimp(manager, tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("assimp (assimp-utils) is not installed")
    bvh = tmp_path / "walk.bvh"
    bvh.write_text(BVH_WALK)
    dae = tmp_path / "walk.dae"
    subprocess.run([assimp, "export", str(bvh), str(dae)], check=True, capture_output=True, timeout=60)

    # Its samplers name sources the file lacks: reported, the rest imports.
    ok, scene, text = import_dae(manager, dae)
    assert ok, text
    hips = find(scene, "Hips")
    chest = hips.FindChild("Chest")
    mesh = hips.GetNodeAttribute()
    assert isinstance(mesh, ozm.OzmMesh)
    skin = mesh.GetDeformer(0)
    assert isinstance(skin, ozm.OzmSkin)
    links = [skin.GetCluster(c).GetLink() for c in range(skin.GetClusterCount())]
    assert [link.GetName() for link in links if link is not None][:2] == ["Hips", "Chest"]
    assert sum(skin.GetCluster(c).GetControlPointIndicesCount() for c in range(skin.GetClusterCount())) > 0
    # Chest sits 5 above Hips: its bind matrix says so.
    matrix = ozm.OzmAMatrix()
    skin.GetCluster(1).GetTransformLinkMatrix(matrix)
    assert round(float(matrix.GetT()[1]), 6) == 5.0
    assert scene.GetPoseCount() == 1 and scene.GetPose(0).IsBindPose()
    assert chest.LclRotation.GetCurve(scene.GetCurrentAnimationStack().GetMember(0), "X") is None


# ---- Hostile and broken files ---------------------------------------------------------------

# What every hostile script shares: an import into a scene that already holds
# a node, which must still be there however the import ends.
HOSTILE_PROLOGUE = """
import time

def attempt(path, headroom=512 << 20):
    scene = OzmScene.Create(manager, "")
    kept = OzmNode.Create(scene, "kept")
    scene.GetRootNode().AddChild(kept)
    importer = OzmImporter.Create(manager, "")
    start = time.monotonic()
    ok = importer.Initialize(path) and importer.Import(scene)
    took = time.monotonic() - start
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    assert scene.GetRootNode().FindChild("kept") is not None, path
    global nodes
    nodes = scene.GetRootNode().GetChildCount(True)
    return ok, text, took
"""


def test_entity_bomb_is_refused_fast_without_memory_growth(tmp_path):
    out = child_output(HOSTILE_PROLOGUE + f"""
limit_address_space(64 << 20)
ok, text, took = attempt({os.path.join(DATA, "billion_laughs.dae")!r})
print(ok, text, took < 2)
""")
    assert out.split()[0] == "False"
    assert "Unable to parse xml/dae file" in out
    assert out.split()[-1] == "True"


def test_external_entities_and_dtds_are_never_fetched(tmp_path):
    # A FIFO as the local marker: a reader that opened it would block, and
    # afterwards a writer finds nobody reading. A loopback listener sees no
    # connection.
    marker = tmp_path / "marker"
    os.mkfifo(marker)
    out = child_output(HOSTILE_PROLOGUE + f"""
import os, socket
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
listener.setblocking(False)
port = listener.getsockname()[1]
marker = {str(marker)!r}
heads = [
    f'<!DOCTYPE COLLADA SYSTEM "{{marker}}">',
    f'<!DOCTYPE COLLADA SYSTEM "http://127.0.0.1:{{port}}/c.dtd">',
    f'<!DOCTYPE COLLADA [<!ENTITY x SYSTEM "file://{{marker}}">]>',
    f'<!DOCTYPE COLLADA [<!ENTITY x SYSTEM "http://127.0.0.1:{{port}}/x">]>',
    f'<!DOCTYPE COLLADA [<!ENTITY % p SYSTEM "http://127.0.0.1:{{port}}/p"> %p;]>',
]
for i, head in enumerate(heads):
    path = {str(tmp_path)!r} + f"/external{{i}}.dae"
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>' + head + '<COLLADA version="1.4.1"><asset><title>&x;</title></asset>'
                '<library_visual_scenes><visual_scene id="v"><node id="n"/></visual_scene></library_visual_scenes>'
                '<scene><instance_visual_scene url="#v"/></scene></COLLADA>')
    ok, text, took = attempt(path)
    print(i, ok, text.replace(" ", "_"))
try:
    listener.accept()
    print("connected")
except BlockingIOError:
    print("no-connection")
try:
    os.close(os.open(marker, os.O_WRONLY | os.O_NONBLOCK))
    print("marker-opened")
except OSError:
    print("marker-unread")
""", timeout=60)
    lines = out.split("\n")
    for i in range(5):
        # The text callers compare, then the file and why.
        assert lines[i].startswith(f"{i} False Unable_to_parse_xml/dae_file:_"), lines[i]
        assert "DOCTYPE" in lines[i], lines[i]
    assert "no-connection" in out and "marker-unread" in out


def document(nodes, libraries=""):
    return ('<?xml version="1.0"?><COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">'
            + libraries + '<library_visual_scenes><visual_scene id="vs">' + nodes
            + '</visual_scene></library_visual_scenes><scene><instance_visual_scene url="#vs"/></scene></COLLADA>')


def geometry(source_count="9", numbers="0 0 0 1 0 0 0 1 0", accessor='count="3" stride="3"',
             primitive='<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>'):
    return ('<library_geometries><geometry id="g"><mesh><source id="s">'
            f'<float_array count="{source_count}">{numbers}</float_array>'
            f'<technique_common><accessor {accessor}/></technique_common></source>'
            '<vertices id="v"><input semantic="POSITION" source="#s"/></vertices>'
            f'{primitive}</mesh></geometry></library_geometries>')


INSTANCE = '<node id="n"><instance_geometry url="#g"/></node>'
CORRUPT = "Corrupted data structure"
UNPARSABLE = "Unable to parse xml/dae file"


def fan_out(levels):
    """Library nodes each instancing the next twice: 2^levels copies if
    nothing stopped them."""
    nodes = "".join(f'<node id="l{i}"><instance_node url="#l{i + 1}"/><instance_node url="#l{i + 1}"/></node>'
                    for i in range(levels)) + f'<node id="l{levels}"/>'
    return document('<node id="head"><instance_node url="#l0"/></node>', f"<library_nodes>{nodes}</library_nodes>")


HOSTILE = {
    "huge_array_count": (geometry(source_count="2000000000"), CORRUPT),
    "huge_accessor_count": (geometry(accessor='count="2000000000" stride="3"'), CORRUPT),
    "count_beyond_32_bits": (geometry(source_count="99999999999"), CORRUPT),
    "huge_primitive_count": (geometry(primitive='<triangles count="2147483647"><input semantic="VERTEX" '
                                                'source="#v" offset="0"/><p>0 1 2</p></triangles>'), CORRUPT),
    "huge_vcount": (geometry(primitive='<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/>'
                                       '<vcount>2147483647</vcount><p>0 1 2</p></polylist>'), CORRUPT),
    "index_out_of_range": (geometry(primitive='<triangles count="1"><input semantic="VERTEX" source="#v" '
                                              'offset="0"/><p>0 1 3</p></triangles>'), CORRUPT),
    "negative_index": (geometry(primitive='<triangles count="1"><input semantic="VERTEX" source="#v" '
                                          'offset="0"/><p>0 -1 2</p></triangles>'), CORRUPT),
    "overflowing_index": (geometry(primitive='<triangles count="1"><input semantic="VERTEX" source="#v" '
                                             'offset="0"/><p>0 1 4294967298</p></triangles>'), CORRUPT),
    "huge_input_offset": (geometry(primitive='<triangles count="1"><input semantic="VERTEX" source="#v" '
                                             'offset="2147483647"/><p>0 1 2</p></triangles>'), CORRUPT),
    "huge_set": (geometry(primitive='<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>'
                                    '<input semantic="TEXCOORD" source="#s" offset="0" set="2000000000"/>'
                                    '<p>0 1 2</p></triangles>'), CORRUPT),
    "non_finite_point": (geometry(numbers="0 0 0 1 0 0 0 1e999 0"), CORRUPT),
    "nested_10000": ('<?xml version="1.0"?><COLLADA version="1.4.1"><library_visual_scenes><visual_scene id="vs">'
                     + '<node>' * 10000 + '</node>' * 10000
                     + '</visual_scene></library_visual_scenes><scene><instance_visual_scene url="#vs"/></scene>'
                       '</COLLADA>', UNPARSABLE),
    "nested_300": (document('<node>' * 300 + '</node>' * 300), UNPARSABLE),
    # Flat in the file, 300 deep once instanced.
    "instance_chain_300": (document('<node id="head"><instance_node url="#c0"/></node>', "<library_nodes>" + "".join(
        f'<node id="c{i}"><instance_node url="#c{i + 1}"/></node>' for i in range(300)) + "</library_nodes>"),
        CORRUPT),
}


@pytest.mark.parametrize("name", sorted(HOSTILE))
def test_hostile_file_fails_cleanly_keeping_the_scene(tmp_path, name):
    content, expected = HOSTILE[name]
    path = tmp_path / f"{name}.dae"
    path.write_text(content if content.startswith("<?xml") else document(INSTANCE, content))
    out = child_output(HOSTILE_PROLOGUE + f"""
limit_address_space(1 << 30)
ok, text, took = attempt({str(path)!r})
print(ok, took < 10, text)
""", timeout=120)
    ok, fast, text = out.strip().split(" ", 2)
    assert (ok, fast) == ("False", "True")
    assert text.startswith(f"{expected}: {path}"), text


BROKEN_REFERENCES = {
    "instance_cycle": document('<node id="a"><instance_node url="#x"/></node>',
                               '<library_nodes><node id="x"><node id="y"><instance_node url="#x"/></node></node>'
                               '<node id="self"><instance_node url="#self"/></node></library_nodes>'),
    "instance_fan_out": fan_out(40),
    "missing_geometry": document('<node id="n"><instance_geometry url="#nothing"/></node>'),
    "missing_library_node": document('<node id="n"><instance_node url="#nothing"/></node>'),
    "missing_vertices_source": document(INSTANCE, geometry().replace('source="#s"', 'source="#gone"')),
    "missing_visual_scene": document("").replace('url="#vs"', 'url="#elsewhere"'),
    "no_scene": document("").replace('<scene><instance_visual_scene url="#vs"/></scene>', ""),
    "missing_effect_and_image": document(
        '<node id="n"><instance_geometry url="#g"><bind_material><technique_common>'
        '<instance_material symbol="a" target="#nofx"/><instance_material symbol="b" target="#m"/>'
        '<instance_material symbol="c" target="#nothing"/></technique_common></bind_material></instance_geometry></node>',
        geometry() + '<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><phong>'
        '<diffuse><texture texture="noimage"/></diffuse><ambient><param ref="noparam"/></ambient>'
        '</phong></technique></profile_COMMON></effect></library_effects><library_materials>'
        '<material id="nofx"><instance_effect url="#gone"/></material>'
        '<material id="m"><instance_effect url="#fx"/></material></library_materials>'),
    "skin_with_bad_joints_and_indices": document(
        '<node id="n"><instance_controller url="#sk"/></node>',
        geometry() + '<library_controllers><controller id="sk"><skin source="#g">'
        '<source id="j"><IDREF_array count="1">nobody</IDREF_array></source>'
        '<source id="w"><float_array count="1">1</float_array></source>'
        '<joints><input semantic="JOINT" source="#j"/></joints>'
        '<vertex_weights count="3"><input semantic="JOINT" source="#j" offset="0"/>'
        '<input semantic="WEIGHT" source="#w" offset="1"/><vcount>1 1 1</vcount><v>0 5 9 0 -7 0</v>'
        '</vertex_weights></skin></controller></library_controllers>'),
    "skin_with_overflowing_counts": document(
        '<node id="n"><instance_controller url="#sk"/></node>',
        geometry() + '<library_controllers><controller id="sk"><skin source="#g">'
        '<source id="w"><float_array count="2000000000">1</float_array></source>'
        '<vertex_weights count="2147483647"><input semantic="JOINT" source="#j" offset="0"/>'
        '<input semantic="WEIGHT" source="#w" offset="1"/><vcount>2147483647</vcount><v>0 0</v>'
        '</vertex_weights></skin></controller></library_controllers>'),
    "morph_target_is_its_base": document(
        '<node id="n"><instance_controller url="#mo"/></node>',
        geometry() + '<library_controllers><controller id="mo"><morph source="#g">'
        '<source id="t"><IDREF_array count="2">g mo</IDREF_array></source>'
        '<source id="w"><float_array count="2">0.5 0.5</float_array></source>'
        '<targets><input semantic="MORPH_TARGET" source="#t"/><input semantic="MORPH_WEIGHT" source="#w"/></targets>'
        '</morph></controller></library_controllers>'),
    "samplers_broken": document(
        '<node id="n"><translate sid="t">0 0 0</translate></node>',
        '<library_animations><animation id="a"><sampler id="s"><input semantic="INPUT" source="#gone"/>'
        '<input semantic="OUTPUT" source="#gone2"/></sampler><channel source="#s" target="n/t.X"/></animation>'
        '<animation id="b"><channel source="#nosampler" target="n/t.Y"/></animation>'
        '<animation id="c"><source id="ci"><float_array count="2000000000">0 1</float_array></source>'
        '<source id="co"><float_array count="2">0 1</float_array></source>'
        '<source id="ct"><float_array count="6">0 0 0 0 0 0</float_array>'
        '<technique_common><accessor count="2" stride="3"/></technique_common></source>'
        '<sampler id="cs"><input semantic="INPUT" source="#ci"/><input semantic="OUTPUT" source="#co"/></sampler>'
        '<channel source="#cs" target="n/t.Z"/></animation>'
        '<animation id="d"><source id="di"><float_array count="2">0 1</float_array></source>'
        '<source id="do"><float_array count="2">0 1</float_array></source>'
        '<source id="dt"><float_array count="6">0 0 0 0 0 0</float_array>'
        '<technique_common><accessor count="2" stride="3"/></technique_common></source>'
        '<sampler id="ds"><input semantic="INPUT" source="#di"/><input semantic="OUTPUT" source="#do"/>'
        '<input semantic="OUT_TANGENT" source="#dt"/></sampler>'
        '<channel source="#ds" target="n/t"/></animation></library_animations>'),
}


def test_broken_references_and_instance_cycles_end(tmp_path):
    paths = {}
    for name, content in BROKEN_REFERENCES.items():
        paths[name] = str(tmp_path / f"{name}.dae")
        with open(paths[name], "w") as f:
            f.write(content)
    out = child_output(HOSTILE_PROLOGUE + f"""
limit_address_space(2 << 30)
for name, path in sorted({paths!r}.items()):
    ok, text, took = attempt(path)
    print(name, ok, took < 60, text.replace(" ", "_") or "-", nodes)
""", timeout=300)
    results = {line.split()[0]: line.split()[1:4] for line in out.strip().split("\n")}
    nodes = {line.split()[0]: int(line.split()[4]) for line in out.strip().split("\n")}
    # 2^40 copies asked for; a bounded number made (65536 and 16 per
    # element of the file).
    assert 65536 <= nodes["instance_fan_out"] <= 65536 + 16 * 200
    assert results["missing_vertices_source"][:2] == ["False", "True"]
    assert results["missing_vertices_source"][2].startswith(CORRUPT.replace(" ", "_") + ":_")
    # A node instance that names nothing is left out, and said so.
    assert results["missing_library_node"] == ["True", "True",
                                               '<instance_node>_of_"nothing"_was_skipped:_no_<node>_has_that_ID']
    for name in set(BROKEN_REFERENCES) - {"missing_vertices_source", "missing_library_node"}:
        assert results[name] == ["True", "True", "-"], name


def test_files_truncated_at_many_points_fail_cleanly(tmp_path):
    with open(os.path.join(DATA, "cube_polylist.dae"), "rb") as f:
        whole = f.read()
    paths = []
    for i, cut in enumerate(range(0, len(whole) - 20, max(1, len(whole) // 60))):
        path = tmp_path / f"cut{i}.dae"
        path.write_bytes(whole[:cut])
        paths.append(str(path))
    out = child_output(HOSTILE_PROLOGUE + f"""
limit_address_space(512 << 20)
for path in {paths!r}:
    ok, text, took = attempt(path)
    print(ok, text.replace(" ", "_"))
""", timeout=300)
    lines = out.strip().split("\n")
    assert len(lines) == len(paths)
    assert all(line.startswith("False Unable_to_parse_xml/dae_file:_") for line in lines), lines
