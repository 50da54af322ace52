import pytest

import ozm
from ozm import OzmLayerElement as Element, OzmMesh, OzmVector4

E = Element.EType
M = Element.EMappingMode
R = Element.EReferenceMode

CUBE_POINTS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
CUBE = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [3, 7, 6, 2], [0, 4, 7, 3], [1, 2, 6, 5]]
QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]


@pytest.fixture
def mesh(manager):
    return OzmMesh.Create(manager, "mesh")


def build(mesh, points, polygons):
    mesh.InitControlPoints(len(points))
    for i, p in enumerate(points):
        mesh.SetControlPointAt(OzmVector4(p[0], p[1], p[2], 1), i)
    for polygon in polygons:
        mesh.BeginPolygon()
        for corner in polygon:
            mesh.AddPolygon(corner)


def values(array):
    return [tuple(round(array.GetAt(i)[k], 9) + 0.0 for k in range(4)) for i in range(array.GetCount())]


def int_array(items):
    array = ozm.IntArray()
    for item in items:
        array.Add(item)
    return array


@pytest.mark.parametrize("clockwise, z", [(False, 1.0), (True, -1.0)], ids=["ccw", "cw"])
def test_quad_normals_by_control_point(mesh, clockwise, z):
    build(mesh, QUAD + [(5, 5, 5)], [[0, 1, 2, 3]])
    assert mesh.GenerateNormals(False, True, clockwise)
    normals = mesh.GetElementNormal()
    assert normals.GetMappingMode() is M.eByControlPoint
    assert values(normals.GetDirectArray()) == [(0, 0, z, 1)] * 4 + [(0, 0, 0, 1)]


def test_cube_normals_per_corner_and_winding_check(mesh):
    build(mesh, CUBE_POINTS, CUBE)
    assert mesh.GenerateNormals()
    normals = mesh.GetElementNormal()
    assert normals.GetMappingMode() is M.eByPolygonVertex
    assert values(normals.GetDirectArray())[:4] == [(0, 0, -1, 1)] * 4
    assert mesh.GenerateNormals(True, True)
    assert mesh.CheckIfVertexNormalsCCW()
    assert mesh.GenerateNormals(True, True, True)
    assert not mesh.CheckIfVertexNormalsCCW()


def test_quad_tangents_by_name_and_layer(mesh):
    build(mesh, QUAD, [[0, 1, 2, 3]])
    uvs = mesh.CreateElementUV("map")
    uvs.SetMappingMode(M.eByControlPoint)
    uvs.SetReferenceMode(R.eDirect)
    for p in QUAD:
        uvs.GetDirectArray().Add(ozm.OzmVector2(p[0], p[1]))
    assert not mesh.GenerateTangentsData("map")  # no normals yet
    assert mesh.GenerateNormals()
    assert not mesh.GenerateTangentsData()  # no set named ""
    assert not mesh.GenerateTangentsData(5)
    assert mesh.GenerateTangentsData("map")
    layer = mesh.GetLayer(0)
    assert values(layer.GetTangents().GetDirectArray()) == [(1, 0, 0, 1)] * 4
    assert values(layer.GetBinormals().GetDirectArray()) == [(0, 1, 0, 1)] * 4
    assert mesh.GenerateTangentsData(0, True, True)
    assert mesh.GenerateTangentsDataForAllUVSets(True)


def test_polygon_removal_and_clean_up(mesh):
    build(mesh, QUAD + [(2, 0, 0)], [[0, 1, 2], [0, 1], [], [2, 1, 4], [0, -5, 1], [0, 1000000, 2]])
    mesh.BuildMeshEdgeArray()
    assert mesh.CheckSamePointTwice()
    assert mesh.RemovePolygon(-1) == -1
    assert mesh.RemovePolygon(mesh.GetPolygonCount()) == -1
    assert mesh.RemoveBadPolygons() == 4
    assert mesh.GetPolygonVertices() == [0, 1, 2, 2, 1, 4]
    assert not mesh.CheckSamePointTwice()
    edges = mesh.GetMeshEdgeCount()
    assert mesh.RemoveDuplicatedEdges(ozm.IntArray()) == 0
    assert mesh.RemoveDuplicatedEdges(int_array([1, edges])) == -1
    assert mesh.RemoveDuplicatedEdges(int_array([1, 0])) == -1
    assert mesh.GetMeshEdgeCount() == edges
    assert mesh.RemoveDuplicatedEdges(int_array([0, 1])) == 2
    assert mesh.GetMeshEdgeCount() == edges - 2
    assert mesh.RemovePolygon(0) == 0
    assert mesh.GetPolygonVertices() == [2, 1, 4]


def test_split_and_merge_cube(mesh):
    build(mesh, CUBE_POINTS, CUBE)
    assert mesh.GenerateNormals()
    before = values(mesh.GetElementNormal().GetDirectArray())
    corners = mesh.GetPolygonVertices()
    assert mesh.SplitPoints() is None
    assert mesh.GetControlPointsCount() == 24
    assert sorted(mesh.GetPolygonVertices()) == list(range(24))
    merge = int_array([99])
    assert mesh.BuildMergeList(merge)
    assert merge.GetCount() == 24  # refilled, not appended to
    mesh.MergePointsForPolygonVerteNormals(merge)
    assert mesh.GetControlPointsCount() == 8
    assert mesh.GetPolygonVertices() == corners
    assert mesh.GetElementNormal().GetMappingMode() is M.eByPolygonVertex
    assert values(mesh.GetElementNormal().GetDirectArray()) == before


def test_merge_list_of_close_points(mesh):
    build(mesh, [(0, 0, 0), (0.00005, 0, 0), (1, 0, 0)], [])
    merge = ozm.IntArray()
    assert mesh.BuildMergeList(merge)
    assert [merge.GetAt(i) for i in range(merge.GetCount())] == [0, 0, 2]


@pytest.mark.parametrize("bad", [-5, 10**6], ids=["negative", "huge"])
def test_hostile_meshes_are_refused_or_cleaned(mesh, bad):
    build(mesh, QUAD, [[0, 1, 2, 3], [], [0, bad, 2], [bad]])
    mesh.BuildMeshEdgeArray()
    assert not mesh.GenerateNormals()
    mesh.SplitPoints()
    assert mesh.GetControlPointsCount() == 4
    mesh.MergePointsForPolygonVerteNormals(int_array([bad, 0, 0, 0]))
    mesh.MergePointsForPolygonVerteNormals(int_array([0]))
    assert mesh.GetControlPointsCount() == 4
    mesh.CheckIfVertexNormalsCCW()
    mesh.InitNormals(0)
    uvs = mesh.CreateElementUV("")
    uvs.SetMappingMode(M.eByPolygonVertex)
    uvs.GetDirectArray().Add(ozm.OzmVector2(1, 1))
    assert mesh.GenerateTangentsDataForAllUVSets(True) == (bad >= 0)
    assert mesh.RemoveBadPolygons() == 3
    assert mesh.GenerateNormals(True)
    assert mesh.GetElementNormal().GetDirectArray().GetCount() == 4
