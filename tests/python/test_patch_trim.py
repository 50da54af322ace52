"""Patches, trimmed surfaces and boundaries from Python: defaults and the
grid, trim regions, the surface's control points seen through the trimmed
surface, and the boundary's hull tests."""

import math

import pytest

from ozm import (OzmBoundary, OzmGeometry, OzmNode, OzmNodeAttribute, OzmNurbsCurve, OzmNurbsSurface, OzmPatch,
                 OzmScene, OzmStatus, OzmTrimNurbsSurface, OzmVector4)


def test_patch(manager):
    patch = OzmPatch.Create(manager, "p")
    assert patch.GetAttributeType() == OzmNodeAttribute.EType.ePatch
    assert patch.GetPatchUType() == OzmPatch.EType.eLinear
    assert not patch.GetUClosed() and patch.GetUCount() == 0
    assert patch.GetSurfaceMode() == OzmGeometry.ESurfaceMode.eHigh
    patch.SetUCapped(True, False)
    assert patch.GetUCappedBottom() and not patch.GetUCappedTop()
    patch.InitControlPoints(3, OzmPatch.EType.eBezier, 4, OzmPatch.EType.eBSpline)
    assert patch.GetVCount() == 4 and patch.GetControlPointsCount() == 12
    assert patch.GetPatchVType() == OzmPatch.EType.eBSpline
    patch.SetSurfaceMode(OzmGeometry.ESurfaceMode.eLow)
    patch.Reset()
    assert patch.GetSurfaceMode() == OzmGeometry.ESurfaceMode.eHigh and not patch.GetUCappedBottom()
    with pytest.raises(TypeError):
        patch.SetClosed(1.5, True)


def curve(scene, points):
    c = OzmNurbsCurve.Create(scene, "c")
    c.SetOrder(2)
    c.InitControlPoints(len(points), OzmNurbsCurve.EType.eOpen)
    for i, (x, y) in enumerate(points):
        c.SetControlPointAt(OzmVector4(x, y, 0, 1), i)
    return c


def square(scene):
    boundary = OzmBoundary.Create(scene, "b")
    boundary.AddCurve(curve(scene, [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)]))
    return boundary


def test_boundary(manager):
    scene = OzmScene.Create(manager, "scene")
    assert OzmBoundary.sOuterFlag == "OuterBoundary"
    empty = OzmBoundary.Create(scene, "empty")
    assert empty.GetCurveCount() == 0 and empty.GetCurve(0) is None
    assert list(empty.ComputePointInBoundary()) == [0, 0, 0, 0]
    b = square(scene)
    assert b.GetCurve(0).GetControlPointsCount() == 5
    assert b.IsPointInControlHull(OzmVector4(0.5, 0.5, 0))
    assert not b.IsPointInControlHull(OzmVector4(2, 0.5, 0))
    with pytest.raises(TypeError):
        b.IsPointInControlHull(None)
    inside = b.ComputePointInBoundary()
    assert inside[0] == pytest.approx(0.01 / math.sqrt(2)) and inside[1] == pytest.approx(0.01 / math.sqrt(2))
    b.AddCurve(None)
    assert b.GetCurveCount() == 1


@pytest.mark.parametrize("separator", ["EndTrimRegion", "BeginTrimRegion"])
def test_trim_regions(manager, separator):
    scene = OzmScene.Create(manager, "scene")
    trimmed = OzmTrimNurbsSurface.Create(scene, "t")
    assert trimmed.GetTrimRegionCount() == 0 and trimmed.GetBoundaryCount() == -1
    assert trimmed.GetBoundary(0) is None and trimmed.GetNurbsSurface() is None
    b1, b2, b3 = square(scene), square(scene), square(scene)
    assert trimmed.AddBoundary(b1) and trimmed.AddBoundary(b2)
    getattr(trimmed, separator)()
    assert trimmed.AddBoundary(b3)
    assert not trimmed.AddBoundary(None)
    assert trimmed.GetTrimRegionCount() == 2
    assert (trimmed.GetBoundaryCount(0), trimmed.GetBoundaryCount(1)) == (2, 1)
    assert trimmed.GetBoundary(0, 1) is b3
    assert [b.OuterFlag.Get() for b in (b1, b2, b3)] == [True, False, True]


def test_trimmed_surface_forwards_the_control_points(manager):
    scene = OzmScene.Create(manager, "scene")
    trimmed = OzmTrimNurbsSurface.Create(scene, "t")
    status = OzmStatus()
    assert trimmed.GetControlPoints(status) is None
    assert status.GetCode() == OzmStatus.EStatusCode.eFailure
    assert trimmed.GetControlPointsCount() == 0

    surface = OzmNurbsSurface.Create(scene, "s")
    surface.InitControlPoints(4, OzmNurbsSurface.EType.eOpen, 4, OzmNurbsSurface.EType.eOpen)
    surface.InitNormals()
    trimmed.SetNurbsSurface(surface)
    assert trimmed.GetNurbsSurface() is surface
    assert trimmed.GetControlPointsCount() == 16
    first = trimmed.GetControlPoints()
    first.Set(5.0, 6.0, 7.0)
    assert list(surface.GetControlPointAt(0)) == [5.0, 6.0, 7.0, 1.0]
    trimmed.SetControlPointAt(OzmVector4(1, 2, 3), OzmVector4(0, 0, 1), 3)
    assert list(surface.GetControlPointAt(3))[:3] == [1, 2, 3]
    trimmed.SetNurbsSurface(None)
    assert trimmed.GetNurbsSurface() is None
    node = OzmNode.Create(scene, "n")
    node.SetNodeAttribute(trimmed)
    assert node.GetTrimNurbsSurface() is trimmed
