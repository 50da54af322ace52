"""Scene operations from Python: instances agreeing on "Show", pivot
conversion baking a rotation offset into the animation, per-polygon
materials and textures in layer elements through a save and load (the
textures as the node's connections), the inherit-type repair of
skeletons read from older model records, and a node's box at a finite time
with its blend shapes and skin applied."""

import pytest

import ozm
from ozm import (OzmAnimStack, OzmAnimLayer, OzmExporter, OzmFileTexture, OzmImporter, OzmIOSettings,
                 OzmLayerElement, OzmLayerElementMaterial, OzmLayerElementTexture, OzmLight, OzmMesh, OzmNode,
                 OzmScene, OzmSkeleton, OzmSurfacePhong, OzmTransform, OzmVector4)

M = OzmLayerElement.EMappingMode
R = OzmLayerElement.EReferenceMode
T = OzmLayerElement.EType


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


def add(scene, name, parent=None):
    node = OzmNode.Create(scene, name)
    (parent or scene.GetRootNode()).AddChild(node)
    return node


def save(manager, scene, path, writer_id):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert ok, message


def load(path):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    assert ok, importer.GetStatus().GetErrorString()
    return manager, scene


def find(scene, cls, name):
    criteria = ozm.OzmCriteria.ObjectType(cls.ClassId)
    for i in range(scene.GetSrcObjectCount(criteria)):
        obj = scene.GetSrcObject(criteria, i)
        if obj.GetName() == name:
            return obj
    raise KeyError(name)


def items(array):
    return [array.GetAt(i) for i in range(array.GetCount())]


def test_three_nodes_sharing_one_light_end_with_one_show(scene):
    light = OzmLight.Create(scene, "light")
    nodes = [add(scene, name) for name in "abc"]
    for node, shown in zip(nodes, (True, False, True)):
        node.SetNodeAttribute(light)
        node.Show.Set(shown)
    assert scene.SyncShowPropertyForInstance() is None
    assert [node.Show.Get() for node in nodes] == [False, False, False]


def test_pivot_conversion_bakes_the_rotation_offset_into_keys_and_static_values(scene):
    stack = OzmAnimStack.Create(scene, "take")
    stack.AddMember(OzmAnimLayer.Create(scene, "base"))
    node = add(scene, "node")
    node.LclTranslation.Set(ozm.OzmDouble3(0, 2, 0))
    curve_node = node.LclTranslation.GetCurveNode(stack, True)
    curve = curve_node.CreateCurve(curve_node.GetName(), 0)
    curve.KeyModifyBegin()
    index = curve.KeyAdd(ozm.OzmTime(0))[0]
    curve.KeySetValue(index, 4.0)
    curve.KeyModifyEnd()
    node.SetPivotState(OzmNode.EPivotSet.eSourcePivot, OzmNode.EPivotState.ePivotActive)
    node.SetRotationOffset(OzmNode.EPivotSet.eSourcePivot, OzmVector4(1, 0, 0))

    node.ConvertPivotAnimationRecursive(None, OzmNode.EPivotSet.eDestinationPivot, 30.0)

    assert curve.KeyGetValue(0) == 5.0
    assert list(node.LclTranslation.Get()) == [1, 2, 0]
    # A frame rate of zero changes nothing.
    node.ConvertPivotAnimationRecursive(stack, OzmNode.EPivotSet.eDestinationPivot, 0.0)
    assert list(node.LclTranslation.Get()) == [1, 2, 0]


FORMS = {0: "binary", 1: "ascii"}


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
def test_per_polygon_materials_and_textures_in_layer_elements_survive_a_save_and_load(manager, scene, tmp_path,
                                                                                      writer_id):
    node = add(scene, "quad")
    mesh = OzmMesh.Create(scene, "mesh")
    mesh.InitControlPoints(6)
    for i in range(6):
        mesh.SetControlPointAt(OzmVector4(i % 3, i // 3, 0), i)
    for polygon in ((0, 1, 4), (0, 4, 3), (1, 2, 5)):
        mesh.BeginPolygon()
        for vertex in polygon:
            mesh.AddPolygon(vertex)
        mesh.EndPolygon()
    node.SetNodeAttribute(mesh)
    red, blue = OzmSurfacePhong.Create(scene, "red"), OzmSurfacePhong.Create(scene, "blue")
    wood, stone = OzmFileTexture.Create(scene, "wood"), OzmFileTexture.Create(scene, "stone")
    mesh.CreateLayer()
    layer = mesh.GetLayer(0)
    materials = OzmLayerElementMaterial.Create(mesh, "materials")
    layer.SetMaterials(materials)
    materials.SetMappingMode(M.eByPolygon)
    materials.SetReferenceMode(R.eIndexToDirect)
    node.AddMaterial(red)
    node.AddMaterial(blue)
    for index in (1, 0, 1):
        materials.GetIndexArray().Add(index)
    textures = OzmLayerElementTexture.Create(mesh, "textures")
    layer.SetTextures(T.eTextureDiffuse, textures)
    textures.SetMappingMode(M.eByPolygon)
    textures.SetReferenceMode(R.eIndexToDirect)
    textures.GetDirectArray().Add(wood)
    textures.GetDirectArray().Add(stone)
    for index in (0, 1, 1):
        textures.GetIndexArray().Add(index)

    path = tmp_path / "quad.ozm"
    save(manager, scene, path, writer_id)
    other, loaded = load(path)
    try:
        node = find(loaded, OzmNode, "quad")
        assert [node.GetMaterial(i).GetName() for i in range(node.GetMaterialCount())] == ["red", "blue"]
        layer = node.GetMesh().GetLayer(0)
        materials = layer.GetMaterials()
        assert materials.GetMappingMode() == M.eByPolygon
        assert items(materials.GetIndexArray()) == [1, 0, 1]
        # The current layout keeps a texture channel's element as a marker
        # and its textures as connections of the node, made on saving.
        assert layer.GetTextures(T.eTextureDiffuse) is not None
        criteria = ozm.OzmCriteria.ObjectType(ozm.OzmTexture.ClassId)
        assert sorted(node.GetSrcObject(criteria, i).GetName()
                      for i in range(node.GetSrcObjectCount(criteria))) == ["stone", "wood"]
    finally:
        other.Destroy()


def test_loading_older_model_records_repairs_skeletons_under_plain_nodes(manager, scene, tmp_path):
    holder = add(scene, "holder")
    bone = add(scene, "bone", holder)
    bone.SetNodeAttribute(OzmSkeleton.Create(scene, "boneAttr"))
    tip = add(scene, "tip", bone)
    tip.SetNodeAttribute(OzmSkeleton.Create(scene, "tipAttr"))
    for node in (bone, tip):
        node.SetTransformationInheritType(OzmTransform.EInheritType.eInheritRrs)
    path = tmp_path / "rig.ozm"
    save(manager, scene, path, 1)
    text = path.read_text(encoding="utf-8")
    assert text.count("Version: 232") >= 3
    older = tmp_path / "older.ozm"
    older.write_text(text.replace("Version: 232", "Version: 231"), encoding="utf-8")

    for file, repaired in ((path, False), (older, True)):
        other, loaded = load(file)
        try:
            inherit = {name: find(loaded, OzmNode, name).GetTransformationInheritType() for name in ("bone", "tip")}
            expected = OzmTransform.EInheritType.eInheritRSrs if repaired else OzmTransform.EInheritType.eInheritRrs
            assert inherit == {"bone": expected, "tip": OzmTransform.EInheritType.eInheritRrs}
        finally:
            other.Destroy()


def cube_scene(scene):
    stack = OzmAnimStack.Create(scene, "take")
    layer = OzmAnimLayer.Create(scene, "base")
    stack.AddMember(layer)
    node = add(scene, "cube")
    mesh = OzmMesh.Create(scene, "mesh")
    mesh.InitControlPoints(8)
    for i in range(8):
        mesh.SetControlPointAt(OzmVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1), i)
    node.SetNodeAttribute(mesh)
    return layer, node, mesh


def box(node, time):
    low, high, centre = OzmVector4(), OzmVector4(), OzmVector4()
    assert node.EvaluateGlobalBoundingBoxMinMaxCenter(low, high, centre, time)
    return [round(v, 9) for v in list(low)[:3] + list(high)[:3]]


def test_a_blend_shape_at_half_weight_moves_the_box_at_a_finite_time(scene):
    layer, node, mesh = cube_scene(scene)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    mesh.AddDeformer(blend)
    channel = ozm.OzmBlendShapeChannel.Create(scene, "channel")
    blend.AddBlendShapeChannel(channel)
    target = ozm.OzmShape.Create(scene, "target")
    target.InitControlPoints(8)
    for i in range(8):
        target.SetControlPointAt(OzmVector4((i & 1) + 2, (i >> 1) & 1, (i >> 2) & 1), i)
    channel.AddTargetShape(target, 100.0)
    curve = mesh.GetShapeChannel(0, 0, layer, True)
    curve.KeyModifyBegin()
    curve.KeySetValue(curve.KeyAdd(ozm.OzmTime(0))[0], 50.0)
    curve.KeyModifyEnd()

    assert box(node, ozm.OzmTime(9223372036854775807)) == [0, 0, 0, 1, 1, 1]
    assert box(node, ozm.OzmTime(0)) == [1, 0, 0, 2, 1, 1]


def test_a_rotated_joint_turns_the_skinned_box_at_a_finite_time(scene):
    layer, node, mesh = cube_scene(scene)
    node.LclTranslation.Set(ozm.OzmDouble3(10, 0, 0))
    joint = add(scene, "joint")
    joint.LclRotation.Set(ozm.OzmDouble3(0, 0, 90))
    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    cluster.SetLink(joint)
    for i in range(8):
        cluster.AddControlPointIndex(i, 1.0)
    skin.AddCluster(cluster)

    # Undeformed, the node places the box; skinned, the joint does.
    assert box(node, ozm.OzmTime(9223372036854775807)) == [10, 0, 0, 11, 1, 1]
    assert box(node, ozm.OzmTime(0)) == [-1, 0, 0, 0, 1, 1]
