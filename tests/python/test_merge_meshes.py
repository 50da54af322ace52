"""Merging the meshes of several nodes into one world-space mesh."""

import pytest

import ozm
from ozm import (OzmAMatrix, OzmDouble3, OzmExporter, OzmGeometryConverter, OzmImporter, OzmLayerElement as Element,
                 OzmMesh, OzmNode, OzmNodeArray, OzmScene, OzmVector2 as V2, OzmVector4 as V4)

M = Element.EMappingMode
R = Element.EReferenceMode
SRC = OzmNode.EPivotSet.eSourcePivot
SKIN = ozm.OzmDeformer.EDeformerType.eSkin
QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]


def quad_node(scene, name, parent=None):
    node = OzmNode.Create(scene, name)
    (parent or scene.GetRootNode()).AddChild(node)
    mesh = OzmMesh.Create(scene, name + "Mesh")
    mesh.InitControlPoints(4)
    for i, p in enumerate(QUAD):
        mesh.SetControlPointAt(V4(*p), i)
    mesh.BeginPolygon()
    for corner in range(4):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    mesh.BuildMeshEdgeArray()
    node.SetNodeAttribute(mesh)
    return node, mesh


def add_normals(mesh, normal, mode=M.eByControlPoint):
    element = mesh.CreateElementNormal()
    element.SetMappingMode(mode)
    count = mesh.GetControlPointsCount() if mode == M.eByControlPoint else mesh.GetPolygonVertexCount()
    for _ in range(count):
        element.GetDirectArray().Add(V4(*normal))


def add_uvs(mesh, reference=R.eIndexToDirect):
    uvs = ozm.OzmLayerElementUV.Create(mesh, "map1")
    uvs.SetMappingMode(M.eByPolygonVertex)
    uvs.SetReferenceMode(reference)
    for u in range(2):
        uvs.GetDirectArray().Add(V2(u, 0.5))
    for k in range(4):
        uvs.GetIndexArray().Add(k % 2)
    mesh.GetLayer(0).SetUVs(uvs)


def add_skin(scene, mesh, links, indices):
    skin = ozm.OzmSkin.Create(scene, "")
    for link, idx in zip(links, indices):
        cluster = ozm.OzmCluster.Create(scene, "")
        cluster.SetLink(link)
        for i in idx:
            cluster.AddControlPointIndex(i, 0.25 + i / 10)
        cluster.SetTransformMatrix(OzmAMatrix(V4(1, 2, 3), V4(), V4(1, 1, 1)))
        skin.AddCluster(cluster)
    mesh.AddDeformer(skin)


def add_materials(scene, node, mesh, materials, mode, indices):
    for material in materials:
        node.AddMaterial(material)
    if mode is None:
        return
    element = mesh.CreateElementMaterial()
    element.SetMappingMode(mode)
    element.SetReferenceMode(R.eIndexToDirect)
    for i in indices:
        element.GetIndexArray().Add(i)


def items(array):
    return [array.GetAt(i) for i in range(array.GetCount())]


def world_points(node):
    mesh = node.GetMesh()
    geometric = OzmAMatrix(node.GetGeometricTranslation(SRC), node.GetGeometricRotation(SRC),
                           node.GetGeometricScaling(SRC))
    matrix = node.EvaluateGlobalTransform() * geometric
    return [x for i in range(mesh.GetControlPointsCount()) for x in list(matrix.MultT(mesh.GetControlPointAt(i)))[:3]]


def summary(mesh):
    """What a merge must not change in a source, and what a file keeps."""
    skin = mesh.GetDeformer(0, SKIN)
    layer = mesh.GetLayer(0)
    return {
        "points": [tuple(mesh.GetControlPointAt(i)) for i in range(mesh.GetControlPointsCount())],
        "polygons": [[mesh.GetPolygonVertex(p, i) for i in range(mesh.GetPolygonSize(p))]
                     for p in range(mesh.GetPolygonCount())],
        "clusters": [(skin.GetCluster(c).GetLink().GetName(), list(skin.GetCluster(c).GetControlPointIndices()),
                      list(skin.GetCluster(c).GetControlPointWeights()))
                     for c in range(skin.GetClusterCount())] if skin else None,
        "normals": [tuple(mesh.GetElementNormal().GetDirectArray().GetAt(i))
                    for i in range(mesh.GetElementNormal().GetDirectArray().GetCount())]
        if mesh.GetElementNormal() else None,
        "materials": items(layer.GetMaterials().GetIndexArray()) if layer and layer.GetMaterials() else None,
    }


@pytest.fixture
def three(manager):
    """Three quads with different transforms, skins and materials."""
    scene = OzmScene.Create(manager, "scene")
    bone_a, bone_b = OzmNode.Create(scene, "boneA"), OzmNode.Create(scene, "boneB")
    phong = [ozm.OzmSurfacePhong.Create(scene, name) for name in ("m0", "m1", "m2")]

    n0, m0 = quad_node(scene, "n0")
    add_normals(m0, (0, 0, 1))
    add_uvs(m0)
    add_skin(scene, m0, [bone_a], [[0, 1, 2, 3]])
    add_materials(scene, n0, m0, phong[:2], M.eByPolygon, [1])
    crease = m0.CreateElementEdgeCrease()
    crease.SetMappingMode(M.eByEdge)
    for value in (0.5, 1.0, 0.0, 0.25):
        crease.GetDirectArray().Add(value)

    n1, m1 = quad_node(scene, "n1")
    n1.LclTranslation.Set(OzmDouble3(10, 0, 0))
    n1.SetGeometricScaling(SRC, V4(2, 2, 2))
    add_normals(m1, (0, 0, 1))
    add_uvs(m1)
    add_skin(scene, m1, [bone_b, bone_a], [[0, 1], [2, 3]])
    add_materials(scene, n1, m1, [phong[1]], M.eAllSame, [0])

    parent = OzmNode.Create(scene, "parent")
    scene.GetRootNode().AddChild(parent)
    parent.LclTranslation.Set(OzmDouble3(0, 0, 5))
    n2, m2 = quad_node(scene, "n2", parent)
    n2.LclRotation.Set(OzmDouble3(0, 0, 90))
    n2.SetGeometricTranslation(SRC, V4(1, 0, 0))
    add_normals(m2, (1, 0, 0))
    add_uvs(m2)
    add_materials(scene, n2, m2, [phong[2]], None, [])
    return scene, [n0, n1, n2]


def merge(manager, scene, nodes, name="merged"):
    array = OzmNodeArray()
    for node in nodes:
        array.Add(node)
    return OzmGeometryConverter(manager).MergeMeshes(array, name, scene)


def test_three_nodes_merged(manager, three, tmp_path):
    scene, nodes = three
    before = [summary(node.GetMesh()) for node in nodes]
    expected_points = [p for node in nodes for p in world_points(node)]
    merged = merge(manager, scene, nodes)
    assert merged.GetName() == "merged" and merged.GetParent() is None
    mesh = merged.GetMesh()
    assert [x for i in range(12) for x in list(mesh.GetControlPointAt(i))[:3]] == pytest.approx(expected_points)
    assert summary(mesh)["polygons"] == [[0, 1, 2, 3], [4, 5, 6, 7], [8, 9, 10, 11]]
    assert mesh.GetMeshEdgeCount() == 12
    assert [mesh.GetMeshEdgeVertices(e) for e in (4, 11)] == [(4, 5), (11, 8)]

    # One cluster per link, the later indices shifted, transforms reset.
    skin = mesh.GetDeformer(0, SKIN)
    clusters = summary(mesh)["clusters"]
    assert clusters == [("boneA", [0, 1, 2, 3, 6, 7], [0.25, 0.35, 0.45, 0.55, 0.45, 0.55]),
                        ("boneB", [4, 5], [0.25, 0.35])]
    assert all(skin.GetCluster(c).GetTransformMatrix(OzmAMatrix()).IsIdentity() for c in range(2))

    # Materials listed once each; eAllSame and no element fill every polygon.
    assert [merged.GetMaterial(i).GetName() for i in range(merged.GetMaterialCount())] == ["m0", "m1", "m2"]
    assert summary(mesh)["materials"] == [1, 1, 2]

    # Normals through each source's normal matrix, not renormalised.
    normals = [x for normal in summary(mesh)["normals"] for x in normal]
    assert normals == pytest.approx([0, 0, 1, 0] * 4 + [0, 0, 0.5, 0] * 4 + [0, 1, 0, 0] * 4)
    uvs = mesh.GetElementUV()
    assert uvs.GetName() == "MergedUVSet0" and uvs.GetReferenceMode() is R.eIndexToDirect
    assert uvs.GetDirectArray().GetCount() == 6
    assert items(uvs.GetIndexArray()) == [0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5]
    crease = mesh.GetElementEdgeCrease()
    assert crease.GetMappingMode() is M.eByEdge
    assert items(crease.GetDirectArray()) == [0.5, 1.0, 0.0, 0.25] + [0.0] * 8

    assert [summary(node.GetMesh()) for node in nodes] == before

    path = tmp_path / "merged.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 0) and exporter.Export(scene), exporter.GetStatus().GetErrorString()
    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path), -1) and importer.Import(loaded)
        again = loaded.FindNodeByName(ozm.OzmString("merged"))
        assert summary(again.GetMesh()) == summary(mesh)
        assert again.GetMaterialCount() == 3
    finally:
        other.Destroy()


@pytest.mark.parametrize("change, kind", [
    pytest.param(lambda n: add_normals(n[1].GetMesh(), (0, 0, 1), M.eByPolygonVertex), "normals",
                 id="normals-by-point-and-by-corner"),
    pytest.param(lambda n: n[2].GetMesh().GetElementUV().SetReferenceMode(R.eDirect), "uvs", id="uvs-direct"),
    pytest.param(lambda n: n[1].RemoveAllMaterials(), "materials", id="second-node-without-material"),
])
def test_kinds_the_sources_disagree_on_are_left_out(manager, three, change, kind):
    scene, nodes = three
    if kind == "normals":
        nodes[1].GetMesh().GetLayer(0).SetNormals(None)
    change(nodes)
    merged = merge(manager, scene, nodes)
    mesh = merged.GetMesh()
    present = {
        "normals": mesh.GetElementNormal() is not None,
        "uvs": mesh.GetElementUV() is not None,
        "materials": merged.GetMaterialCount() > 0 or mesh.GetElementMaterial() is not None,
    }
    assert present == {name: name != kind for name in present}
    # The other kinds are merged all the same.
    assert mesh.GetControlPointsCount() == 12


def test_refusals_create_nothing(manager, three):
    scene, nodes = three
    count = scene.GetSrcObjectCount()
    assert merge(manager, scene, []) is None
    bare = OzmNode.Create(scene, "bare")
    count += 1
    assert merge(manager, scene, [nodes[0], bare]) is None
    assert merge(manager, None, nodes) is None
    assert scene.GetSrcObjectCount() == count
    with pytest.raises(TypeError):
        OzmGeometryConverter(manager).MergeMeshes(None, "merged", scene)


def test_zero_scale_and_stray_cluster_indices(manager, three):
    scene, nodes = three
    nodes[1].SetGeometricScaling(SRC, V4(0, 1, 1))
    skin = nodes[1].GetMesh().GetDeformer(0, SKIN)
    skin.GetCluster(0).AddControlPointIndex(4, 0.5)
    skin.GetCluster(0).AddControlPointIndex(-1, 0.5)
    mesh = merge(manager, scene, nodes).GetMesh()
    # A normal matrix without inverse leaves the normals as they were.
    assert summary(mesh)["normals"][4:8] == [(0, 0, 1, 0)] * 4
    # Indices outside their own mesh are dropped, not shifted onto another.
    assert summary(mesh)["clusters"][1] == ("boneB", [4, 5], [0.25, 0.35])
