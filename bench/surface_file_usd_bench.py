"""usd-core writing and reading a .usdc stage with the NURBS surface and the
10,000 curves of bench/surface_file_bench.cpp, beside that benchmark's own
binary save and load of the same geometry, in the same run.

The C++ benchmark runs first and prints its rows; then usd-core saves a
stage with one NurbsPatch (1000 x 1000 points, weights, knots, orders) and
10,000 NurbsCurves prims (5 points, weights, knots each), made from the
same formula, and opens it again, reading every attribute. Wall times,
best of three.

usd-core and numpy must be importable (scripts/setup.sh installs them):
    python3 bench/surface_file_usd_bench.py [build/dev/bench/surface_file_bench]
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from pxr import Usd, UsdGeom, Vt

SIDE = 1000
CURVES = 10000
CURVE_POINTS = 5


def best(rounds, body):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    return min(times)


def surface_arrays():
    v, u = np.meshgrid(np.arange(SIDE, dtype=np.float64), np.arange(SIDE, dtype=np.float64), indexing="ij")
    points = np.stack([u, v, np.sin(0.01 * u) * np.cos(0.01 * v)], axis=-1).reshape(-1, 3)
    weights = (1.0 + ((u + v) % 3) / 4.0).reshape(-1)
    knots = np.clip(np.arange(SIDE + 4) - 3, 0, SIDE - 3).astype(np.float64)
    return points, weights, knots


def save_usd(path, surface):
    points, weights, knots = surface
    stage = Usd.Stage.CreateNew(path)
    patch = UsdGeom.NurbsPatch.Define(stage, "/surface")
    patch.CreatePointsAttr(Vt.Vec3fArray.FromNumpy(points.astype(np.float32)))
    patch.CreatePointWeightsAttr(Vt.DoubleArray.FromNumpy(weights))
    patch.CreateUVertexCountAttr(SIDE)
    patch.CreateVVertexCountAttr(SIDE)
    patch.CreateUOrderAttr(4)
    patch.CreateVOrderAttr(4)
    patch.CreateUKnotsAttr(Vt.DoubleArray.FromNumpy(knots))
    patch.CreateVKnotsAttr(Vt.DoubleArray.FromNumpy(knots))
    curve_knots = Vt.DoubleArray([0, 0, 0, 1, 2, 3, 3, 3])
    curve_weights = Vt.DoubleArray([1.0] * CURVE_POINTS)
    for c in range(CURVES):
        curves = UsdGeom.NurbsCurves.Define(stage, f"/curve{c}")
        curves.CreatePointsAttr(Vt.Vec3fArray([(c, k, (c + k) % 5) for k in range(CURVE_POINTS)]))
        curves.CreatePointWeightsAttr(curve_weights)
        curves.CreateCurveVertexCountsAttr(Vt.IntArray([CURVE_POINTS]))
        curves.CreateOrderAttr(Vt.IntArray([3]))
        curves.CreateKnotsAttr(curve_knots)
    stage.GetRootLayer().Save()


def load_usd(path):
    stage = Usd.Stage.Open(path)
    patch = UsdGeom.NurbsPatch(stage.GetPrimAtPath("/surface"))
    kept = [patch.GetPointsAttr().Get(), patch.GetPointWeightsAttr().Get(), patch.GetUKnotsAttr().Get(),
            patch.GetVKnotsAttr().Get()]
    count = 0
    for prim in stage.Traverse():
        if prim.IsA(UsdGeom.NurbsCurves):
            curves = UsdGeom.NurbsCurves(prim)
            kept.append((curves.GetPointsAttr().Get(), curves.GetPointWeightsAttr().Get(),
                         curves.GetKnotsAttr().Get(), curves.GetOrderAttr().Get()))
            count += 1
    assert count == CURVES and len(kept[0]) == SIDE * SIDE


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/surface_file_bench"
    subprocess.run([binary], check=True)
    surface = surface_arrays()
    with tempfile.TemporaryDirectory(prefix="ozm-surface-usd-") as folder:
        path = os.path.join(folder, "surfaces.usdc")

        def save():
            if os.path.exists(path):
                os.remove(path)
            save_usd(path, surface)

        saved = best(3, save)
        size = os.path.getsize(path) / 1e6
        loaded = best(3, lambda: load_usd(path))
    print(f"usd-core .usdc ({size:.1f} MB): save {saved * 1e3:.1f} ms/file, load {loaded * 1e3:.1f} ms/file")


if __name__ == "__main__":
    main()
