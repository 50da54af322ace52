"""The everyday road from a script: a mesh with normals and UVs on a node, a
Phong material on the node, a keyed translation curve made through the
property, the scene listed by kind, saved in binary and ASCII and loaded
back with its material, mesh and keys."""

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmScene, OzmSurfaceMaterialArray, OzmSurfacePhong
from scene_kinds import WORKFLOW_KEYS, add_material_workflow, seconds

FORMS = {0: "binary", 1: "ascii"}
KEYS = WORKFLOW_KEYS


def build_scene(manager):
    scene = OzmScene.Create(manager, "Workflow")
    add_material_workflow(scene)
    return scene


def save(manager, scene, path, writer_id):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id, OzmIOSettings.Create(manager, "out"))
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()


def load(path):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
    assert importer.Import(scene), importer.GetStatus().GetErrorString()
    importer.Destroy()
    return manager, scene


def translation_x(node, time):
    return node.EvaluateLocalTranslation(seconds(time))[0]


def test_the_scene_lists_what_was_built(manager):
    scene = build_scene(manager)
    node = scene.GetRootNode().GetChild(0)
    assert scene.GetGeometryCount() == 1 and scene.GetGeometry(0).GetName() == "quadMesh"
    assert node.GetMesh().GetUniqueID() == scene.GetGeometry(0).GetUniqueID()
    assert scene.GetMaterialCount() == 1 and scene.GetMaterial(0).GetName() == "shiny"
    assert scene.GetMaterial("shiny").GetUniqueID() == node.GetMaterial(0).GetUniqueID()
    materials = OzmSurfaceMaterialArray()
    scene.FillMaterialArray(materials)
    assert [materials.GetAt(i).GetName() for i in range(materials.GetCount())] == ["shiny"]
    layer = scene.GetCurrentAnimationStack().GetMember(0)
    assert node.LclTranslation.GetCurve(layer, "X").KeyGetCount() == len(KEYS)
    for time, value in KEYS:
        assert translation_x(node, time) == pytest.approx(value)


@pytest.mark.parametrize("writer_id", list(FORMS), ids=list(FORMS.values()))
def test_saved_and_loaded_with_material_mesh_and_keys(manager, tmp_path, writer_id):
    path = tmp_path / "workflow.ozm"
    save(manager, build_scene(manager), path, writer_id)
    other, scene = load(path)
    try:
        node = scene.FindNodeByName("quad")
        assert node is not None
        assert node.GetMaterialCount() == 1 and node.GetMaterialIndex("shiny") == 0
        material = scene.GetMaterial("shiny")
        assert material is not None and material.GetUniqueID() == node.GetMaterial(0).GetUniqueID()
        assert isinstance(material, OzmSurfacePhong)
        assert material.Shininess.Get() == pytest.approx(42.0)

        mesh = node.GetMesh()
        assert mesh is not None and mesh.GetUniqueID() == scene.GetGeometry(0).GetUniqueID()
        assert mesh.GetControlPointsCount() == 4 and mesh.GetPolygonCount() == 1
        layer = mesh.GetLayer(0)
        assert layer.GetNormals().GetDirectArray().GetCount() == 4
        assert layer.GetUVs().GetDirectArray().GetAt(2) == ozm.OzmVector2(1, 1)

        stack = scene.GetCurrentAnimationStack()
        anim_layer = stack.GetMember(0)
        curve = node.LclTranslation.GetCurve(anim_layer, "X")
        assert curve is not None and curve.KeyGetCount() == len(KEYS)
        for index, (time, value) in enumerate(KEYS):
            assert curve.KeyGetValue(index) == pytest.approx(value)
            assert translation_x(node, time) == pytest.approx(value)
    finally:
        other.Destroy()
