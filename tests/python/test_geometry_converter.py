import pytest

import ozm
from ozm import (OzmGeometryConverter, OzmLayerElement as Element, OzmMesh, OzmNode, OzmNodeArray, OzmScene,
                 OzmVector4 as V4)

E = Element.EType
M = Element.EMappingMode


def quad_mesh(container, name="quad"):
    mesh = OzmMesh.Create(container, name)
    mesh.InitControlPoints(4)
    for i, point in enumerate([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]):
        mesh.SetControlPointAt(V4(*point), i)
    mesh.BeginPolygon()
    for corner in range(4):
        mesh.AddPolygon(corner)
    mesh.EndPolygon()
    return mesh


def polygons(mesh):
    return [[mesh.GetPolygonVertex(p, i) for i in range(mesh.GetPolygonSize(p))]
            for p in range(mesh.GetPolygonCount())]


@pytest.fixture
def converter(manager):
    return OzmGeometryConverter(manager)


def test_constructors_and_copies(manager, converter):
    copy = OzmGeometryConverter(converter)
    result = copy.Triangulate(quad_mesh(manager), False)
    assert isinstance(result, OzmMesh) and result.GetPolygonCount() == 2
    with pytest.raises(TypeError):
        OzmGeometryConverter("manager")
    # No manager: nothing can be created.
    lonely = OzmGeometryConverter(None)
    assert lonely.Triangulate(quad_mesh(manager), True) is None
    assert OzmGeometryConverter(lonely).Triangulate(quad_mesh(manager), False, True) is None
    # Assignment takes the other converter's manager.
    ozm.assign(lonely, converter)
    assert lonely.Triangulate(quad_mesh(manager), False).GetPolygonCount() == 2


def test_triangulate_scene_forms(manager, converter):
    assert converter.Triangulate(None, True) is False
    assert converter.Triangulate(OzmScene.Create(manager, "empty"), False) is True

    scene = OzmScene.Create(manager, "scene")
    node = OzmNode.Create(scene, "node")
    scene.GetRootNode().AddChild(node)
    node.SetNodeAttribute(quad_mesh(scene))
    camera_node = OzmNode.Create(scene, "cameraNode")
    scene.GetRootNode().AddChild(camera_node)
    camera = ozm.OzmCamera.Create(scene, "camera")
    camera_node.SetNodeAttribute(camera)
    assert OzmGeometryConverter(None).Triangulate(scene, True) is False
    assert converter.Triangulate(scene, True) is True
    assert camera_node.GetNodeAttribute() == camera
    assert node.GetNodeAttributeCount() == 1
    assert node.GetNodeAttribute().GetPolygonCount() == 2


def test_triangulate_attribute(manager, converter):
    light = ozm.OzmLight.Create(manager, "light")
    assert converter.Triangulate(light, True) == light

    quad = quad_mesh(manager)
    node = OzmNode.Create(manager, "node")
    node.SetNodeAttribute(quad)
    kept = converter.Triangulate(quad, False, True)
    assert type(kept) is OzmMesh
    assert polygons(kept) == [[0, 1, 2], [2, 3, 0]]
    assert node.GetNodeAttributeCount() == 2
    assert node.DefaultAttributeIndex.Get() == 1 and node.GetNodeAttribute() == kept

    # A triangle mesh needs nothing: itself, even with replace.
    assert converter.Triangulate(kept, True) == kept
    replaced = converter.Triangulate(quad, True)
    assert replaced.GetPolygonCount() == 2
    assert node.GetNodeAttributeCount() == 2
    assert node.GetNodeAttributeIndex(replaced) >= 0

    # A polygon using one point twice is refused.
    bad = OzmMesh.Create(manager, "bad")
    bad.InitControlPoints(3)
    bad.BeginPolygon()
    for corner in (0, 1, 2, 1):
        bad.AddPolygon(corner)
    assert converter.Triangulate(bad, True) is None


def test_smoothing_conversions(manager, converter):
    mesh = quad_mesh(manager)
    for call in (converter.ComputeEdgeSmoothingFromNormals, converter.ComputePolygonSmoothingFromEdgeSmoothing,
                 converter.ComputeEdgeSmoothingFromPolygonSmoothing):
        assert call(None) is False
        assert call(mesh) is False

    # The index counts layers that hold a smoothing element: here layer 1.
    mesh.BuildMeshEdgeArray()
    mesh.CreateLayer()
    mesh.CreateLayer()
    smoothing = ozm.OzmLayerElementSmoothing.Create(mesh, "")
    smoothing.SetMappingMode(M.eByEdge)
    for _ in range(mesh.GetMeshEdgeCount()):
        smoothing.GetDirectArray().Add(1)
    mesh.GetLayer(1).SetSmoothing(smoothing)
    assert converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 1) is False
    assert converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh) is True
    assert smoothing.GetMappingMode() is M.eByPolygon
    assert smoothing.GetDirectArray().GetAt(0) == 1
    assert converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh) is True
    assert smoothing.GetMappingMode() is M.eByEdge

    mesh.CreateElementNormal()
    normals = mesh.GetLayer(0).GetNormals()
    normals.SetMappingMode(M.eByControlPoint)
    assert converter.ComputeEdgeSmoothingFromNormals(mesh) is True
    # The new edge element takes the place of the one held before.
    assert mesh.GetLayer(1).GetSmoothing().GetMappingMode() is M.eByEdge
    assert mesh.GetLayer(0).GetSmoothing() is None


def test_operations_not_available_yet(manager, converter):
    mesh = quad_mesh(manager)
    assert converter.MergeMeshes(OzmNodeArray(), "merged", None) is None
    with pytest.raises(TypeError):
        converter.MergeMeshes(None, "merged", None)
    for name in ("ConvertPatchToNurbs", "ConvertPatchToNurbsSurface", "ConvertNurbsToNurbsSurface",
                 "ConvertNurbsSurfaceToNurbs"):
        assert getattr(converter, name)(None) is None
    for name in ("ConvertPatchToNurbsInPlace", "ConvertPatchToNurbsSurfaceInPlace",
                 "ConvertNurbsToNurbsSurfaceInPlace", "ConvertNurbsSurfaceToNurbsInPlace"):
        assert getattr(converter, name)(OzmNode.Create(manager, "n")) is False
    assert converter.SplitMeshPerMaterial(mesh, True) is False
    assert converter.SplitMeshesPerMaterial(None, True) is False
    assert converter.RecenterSceneToWorldCenter(None, 0.5) is False
    assert "OzmPatch" in OzmGeometryConverter.ConvertPatchToNurbs.__doc__


def test_flips(manager, converter):
    nurbs = ozm.OzmNurbs.Create(manager, "grid")
    nurbs.SetOrder(3, 2)
    nurbs.InitControlPoints(3, ozm.OzmNurbs.EType.eOpen, 2, ozm.OzmNurbs.EType.eOpen)
    for k in range(6):
        nurbs.SetControlPointAt(V4(k, 0, 0), k)
    nurbs.SetUKnotVector([0, 0, 0, 1, 1, 1])
    nurbs.SetVKnotVector([5, 5, 6, 6])
    copy = converter.FlipNurbs(nurbs, True, False)
    assert isinstance(copy, ozm.OzmNurbs) and copy is not nurbs and copy.GetName() == ""
    assert [copy.GetControlPointAt(k)[0] for k in range(6)] == [0, 3, 1, 4, 2, 5]
    assert (copy.GetUCount(), copy.GetVCount(), copy.GetUOrder()) == (2, 3, 2)
    assert copy.GetUKnotVector() == [5, 5, 6, 6]
    assert converter.FlipNurbs(None, True, False) is None
    # A surface whose knots are all 0 fails its check.
    surface = ozm.OzmNurbsSurface.Create(manager, "surface")
    surface.SetOrder(3, 2)
    surface.InitControlPoints(3, ozm.OzmNurbsSurface.EType.eOpen, 2, ozm.OzmNurbsSurface.EType.eOpen)
    assert converter.FlipNurbsSurface(surface, True, True) is None
    assert converter.FlipNurbsSurface(None, True, False) is None


def cube_with_corner_normals(manager):
    mesh = OzmMesh.Create(manager, "cube")
    mesh.InitControlPoints(8)
    for i in range(8):
        mesh.SetControlPointAt(V4(i & 1, (i >> 1) & 1, i >> 2), i)
    for face in ([0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [1, 3, 7, 5], [3, 2, 6, 7], [2, 0, 4, 6]):
        mesh.BeginPolygon()
        for corner in face:
            mesh.AddPolygon(corner)
        mesh.EndPolygon()
    mesh.CreateElementNormal()
    normals = mesh.GetLayer(0).GetNormals()
    normals.SetMappingMode(M.eByPolygonVertex)
    for i in range(24):
        normals.GetDirectArray().Add(V4(0, 0, 1, i // 4))
    return mesh


def test_emulate_normals_by_polygon_vertex(manager, converter):
    mesh = cube_with_corner_normals(manager)
    corners = [mesh.GetPolygonVertex(p, i) for p in range(6) for i in range(4)]
    before = [mesh.GetControlPointAt(c) for c in corners]
    assert converter.EmulateNormalsByPolygonVertex(mesh) is True
    assert mesh.GetControlPointsCount() == 24
    assert [mesh.GetPolygonVertex(p, i) for p in range(6) for i in range(4)] == list(range(24))
    assert [mesh.GetControlPointAt(i) for i in range(24)] == before
    assert mesh.GetLayer(0).GetNormals().GetMappingMode() is M.eByControlPoint
    # Normals by point already: nothing to do, nothing changed.
    assert converter.EmulateNormalsByPolygonVertex(quad_mesh(manager)) is False


def test_control_point_mapping_onto_a_triangle(manager, converter):
    source = OzmMesh.Create(manager, "source")
    source.InitControlPoints(3)
    for i, point in enumerate([(0, 0, 0), (3, 0, 0), (0, 3, 0)]):
        source.SetControlPointAt(V4(*point), i)
    source.BeginPolygon()
    for corner in range(3):
        source.AddPolygon(corner)
    source.EndPolygon()
    destination = quad_mesh(manager, "destination")
    destination.SetControlPointAt(V4(1, 1, 2), 0)
    destination.CreateElementNormal()
    normals = destination.GetLayer(0).GetNormals()
    normals.SetMappingMode(M.eByControlPoint)
    for _ in range(4):
        normals.GetDirectArray().Add(V4(0, 0, -1))
    mapping = ozm.OzmWeightedMapping(3, 4)
    assert converter.ComputeGeometryControlPointsWeightedMapping(source, destination, mapping) is True
    assert mapping.GetRelationCount(ozm.OzmWeightedMapping.ESet.eDestination, 0) == 3
    assert mapping.GetRelationSum(ozm.OzmWeightedMapping.ESet.eDestination, 0, False) == pytest.approx(1.0)
    # A quad source must be triangulated first.
    assert converter.ComputeGeometryControlPointsWeightedMapping(destination, destination, mapping) is False
    assert converter.ComputeGeometryControlPointsWeightedMapping(None, None, None, True) is False



def gone(obj):
    try:
        obj.GetName()
    except RuntimeError:
        return True
    return False


def test_replaced_mesh_lets_its_channel_curves_go(manager):
    scene = OzmScene.Create(manager, "scene")
    mesh = quad_mesh(scene)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "smile")
    blend.AddBlendShapeChannel(channel)
    mesh.AddDeformer(blend)
    curve_node = ozm.OzmAnimCurveNode.CreateTypedCurveNode(channel.DeformPercent, scene)
    channel.DeformPercent.ConnectSrcObject(curve_node)
    own, shared = ozm.OzmAnimCurve.Create(scene, "own"), ozm.OzmAnimCurve.Create(scene, "shared")
    assert curve_node.ConnectToChannel(own, 0) and curve_node.ConnectToChannel(shared, 0)
    # The shared curve also drives another value.
    other = ozm.OzmAnimCurveNode.Create(scene, "other")
    other.AddChannel("X", 0.0)
    assert other.ConnectToChannel(shared, 0)

    result = OzmGeometryConverter(manager).Triangulate(mesh, True)
    assert result.GetPolygonCount() == 2
    assert all(gone(obj) for obj in (mesh, blend, channel, curve_node, own))
    assert not gone(shared) and other.GetCurve(0) == shared
    # The new mesh's cloned channel keeps its value.


def test_triangulated_mesh_takes_over_keyed_channel_curves(manager):
    scene = OzmScene.Create(manager, "scene")
    stack = ozm.OzmAnimStack.Create(scene, "take")
    scene.ConnectSrcObject(stack)
    keyed, bare = ozm.OzmAnimLayer.Create(scene, "keyed"), ozm.OzmAnimLayer.Create(scene, "bare")
    stack.AddMember(keyed)
    stack.AddMember(bare)
    mesh = quad_mesh(scene)
    node = OzmNode.Create(scene, "node")
    node.SetNodeAttribute(mesh)
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "smile")
    blend.AddBlendShapeChannel(channel)
    mesh.AddDeformer(blend)
    channel.DeformPercent.Set(40.0)
    curve_node = keyed.CreateCurveNode(channel.DeformPercent)
    curve = curve_node.CreateCurve(curve_node.GetName(), 0)
    for second, value in ((0, 10.0), (1, 90.0), (2, 30.0)):
        i, _ = curve.KeyAdd(ozm.OzmTime(second * 141120000))
        curve.KeySetValue(i, value)

    result = OzmGeometryConverter(manager).Triangulate(mesh, False)
    assert result.GetPolygonCount() == 2
    copy = result.GetShapeChannel(0, 0, keyed, False)
    assert copy is not None and copy.GetUniqueID() != curve.GetUniqueID()
    assert [copy.KeyGetValue(i) for i in range(copy.KeyGetCount())] == [10.0, 90.0, 30.0]
    assert mesh.GetShapeChannel(0, 0, keyed, False).GetUniqueID() == curve.GetUniqueID()
    assert result.GetShapeChannel(0, 0, bare, False) is None
    assert result.GetDefaultShape(0, 0) == 40.0
