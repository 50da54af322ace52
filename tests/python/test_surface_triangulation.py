"""NURBS and patches triangulated on the surface evaluator's grid."""

import pytest

import ozm
from ozm import (OzmExporter, OzmGeometryConverter, OzmLayerElement as Element, OzmMesh, OzmNode, OzmNurbs,
                 OzmPatch, OzmScene, OzmVector4 as V4)

M = Element.EMappingMode
R = Element.EReferenceMode
LINEAR = OzmPatch.EType.eLinear


def linear_patch(container, u_closed, v_closed, name="patch"):
    """A 4 x 3 grid of points of a linear patch, one sample per span."""
    patch = OzmPatch.Create(container, name)
    patch.InitControlPoints(4, LINEAR, 3, LINEAR)
    for v in range(3):
        for u in range(4):
            patch.SetControlPointAt(V4(u, v, (u * v) % 3, 1), v * 4 + u)
    patch.SetStep(1, 1)
    patch.SetClosed(u_closed, v_closed)
    return patch


def triangles(mesh):
    return [[mesh.GetPolygonVertex(p, i) for i in range(mesh.GetPolygonSize(p))] for p in range(mesh.GetPolygonCount())]


def corner_uvs(mesh):
    uvs = mesh.GetLayer(0).GetUVs()
    index, direct = uvs.GetIndexArray(), uvs.GetDirectArray()
    return [tuple(direct.GetAt(index.GetAt(k))) for k in range(index.GetCount())]


@pytest.mark.parametrize("u_closed, v_closed, count", [
    pytest.param(False, False, 12, id="open"),
    pytest.param(True, False, 16, id="closed-u"),
    pytest.param(True, True, 24, id="closed-uv"),
])
def test_grid_cells(manager, u_closed, v_closed, count):
    patch = linear_patch(manager, u_closed, v_closed)
    mesh = OzmGeometryConverter(manager).Triangulate(patch, False)
    assert isinstance(mesh, OzmMesh) and mesh.GetControlPointsCount() == 12
    found = triangles(mesh)
    assert len(found) == count and all(len(t) == 3 for t in found)
    uvs = mesh.GetLayer(0).GetUVs()
    assert (uvs.GetMappingMode(), uvs.GetReferenceMode()) == (M.eByPolygonVertex, R.eIndexToDirect)
    assert uvs.GetDirectArray().GetCount() == count * 2
    # The first cell: (p00, p10, p01), (p01, p10, p11).
    assert found[:2] == [[0, 4, 1], [1, 4, 5]]
    cu, cv = int(u_closed), int(v_closed)
    steps = (1 / (3 + cu), 1 / (2 + cv))
    expected = [(0, 0), (0, steps[1]), (steps[0], 0), (steps[0], 0), (0, steps[1]), (steps[0], steps[1])]
    # pytest.approx takes flat sequences only: compare corner by corner.
    assert all(uv == pytest.approx(want) for uv, want in zip(corner_uvs(mesh)[:6], expected, strict=True))
    # Every corner's UV is its grid position over the grid, 1 on a wrap.
    for p, corners in enumerate(found):
        for k, point in enumerate(corners):
            u, v = corner_uvs(mesh)[3 * p + k]
            expected_u = (point % 4) * steps[0]
            expected_v = (point // 4) * steps[1]
            assert u == pytest.approx(expected_u) or (u_closed and point % 4 == 0 and u == 1)
            assert v == pytest.approx(expected_v) or (v_closed and point // 4 == 0 and v == 1)
    if u_closed:
        # The wrap cell of row 0 joins column 3 to column 0, U from 3/4 to 1.
        assert found[6:8] == [[3, 7, 0], [0, 7, 4]]
        assert sorted({round(uv[0], 6) for uv in corner_uvs(mesh)[18:24]}) == [0.75, 1.0]
    if u_closed and v_closed:
        # The corner cell joins the last point to point 0.
        assert found[-2:] == [[11, 3, 8], [8, 3, 0]]
    # Points and normals: the patch sampled at its control points.
    assert [list(mesh.GetControlPointAt(i)) for i in range(12)] == [list(patch.GetControlPointAt(i)) for i in range(12)]
    normals = mesh.GetLayer(0).GetNormals()
    assert normals.GetMappingMode() == M.eByControlPoint and normals.GetDirectArray().GetCount() == 12


def bicubic_nurbs(container, name="nurbs", order=(4, 3)):
    nurbs = OzmNurbs.Create(container, name)
    nurbs.SetOrder(*order)
    nurbs.InitControlPoints(4, OzmNurbs.EType.eOpen, 3, OzmNurbs.EType.eOpen)
    for v in range(3):
        for u in range(4):
            w = 1 + 0.25 * ((u + 2 * v) % 3)
            nurbs.SetControlPointAt(V4(u * 2.0, v + 0.5 * u, (u - 1.5) ** 2 - v, w), v * 4 + u)
    if order == (4, 3):
        nurbs.SetUKnotVector([0, 0, 0, 0, 2, 2, 2, 2])
        nurbs.SetVKnotVector([0, 0, 0, 1, 1, 1])
    nurbs.SetStep(3, 2)
    return nurbs


def test_nurbs_points_lie_on_the_surface(manager):
    geomdl = pytest.importorskip("geomdl")
    from geomdl import NURBS
    nurbs = bicubic_nurbs(manager)
    mesh = OzmGeometryConverter(manager).Triangulate(nurbs, False)
    assert mesh.GetControlPointsCount() == 12 and mesh.GetPolygonCount() == 12

    surface = NURBS.Surface()
    surface.degree_u, surface.degree_v = 3, 2
    surface.ctrlpts_size_u, surface.ctrlpts_size_v = 4, 3
    points = [list(nurbs.GetControlPointAt(u + 4 * v)) for u in range(4) for v in range(3)]
    surface.ctrlpts = [p[:3] for p in points]
    surface.weights = [p[3] for p in points]
    surface.knotvector_u = list(nurbs.GetUKnotVector())
    surface.knotvector_v = list(nurbs.GetVKnotVector())
    u_range = (surface.knotvector_u[3], surface.knotvector_u[4])
    v_range = (surface.knotvector_v[2], surface.knotvector_v[3])
    for v in range(3):
        for u in range(4):
            at = (u_range[0] + (u_range[1] - u_range[0]) * u / 3, v_range[0] + (v_range[1] - v_range[0]) * v / 2)
            expected = surface.evaluate_single(at)
            assert list(mesh.GetControlPointAt(v * 4 + u))[:3] == pytest.approx(expected, abs=1e-6)


def test_refusals_make_nothing(manager):
    converter = OzmGeometryConverter(manager)
    assert converter.Triangulate(bicubic_nurbs(manager, order=(25, 3)), False) is None
    # A grid whose triangles would not fit is refused before anything is
    # allocated (else it would ask for hundreds of gigabytes).
    huge = linear_patch(manager, False, False, "huge")
    huge.SetStep(200000, 200000)
    assert converter.Triangulate(huge, False) is None
    # A patch whose grid has no span.
    empty = OzmPatch.Create(manager, "empty")
    assert converter.Triangulate(empty, False) is None


def test_scene_replace_and_obj_export(manager, tmp_path):
    scene = OzmScene.Create(manager, "scene")
    node = OzmNode.Create(scene, "node")
    scene.GetRootNode().AddChild(node)
    nurbs = bicubic_nurbs(scene)
    node.SetNodeAttribute(nurbs)
    # The OBJ writer writes the surface's triangles and keeps the surface.
    path = tmp_path / "surface.obj"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), -1) and exporter.Export(scene), exporter.GetStatus().GetErrorString()
    text = path.read_text()
    assert text.count("\nv ") == 12 and text.count("\nf ") == 12
    assert node.GetNodeAttribute() is nurbs
    # A NURBS surface too, through the NURBS it converts to.
    surface_node = OzmNode.Create(scene, "surfaceNode")
    scene.GetRootNode().AddChild(surface_node)
    surface = OzmGeometryConverter(manager).ConvertNurbsToNurbsSurface(bicubic_nurbs(manager, "other"))
    surface_node.SetNodeAttribute(surface)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), -1) and exporter.Export(scene), exporter.GetStatus().GetErrorString()
    text = path.read_text()
    assert text.count("\nv ") == 24 and text.count("\nf ") == 24
    assert surface_node.GetNodeAttribute() is surface and surface_node.GetNodeAttributeCount() == 1
    surface_node.Destroy()

    assert OzmGeometryConverter(manager).Triangulate(scene, True) is True
    mesh = node.GetNodeAttribute()
    assert isinstance(mesh, OzmMesh) and mesh.GetPolygonCount() == 12
    assert node.GetNodeAttributeCount() == 1


def grid_of(manager, points):
    """The grid the converter samples from the same NURBS with other points."""
    other = bicubic_nurbs(manager, "other")
    for i, p in enumerate(points):
        other.SetControlPointAt(V4(p[0], p[1], p[2], other.GetControlPointAt(i)[3]), i)
    mesh = OzmGeometryConverter(manager).Triangulate(other, False)
    return [list(mesh.GetControlPointAt(i))[:3] for i in range(mesh.GetControlPointsCount())]


def test_skin_and_blend_shapes_follow_the_grid(manager):
    scene = OzmScene.Create(manager, "scene")
    node = OzmNode.Create(scene, "node")
    scene.GetRootNode().AddChild(node)
    nurbs = bicubic_nurbs(scene)
    node.SetNodeAttribute(nurbs)
    source = [list(nurbs.GetControlPointAt(i))[:3] for i in range(12)]

    # Two clusters whose weights sum to 1 per point, moved by translations.
    bones = [OzmNode.Create(scene, name) for name in ("a", "b")]
    moves = [(1.0, -2.0, 0.5), (-3.0, 0.25, 4.0)]
    skin = ozm.OzmSkin.Create(scene, "skin")
    weights = [[(i % 5) / 4, 1 - (i % 5) / 4] for i in range(12)]
    for c, bone in enumerate(bones):
        cluster = ozm.OzmCluster.Create(scene, "")
        cluster.SetLink(bone)
        cluster.SetLinkMode(ozm.OzmCluster.ELinkMode.eTotalOne)
        for i in range(12):
            cluster.AddControlPointIndex(i, weights[i][c])
        skin.AddCluster(cluster)
    nurbs.AddDeformer(skin)
    # A blend shape with one channel and two targets.
    blend = ozm.OzmBlendShape.Create(scene, "blend")
    channel = ozm.OzmBlendShapeChannel.Create(scene, "smile")
    blend.AddBlendShapeChannel(channel)
    targets = []
    for t, full in enumerate((50.0, 100.0)):
        shape = ozm.OzmShape.Create(scene, f"target{t}")
        shape.InitControlPoints(12)
        moved = [[p[0] + t + 1, p[1] * (1 + t), p[2] - 0.5 * i] for i, p in enumerate(source)]
        for i, p in enumerate(moved):
            shape.SetControlPointAt(V4(*p, 1), i)
        channel.AddTargetShape(shape, full)
        targets.append(moved)
    nurbs.AddDeformer(blend)

    mesh = OzmGeometryConverter(manager).Triangulate(nurbs, True)
    assert isinstance(mesh, OzmMesh) and node.GetNodeAttribute() is mesh
    grid = [list(mesh.GetControlPointAt(i))[:3] for i in range(mesh.GetControlPointsCount())]

    # The targets: the surface of each target's points on the same grid.
    for t, expected in enumerate(targets):
        shape = mesh.GetShape(0, 0, t)
        got = [x for i in range(12) for x in list(shape.GetControlPointAt(i))[:3]]
        assert got == pytest.approx([x for p in grid_of(manager, expected) for x in p], abs=1e-9)
    new_channel = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eBlendShape).GetBlendShapeChannel(0)
    assert new_channel.GetName() == "smile" and list(new_channel.GetTargetShapeFullWeights()) == [50.0, 100.0]

    # The skin: moving the mesh's points by its clusters lands where moving
    # the control points and sampling again does.
    new_skin = mesh.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin)
    assert new_skin is not skin and new_skin.GetClusterCount() == 2
    deformed = [list(p) for p in grid]
    for c in range(2):
        cluster = new_skin.GetCluster(c)
        assert cluster.GetLink() is bones[c]
        for index, weight in zip(cluster.GetControlPointIndices(), cluster.GetControlPointWeights()):
            for axis in range(3):
                deformed[index][axis] += weight * moves[c][axis]
    moved_points = [[p[axis] + sum(weights[i][c] * moves[c][axis] for c in range(2)) for axis in range(3)]
                    for i, p in enumerate(source)]
    expected = grid_of(manager, moved_points)
    assert [x for p in deformed for x in p] == pytest.approx([x for p in expected for x in p], abs=1e-9)


def test_nurbs_surface_is_sampled_as_its_nurbs(manager):
    converter = OzmGeometryConverter(manager)
    nurbs = bicubic_nurbs(manager)
    surface = converter.ConvertNurbsToNurbsSurface(nurbs)
    mesh = converter.Triangulate(surface, False)
    assert isinstance(mesh, OzmMesh) and mesh.GetPolygonCount() == 12
    # The weights of the way back are 1, so compare with the NURBS at weight 1.
    for i in range(12):
        p = nurbs.GetControlPointAt(i)
        nurbs.SetControlPointAt(V4(p[0], p[1], p[2], 1), i)
    expected = converter.Triangulate(nurbs, False)
    got = [x for i in range(12) for x in list(mesh.GetControlPointAt(i))[:3]]
    assert got == pytest.approx([x for i in range(12) for x in list(expected.GetControlPointAt(i))[:3]], abs=1e-9)
