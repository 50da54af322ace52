"""Triangulate of a NURBS through the Python module beside geomdl (PyPI)
evaluating the same surface's grid, in the same run: the bicubic rational
surface of surface_triangulate_bench.cpp (12 x 12 control points, uniform
clamped knots), with and without a skin of 16 clusters. geomdl evaluates a
60 x 60 subset of the parameters unless "full" is given (the whole grid,
about a minute at 1000 x 1000); figures are per grid point.

Run: PYTHONPATH=build/dev/python python3 bench/surface_triangulate_bench.py [steps] [full]
"""

import sys
import time

from geomdl import NURBS

import ozm

COUNT, ORDER = 12, 4


def point(u, v):
    return (u, v, 0.3 * ((u * 5 + v * 3) % 7), 1.0 + 0.1 * ((u + v) % 3))


def knots():
    return [0.0] * ORDER + [float(i) for i in range(1, COUNT - ORDER + 1)] + [float(COUNT - ORDER + 1)] * ORDER


def ozm_surface(manager, steps, skinned):
    nurbs = ozm.OzmNurbs.Create(manager, "surface")
    nurbs.SetOrder(ORDER, ORDER)
    nurbs.InitControlPoints(COUNT, ozm.OzmNurbs.EType.eOpen, COUNT, ozm.OzmNurbs.EType.eOpen)
    nurbs.SetUKnotVector(knots())
    nurbs.SetVKnotVector(knots())
    for v in range(COUNT):
        for u in range(COUNT):
            nurbs.SetControlPointAt(ozm.OzmVector4(*point(u, v)), v * COUNT + u)
    nurbs.SetStep(steps, steps)
    if skinned:
        skin = ozm.OzmSkin.Create(manager, "skin")
        for c in range(16):
            cluster = ozm.OzmCluster.Create(manager, "")
            cluster.SetLink(ozm.OzmNode.Create(manager, "bone"))
            u0, v0 = (c % 4) * 3, (c // 4) * 3
            for v in range(v0, v0 + 3):
                for u in range(u0, u0 + 3):
                    cluster.AddControlPointIndex(v * COUNT + u, 1.0)
            skin.AddCluster(cluster)
        nurbs.AddDeformer(skin)
    return nurbs


def main():
    steps = int(sys.argv[1]) if len(sys.argv) > 1 else 111
    full = "full" in sys.argv[2:]
    side = 9 * steps + 1
    manager = ozm.OzmManager.Create()
    converter = ozm.OzmGeometryConverter(manager)
    rows = []
    for skinned in (False, True):
        nurbs = ozm_surface(manager, steps, skinned)
        start = time.perf_counter()
        mesh = converter.Triangulate(nurbs, False)
        ours = (time.perf_counter() - start) / (side * side)
        assert mesh.GetControlPointsCount() == side * side
        rows.append((f"ozm Triangulate {side}x{side}{', skinned' if skinned else ''}", ours))

    surface = NURBS.Surface()
    surface.degree_u = surface.degree_v = ORDER - 1
    surface.ctrlpts_size_u = surface.ctrlpts_size_v = COUNT
    # geomdl runs V fastest.
    pts = [point(u, v) for u in range(COUNT) for v in range(COUNT)]
    surface.ctrlpts = [list(p[:3]) for p in pts]
    surface.weights = [p[3] for p in pts]
    surface.knotvector_u = knots()
    surface.knotvector_v = knots()
    sub = side if full else 60
    end = COUNT - ORDER + 1
    params = [(end * i / (sub - 1) * (1 - 1e-12), end * j / (sub - 1) * (1 - 1e-12)) for j in range(sub)
              for i in range(sub)]
    start = time.perf_counter()
    surface.evaluate_list(params)
    peer = (time.perf_counter() - start) / len(params)
    for label, ours in rows:
        print(f"{label:<45} {ours * 1e9:10.1f} ns/point   vs geomdl evaluate_list {peer * 1e9:10.1f} ns/point"
              f"   ratio {ours / peer:7.4f}")
    manager.Destroy()


if __name__ == "__main__":
    main()
