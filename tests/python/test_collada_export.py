"""Collada documents written through OzmExporter: each file validates
against the 1.4.1 schema, opens in pycollada (strict) and Assimp with the
numbers we wrote, and reads back through our reader with the same
hierarchy, transforms, meshes, materials, skins and blend shapes. An export
leaves the scene as it was, and a failed save leaves no file behind."""

import json
import math
import os
import shutil
import subprocess

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene
from scene_kinds import build_every_kind_scene, differences, snapshot

M = ozm.OzmLayerElement.EMappingMode
R = ozm.OzmLayerElement.EReferenceMode
E = ozm.OzmLayerElement.EType

CUBE = [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
FACES = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
TEXTURE = "/textures/my bricks#1.png"

# (id, SingleMatrix, Triangulate)
OPTIONS = [
    pytest.param(True, True, id="matrix-triangles"),
    pytest.param(False, False, id="stack-polylist"),
]


def vec(values):
    return tuple(round(float(values[i]), 5) for i in range(3))


def build_scene(manager):
    """A cube (normals by polygon vertex through an index, UVs, colours, two
    materials by polygon, a texture on the red one), skinned to a two-bone
    chain, with one blend-shape target; a child node with pivots."""
    scene = OzmScene.Create(manager, "Scene")
    root = scene.GetRootNode()
    mesh = OzmMesh.Create(scene, "cubeMesh")
    mesh.InitControlPoints(len(CUBE))
    for i, corner in enumerate(CUBE):
        mesh.SetControlPointAt(ozm.OzmVector4(*corner, 1), i)
    for face in FACES:
        mesh.BeginPolygon()
        for corner in face:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    layer = mesh.GetLayer(mesh.CreateLayer())
    normals = ozm.OzmLayerElementNormal.Create(mesh, "normals")
    normals.SetMappingMode(M.eByPolygonVertex)
    normals.SetReferenceMode(R.eIndexToDirect)
    for axis in ((0, 0, -1), (0, 0, 1), (0, -1, 0), (0, 1, 0), (-1, 0, 0), (1, 0, 0)):
        normals.GetDirectArray().Add(ozm.OzmVector4(*axis, 0))
    for face in range(6):
        for _ in range(4):
            normals.GetIndexArray().Add(face)
    layer.SetNormals(normals)
    uvs = ozm.OzmLayerElementUV.Create(mesh, "map1")
    uvs.SetMappingMode(M.eByPolygonVertex)
    uvs.SetReferenceMode(R.eIndexToDirect)
    for uv in ((0, 0), (1, 0), (1, 1), (0, 1)):
        uvs.GetDirectArray().Add(ozm.OzmVector2(*uv))
    for _ in range(6):
        for corner in range(4):
            uvs.GetIndexArray().Add(corner)
    layer.SetUVs(uvs)
    colors = ozm.OzmLayerElementVertexColor.Create(mesh, "colors")
    colors.SetMappingMode(M.eByControlPoint)
    for x, y, z in CUBE:
        colors.GetDirectArray().Add(ozm.OzmColor(x, y, z, 1))
    layer.SetVertexColors(colors)

    node = OzmNode.Create(scene, "cube")
    node.SetNodeAttribute(mesh)
    root.AddChild(node)
    red = ozm.OzmSurfacePhong.Create(scene, "red paint")
    red.Diffuse.Set(ozm.OzmDouble3(1, 0.5, 0.25))
    red.DiffuseFactor.Set(0.8)
    red.Shininess.Set(12.0)
    texture = ozm.OzmFileTexture.Create(scene, "bricks")
    texture.SetFileName(TEXTURE)
    red.Diffuse.ConnectSrcObject(texture)
    blue = ozm.OzmSurfaceLambert.Create(scene, "blue")
    blue.Diffuse.Set(ozm.OzmDouble3(0, 0, 1))
    blue.DiffuseFactor.Set(1.0)
    node.AddMaterial(red)
    node.AddMaterial(blue)
    materials = layer.CreateLayerElementOfType(E.eMaterial)
    materials.SetMappingMode(M.eByPolygon)
    materials.SetReferenceMode(R.eIndexToDirect)
    for face in range(6):
        materials.GetIndexArray().Add(face % 2)

    hip = OzmNode.Create(scene, "hip")
    hip.SetNodeAttribute(ozm.OzmSkeleton.Create(scene, "hipBone"))
    hip.LclTranslation.Set(ozm.OzmDouble3(0, 1, 0))
    root.AddChild(hip)
    knee = OzmNode.Create(scene, "knee")
    knee.SetNodeAttribute(ozm.OzmSkeleton.Create(scene, "kneeBone"))
    knee.LclTranslation.Set(ozm.OzmDouble3(0, -0.5, 0))
    knee.LclRotation.Set(ozm.OzmDouble3(10, 20, 30))
    knee.LclScaling.Set(ozm.OzmDouble3(2, 2, 2))
    knee.SetRotationPivot(OzmNode.EPivotSet.eSourcePivot, ozm.OzmVector4(0, 5, 0, 0))
    hip.AddChild(knee)

    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    for bone, points in ((hip, ((0, 0.5), (1, 1.0), (2, 0.1))), (knee, ((0, 0.5), (3, 1.0)))):
        cluster = ozm.OzmCluster.Create(scene, "")
        cluster.SetLink(bone)
        for point, weight in points:
            cluster.AddControlPointIndex(point, weight)
        cluster.SetTransformLinkMatrix(bone.EvaluateGlobalTransform())
        skin.AddCluster(cluster)

    blend = ozm.OzmBlendShape.Create(scene, "blend")
    mesh.AddDeformer(blend)
    target = ozm.OzmShape.Create(scene, "raised")
    target.InitControlPoints(len(CUBE))
    for i, corner in enumerate(CUBE):
        target.SetControlPointAt(ozm.OzmVector4(corner[0], corner[1], corner[2] + (i == 7), 1), i)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "raise")
    channel.AddTargetShape(target)
    channel.DeformPercent.Set(25.0)
    blend.AddBlendShapeChannel(channel)
    return scene


def export(manager, scene, path, single_matrix=True, triangulate=True, extra=None):
    settings = OzmIOSettings.Create(manager, "out")
    settings.SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", single_matrix)
    settings.SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", triangulate)
    for key, value in (extra or {}).items():
        settings.SetDoubleProp(key, value)
    exporter = OzmExporter.Create(manager, "")
    writer = manager.GetIOPluginRegistry().FindWriterIDByExtension("dae")
    assert writer >= 0
    ok = exporter.Initialize(str(path), writer, settings) and exporter.Export(scene)
    text = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return ok, text


def notes(manager):
    notification = manager.GetUserNotification()
    return [notification.GetDetail(i) for i in range(notification.GetNbDetails())] if notification else []


@pytest.fixture
def session():
    manager = ozm.OzmManager.Create()
    ozm.OzmUserNotification.Create(manager, "", "")
    yield manager
    manager.Destroy()


@pytest.fixture(params=OPTIONS)
def written(request, session, tmp_path):
    single_matrix, triangulate = request.param
    scene = build_scene(session)
    path = tmp_path / "cube.dae"
    ok, text = export(session, scene, path, single_matrix, triangulate)
    assert ok, text
    return session, scene, path, triangulate


def test_every_file_validates_against_the_schema(written):
    collada = pytest.importorskip("collada")
    from collada.schema import ColladaValidator
    from lxml import etree
    _, _, path, _ = written
    validator = ColladaValidator()
    tree = etree.parse(str(path))
    assert validator.validate(tree), validator.getErrorLog()
    root = tree.getroot()
    ns = "{http://www.collada.org/2005/11/COLLADASchema}"
    ids = [e.get("id") for e in root.iter() if e.get("id") is not None]
    assert all(ids) and len(ids) == len(set(ids)), "ids must be unique and non-empty"
    order = [child.tag.replace(ns, "") for child in root]
    assert order == ["asset", "library_images", "library_materials", "library_effects", "library_geometries",
                     "library_controllers", "library_visual_scenes", "scene"]
    assert root.find(f"{ns}asset/{ns}unit").attrib == {"meter": "0.010000", "name": "centimeter"}


def test_pycollada_reads_our_numbers(written):
    collada = pytest.importorskip("collada")
    import numpy
    manager, scene, path, triangulate = written
    document = collada.Collada(str(path), ignore=[])

    geometries = {g.id: g for g in document.geometries}
    cube = geometries["cube-lib"]
    points = sorted(tuple(round(float(v), 5) for v in p) for p in cube.primitives[0].vertex)
    assert points == sorted(tuple(float(c) for c in corner) for corner in CUBE)
    polygons = sum(len(p) for p in cube.primitives)
    assert polygons == (12 if triangulate else 6)
    assert [p.material for p in cube.primitives] == ["red_paint-0", "blue-1"]

    effects = {m.name: m.effect for m in document.materials}
    red = effects["red_paint"]
    assert red.shadingtype == "phong"
    assert isinstance(red.diffuse, collada.material.Map)
    assert red.diffuse.sampler.surface.image.path == "file:///textures/my%20bricks%231.png"
    assert tuple(round(c, 6) for c in effects["blue"].diffuse[:3]) == (0, 0, 1)

    skins = [c for c in document.controllers if isinstance(c, collada.controller.Skin)]
    morphs = [c for c in document.controllers if isinstance(c, collada.controller.Morph)]
    assert len(skins) == 1 and len(morphs) == 1
    skin = skins[0]
    assert list(skin.weight_joints.data.flatten()) == ["hip", "knee"]
    weights = [round(float(w), 6) for w in skin.weights.data.flatten()]
    assert weights == [1.0, 0.5, 0.5, 1.0, 0.1, 1.0]
    hip = scene.GetRootNode().FindChild("hip")
    inverse = numpy.array(skin.joint_matrices["hip"])
    expected = numpy.array([[hip.EvaluateGlobalTransform().Inverse().Get(c, r) for c in range(4)] for r in range(4)])
    assert numpy.allclose(inverse, expected, atol=1e-6)
    morph = morphs[0]
    assert [round(float(w), 6) for w in morph.weights] == [0.25]
    raised = sorted(tuple(round(float(v), 5) for v in p) for p in morph.target_list[0].primitives[0].vertex)
    assert (1.0, 1.0, 2.0) in raised

    nodes = {n.id: n for n in document.scenes[0].nodes}
    knee = nodes["hip"].children[0]
    ours = scene.GetRootNode().FindChild("knee")
    local = ours.EvaluateLocalTransform()
    expected = numpy.array([[local.Get(c, r) for c in range(4)] for r in range(4)])
    assert numpy.allclose(knee.matrix, expected, atol=1e-5)


def test_assimp_opens_our_file(written):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    _, _, path, _ = written
    out = path.with_suffix(".assjson")
    subprocess.run([assimp, "export", str(path), str(out), "-fassjson"], check=True, capture_output=True)
    data = json.loads(out.read_text())
    points = set()
    for mesh in data["meshes"]:
        vertices = mesh["vertices"]
        points.update(tuple(round(vertices[i + k], 4) for k in range(3)) for i in range(0, len(vertices), 3))
    assert points == {tuple(float(c) for c in corner) for corner in CUBE}
    colours = []
    for material in data["materials"]:
        props = {p["key"]: p["value"] for p in material["properties"]}
        if "$clr.diffuse" in props:
            colours.append(tuple(round(c, 4) for c in props["$clr.diffuse"][:3]))
    assert (0.8, 0.4, 0.2) in colours and (0.0, 0.0, 1.0) in colours


def test_our_reader_reads_back_what_we_wrote(written):
    manager, scene, path, triangulate = written
    back = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    importer.Destroy()

    def tree(node):
        return [(node.GetChild(i).GetName(), tree(node.GetChild(i))) for i in range(node.GetChildCount())]

    assert tree(back.GetRootNode()) == tree(scene.GetRootNode())
    for name in ("hip", "knee"):
        ours = scene.GetRootNode().FindChild(name).EvaluateGlobalTransform()
        theirs = back.GetRootNode().FindChild(name).EvaluateGlobalTransform()
        assert all(abs(ours.Get(r, c) - theirs.Get(r, c)) < 1e-5 for r in range(4) for c in range(4)), name

    cube = back.GetRootNode().FindChild("cube")
    mesh = cube.GetMesh()
    assert mesh.GetControlPointsCount() == 8
    assert mesh.GetPolygonCount() == (12 if triangulate else 6)
    layer = mesh.GetLayer(0)
    assert layer.GetNormals() and layer.GetUVs() and layer.GetVertexColors()
    assert [cube.GetMaterial(i).GetName() for i in range(cube.GetMaterialCount())] == ["red_paint", "blue"]
    red = cube.GetMaterial(0)
    diffuse = red.FindProperty("DiffuseColor")
    assert vec(diffuse.Get()) == (0.8, 0.4, 0.2)
    texture = diffuse.GetSrcObject(0)
    assert texture and texture.GetFileName() == TEXTURE

    skin = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin)
    links = [skin.GetCluster(i).GetLink().GetName() for i in range(skin.GetClusterCount())]
    assert links == ["hip", "knee"]
    first = skin.GetCluster(0)
    weights = dict(zip(first.GetControlPointIndices(), (round(w, 6) for w in first.GetControlPointWeights())))
    assert weights == {0: 0.5, 1: 1.0, 2: 0.1}
    blend = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape)
    assert blend and blend.GetBlendShapeChannelCount() == 1
    assert round(blend.GetBlendShapeChannel(0).DeformPercent.Get(), 6) == 25.0


def test_an_export_leaves_the_scene_as_it_was_and_repeats_itself(session, tmp_path):
    scene = build_every_kind_scene(session)
    before = snapshot(scene)
    first, second = tmp_path / "a.dae", tmp_path / "b.dae"
    for path in (first, second):
        ok, text = export(session, scene, path)
        assert ok, text
    assert differences(before, snapshot(scene)) == []

    def stable(path):
        return [line for line in path.read_text().splitlines() if "<created>" not in line and "<modified>" not in line]

    assert stable(first) == stable(second)


def test_a_failed_save_leaves_no_half_file(session, tmp_path):
    scene = build_scene(session)
    target = tmp_path / "taken.dae"
    target.mkdir()  # a folder where the file should go: the save must fail
    ok, text = export(session, scene, target)
    assert not ok and text
    assert target.is_dir()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["taken.dae"]


def test_an_old_file_survives_a_write_that_never_starts(session, tmp_path):
    target = tmp_path / "old.dae"
    target.write_text("old")
    exporter = OzmExporter.Create(session, "")
    writer = session.GetIOPluginRegistry().FindWriterIDByExtension("dae")
    assert exporter.Initialize(str(target), writer)
    assert not exporter.Export(None)
    exporter.Destroy()
    assert target.read_text() == "old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.dae"]


@pytest.mark.parametrize("rate", [0.0, -5.0, float("nan"), float("inf")], ids=["zero", "negative", "nan", "inf"])
def test_a_frame_rate_that_is_no_positive_number_is_reported(session, tmp_path, rate):
    scene = build_scene(session)
    ok, text = export(session, scene, tmp_path / "rate.dae", extra={"Export|AdvOptGrp|Collada|FrameRate": rate})
    assert ok, text
    assert any("FrameRate" in note for note in notes(session))


def test_names_that_are_no_ncnames_and_clash_get_valid_unique_ids(session, tmp_path):
    collada = pytest.importorskip("collada")
    scene = OzmScene.Create(session, "")
    for name in ("1 bad name", "1 bad name", "a:b", ""):
        scene.GetRootNode().AddChild(OzmNode.Create(scene, name))
    path = tmp_path / "names.dae"
    ok, text = export(session, scene, path)
    assert ok, text
    document = collada.Collada(str(path), ignore=[], validate_output=True)
    ids = [node.id for node in document.scenes[0].nodes]
    assert ids == ["_1_bad_name", "_1_bad_name_1", "a_b", "node"]
    assert document.scenes[0].id == "dummy"


def test_an_empty_scene_writes_one_empty_node(session, tmp_path):
    collada = pytest.importorskip("collada")
    path = tmp_path / "empty.dae"
    ok, text = export(session, OzmScene.Create(session, "empty"), path)
    assert ok, text
    document = collada.Collada(str(path), ignore=[], validate_output=True)
    assert len(document.scenes[0].nodes) == 1
