"""NURBS curves and both NURBS surface kinds from Python: enumerations in
their two numberings, orders, knot and multiplicity lists and their
setters, curves on surface."""

import pytest

import ozm
from ozm import OzmGeometry, OzmNode, OzmNodeAttribute, OzmNurbs, OzmNurbsCurve, OzmNurbsSurface, OzmScene

SURFACE_KINDS = [OzmNurbs, OzmNurbsSurface]


@pytest.mark.parametrize("cls", SURFACE_KINDS, ids=lambda c: c.__name__)
def test_new_surface_is_empty(manager, cls):
    surface = cls.Create(manager, "s")
    assert (surface.GetUOrder(), surface.GetUCount(), surface.GetVStep()) == (0, 0, 0)
    assert surface.GetNurbsUType() == cls.EType.eOpen
    assert surface.GetUKnotCount() == 0 and surface.GetUKnotVector() == []
    assert surface.GetUSpanCount() == -1
    assert surface.GetSurfaceMode() == OzmGeometry.ESurfaceMode.eHigh
    if cls is OzmNurbs:
        assert surface.GetUMultiplicityVector() == []


def test_enumerations_number_open_and_periodic_the_other_way_round():
    assert OzmNurbsCurve.eOpen == 0 and OzmNurbsCurve.ePeriodic == 2
    assert OzmNurbs.eOpen == 2 and OzmNurbsSurface.eOpen == 2 and OzmNurbs.ePeriodic == 0
    assert OzmNurbsCurve.e2D == 2 and OzmNurbsCurve.EDimension.e3D.value == 3
    assert OzmGeometry.eRaw == 0 and OzmGeometry.ESurfaceMode.eHighNoNormals.value == 3


@pytest.mark.parametrize("cls, kind", [(OzmNurbs, OzmNodeAttribute.EType.eNurbs),
                                       (OzmNurbsSurface, OzmNodeAttribute.EType.eNurbsSurface),
                                       (OzmNurbsCurve, OzmNodeAttribute.EType.eNurbsCurve)],
                         ids=["Nurbs", "NurbsSurface", "NurbsCurve"])
def test_attribute_kinds(manager, cls, kind):
    assert cls.Create(manager, "g").GetAttributeType() == kind


def test_knots_and_multiplicities_of_the_older_kind(manager):
    nurbs = OzmNurbs.Create(manager, "n")
    nurbs.SetOrder(4, 3)
    nurbs.InitControlPoints(5, OzmNurbs.EType.eOpen, 4, OzmNurbs.EType.ePeriodic)
    assert (nurbs.GetUKnotCount(), nurbs.GetVKnotCount()) == (9, 9)
    assert nurbs.GetUMultiplicityVector() == [1.0] * 5
    assert nurbs.GetVMultiplicityVector() == [1.0] * 4
    assert all(isinstance(m, float) for m in nurbs.GetVMultiplicityVector())

    nurbs.SetUKnotVector([0, 0, 0, 0, 1, 2, 2, 2, 2, 7])
    knots = nurbs.GetUKnotVector()
    assert knots == [0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0, 2.0]
    knots[4] = 99.0
    assert nurbs.GetUKnotVector()[4] == 1.0


class Floats(list):
    pass


@pytest.mark.parametrize("value, error", [
    ([0.0] * 8, ValueError),                      # one short
    ([0, 0, 0, "x", 1, 1, 1, 1, 1], TypeError),   # not a number
    ([0, 0, 0, None, 1, 1, 1, 1, 1], TypeError),
], ids=["short", "text", "none"])
def test_bad_knot_lists_raise_and_change_nothing(manager, value, error):
    nurbs = OzmNurbs.Create(manager, "n")
    nurbs.SetOrder(4, 4)
    nurbs.InitControlPoints(5, OzmNurbs.EType.eOpen, 5, OzmNurbs.EType.eOpen)
    nurbs.SetVKnotVector(Floats(range(9)))  # a subclass of list is accepted
    before = nurbs.GetVKnotVector()
    with pytest.raises(error):
        nurbs.SetVKnotVector(value)
    assert nurbs.GetVKnotVector() == before == [float(i) for i in range(9)]
    with pytest.raises(TypeError):
        nurbs.SetVKnotVector(tuple(range(9)))


def test_knot_lists_follow_the_order_set_after_the_points(manager):
    surface = OzmNurbsSurface.Create(manager, "s")
    surface.SetOrder(2, 2)
    surface.InitControlPoints(4, OzmNurbsSurface.EType.eOpen, 2, OzmNurbsSurface.EType.eOpen)
    surface.SetOrder(4, 2)
    assert surface.GetUKnotCount() == 8
    assert surface.GetUKnotVector() == [0.0] * 8

    nurbs = OzmNurbs.Create(manager, "n")
    nurbs.SetOrder(1, 1)
    nurbs.InitControlPoints(2, OzmNurbs.EType.eOpen, 2, OzmNurbs.EType.eOpen)
    nurbs.SetUKnotVector([5, 6, 7])
    nurbs.SetOrder(3, 1)
    assert nurbs.GetUKnotVector() == [5.0, 6.0, 7.0, 0.0, 0.0]
    nurbs.SetUKnotVector([1, 2, 3, 4, 5])
    assert nurbs.GetUKnotVector() == [1.0, 2.0, 3.0, 4.0, 5.0]


def test_new_curve_has_a_negative_knot_count_and_an_empty_list(manager):
    curve = OzmNurbsCurve.Create(manager, "c")
    assert curve.GetKnotCount() == -1
    assert curve.GetKnotVector() == []
    assert curve.GetSpanCount() == -1
    assert curve.GetType() == OzmNurbsCurve.EType.eOpen
    assert curve.GetDimension() == OzmNurbsCurve.EDimension.e3D


def test_orders(manager):
    # Orders are unsigned: out of range fails as every out-of-range int does.
    with pytest.raises(OverflowError):
        OzmNurbs.Create(manager, "n").SetOrder(-1, 2)
    with pytest.raises(OverflowError):
        OzmNurbsSurface.Create(manager, "s").SetOrder(2, 2 ** 32)
    curve = OzmNurbsCurve.Create(manager, "c")
    curve.SetOrder(-1)
    assert curve.GetOrder() == -1
    curve.SetOrder(2)
    assert curve.IsPolyline()
    curve.SetOrder(3)
    assert not curve.IsPolyline()


def test_curve_knots_spans_bezier_and_weights(manager):
    curve = OzmNurbsCurve.Create(manager, "c")
    curve.SetOrder(4)
    curve.InitControlPoints(4, OzmNurbsCurve.EType.eOpen)
    assert curve.GetKnotCount() == 8 and curve.GetSpanCount() == 1
    assert curve.GetKnotVector() == [0.0] * 8
    for i in range(4):
        curve.SetControlPointAt(ozm.OzmVector4(i, 0, 0, 1), i)
    assert not curve.IsRational()
    curve.SetControlPointAt(ozm.OzmVector4(1, 0, 0, 1.0000005), 1)
    assert not curve.IsRational()
    curve.SetControlPointAt(ozm.OzmVector4(1, 0, 0, 1.5), 1)
    assert curve.IsRational()
    curve.InitControlPoints(6, OzmNurbsCurve.EType.ePeriodic)
    assert (curve.GetKnotCount(), curve.GetSpanCount()) == (13, 6)


@pytest.mark.parametrize("cls", SURFACE_KINDS, ids=lambda c: c.__name__)
def test_apply_flip(manager, cls):
    surface = cls.Create(manager, "s")
    assert not surface.GetApplyFlip()
    surface.SetApplyFlipLinks(True)
    assert surface.GetApplyFlip() and not surface.GetApplyFlipUV()


def test_curves_on_surface(manager):
    scene = OzmScene.Create(manager, "scene")
    surface = OzmNurbsSurface.Create(scene, "s")
    node = OzmNode.Create(scene, "curve")
    surface.AddCurveOnSurface(node)
    surface.AddCurveOnSurface(node)
    surface.AddCurveOnSurface(None)
    assert surface.GetCurveOnSurfaceCount() == 1
    assert surface.GetCurveOnSurface(0) is node
    assert surface.GetCurveOnSurface(5) is None
    assert scene.GetCurveOnSurfaceCount() == 1
    assert surface.RemoveCurveOnSurface(None) is False
    assert surface.RemoveCurveOnSurface(node) is True
    assert surface.GetCurveOnSurfaceCount() == 0


def test_nodes_hand_out_the_nurbs_wrappers(manager):
    scene = OzmScene.Create(manager, "scene")
    node = OzmNode.Create(scene, "n")
    curve = OzmNurbsCurve.Create(scene, "c")
    nurbs = OzmNurbs.Create(scene, "nu")
    node.SetNodeAttribute(curve)
    node.AddNodeAttribute(nurbs)
    assert node.GetNurbsCurve() is curve
    assert node.GetNurbs() is nurbs
    assert node.GetNurbsSurface() is None
    assert node.GetPatch() is None
