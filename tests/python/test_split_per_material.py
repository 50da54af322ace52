"""Splitting meshes per material from Python: the new meshes on the node,
a split scene through a version-7 file, and inputs refused."""

import ozm
from ozm import (OzmExporter, OzmGeometryConverter, OzmImporter, OzmLayerElement as Element, OzmMesh, OzmNode,
                 OzmScene, OzmVector4 as V4)

M = Element.EMappingMode
R = Element.EReferenceMode


def build(manager, face_materials=(0, 0, 1, 1, 1, 0), materials=2):
    scene = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(scene, "Box")
    scene.GetRootNode().AddChild(node)
    mesh = OzmMesh.Create(scene, "")
    mesh.InitControlPoints(8)
    for i in range(8):
        mesh.SetControlPointAt(V4(i & 1, (i >> 1) & 1, i >> 2), i)
    for quad in ([0, 1, 3, 2], [4, 5, 7, 6], [0, 1, 5, 4], [2, 3, 7, 6], [1, 3, 7, 5], [0, 2, 6, 4]):
        mesh.BeginPolygon()
        for corner in quad:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    node.SetNodeAttribute(mesh)
    for m in range(materials):
        node.AddMaterial(ozm.OzmSurfaceMaterial.Create(scene, "m%d" % m))
    element = mesh.CreateElementMaterial()
    element.SetMappingMode(M.eByPolygon)
    element.SetReferenceMode(R.eIndexToDirect)
    for m in face_materials:
        element.GetIndexArray().Add(m)
    skin = ozm.OzmSkin.Create(scene, "skin")
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    bone = OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(bone)
    cluster.SetLink(bone)
    cluster.AddControlPointIndex(4, 1.0)
    skin.AddCluster(cluster)
    mesh.AddDeformer(skin)
    return scene, node, mesh


def meshes_of(node):
    return [node.GetNodeAttributeByIndex(i) for i in range(node.GetNodeAttributeCount())]


def test_split_replaces_the_mesh_and_survives_a_file(manager, tmp_path):
    scene, node, mesh = build(manager, (0, 5, 1, 0, 1, 0))
    assert OzmGeometryConverter(manager).SplitMeshesPerMaterial(scene, True)
    parts = meshes_of(node)
    assert [p.GetName() for p in parts] == ["Box_Material0", "Box_Material1", "Box_Material2"]
    assert [p.GetPolygonCount() for p in parts] == [3, 2, 1]
    assert node.DefaultAttributeIndex.Get() == 0

    path = tmp_path / "split.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 0)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path), -1) and importer.Import(loaded)
        # The import's scene check found nothing to say.
        assert not importer.GetStatus().Error(), importer.GetStatus().GetErrorString()
        read = loaded.FindNodeByName(ozm.OzmString("Box"))
        assert sorted(p.GetName() for p in meshes_of(read)) == ["Box_Material0", "Box_Material1", "Box_Material2"]
    finally:
        other.Destroy()


def test_one_material_is_left_alone(manager):
    scene, node, mesh = build(manager, (0,) * 6, materials=1)
    assert OzmGeometryConverter(manager).SplitMeshPerMaterial(mesh, True)
    assert meshes_of(node) == [mesh]


def test_bad_input_is_refused(manager):
    converter = OzmGeometryConverter(manager)
    assert not converter.SplitMeshPerMaterial(None, True)
    assert not converter.SplitMeshesPerMaterial(None, True)
    scene, node, mesh = build(manager)
    mesh.CreateLayer()
    second = mesh.GetLayer(1).CreateLayerElementOfType(Element.EType.eMaterial)
    second.SetMappingMode(M.eByPolygon)
    assert not converter.SplitMeshPerMaterial(mesh, True)
    assert meshes_of(node) == [mesh]
