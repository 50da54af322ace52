"""Meshes with their layer elements, deformers and blend-shape targets saved
through the exporter and loaded back through the importer."""

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene
from scene_kinds import add_skinned_mesh

FORMS = {0: "binary", 1: "ascii"}


def build_scene(manager):
    scene = OzmScene.Create(manager, "Scene")
    add_skinned_mesh(scene)
    return scene


def save(manager, scene, path, writer_id, version=None):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    if version is not None:
        assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return ok, message


def load(path, relaxed=False):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed)
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    return manager, scene, ok, importer.GetStatus()


def found(scene, cls):
    criteria = ozm.OzmCriteria.ObjectType(cls.ClassId)
    return [scene.GetSrcObject(criteria, i) for i in range(scene.GetSrcObjectCount(criteria))]


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
@pytest.mark.parametrize("version", ["OZM201400", "OZM202000"])
def test_mesh_with_elements_skin_and_target_round_trips(manager, tmp_path, writer_id, version):
    path = tmp_path / "mesh.ozm"
    ok, message = save(manager, build_scene(manager), path, writer_id, version)
    if not ok and message == "Text files are not supported yet":
        pytest.skip("the codec has no text form here")
    assert ok, message
    loaded_manager, scene, ok, status = load(path)
    try:
        assert ok and not status.Error(), status.GetErrorString()
        (mesh,) = found(scene, OzmMesh)
        assert mesh.GetControlPointsCount() == 5
        assert list(mesh.GetControlPointAt(4))[:3] == [4, 16, -4]
        assert mesh.GetPolygonVertices() == [0, 1, 2, 3, 3, 2, 4]
        assert [mesh.GetPolygonSize(p) for p in range(mesh.GetPolygonCount())] == [4, 3]
        layer = mesh.GetLayer(0)
        assert layer.GetNormals().GetDirectArray().GetCount() == 5
        uvs = layer.GetUVs()
        assert uvs.GetName() == "map1" and uvs.GetIndexArray().GetCount() == 7

        (skin,) = found(scene, ozm.OzmSkin)
        assert skin.GetGeometry() is mesh and skin.GetClusterCount() == 1
        cluster = skin.GetCluster(0)
        assert cluster.GetLink().GetName() == "bone"
        assert list(cluster.GetControlPointIndices()) == [4]

        (target,) = found(scene, ozm.OzmShape)
        assert list(target.GetControlPointAt(3))[:3] == [3, 9, 7]
        assert list(target.GetControlPointAt(1))[:3] == [1, 1, -1]
    finally:
        loaded_manager.Destroy()


def test_mesh_naming_missing_points_fails_strict_and_loads_relaxed(manager, tmp_path):
    scene = OzmScene.Create(manager, "Scene")
    mesh = OzmMesh.Create(scene, "broken")
    scene.GetRootNode().AddChild(OzmNode.Create(scene, "holder"))
    scene.GetRootNode().GetChild(0).SetNodeAttribute(mesh)
    mesh.InitControlPoints(4)
    mesh.BeginPolygon()
    for corner in (0, 1, 2, 4):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    path = tmp_path / "broken.ozm"
    assert save(manager, scene, path, 0)[0]

    strict_manager, strict_scene, _, status = load(path)
    assert status.GetErrorString() == (
        "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access: " + str(path))
    assert found(strict_scene, OzmMesh) == []
    strict_manager.Destroy()

    relaxed_manager, relaxed_scene, ok, status = load(path, relaxed=True)
    assert ok and not status.Error()
    (kept,) = found(relaxed_scene, OzmMesh)
    assert kept.GetPolygonVertices() == [0, 1, 2, 4]
    relaxed_manager.Destroy()
