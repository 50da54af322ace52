"""A triangulated mesh with its deformers and UVs saved to a version-7 file
and read back."""

import pytest

import ozm
from ozm import (OzmExporter, OzmGeometryConverter, OzmImporter, OzmLayerElement as Element, OzmMesh, OzmNode,
                 OzmScene, OzmVector2 as V2, OzmVector4 as V4)

M = Element.EMappingMode
R = Element.EReferenceMode


def build(manager):
    scene = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(scene, "body")
    scene.GetRootNode().AddChild(node)
    mesh = OzmMesh.Create(scene, "bodyMesh")
    points = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 0), (1, 1, 0), (2, 1.5, 0)]
    mesh.InitControlPoints(len(points))
    for i, p in enumerate(points):
        mesh.SetControlPointAt(V4(*p), i)
    for polygon in ([0, 1, 4, 3], [1, 2, 5, 4]):
        mesh.BeginPolygon()
        for corner in polygon:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    mesh.CreateLayer()
    uvs = ozm.OzmLayerElementUV.Create(mesh, "map1")
    uvs.SetMappingMode(M.eByPolygonVertex)
    uvs.SetReferenceMode(R.eIndexToDirect)
    for i, p in enumerate(points):
        uvs.GetDirectArray().Add(V2(p[0] / 2, p[1] / 2))
    for k in range(mesh.GetPolygonVertexCount()):
        uvs.GetIndexArray().Add(mesh.GetPolygonVertices()[k])
    mesh.GetLayer(0).SetUVs(uvs)
    node.SetNodeAttribute(mesh)

    skin = ozm.OzmSkin.Create(scene, "skin")
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    bone = OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(bone)
    cluster.SetLink(bone)
    for point in range(len(points)):
        cluster.AddControlPointIndex(point, point / 10)
    skin.AddCluster(cluster)
    mesh.AddDeformer(skin)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "smile")
    blend.AddBlendShapeChannel(channel)
    mesh.AddDeformer(blend)
    target = ozm.OzmShape.Create(scene, "smileTarget")
    target.InitControlPoints(len(points))
    for i, p in enumerate(points):
        target.SetControlPointAt(V4(p[0], p[1], 0.5), i)
    channel.AddTargetShape(target)

    result = OzmGeometryConverter(manager).Triangulate(mesh, True)
    assert result.GetPolygonCount() == 4
    return scene, result


def summary(mesh):
    layer = mesh.GetLayer(0)
    uvs = layer.GetUVs()
    skin = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin)
    cluster = skin.GetCluster(0)
    shape = mesh.GetShape(0, 0, 0)
    return {
        "polygons": [[mesh.GetPolygonVertex(p, i) for i in range(mesh.GetPolygonSize(p))]
                     for p in range(mesh.GetPolygonCount())],
        "points": [tuple(mesh.GetControlPointAt(i)) for i in range(mesh.GetControlPointsCount())],
        "uv modes": (uvs.GetMappingMode(), uvs.GetReferenceMode()),
        "uv index": [uvs.GetIndexArray().GetAt(i) for i in range(uvs.GetIndexArray().GetCount())],
        "uv direct": [tuple(uvs.GetDirectArray().GetAt(i)) for i in range(uvs.GetDirectArray().GetCount())],
        "cluster": (cluster.GetLink().GetName(), list(cluster.GetControlPointIndices()),
                    list(cluster.GetControlPointWeights())),
        "target": [tuple(shape.GetControlPointAt(i)) for i in range(shape.GetControlPointsCount())],
    }


def test_triangulated_mesh_round_trips(manager, tmp_path):
    scene, mesh = build(manager)
    saved = summary(mesh)
    path = tmp_path / "triangulated.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 0)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()

    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path), -1) and importer.Import(loaded)
        attribute = loaded.FindNodeByName(ozm.OzmString("body")).GetNodeAttribute()
        assert isinstance(attribute, OzmMesh)
        assert summary(attribute) == saved
    finally:
        other.Destroy()
