"""Patches into NURBS of both kinds and the NURBS kinds into each other,
new and in place."""

import pytest

import ozm
from ozm import (OzmGeometryConverter, OzmMesh, OzmNode, OzmNurbs, OzmNurbsSurface, OzmPatch, OzmScene,
                 OzmVector4 as V4)

P = OzmPatch.EType
N = OzmNurbs.EType
S = OzmNurbsSurface.EType


def patch_of(container, u, v, u_type, v_type, closed=(False, False), name="patch"):
    patch = OzmPatch.Create(container, name)
    patch.InitControlPoints(u, u_type, v, v_type)
    for i in range(u * v):
        patch.SetControlPointAt(V4(i % u, i // u, (i * 7) % 3, 0.5), i)
    patch.SetStep(3, 2)
    patch.SetClosed(*closed)
    return patch


def points(geometry):
    return [list(geometry.GetControlPointAt(i)) for i in range(geometry.GetControlPointsCount())]


@pytest.mark.parametrize("kind", [OzmNurbs, OzmNurbsSurface])
@pytest.mark.parametrize("u, v, types, closed, orders, forms, u_knots, v_knots", [
    pytest.param(4, 4, (P.eBezier, P.eBezier), (False, False), (4, 4), ("eOpen", "eOpen"),
                 [0, 0, 0, 0, 1, 1, 1, 1], [0, 0, 0, 0, 1, 1, 1, 1], id="bezier-4x4"),
    pytest.param(5, 5, (P.eBSpline, P.eBSpline), (True, False), (4, 4), ("ePeriodic", "eOpen"),
                 list(range(12)), list(range(9)), id="bspline-closed-u"),
    pytest.param(3, 2, (P.eLinear, P.eLinear), (False, False), (2, 2), ("eOpen", "eOpen"),
                 [0, 0, 1, 2, 2], [0, 0, 1, 1], id="linear-3x2"),
])
def test_patch_to_nurbs(manager, kind, u, v, types, closed, orders, forms, u_knots, v_knots):
    patch = patch_of(manager, u, v, *types, closed=closed)
    converter = OzmGeometryConverter(manager)
    result = (converter.ConvertPatchToNurbs if kind is OzmNurbs else converter.ConvertPatchToNurbsSurface)(patch)
    assert type(result) is kind and result.GetName() == ""
    assert (result.GetUOrder(), result.GetVOrder()) == orders
    assert (result.GetNurbsUType().name, result.GetNurbsVType().name) == forms
    assert result.GetUKnotVector() == u_knots and result.GetVKnotVector() == v_knots
    assert (result.GetUStep(), result.GetVStep()) == (3, 2)
    assert points(result) == [p[:3] + [1.0] for p in points(patch)]


def test_unsupported_patch_types_make_nothing(manager):
    converter = OzmGeometryConverter(manager)
    scene = OzmScene.Create(manager, "scene")
    cardinal = patch_of(scene, 4, 4, P.eBezier, P.eCardinal)
    count = scene.GetSrcObjectCount()
    assert converter.ConvertPatchToNurbs(cardinal) is None
    assert converter.ConvertPatchToNurbsSurface(patch_of(manager, 4, 4, P.eBezierQuadric, P.eBezier)) is None
    assert scene.GetSrcObjectCount() == count
    for name in ("ConvertPatchToNurbs", "ConvertPatchToNurbsSurface", "ConvertNurbsToNurbsSurface",
                 "ConvertNurbsSurfaceToNurbs"):
        assert getattr(converter, name)(None) is None


def nurbs_3x2(container):
    nurbs = OzmNurbs.Create(container, "n")
    nurbs.SetOrder(3, 2)
    nurbs.InitControlPoints(3, N.eOpen, 2, N.eOpen)
    nurbs.SetUKnotVector([0, 0, 0, 1, 1, 1])
    nurbs.SetVKnotVector([0, 0, 1, 1])
    for i in range(6):
        nurbs.SetControlPointAt(V4(i, i * i, -i, 1 + i / 10), i)
    nurbs.SetStep(2, 3)
    return nurbs


def test_nurbs_kinds_round_trip(manager):
    converter = OzmGeometryConverter(manager)
    nurbs = nurbs_3x2(manager)
    surface = converter.ConvertNurbsToNurbsSurface(nurbs)
    assert isinstance(surface, OzmNurbsSurface) and surface.GetName() == "n"
    assert (surface.GetUCount(), surface.GetVCount()) == (2, 3)
    assert surface.GetUKnotVector() == [0, 0, 1, 1] and surface.GetVKnotVector() == [0, 0, 0, 1, 1, 1]
    assert points(surface) == [points(nurbs)[i] for i in (0, 3, 1, 4, 2, 5)]
    back = converter.ConvertNurbsSurfaceToNurbs(surface)
    assert (back.GetUCount(), back.GetVCount(), back.GetUOrder(), back.GetVOrder()) == (3, 2, 3, 2)
    assert points(back) == [p[:3] + [1.0] for p in points(nurbs)]


def test_patch_to_surface_and_back_samples_the_same_surface(manager):
    """Round trip patch -> NURBS surface -> NURBS gives the same evaluated
    surface as the patch converted to NURBS directly."""
    converter = OzmGeometryConverter(manager)
    patch = patch_of(manager, 4, 4, P.eBezier, P.eBezier)
    direct = converter.Triangulate(converter.ConvertPatchToNurbs(patch), False)
    surface = converter.ConvertPatchToNurbsSurface(patch)
    again = converter.Triangulate(converter.ConvertNurbsSurfaceToNurbs(converter.ConvertNurbsToNurbsSurface(
        converter.ConvertNurbsSurfaceToNurbs(surface))), False)
    assert isinstance(direct, OzmMesh) and isinstance(again, OzmMesh)
    def flat(mesh):
        return [x for p in sorted(points(mesh), key=lambda p: [round(x, 6) for x in p]) for x in p[:3]]
    assert direct.GetControlPointsCount() == again.GetControlPointsCount() == 12
    assert flat(again) == pytest.approx(flat(direct), abs=1e-7)


@pytest.mark.parametrize("method, make, kind", [
    pytest.param("ConvertPatchToNurbsInPlace", lambda s, m: patch_of(s, 4, 4, P.eBezier, P.eBezier), OzmNurbs,
                 id="patch-to-nurbs"),
    pytest.param("ConvertPatchToNurbsSurfaceInPlace", lambda s, m: patch_of(s, 4, 4, P.eBezier, P.eBezier),
                 OzmNurbsSurface, id="patch-to-surface"),
    pytest.param("ConvertNurbsToNurbsSurfaceInPlace", lambda s, m: nurbs_3x2(s), OzmNurbsSurface, id="nurbs-to-surface"),
    pytest.param("ConvertNurbsSurfaceToNurbsInPlace",
                 lambda s, m: OzmGeometryConverter(m).ConvertNurbsToNurbsSurface(nurbs_3x2(s)), OzmNurbs,
                 id="surface-to-nurbs"),
])
def test_in_place(manager, method, make, kind):
    scene = OzmScene.Create(manager, "scene")
    nodes = [OzmNode.Create(scene, name) for name in ("a", "b")]
    source = make(scene, manager)
    # Layers, pivot and deformers come along.
    source.CreateLayer()
    source.CreateElementMaterial()
    pivot = ozm.OzmAMatrix(V4(1, 2, 3), V4(), V4(1, 1, 1))
    source.SetPivot(pivot)
    skin = ozm.OzmSkin.Create(scene, "skin")
    source.AddDeformer(skin)
    for node in nodes:
        scene.GetRootNode().AddChild(node)
        node.SetNodeAttribute(source)
    nodes[0].SetRotationPivot(OzmNode.EPivotSet.eSourcePivot, V4(4, 5, 6))
    converter = OzmGeometryConverter(manager)
    # A node whose geometry is of another kind: nothing changes.
    meshed = OzmNode.Create(scene, "meshed")
    meshed.SetNodeAttribute(OzmMesh.Create(scene, "mesh"))
    assert getattr(converter, method)(meshed) is False
    assert getattr(converter, method)(OzmNode.Create(scene, "bare")) is False

    assert getattr(converter, method)(nodes[0]) is True
    made = nodes[0].GetNodeAttribute()
    assert type(made) is kind and nodes[1].GetNodeAttribute() is made
    assert made.GetLayerCount() == 1 and made.GetLayer(0).GetMaterials() is not None
    assert list(made.GetPivot(ozm.OzmAMatrix()).GetT())[:3] == [1, 2, 3]
    assert made.GetDeformerCount(ozm.OzmDeformer.EDeformerType.eSkin) == 1
    assert list(nodes[0].GetRotationPivot(OzmNode.EPivotSet.eSourcePivot))[:3] == [4, 5, 6]
    with pytest.raises(RuntimeError):
        source.GetName()


def test_target_weights_are_repaired(manager):
    patch = patch_of(manager, 4, 4, P.eBezier, P.eBezier)
    blend = ozm.OzmBlendShape.Create(manager, "blend")
    channel = ozm.OzmBlendShapeChannel.Create(manager, "channel")
    blend.AddBlendShapeChannel(channel)
    target = ozm.OzmShape.Create(manager, "target")
    target.InitControlPoints(2)
    target.SetControlPointAt(V4(1, 1, 1, 0), 0)
    target.SetControlPointAt(V4(1, 1, 1, 0.5), 1)
    channel.AddTargetShape(target)
    patch.AddDeformer(blend)
    nurbs = OzmGeometryConverter(manager).ConvertPatchToNurbs(patch)
    shape = nurbs.GetShape(0, 0, 0)
    assert [shape.GetControlPointAt(i)[3] for i in range(2)] == [1.0, 0.5]
    # The patch's own target is untouched.
    assert target.GetControlPointAt(0)[3] == 0
