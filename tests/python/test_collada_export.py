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
import sys
import textwrap

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene
from scene_kinds import build_every_kind_scene, differences, snapshot

M = ozm.OzmLayerElement.EMappingMode
R = ozm.OzmLayerElement.EReferenceMode
E = ozm.OzmLayerElement.EType

CUBE = [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
FACES = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
QUAD = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)]
TEXTURE = "/textures/my bricks#1.png"

# (id, SingleMatrix, Triangulate)
OPTIONS = [
    pytest.param((True, True), id="matrix-triangles"),
    pytest.param((False, False), id="stack-polylist"),
]


def vec(values):
    return tuple(round(float(values[i]), 5) for i in range(3))


def build_scene(manager, quad=True):
    """A cube (normals by polygon vertex through an index, UVs, colours, two
    materials by polygon, a texture on the red one) skinned to a two-bone
    chain whose second bone has pivots, and a quad with a blend shape."""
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
    ozm.OzmDisplayLayer.Create(scene, "front row").AddMember(hip)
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

    if quad:
        add_morphed_quad(scene)
    return scene


def add_morphed_quad(scene, mesh=None):
    """A quad with one blend-shape target that raises its last corner, at
    25 percent; on mesh when given."""
    if mesh is None:
        mesh = OzmMesh.Create(scene, "quadMesh")
        mesh.InitControlPoints(4)
        for i, corner in enumerate(QUAD):
            mesh.SetControlPointAt(ozm.OzmVector4(*corner, 1), i)
        mesh.BeginPolygon()
        for corner in (0, 1, 3, 2):
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
        node = OzmNode.Create(scene, "quad")
        node.SetNodeAttribute(mesh)
        node.LclTranslation.Set(ozm.OzmDouble3(5, 0, 0))
        scene.GetRootNode().AddChild(node)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    mesh.AddDeformer(blend)
    target = ozm.OzmShape.Create(scene, "raised")
    count = mesh.GetControlPointsCount()
    target.InitControlPoints(count)
    for i in range(count):
        point = mesh.GetControlPointAt(i)
        target.SetControlPointAt(ozm.OzmVector4(point[0], point[1], point[2] + (i == count - 1), 1), i)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "raise")
    channel.AddTargetShape(target)
    channel.DeformPercent.Set(25.0)
    blend.AddBlendShapeChannel(channel)
    return mesh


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


def peer(script, path):
    """The JSON that script prints, run with `path` bound in an interpreter
    without our module: lxml's libxml2 and ours stay apart."""
    pytest.importorskip("collada")
    prologue = "import json, sys\nimport collada\npath = sys.argv[1]\n"
    result = subprocess.run([sys.executable, "-c", prologue + textwrap.dedent(script), str(path)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr[-4000:]
    return json.loads(result.stdout)


VALIDATE = """
    from collada.schema import ColladaValidator
    from lxml import etree
    tree = etree.parse(path)
    validator = ColladaValidator()
    valid = bool(validator.validate(tree))
    root = tree.getroot()
    ns = "{http://www.collada.org/2005/11/COLLADASchema}"
    print(json.dumps({
        "valid": valid, "log": str(validator.COLLADA_SCHEMA_1_4_1_INSTANCE.error_log),
        "ids": [e.get("id") for e in root.iter() if e.get("id") is not None],
        "order": [child.tag.replace(ns, "") for child in root],
        "unit": dict(root.find(f"{ns}asset/{ns}unit").attrib),
    }))
"""


def test_every_file_validates_against_the_schema(written):
    _, _, path, _ = written
    found = peer(VALIDATE, path)
    assert found["valid"], found["log"]
    ids = found["ids"]
    assert all(ids) and len(ids) == len(set(ids)), "ids must be unique and non-empty"
    assert found["order"] == ["asset", "library_images", "library_materials", "library_effects",
                              "library_geometries", "library_controllers", "library_visual_scenes", "scene"]
    assert found["unit"] == {"meter": "0.010000", "name": "centimeter"}


READ = """
    document = collada.Collada(path, ignore=[])
    rounded = lambda values: [round(float(v), 5) for v in values]
    geometries = {g.id: g for g in document.geometries}
    cube = geometries["cube-lib"]
    effects = {m.name: m.effect for m in document.materials}
    red, blue = effects["redOZMASC032paint"], effects["blue"]
    skin = next(c for c in document.controllers if isinstance(c, collada.controller.Skin))
    morph = next(c for c in document.controllers if isinstance(c, collada.controller.Morph))
    (target, weight), = morph.target_list
    nodes = {n.id: n for n in document.scenes[0].nodes}
    print(json.dumps({
        "points": sorted(rounded(p) for p in cube.primitives[0].vertex),
        "polygons": sum(len(p) for p in cube.primitives),
        "symbols": [p.material for p in cube.primitives],
        "red": [red.shadingtype, red.diffuse.sampler.surface.image.path],
        "blue": rounded(blue.diffuse[:3]),
        "joints": [str(j) for j in skin.weight_joints.data.flatten()],
        "weights": [round(float(w), 6) for w in skin.weights.data.flatten()],
        "hip": [rounded(row) for row in skin.joint_matrices["hip"]],
        "morph": [morph.source_geometry.id, round(float(weight), 6)],
        "target": sorted(rounded(p) for p in target.primitives[0].vertex),
        "knee": [rounded(row) for row in nodes["hip"].children[0].matrix],
    }))
"""


def collada_rows(matrix):
    """An OzmAMatrix in Collada's order: rows of the mathematical matrix."""
    return [[round(matrix.Get(c, r), 5) for c in range(4)] for r in range(4)]


def test_pycollada_reads_our_numbers(written):
    _, scene, path, triangulate = written
    found = peer(READ, path)
    assert found["points"] == sorted([float(c) for c in corner] for corner in CUBE)
    assert found["polygons"] == (12 if triangulate else 6)
    assert found["symbols"] == ["redOZMASC032paint-0", "blue-1"]
    assert found["red"] == ["phong", "file:///textures/my%20bricks%231.png"]
    assert found["blue"] == [0.0, 0.0, 1.0]
    assert found["joints"] == ["hip", "knee"]
    assert found["weights"] == [1.0, 0.5, 0.5, 1.0, 0.1, 1.0]
    root = scene.GetRootNode()
    assert found["hip"] == collada_rows(root.FindChild("hip").EvaluateGlobalTransform().Inverse())
    assert found["morph"] == ["quad-lib", 0.25]
    assert found["target"] == [[0.0, 0.0, 0.0], [0.0, 1.0, 0.0], [1.0, 0.0, 0.0], [1.0, 1.0, 1.0]]
    assert found["knee"] == collada_rows(root.FindChild("knee").EvaluateLocalTransform())


@pytest.mark.parametrize("options", OPTIONS)
def test_assimp_opens_our_file(session, tmp_path, options):
    # Assimp keeps the "#" of a morph's source and then cannot find the
    # geometry: the file without the morph.
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    path = tmp_path / "cube.dae"
    ok, text = export(session, build_scene(session, quad=False), path, *options)
    assert ok, text
    out = path.with_suffix(".assjson")
    subprocess.run([assimp, "export", str(path), str(out), "-fassjson"], check=True, capture_output=True)
    data = json.loads(out.read_text())
    # Assimp splits the cube by material, one mesh each.
    meshes = data["meshes"]
    assert len(meshes) == 2
    assert sum(len(mesh["faces"]) for mesh in meshes) == (12 if options[1] else 6)
    points = {tuple(round(m["vertices"][i + k], 4) for k in range(3)) for m in meshes
              for i in range(0, len(m["vertices"]), 3)}
    assert points == {tuple(float(c) for c in corner) for corner in CUBE}
    bones = {bone["name"] for mesh in meshes for bone in mesh.get("bones", [])}
    assert bones == {"hip", "knee"}
    colours = []
    for material in data["materials"]:
        props = {p["key"]: p["value"] for p in material["properties"]}
        if "$clr.diffuse" in props:
            colours.append(tuple(round(c, 4) for c in props["$clr.diffuse"][:3]))
    assert (0.0, 0.0, 1.0) in colours
    assert "/textures/my bricks#1.png" in json.dumps(data["materials"])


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

    layer = back.GetRootNode().FindChild("hip").GetDstObject(ozm.OzmCriteria.ObjectType(ozm.OzmDisplayLayer.ClassId))
    assert layer and layer.GetName() == "front row"

    cube = back.GetRootNode().FindChild("cube")
    mesh = cube.GetMesh()
    assert mesh.GetControlPointsCount() == 8
    assert mesh.GetPolygonCount() == (12 if triangulate else 6)
    layers = [mesh.GetLayer(i) for i in range(mesh.GetLayerCount())]
    assert any(layer.GetNormals() for layer in layers)
    assert any(layer.GetUVs() for layer in layers) and any(layer.GetVertexColors() for layer in layers)
    assert [cube.GetMaterial(i).GetName() for i in range(cube.GetMaterialCount())] == ["red paint", "blue"]
    # A channel holds a colour or a texture: the red paint's is the texture.
    assert vec(cube.GetMaterial(1).Diffuse.Get()) == (0.0, 0.0, 1.0)
    texture = cube.GetMaterial(0).Diffuse.GetSrcObject(0)
    assert texture and texture.GetFileName() == TEXTURE

    skin = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin)
    links = [skin.GetCluster(i).GetLink().GetName() for i in range(skin.GetClusterCount())]
    assert links == ["hip", "knee"]
    first = skin.GetCluster(0)
    weights = dict(zip(first.GetControlPointIndices(), (round(w, 6) for w in first.GetControlPointWeights())))
    assert weights == {0: 0.5, 1: 1.0, 2: 0.1}
    quad = back.GetRootNode().FindChild("quad").GetMesh()
    blend = quad.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape)
    assert blend and blend.GetBlendShapeChannelCount() == 1
    channel = blend.GetBlendShapeChannel(0)
    assert round(channel.DeformPercent.Get(), 6) == 25.0
    target = channel.GetTargetShape(0)
    assert vec(target.GetControlPointAt(3)) == (1.0, 1.0, 1.0)


def test_an_export_leaves_the_scene_as_it_was_and_repeats_itself(session, tmp_path):
    scene = build_every_kind_scene(session)
    path = tmp_path / "a.dae"
    texts = []
    for _ in range(2):
        ok, text = export(session, scene, path)
        assert ok, text
        texts.append([line for line in path.read_text().splitlines() if "<created>" not in line
                      and "<modified>" not in line])
        if not texts[1:]:
            # The one change an export makes: the scene's information
            # names the file it was saved to.
            before = snapshot(scene)
    assert differences(before, snapshot(scene)) == []
    assert texts[0] == texts[1]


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


SCENE_NODES = """
    document = collada.Collada(path, ignore=[], validate_output=True)
    print(json.dumps([document.scenes[0].id, [node.id for node in document.scenes[0].nodes]]))
"""


def test_names_that_are_no_ncnames_and_clash_get_valid_unique_ids(session, tmp_path):
    scene = OzmScene.Create(session, "")
    for name in ("1 bad name", "1 bad name", "a:b", ""):
        scene.GetRootNode().AddChild(OzmNode.Create(scene, name))
    path = tmp_path / "names.dae"
    ok, text = export(session, scene, path)
    assert ok, text
    # Characters an id cannot hold are encoded, clashes marked: both undone
    # by our reader.
    assert peer(SCENE_NODES, path) == ["dummy", ["OZMASC049OZMASC032badOZMASC032name",
                                                 "OZMASC049OZMASC032badOZMASC032name_ncl1_1", "aOZMASC058b", "node"]]
    back = OzmScene.Create(session, "back")
    importer = ozm.OzmImporter.Create(session, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    root = back.GetRootNode()
    names = [root.GetChild(i).GetName() for i in range(root.GetChildCount())]
    assert names == ["1 bad name", "1 bad name", "a:b", "node"]


def test_an_empty_scene_writes_one_empty_node(session, tmp_path):
    path = tmp_path / "empty.dae"
    ok, text = export(session, OzmScene.Create(session, "empty"), path)
    assert ok, text
    assert peer(SCENE_NODES, path) == ["empty", ["empty_1"]]


def test_a_skin_over_a_morph_reads_back_with_both(session, tmp_path):
    # pycollada cannot read a skin whose source is a morph; the document is
    # valid Collada and our reader takes both.
    scene = build_scene(session)
    cube = scene.GetRootNode().FindChild("cube").GetMesh()
    add_morphed_quad(scene, cube)
    path = tmp_path / "both.dae"
    ok, text = export(session, scene, path)
    assert ok, text
    assert '<skin source="#cube-lib-morph">' in path.read_text()
    back = OzmScene.Create(session, "")
    importer = OzmImporter.Create(session, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    importer.Destroy()
    mesh = back.GetRootNode().FindChild("cube").GetMesh()
    skin = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin)
    blend = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape)
    assert skin and skin.GetClusterCount() == 2
    assert blend and vec(blend.GetBlendShapeChannel(0).GetTargetShape(0).GetControlPointAt(7)) == (1.0, 1.0, 2.0)


# ---- Animation, cameras and lights ---------------------------------------------------

LINEAR = ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationLinear
CUBIC = ozm.OzmAnimCurveDef.EInterpolationType.eInterpolationCubic


def keys(prop, layer, channel, pairs, interpolation=LINEAR):
    curve = prop.GetCurve(layer, channel, True) if channel else prop.GetCurve(layer, True)
    curve.KeyModifyBegin()
    for seconds, value in pairs:
        time = ozm.OzmTime()
        time.SetSecondDouble(seconds)
        index = curve.KeyAdd(time)[0]
        curve.KeySet(index, time, value, interpolation)
    curve.KeyModifyEnd()


def build_animated_scene(manager):
    """Every exported kind that moves: a box with transform and visibility
    curves under a parent, a spot light, a point light shared by two nodes,
    a camera with both fields of view animated, an orthographic camera, an
    area light (refused) and a scene ambient colour."""
    scene = OzmScene.Create(manager, "Scene")
    root = scene.GetRootNode()
    stack = ozm.OzmAnimStack.Create(scene, "take")
    layer = ozm.OzmAnimLayer.Create(scene, "base")
    stack.AddMember(layer)
    parent = OzmNode.Create(scene, "rig")
    root.AddChild(parent)
    box = OzmNode.Create(scene, "Box")
    parent.AddChild(box)
    keys(box.LclTranslation, layer, "X", [(0, 0), (0.5, 4), (1, 10)])
    keys(box.LclRotation, layer, "Y", [(0, 0), (1, 90)], CUBIC)
    keys(box.LclScaling, layer, "Z", [(0, 1), (1, 2)])
    keys(box.Visibility, layer, None, [(0, 1), (1, 0)])

    def add(name, attribute):
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(attribute)
        root.AddChild(node)
        return node

    spot = ozm.OzmLight.Create(scene, "spot")
    spot.LightType.Set(float(ozm.OzmLight.EType.eSpot.value))
    spot.Color.Set(ozm.OzmDouble3(1, 0.5, 0.25))
    spot.OuterAngle.Set(40.0)
    spot.Intensity.Set(80.0)
    add("spotNode", spot)
    keys(spot.Intensity, layer, None, [(0, 80), (1, 120)])
    keys(spot.Color, layer, "X", [(0, 1), (1, 0.5)])
    keys(spot.OuterAngle, layer, None, [(0, 40), (1, 50)])
    bulb = ozm.OzmLight.Create(scene, "bulb")
    bulb.Color.Set(ozm.OzmDouble3(0.2, 0.4, 0.6))
    add("bulbA", bulb)
    add("bulbB", bulb)
    area = ozm.OzmLight.Create(scene, "panel")
    area.LightType.Set(float(ozm.OzmLight.EType.eArea.value))
    add("panelNode", area)
    camera = ozm.OzmCamera.Create(scene, "lens")
    camera.SetApertureMode(ozm.OzmCamera.EApertureMode.eHorizAndVert)
    camera.FieldOfViewX.Set(50.0)
    camera.FieldOfViewY.Set(35.0)
    add("camNode", camera)
    keys(camera.FieldOfViewX, layer, None, [(0, 50), (1, 60)])
    keys(camera.FieldOfViewY, layer, None, [(0, 35), (1, 40)])
    ortho = ozm.OzmCamera.Create(scene, "")
    ortho.ProjectionType.Set(1.0)
    add("top view", ortho)
    scene.GetGlobalSettings().SetAmbientColor(ozm.OzmColor(0.1, 0.1, 0.1))
    quad = add_morphed_quad(scene)
    channel = quad.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape).GetBlendShapeChannel(0)
    keys(channel.DeformPercent, layer, None, [(0, 25), (1, 75)])
    return scene


@pytest.fixture(params=OPTIONS)
def animated(request, session, tmp_path):
    single_matrix, _ = request.param
    scene = build_animated_scene(session)
    path = tmp_path / "animated.dae"
    ok, text = export(session, scene, path, single_matrix)
    assert ok, text
    return session, scene, path, single_matrix


TARGETS = """
    from collada.schema import ColladaValidator
    from lxml import etree
    tree = etree.parse(path)
    validator = ColladaValidator()
    valid = bool(validator.validate(tree))
    ns = "{http://www.collada.org/2005/11/COLLADASchema}"
    root = tree.getroot()
    by_id = {e.get("id"): e for e in root.iter() if e.get("id") is not None}

    def resolves(target):
        # "id/sid[.member]": an element of that id holding one of that sid.
        path_part = target.split("(")[0]
        if "/" not in path_part:  # an index into a source
            return path_part in by_id
        head, _, rest = path_part.partition("/")
        sid = rest.split(".")[0]
        element = by_id.get(head)
        return element is not None and any(e.get("sid") == sid for e in element.iter())

    channels = [c.get("target") for c in root.iter(ns + "channel")]
    animations = [a for a in root.iter(ns + "animation")]
    print(json.dumps({
        "valid": valid, "log": str(validator.COLLADA_SCHEMA_1_4_1_INSTANCE.error_log),
        "ids": [e.get("id") for e in root.iter() if e.get("id") is not None],
        "channels": channels,
        "unresolved": [t for t in channels if not resolves(t)],
        "empty": [a.get("id") for a in animations if len(a) == 0],
    }))
"""


def test_animated_documents_validate_and_target_what_exists(animated):
    _, _, path, single_matrix = animated
    found = peer(TARGETS, path)
    assert found["valid"], found["log"]
    ids = found["ids"]
    assert all(ids) and len(ids) == len(set(ids)), "ids must be unique and non-empty"
    assert found["unresolved"] == []
    assert found["empty"] == []
    expected = {"Box/visibility", "spot/intensity", "spot/color.R", "spot/angle", "lens/xfov", "lens/yfov",
                "quad-lib-morph-weights(0)"}
    expected |= {"Box/matrix"} if single_matrix else {"Box/translate.X", "Box/rotateY.ANGLE", "Box/scale.Z"}
    assert set(found["channels"]) == expected


PYCOLLADA_SCENE = """
    document = collada.Collada(path, ignore=[])
    cameras = {c.id: c for c in document.cameras}
    lights = {l.id: l for l in document.lights}
    animations = {}
    def walk(animation):
        for source_id, source in animation.sourceById.items():
            if isinstance(source, collada.source.FloatSource):
                animations[source_id] = [round(float(v), 5) for v in source.data.flatten()]
        for child in animation.children:
            walk(child)
    for animation in document.animations:
        walk(animation)
    lens = cameras["lens"]
    print(json.dumps({
        "cameras": sorted(cameras),
        "lens": [lens.xfov, lens.yfov, lens.znear, lens.zfar],
        "ortho": type(cameras["topOZMASC032view-camera"]).__name__,
        "lights": {k: [type(v).__name__, [round(float(c), 5) for c in v.color]] for k, v in lights.items()},
        "sources": animations,
    }))
"""


def test_pycollada_reads_animation_sources_optics_and_colours(animated):
    _, scene, path, single_matrix = animated
    found = peer(PYCOLLADA_SCENE, path)
    assert found["cameras"] == ["lens", "topOZMASC032view-camera"]
    camera = scene.GetRootNode().FindChild("camNode").GetCamera()
    assert found["lens"] == pytest.approx([50.0, 35.0, camera.GetNearPlane(), camera.GetFarPlane()])
    assert found["ortho"] == "OrthographicCamera"
    assert found["lights"] == {
        "spot": ["SpotLight", [1.0, 0.5, 0.25]],
        "bulb": ["PointLight", [0.2, 0.4, 0.6]],
        "SceneAmbient": ["AmbientLight", [0.1, 0.1, 0.1]],
    }
    sources = found["sources"]
    assert sources["spot-intensity-output"] == [0.8, 1.2]
    assert sources["lens-xfov-output"] == [50.0, 60.0]
    assert sources["quad-lib-morph-weights-0-output"] == [0.25, 0.75]
    if single_matrix:
        assert len(sources["Box-matrix-input"]) == 31
        assert len(sources["Box-matrix-output"]) == 31 * 16
    else:
        assert sources["Box-translate.X-output"] == [0.0, 4.0, 10.0]
        assert sources["Box-translate.X-input"] == [0.0, 0.5, 1.0]


@pytest.mark.parametrize("options", OPTIONS)
def test_assimp_counts_nodes_animations_cameras_and_lights(session, tmp_path, options):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    path = tmp_path / "animated.dae"
    ok, text = export(session, build_animated_scene(session), path, options[0])
    assert ok, text
    out = path.with_suffix(".assjson")
    subprocess.run([assimp, "export", str(path), str(out), "-fassjson"], check=True, capture_output=True)
    data = json.loads(out.read_text())
    # Assimp names cameras and lights after the nodes that instance them.
    assert sorted(c["name"] for c in data["cameras"]) == ["camNode", "topOZMASC032view"]
    assert sorted(light["name"] for light in data["lights"]) == ["SceneAmbientNode", "bulbA", "bulbB", "spotNode"]
    (animation,) = data["animations"]
    assert sorted(channel["name"] for channel in animation["channels"]) == ["Box", "quad"]


def test_animation_cameras_and_lights_read_back(animated):
    manager, scene, path, single_matrix = animated
    back = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    importer.Destroy()
    root = back.GetRootNode()
    stack = back.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0)
    layer = stack.GetMember(0)
    box = root.FindChild("Box")
    if single_matrix:
        for prop in (box.LclTranslation, box.LclRotation, box.LclScaling):
            for channel in "XYZ":
                assert prop.GetCurve(layer, channel).KeyGetCount() == 31
    else:
        curve = box.LclTranslation.GetCurve(layer, "X")
        assert [curve.KeyGetValue(i) for i in range(3)] == pytest.approx([0, 4, 10])
        assert box.LclRotation.GetCurve(layer, "Y").KeyGetInterpolation(0) == CUBIC
    spot = root.FindChild("spotNode").GetLight()
    assert spot.LightType.Get() == ozm.OzmLight.EType.eSpot
    assert spot.OuterAngle.Get() == pytest.approx(40)
    assert spot.Intensity.Get() == pytest.approx(80)
    assert spot.Intensity.GetCurve(layer).KeyGetValue(1) == pytest.approx(120)
    assert root.FindChild("bulbA").GetLight() is root.FindChild("bulbB").GetLight()
    assert root.FindChild("panelNode").GetNodeAttribute() is None or \
        root.FindChild("panelNode").GetLight() is None
    lens = root.FindChild("camNode").GetCamera()
    assert lens.GetApertureMode() == ozm.OzmCamera.EApertureMode.eHorizAndVert
    assert lens.FieldOfViewY.GetCurve(layer).KeyGetValue(1) == pytest.approx(40)
    ambient = back.GetGlobalSettings().GetAmbientColor()
    assert (ambient.mRed, ambient.mGreen, ambient.mBlue) == pytest.approx((0.1, 0.1, 0.1))
    # The morph weights come back as the channel's percentages.
    quad = root.FindChild("quad").GetMesh()
    channel = quad.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape).GetBlendShapeChannel(0)
    weights = channel.DeformPercent.GetCurve(layer)
    assert [weights.KeyGetValue(i) for i in range(weights.KeyGetCount())] == pytest.approx([25, 75])
    assert [weights.KeyGetTime(i).GetSecondDouble() for i in range(weights.KeyGetCount())] == pytest.approx([0, 1])


WRITE_WITH_PYCOLLADA = """
    from collada import camera, light, scene
    document = collada.Collada()
    lens = camera.PerspectiveCamera("lens", 0.5, 900.0, xfov=45.0)
    flat = camera.OrthographicCamera("flat", 1.0, 100.0, xmag=3.0, aspect_ratio=1.5)
    lamp = light.PointLight("lamp", (1.0, 0.5, 0.0))
    cone = light.SpotLight("cone", (0.0, 1.0, 0.0), falloff_ang=30.0)
    sky = light.AmbientLight("sky", (0.1, 0.2, 0.3))
    document.cameras.extend([lens, flat])
    document.lights.extend([lamp, cone, sky])
    nodes = [scene.Node("n_lens", children=[scene.CameraNode(lens)]),
             scene.Node("n_flat", children=[scene.CameraNode(flat)]),
             scene.Node("n_lamp", children=[scene.LightNode(lamp)]),
             scene.Node("n_cone", children=[scene.LightNode(cone)]),
             scene.Node("n_sky", children=[scene.LightNode(sky)])]
    document.scenes.append(scene.Scene("s", nodes))
    document.scene = document.scenes[0]
    document.write(path)
    print(json.dumps({}))
"""


def test_cameras_and_lights_written_by_pycollada_import_with_their_numbers(session, tmp_path):
    path = tmp_path / "peer.dae"
    peer(WRITE_WITH_PYCOLLADA, path)
    scene = OzmScene.Create(session, "")
    importer = OzmImporter.Create(session, "")
    assert importer.Initialize(str(path)) and importer.Import(scene), importer.GetStatus().GetErrorString()
    importer.Destroy()
    root = scene.GetRootNode()
    lens = root.FindChild("n_lens").GetCamera()
    assert lens.GetApertureMode() == ozm.OzmCamera.EApertureMode.eHorizontal
    assert (lens.FieldOfView.Get(), lens.GetNearPlane(), lens.GetFarPlane()) == pytest.approx((45, 0.5, 900))
    flat = root.FindChild("n_flat").GetCamera()
    assert flat.ProjectionType.Get() == ozm.OzmCamera.EProjectionType.eOrthogonal
    assert flat.OrthoZoom.Get() == pytest.approx(3)
    lamp = root.FindChild("n_lamp").GetLight()
    assert lamp.LightType.Get() == ozm.OzmLight.EType.ePoint
    assert tuple(lamp.Color.Get()[i] for i in range(3)) == pytest.approx((1, 0.5, 0))
    cone = root.FindChild("n_cone").GetLight()
    assert cone.LightType.Get() == ozm.OzmLight.EType.eSpot
    assert cone.OuterAngle.Get() == pytest.approx(30)
    ambient = scene.GetGlobalSettings().GetAmbientColor()
    assert (ambient.mRed, ambient.mGreen, ambient.mBlue) == pytest.approx((0.1, 0.2, 0.3))


# ---- Surfaces, shared meshes, focal length and morph weights -------------------------

def sheet(manager, scene, kind):
    """A small surface of each kind the writer samples into triangles."""
    if kind in ("nurbs", "nurbs-surface"):
        surface = ozm.OzmNurbs.Create(scene, "sheet")
        surface.SetOrder(2, 2)
        surface.InitControlPoints(3, ozm.OzmNurbs.EType.eOpen, 2, ozm.OzmNurbs.EType.eOpen)
        surface.SetUKnotVector([0, 0, 1, 2, 2])
        surface.SetVKnotVector([0, 0, 1, 1])
    elif kind == "patch":
        surface = ozm.OzmPatch.Create(scene, "sheet")
        surface.InitControlPoints(3, ozm.OzmPatch.EType.eLinear, 2, ozm.OzmPatch.EType.eLinear)
    for i in range(6):
        surface.SetControlPointAt(ozm.OzmVector4(i % 3, i // 3, 0.25 * i, 1), i)
    surface.SetStep(2, 2)
    if kind == "nurbs-surface":
        # The surface kind takes its knots from the NURBS it is made of.
        nurbs = surface
        surface = ozm.OzmGeometryConverter(manager).ConvertNurbsToNurbsSurface(nurbs)
        nurbs.Destroy()
    return surface


def surface_scene(manager, kind):
    """The surface, with a target that lifts it by one, on two nodes: one
    geometry and one morph, instanced twice."""
    scene = OzmScene.Create(manager, "Scene")
    surface = sheet(manager, scene, kind)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    surface.AddDeformer(blend)
    target = ozm.OzmShape.Create(scene, "lifted")
    target.InitControlPoints(6)
    for i in range(6):
        point = surface.GetControlPointAt(i)
        target.SetControlPointAt(ozm.OzmVector4(point[0], point[1], point[2] + 1, 1), i)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "lift")
    channel.AddTargetShape(target)
    channel.DeformPercent.Set(40.0)
    blend.AddBlendShapeChannel(channel)
    layer = ozm.OzmAnimLayer.Create(scene, "base")
    ozm.OzmAnimStack.Create(scene, "take").AddMember(layer)
    keys(channel.DeformPercent, layer, None, [(0, 40), (1, 80)])
    for name in ("sheetA", "sheetB"):
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(surface)
        scene.GetRootNode().AddChild(node)
    return scene


TRIANGLES = """
    document = collada.Collada(path, ignore=[], validate_output=True)
    rounded = lambda values: [round(float(v), 4) for v in values]
    instances = {}
    for node in document.scenes[0].nodes:
        instances[node.id] = [child.controller.id for child in node.children
                              if isinstance(child, collada.scene.ControllerNode)]
    (morph,) = document.controllers
    (target, weight), = morph.target_list

    def triangles(geometry):
        found = []
        for primitive in geometry.primitives:
            for triangle in primitive.vertex[primitive.vertex_index]:
                found.append(sorted(rounded(corner) for corner in triangle))
        return sorted(found)

    animated = {}
    for animation in document.animations:
        for child in animation.children:
            for source_id, source in child.sourceById.items():
                if source_id.endswith("-output"):
                    animated[source_id] = [round(float(v), 6) for v in source.data.flatten()]
    print(json.dumps({"instances": instances, "triangles": triangles(morph.source_geometry),
                      "lifted": triangles(target), "weight": round(float(weight), 6),
                      "weights": morph.xmlnode.find(".//" + document.tag("input") + "[@semantic='MORPH_WEIGHT']")
                      .get("source")[1:], "animated": animated}))
"""


@pytest.mark.parametrize("kind", ["nurbs", "patch", "nurbs-surface"])
def test_surfaces_go_out_as_their_triangles_and_the_scene_keeps_them(session, tmp_path, kind):
    scene = surface_scene(session, kind)
    path = tmp_path / "sheet.dae"
    # The first export names the file in the scene's information; the
    # second must change nothing.
    for round_ in range(2):
        if round_:
            before = snapshot(scene)
        ok, text = export(session, scene, path)
        assert ok, text
    assert differences(before, snapshot(scene)) == []
    assert scene.GetRootNode().FindChild("sheetA").GetNodeAttribute().GetAttributeType() != \
        ozm.OzmNodeAttribute.EType.eMesh

    # What the converter makes of the same surface, in a scene of its own.
    expected_scene = surface_scene(session, kind)
    mesh = ozm.OzmGeometryConverter(session).Triangulate(
        expected_scene.GetRootNode().FindChild("sheetA").GetNodeAttribute(), True)
    assert isinstance(mesh, OzmMesh)
    expected = sorted(sorted([round(float(c), 4) for c in list(mesh.GetControlPointAt(mesh.GetPolygonVertex(p, k)))[:3]]
                             for k in range(3)) for p in range(mesh.GetPolygonCount()))

    found = peer(TRIANGLES, path)
    assert found["triangles"] == expected and len(expected) >= 4
    # The target is sampled on the same grid: every triangle one higher.
    lifted = sorted(sorted([x, y, round(z + 1, 4)] for x, y, z in triangle) for triangle in expected)
    assert (found["lifted"], found["weight"]) == (lifted, 0.4)
    # The surface's weight curve drives the morph of the sampled mesh.
    assert found["animated"] == {found["weights"] + "-0-output": [0.4, 0.8]}
    controller = found["instances"]["sheetA"]
    assert len(controller) == 1 and found["instances"]["sheetB"] == controller


def shared_quads(manager):
    """Two quads whose polygons take materials 0 and 1, held by a node with
    one material and by a node with two others."""
    scene = OzmScene.Create(manager, "Scene")
    mesh = OzmMesh.Create(scene, "strip")
    mesh.InitControlPoints(6)
    for i in range(6):
        mesh.SetControlPointAt(ozm.OzmVector4(i % 3, i // 3, 0, 1), i)
    for face in ((0, 1, 4, 3), (1, 2, 5, 4)):
        mesh.BeginPolygon()
        for corner in face:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    layer = mesh.GetLayer(mesh.CreateLayer())
    materials = layer.CreateLayerElementOfType(E.eMaterial)
    materials.SetMappingMode(M.eByPolygon)
    materials.SetReferenceMode(R.eIndexToDirect)
    materials.GetIndexArray().Add(0)
    materials.GetIndexArray().Add(1)
    for name, colours in (("first", ("red",)), ("second", ("green", "blue"))):
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(mesh)
        scene.GetRootNode().AddChild(node)
        for colour in colours:
            node.AddMaterial(ozm.OzmSurfaceLambert.Create(scene, colour))
    return scene


BINDINGS = """
    document = collada.Collada(path, ignore=[], validate_output=True)
    (geometry,) = document.geometries
    bound = {}
    for node in document.scenes[0].nodes:
        (instance,) = [c for c in node.children if isinstance(c, collada.scene.GeometryNode)]
        bound[node.id] = {m.symbol: m.target.name for m in instance.materials}
    print(json.dumps({"groups": [[p.material, len(p)] for p in geometry.primitives], "bound": bound}))
"""


def test_a_shared_mesh_binds_each_nodes_own_materials(session, tmp_path):
    path = tmp_path / "shared.dae"
    ok, text = export(session, shared_quads(session), path)
    assert ok, text
    found = peer(BINDINGS, path)
    # One group per material place of the longest list, two triangles each.
    assert found["groups"] == [["red-0", 2], ["blue-1", 2]]
    assert found["bound"] == {"first": {"red-0": "red"}, "second": {"red-0": "green", "blue-1": "blue"}}

    back = OzmScene.Create(session, "")
    importer = OzmImporter.Create(session, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    importer.Destroy()
    second = back.GetRootNode().FindChild("second")
    assert [second.GetMaterial(i).GetName() for i in range(second.GetMaterialCount())] == ["green", "blue"]


def focal_camera(manager, interpolation, slope=0.0):
    scene = OzmScene.Create(manager, "Scene")
    stack = ozm.OzmAnimStack.Create(scene, "take")
    layer = ozm.OzmAnimLayer.Create(scene, "base")
    stack.AddMember(layer)
    camera = ozm.OzmCamera.Create(scene, "lens")
    camera.SetApertureMode(ozm.OzmCamera.EApertureMode.eFocalLength)
    camera.FocalLength.Set(35.0)
    node = OzmNode.Create(scene, "camNode")
    node.SetNodeAttribute(camera)
    scene.GetRootNode().AddChild(node)
    curve = camera.FocalLength.GetCurve(layer, True)
    curve.KeyModifyBegin()
    for seconds, value in ((0, 35.0), (2, 50.0)):
        time = ozm.OzmTime()
        time.SetSecondDouble(seconds)
        index = curve.KeyAdd(time)[0]
        curve.KeySet(index, time, value, interpolation, ozm.OzmAnimCurveDef.ETangentMode.eTangentUser, slope, slope)
    curve.KeyModifyEnd()
    return scene, camera, curve


FOV_SOURCES = """
    from lxml import etree
    document = collada.Collada(path, ignore=[], validate_output=True)
    sources = {}
    def walk(animation):
        for source_id, source in animation.sourceById.items():
            if isinstance(source, collada.source.FloatSource):
                sources[source_id] = [float(v) for v in source.data.flatten()]
        for child in animation.children:
            walk(child)
    for animation in document.animations:
        walk(animation)
    ns = "{http://www.collada.org/2005/11/COLLADASchema}"
    root = etree.parse(path).getroot()
    print(json.dumps({
        "sources": sources,
        "targets": [c.get("target") for c in root.iter(ns + "channel")],
        "static": {e.tag.replace(ns, ""): e.get("sid") for e in root.iter(ns + "xfov", ns + "yfov")},
    }))
"""


@pytest.mark.parametrize("interpolation, slope", [
    pytest.param(LINEAR, 0.0, id="linear"),
    pytest.param(CUBIC, 6.0, id="user-slopes"),
])
def test_a_focal_length_curve_goes_out_as_the_field_of_view(session, tmp_path, interpolation, slope):
    scene, camera, focal = focal_camera(session, interpolation, slope)
    path = tmp_path / "focal.dae"
    ok, text = export(session, scene, path, single_matrix=False)
    assert ok, text
    found = peer(FOV_SOURCES, path)
    # The curve targets the angle the camera element carries.
    assert found["static"] == {"xfov": "xfov"}
    assert found["targets"] == ["lens/xfov"]
    fov = camera.ComputeFieldOfView
    assert found["sources"]["lens-xfov-output"] == pytest.approx([fov(35.0), fov(50.0)], abs=1e-4)
    assert found["sources"]["lens-xfov-input"] == pytest.approx([0.0, 2.0])
    if interpolation == CUBIC:
        # A user slope follows the lens: the handle spans the angle the focal
        # length reaches along it (the out tangent is slope x weight x span).
        reach = 2.0 * focal.KeyGetRightTangentWeight(0)
        assert found["sources"]["lens-xfov-outtan"][0] == pytest.approx(fov(35.0 + reach * slope) - fov(35.0),
                                                                          abs=1e-4)
        assert found["sources"]["lens-xfov-intan"][1] == pytest.approx(
            fov(50.0) - fov(50.0 - 2.0 * focal.KeyGetLeftTangentWeight(1) * slope), abs=1e-4)
    # The focal-length curve itself is left as it was.
    assert [focal.KeyGetValue(i) for i in range(2)] == [35.0, 50.0]

    back = OzmScene.Create(session, "")
    importer = OzmImporter.Create(session, "")
    assert importer.Initialize(str(path)) and importer.Import(back), importer.GetStatus().GetErrorString()
    importer.Destroy()
    lens = back.GetRootNode().FindChild("camNode").GetCamera()
    layer = back.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0).GetMember(0)
    curve = lens.FieldOfView.GetCurve(layer)
    assert [curve.KeyGetValue(i) for i in range(curve.KeyGetCount())] == pytest.approx([fov(35.0), fov(50.0)],
                                                                                        abs=1e-4)


SURFACE_SKIN = """
    document = collada.Collada(path, ignore=[], validate_output=True)
    (skin,) = document.controllers
    sheet = next(n for n in document.scenes[0].nodes if n.id == "sheetNode")
    print(json.dumps({
        "joints": [str(j) for j in skin.weight_joints.data.flatten()],
        "weights": sorted({round(float(w), 6) for w in skin.weights.data.flatten()}),
        "vertices": len(skin.index),
        "points": len(skin.geometry.primitives[0].vertex),
        "transforms": len(sheet.transforms),
    }))
"""


def test_a_skinned_surface_goes_out_with_the_skin_of_its_triangles(session, tmp_path):
    scene = OzmScene.Create(session, "Scene")
    surface = sheet(session, scene, "nurbs")
    node = OzmNode.Create(scene, "sheetNode")
    node.SetNodeAttribute(surface)
    node.LclTranslation.Set(ozm.OzmDouble3(0, 0, 3))
    scene.GetRootNode().AddChild(node)
    bone = OzmNode.Create(scene, "bone")
    bone.SetNodeAttribute(ozm.OzmSkeleton.Create(scene, "boneSkeleton"))
    scene.GetRootNode().AddChild(bone)
    skin = ozm.OzmSkin.Create(scene, "skin")
    surface.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "")
    cluster.SetLink(bone)
    for point in range(6):
        cluster.AddControlPointIndex(point, 1.0)
    cluster.SetTransformLinkMatrix(bone.EvaluateGlobalTransform())
    skin.AddCluster(cluster)
    path = tmp_path / "skinned.dae"
    ok, text = export(session, scene, path)
    assert ok, text
    found = peer(SURFACE_SKIN, path)
    # Every sampled point follows the bone fully; the bind pose places the
    # node, which writes no transform of its own.
    assert found["joints"] == ["bone"] and found["weights"] == [1.0]
    assert found["vertices"] == found["points"] > 6
    assert found["transforms"] == 0
