import pytest

import ozm
from ozm import OzmLayerElement as Element, OzmMesh

E = Element.EType
M = Element.EMappingMode


@pytest.fixture
def mesh(manager):
    return OzmMesh.Create(manager, "mesh")


def build(mesh, points, polygons):
    mesh.InitControlPoints(points)
    for polygon in polygons:
        mesh.BeginPolygon()
        for corner in polygon:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()


def test_new_mesh_is_empty_with_default_settings(manager, mesh):
    assert isinstance(mesh, ozm.OzmGeometry)
    assert OzmMesh.Create(None, "none") is None
    assert mesh.GetAttributeType() == ozm.OzmNodeAttribute.EType.eMesh
    assert (mesh.GetPolygonCount(), mesh.GetPolygonVertexCount(), mesh.GetMeshEdgeCount()) == (0, 0, 0)
    assert mesh.GetPolygonVertices() == []
    assert mesh.IsTriangleMesh()
    assert mesh.GetMeshSmoothness() is OzmMesh.ESmoothness.eHull
    assert mesh.GetBoundaryRule() is OzmMesh.EBoundaryRule.eLegacy
    assert (mesh.GetMeshPreviewDivisionLevels(), mesh.GetMeshRenderDivisionLevels()) == (0, 0)
    assert not any([mesh.GetDisplaySubdivisions(), mesh.GetPreserveBorders(), mesh.GetPreserveHardEdges(),
                    mesh.GetPropagateEdgeHardness()])
    assert OzmMesh.eCreaseEdge == 2 and OzmMesh.eFine == 3


def test_building_and_polygon_queries(mesh):
    build(mesh, 3, [[0, 1, 2]])
    assert mesh.GetPolygonCount() == 1
    assert mesh.GetPolygonSize(0) == 3
    assert mesh.GetPolygonVertices() == [0, 1, 2]
    assert (mesh.GetPolygonVertexIndex(0), mesh.GetPolygonGroup(0)) == (0, -1)
    assert mesh.GetPolygonVertex(0, 2) == 2
    for result in (mesh.GetPolygonSize(-1), mesh.GetPolygonSize(mesh.GetPolygonCount()),
                   mesh.GetPolygonVertex(0, 3), mesh.GetPolygonVertexIndex(99)):
        assert result == -1
    mesh.SetPolygonGroup(99, 1)
    mesh.SetPolygonGroup(0, 4)
    assert mesh.GetPolygonGroup(0) == 4
    listed = mesh.GetPolygonVertices()
    mesh.AddPolygon(5)
    assert listed == [0, 1, 2]
    assert not mesh.IsTriangleMesh()
    mesh.Reset()
    assert (mesh.GetPolygonCount(), mesh.GetPolygonVertices(), mesh.GetControlPointsCount()) == (0, [], 0)


def test_polygon_begun_by_the_extended_call_or_by_a_first_corner(mesh):
    mesh.AddPolygon(3)
    mesh.AddPolygon(4)
    assert (mesh.GetPolygonCount(), mesh.GetPolygonSize(0)) == (1, 2)
    assert mesh.BeginPolygonExt(2) == 1
    mesh.AddPolygon(1)
    assert mesh.BeginPolygonExt(-1) == 2
    assert [mesh.GetPolygonSize(p) for p in range(3)] == [2, 1, 0]
    assert mesh.GetPolygonGroup(1) == -1


def test_material_indices_view_writes_through(mesh):
    assert mesh.GetMaterialIndices() == (False, None)
    assert mesh.GetTextureIndices(E.eTextureDiffuse) == (False, None)
    build(mesh, 4, [[0, 1, 2], [2, 1, 3]])
    mesh.InitMaterialIndices(M.eByPolygon)
    found, indices = mesh.GetMaterialIndices()
    assert found and isinstance(indices, ozm.OzmLayerElementArrayTemplate_int)
    assert indices.GetCount() == 2
    indices.SetAt(0, 2)
    assert mesh.GetMaterialIndices()[1].GetAt(0) == 2
    # The view is the element's own array.
    assert mesh.GetLayer(0).GetMaterials().GetIndexArray().GetAt(0) == 2
    mesh.InitTextureIndices(M.eByPolygon, E.eTextureBump)
    found, textures = mesh.GetTextureIndices(E.eTextureBump)
    assert found and textures.GetCount() == 2


def test_uv_helpers_and_their_view(mesh):
    build(mesh, 3, [[0, 1, 2]])
    assert mesh.GetTextureUV() == (False, None)
    mesh.InitTextureUV(2)
    mesh.AddTextureUV(ozm.OzmVector2(0.5, 0.25))
    assert mesh.GetTextureUVCount() == 3
    found, uvs = mesh.GetTextureUV(E.eTextureDiffuse)
    assert found and isinstance(uvs, ozm.OzmLayerElementArrayTemplate_OzmVector2)
    uvs.SetAt(0, ozm.OzmVector2(1, 2))
    assert mesh.GetLayer(0).GetUVs().GetDirectArray().GetAt(0) == ozm.OzmVector2(1, 2)
    mesh.InitTextureUVIndices(M.eByPolygonVertex)
    mesh.SetTextureUVIndex(0, 1, 4, E.eTextureDiffuse)
    assert [mesh.GetTextureUVIndex(0, k) for k in range(4)] == [0, 4, 0, -1]
    assert mesh.GetUVLayerCount() == 1
    channels = mesh.GetAllChannelUV(0)
    assert isinstance(channels, ozm.OzmLayerElementTypeArray)
    assert channels.GetCount() == 1 and channels.GetAt(0) is E.eTextureDiffuse
    assert mesh.GetAllChannelUV(99).GetCount() == 0
    with pytest.raises(TypeError):
        mesh.InitTextureUVIndices(2)


def test_polygon_vertex_uvs_fill_the_given_objects(mesh):
    build(mesh, 3, [[0, 1, 2]])
    element = mesh.CreateElementUV("uv")
    element.SetMappingMode(M.eByPolygonVertex)
    element.SetReferenceMode(Element.EReferenceMode.eIndexToDirect)
    element.GetDirectArray().Add(ozm.OzmVector2(3, 4))
    for index in (0, -1, 0):
        element.GetIndexArray().Add(index)
    uv = ozm.OzmVector2(9, 9)
    assert mesh.GetPolygonVertexUV(0, 0, "uv", uv) == (True, False)
    assert uv == ozm.OzmVector2(3, 4)
    uv = ozm.OzmVector2(9, 9)
    assert mesh.GetPolygonVertexUV(0, 1, "uv", uv) == (True, True)
    assert mesh.GetPolygonVertexUV(0, 0, "none", uv) == (False, False)
    assert uv == ozm.OzmVector2(9, 9)
    uvs = ozm.OzmVector2Array()
    unmapped = ozm.IntArray()
    assert mesh.GetPolygonVertexUVs("uv", uvs, unmapped)
    assert uvs.GetCount() == 3 and uvs.GetAt(1) == ozm.OzmVector2(0, 0)
    assert unmapped.GetCount() == 1 and unmapped.GetAt(0) == 1
    assert mesh.GetPolygonVertexUVs("uv", uvs)
    with pytest.raises(TypeError):
        mesh.GetPolygonVertexUVs("uv", None)


def test_polygon_vertex_normals(mesh):
    normals = ozm.OzmVector4Array()
    assert mesh.GetPolygonVertexNormals(normals) and normals.GetCount() == 0
    build(mesh, 3, [[0, 1, 2]])
    v = ozm.OzmVector4(7, 7, 7, 7)
    assert mesh.GetPolygonVertexNormal(0, 0, v) is None
    assert v == ozm.OzmVector4(7, 7, 7, 7)
    assert not mesh.GetPolygonVertexNormals(normals) and normals.GetCount() == 0
    mesh.InitNormals(3)
    mesh.GetElementNormal().GetDirectArray().SetAt(1, ozm.OzmVector4(0, 1, 0, 0))
    mesh.GetPolygonVertexNormal(0, 1, v)
    assert v == ozm.OzmVector4(0, 1, 0, 0)
    assert mesh.GetPolygonVertexNormals(normals) and normals.GetCount() == 3


def test_edges_and_edge_lookups(mesh):
    build(mesh, 3, [[0, 1, 2]])
    assert mesh.GetMeshEdgeIndex(0, 1) == (-1, False)
    mesh.BuildMeshEdgeArray()
    assert mesh.GetMeshEdgeCount() == 3
    assert mesh.GetMeshEdgeIndex(0, 1) == (0, False)
    assert mesh.GetMeshEdgeIndex(1, 0) == (0, True)
    assert mesh.GetMeshEdgeVertices(2) == (2, 0)
    assert mesh.GetMeshEdgeVertices(-1) == (-1, -1)
    mesh.BeginGetMeshEdgeVertices()
    assert mesh.GetMeshEdgeVertices(2) == (2, 0)
    mesh.EndGetMeshEdgeVertices()
    assert mesh.GetMeshEdgeIndexForPolygon(0, 1) == 1
    mesh.SetMeshEdgeCount(0)
    mesh.BeginAddMeshEdgeIndex()
    assert mesh.AddMeshEdgeIndex(1, 2, True) == 0
    assert mesh.AddMeshEdgeIndex(2, 1, True) == -1
    assert mesh.SetMeshEdgeIndex(0, 2, 1, True) == -2
    assert mesh.SetMeshEdgeIndex(0, 0, 1) is False
    assert mesh.AddMeshEdgeIndexForPolygon(0, 0) == 1
    assert mesh.AddMeshEdgeIndexForPolygon(1, 0) == -1
    mesh.EndAddMeshEdgeIndex()
    mesh.SetMeshEdgeCount(3)
    mesh.SetMeshEdge(2, 2)
    mesh.SetMeshEdge(2, 3)
    assert mesh.GetMeshEdgeVertices(2) == (2, 0)


def test_creases_holes_and_their_views(mesh):
    for getter in (mesh.GetEdgeCreaseInfoArray, mesh.GetVertexCreaseInfoArray, mesh.GetPolyHoleInfoArray):
        assert getter() == (False, None)
    assert mesh.SetEdgeCreaseInfoArray(None) is False
    build(mesh, 3, [[0, 1, 2]])
    mesh.BuildMeshEdgeArray()
    creases = mesh.CreateElementEdgeCrease()
    creases.SetMappingMode(M.eByEdge)
    creases.GetDirectArray().SetCount(3)
    values = ozm.DoubleArray()
    values.Add(0.5)
    assert mesh.SetEdgeCreaseInfoArray(values)
    assert mesh.SetEdgeCreaseInfo(2, 1.5)
    assert not mesh.SetEdgeCreaseInfo(3, 1.5)
    found, view = mesh.GetEdgeCreaseInfoArray()
    assert found and isinstance(view, ozm.OzmLayerElementArrayTemplate_double)
    view.SetAt(1, 0.25)
    assert [mesh.GetEdgeCreaseInfo(i) for i in range(4)] == [0.5, 0.25, 1.5, 0.0]

    holes = mesh.GetLayer(0).CreateLayerElementOfType(E.eHole)
    holes.SetMappingMode(M.eByPolygon)
    found, flags = mesh.GetPolyHoleInfoArray()
    assert found and isinstance(flags, ozm.OzmLayerElementArrayTemplate_bool)
    assert not mesh.SetPolyHoleInfo(0, True)
    flags.SetCount(1)
    assert mesh.SetPolyHoleInfo(0, True) and mesh.GetPolyHoleInfo(0)
    flags.SetAt(0, False)
    assert not mesh.GetPolyHoleInfo(0)
    assert mesh.SetPolyHoleInfoArray(None) is False


def test_subdivision_settings(mesh):
    mesh.SetMeshPreviewDivisionLevels(-3)
    assert mesh.GetMeshPreviewDivisionLevels() == 0
    mesh.SetMeshRenderDivisionLevels(2)
    mesh.SetMeshSmoothness(OzmMesh.ESmoothness.eRough)
    mesh.SetBoundaryRule(OzmMesh.EBoundaryRule.eCreaseAll)
    mesh.SetPreserveBorders(True)
    assert mesh.GetMeshRenderDivisionLevels() == 2
    assert mesh.GetMeshSmoothness() is OzmMesh.ESmoothness.eRough
    assert mesh.GetBoundaryRule() is OzmMesh.EBoundaryRule.eCreaseAll
    assert mesh.GetPreserveBorders()
    with pytest.raises(TypeError):
        mesh.SetMeshSmoothness(1)
    mesh.Reset()
    assert mesh.GetBoundaryRule() is OzmMesh.EBoundaryRule.eLegacy


def test_no_python_construction_or_copy(mesh):
    with pytest.raises(TypeError):
        OzmMesh()
    assert OzmMesh.ClassId.GetName() == "OzmMesh"
    assert mesh.GetClassId() == OzmMesh.ClassId
