"""NURBS geometry saved and loaded from scripts: every kind keeps its values
in both file forms, and a surface and a curve read back rebuild in geomdl
(when it is installed) to the same shapes as the original data."""

import math
import re

import pytest

import ozm
from ozm import (OzmBoundary, OzmExporter, OzmImporter, OzmIOSettings, OzmNode, OzmNurbs, OzmNurbsCurve, OzmPatch,
                 OzmScene, OzmTrimNurbsSurface, OzmNurbsSurface, OzmVector4)

FORMS = {0: "binary", 1: "ascii"}

# A clamped cubic by quadratic surface of 5 x 4 weighted points and a
# rational quadratic curve.
U_COUNT, V_COUNT = 5, 4
U_ORDER, V_ORDER = 4, 3
U_KNOTS = [0, 0, 0, 0, 0.4, 1, 1, 1, 1]
V_KNOTS = [0, 0, 0, 0.5, 1, 1, 1]
CURVE_ORDER = 3
CURVE_KNOTS = [0, 0, 0, 1, 1, 2, 2, 2]
CURVE_POINTS = [(1, 0, 0, 1), (1, 1, 0, math.sqrt(0.5)), (0, 1, 0, 1), (-1, 1, 0.5, math.sqrt(0.5)), (-1, 0, 1, 1)]


def grid_point(u, v):
    return (u * 1.5, v * 2.0, math.sin(u + v), 1.0 + 0.25 * ((u + v) % 3))


def add(scene, name, attribute):
    node = OzmNode.Create(scene, name + "Node")
    node.SetNodeAttribute(attribute)
    scene.GetRootNode().AddChild(node)
    return attribute


def build(manager):
    scene = OzmScene.Create(manager, "Scene")
    surface = add(scene, "surface", OzmNurbs.Create(scene, "surface"))
    surface.SetOrder(U_ORDER, V_ORDER)
    surface.InitControlPoints(U_COUNT, OzmNurbs.EType.eOpen, V_COUNT, OzmNurbs.EType.eOpen)
    for v in range(V_COUNT):
        for u in range(U_COUNT):
            surface.SetControlPointAt(OzmVector4(*grid_point(u, v)), u + U_COUNT * v)
    surface.SetUKnotVector(U_KNOTS)
    surface.SetVKnotVector(V_KNOTS)
    # Scripts cannot set a curve's knots: they come in from the file.
    curve = add(scene, "curve", OzmNurbsCurve.Create(scene, "curve"))
    curve.SetOrder(CURVE_ORDER)
    curve.InitControlPoints(len(CURVE_POINTS), OzmNurbsCurve.EType.eOpen)
    for i, p in enumerate(CURVE_POINTS):
        curve.SetControlPointAt(OzmVector4(*p), i)
    patch = add(scene, "patch", OzmPatch.Create(scene, "patch"))
    patch.InitControlPoints(2, OzmPatch.EType.eBezier, 3, OzmPatch.EType.eCardinal)
    for i in range(6):
        patch.SetControlPointAt(OzmVector4(i, 2 * i, 3 * i, 1), i)
    patch.SetClosed(True, False)
    trimmed = add(scene, "trimmed", OzmTrimNurbsSurface.Create(scene, "trimmed"))
    base = OzmNurbsSurface.Create(scene, "base")
    # Bilinear; its clamped knots are filled into the file (see saved).
    base.SetOrder(2, 2)
    base.InitControlPoints(2, OzmNurbsSurface.EType.eOpen, 2, OzmNurbsSurface.EType.eOpen)
    for i in range(4):
        base.SetControlPointAt(OzmVector4(i % 2, i // 2, 0, 1), i)
    trimmed.SetNurbsSurface(base)
    for name in ("outer", "hole", "island"):
        boundary = OzmBoundary.Create(scene, name)
        loop = OzmNurbsCurve.Create(scene, name + "Loop")
        loop.SetOrder(2)
        loop.InitControlPoints(3, OzmNurbsCurve.EType.eOpen)
        for i in range(3):
            loop.SetControlPointAt(OzmVector4(i, i % 2, 0, 1), i)
        boundary.AddCurve(loop)
        if name == "island":
            trimmed.EndTrimRegion()
        trimmed.AddBoundary(boundary)
    return scene


def save(manager, scene, path, writer_id):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return ok, message


def load(path):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    return manager, scene, ok, importer.GetStatus()


def found(scene, cls, name):
    criteria = ozm.OzmCriteria.ObjectType(cls.ClassId)
    for i in range(scene.GetSrcObjectCount(criteria)):
        obj = scene.GetSrcObject(criteria, i)
        if obj.GetName() == name:
            return obj
    return None


def points(geometry):
    return [list(geometry.GetControlPointAt(i)) for i in range(geometry.GetControlPointsCount())]


@pytest.fixture
def saved(manager, tmp_path):
    """The scene saved as text with the curve's knots filled in, loaded, and
    saved again in each form: {form: path}."""
    first = tmp_path / "first.ozm"
    ok, message = save(manager, build(manager), first, 1)
    if not ok and message == "Text files are not supported yet":
        pytest.skip("the codec has no text form here")
    assert ok, message
    text = first.read_text()
    text, edits = re.subn(r"KnotVector: \*8 \{\s*a: [^\n]*", "KnotVector: *8 {\n\t\t\ta: "
                          + ",".join(str(k) for k in CURVE_KNOTS), text)
    assert edits == 1
    # The base surface's knots too: strict reading checks them.
    text, edits = re.subn(r"KnotVector([UV]): \*4 \{\s*a: [^\n]*", r"KnotVector\1: *4 {\n\t\t\ta: 0,0,1,1", text)
    assert edits == 2
    first.write_text(text)
    paths = {}
    loaded_manager, scene, ok, status = load(first)
    try:
        assert ok and not status.Error(), status.GetErrorString()
        for writer_id, form in FORMS.items():
            paths[form] = tmp_path / f"again.{form}.ozm"
            ok, message = save(loaded_manager, scene, paths[form], writer_id)
            assert ok, message
    finally:
        loaded_manager.Destroy()
    return paths


@pytest.mark.parametrize("form", FORMS.values())
def test_every_kind_reads_back(manager, saved, form):
    loaded_manager, scene, ok, status = load(saved[form])
    try:
        assert ok and not status.Error(), status.GetErrorString()
        surface = found(scene, OzmNurbs, "surface")
        assert surface.GetUKnotVector() == U_KNOTS and surface.GetVKnotVector() == V_KNOTS
        assert surface.GetUMultiplicityVector() == [1.0] * U_COUNT
        assert points(surface)[U_COUNT + 2] == list(grid_point(2, 1))
        curve = found(scene, OzmNurbsCurve, "curve")
        assert curve.GetKnotVector() == CURVE_KNOTS and curve.IsRational()
        assert points(curve) == [list(p) for p in CURVE_POINTS]
        patch = found(scene, OzmPatch, "patch")
        assert patch.GetPatchVType() == OzmPatch.EType.eCardinal and patch.GetUClosed()
        assert points(patch)[5] == [5, 10, 15, 1]
        trimmed = found(scene, OzmTrimNurbsSurface, "trimmed")
        assert trimmed.GetNurbsSurface().GetName() == "base"
        assert [trimmed.GetBoundaryCount(r) for r in range(trimmed.GetTrimRegionCount())] == [2, 1]
        assert trimmed.GetBoundary(1).GetName() == "hole" and not trimmed.GetBoundary(1).OuterFlag.Get()
    finally:
        loaded_manager.Destroy()


def test_surface_and_curve_rebuild_in_geomdl(saved):
    geomdl = pytest.importorskip("geomdl")
    from geomdl import NURBS

    def surface_from(ozm_points, u_knots, v_knots):
        surface = NURBS.Surface()
        surface.degree_u, surface.degree_v = U_ORDER - 1, V_ORDER - 1
        surface.ctrlpts_size_u, surface.ctrlpts_size_v = U_COUNT, V_COUNT
        # geomdl runs v fastest; our grid runs u fastest.
        ordered = [ozm_points[u + U_COUNT * v] for u in range(U_COUNT) for v in range(V_COUNT)]
        surface.ctrlpts = [p[:3] for p in ordered]
        surface.weights = [p[3] for p in ordered]
        surface.knotvector_u, surface.knotvector_v = u_knots, v_knots
        return surface

    def curve_from(ozm_points, knots):
        curve = NURBS.Curve()
        curve.degree = CURVE_ORDER - 1
        curve.ctrlpts = [p[:3] for p in ozm_points]
        curve.weights = [p[3] for p in ozm_points]
        curve.knotvector = knots
        return curve

    original_grid = [list(grid_point(u, v)) for v in range(V_COUNT) for u in range(U_COUNT)]
    expected_surface = surface_from(original_grid, U_KNOTS, V_KNOTS)
    expected_curve = curve_from([list(p) for p in CURVE_POINTS], CURVE_KNOTS)

    loaded_manager, scene, ok, status = load(saved["binary"])
    try:
        assert ok, status.GetErrorString()
        read = found(scene, OzmNurbs, "surface")
        rebuilt_surface = surface_from(points(read), read.GetUKnotVector(), read.GetVKnotVector())
        read_curve = found(scene, OzmNurbsCurve, "curve")
        rebuilt_curve = curve_from(points(read_curve), read_curve.GetKnotVector())
    finally:
        loaded_manager.Destroy()

    for u in (0.0, 0.2, 0.4, 0.77, 1.0):
        for v in (0.0, 0.3, 0.5, 0.9, 1.0):
            assert rebuilt_surface.evaluate_single((u, v)) == pytest.approx(expected_surface.evaluate_single((u, v)))
    for t in (0.0, 0.25, 0.5, 0.75, 1.0):
        assert rebuilt_curve.evaluate_single(t) == pytest.approx(expected_curve.evaluate_single(t))
    # A quarter circle: the rational middle point lies on the unit circle.
    x, y, _ = rebuilt_curve.evaluate_single(0.25)
    assert math.hypot(x, y) == pytest.approx(1.0)
