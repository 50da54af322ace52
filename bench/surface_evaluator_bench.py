"""The NURBS surface evaluator beside geomdl (PyPI), an independent Python
B-spline library, on the surface of surface_evaluator_bench: 200 x 200
bicubic rational control points, clamped uniform knots, 4 steps. The C++
figure is the whole 789 x 789 grid (positions and normals); geomdl
evaluates a 40 x 40 subset of the same parameters (the whole grid would take
minutes). Target: at least 50x faster per point.

Run: python3 bench/surface_evaluator_bench.py build/bench/bench/surface_evaluator_bench
"""

import math
import subprocess
import sys
import time

from geomdl import NURBS

COUNT, ORDER, STEPS = 200, 4, 4


def parameters(knots):
    values = []
    for i in range(ORDER - 1, COUNT):
        t = knots[i]
        step = (knots[i + 1] - t) / (STEPS + 1e-8)
        for _ in range(STEPS + (1 if i + 1 == COUNT else 0)):
            values.append(t)
            t += step
    return values


def main():
    ours = float(subprocess.run([sys.argv[1], "--points"], check=True, capture_output=True, text=True).stdout)
    knots = [0 if i < ORDER else COUNT - ORDER + 1 if i >= COUNT else i - ORDER + 1 for i in range(COUNT + ORDER)]
    surface = NURBS.Surface()
    surface.degree_u = surface.degree_v = ORDER - 1
    surface.ctrlpts_size_u = surface.ctrlpts_size_v = COUNT
    # geomdl runs V fastest: point (u = column, v = row).
    surface.ctrlpts = [[c, r, math.sin(0.1 * c) * math.cos(0.07 * r)] for c in range(COUNT) for r in range(COUNT)]
    surface.weights = [1.0 + 0.25 * ((c + 2 * r) % 3) for c in range(COUNT) for r in range(COUNT)]
    surface.knotvector_u = knots
    surface.knotvector_v = knots
    # geomdl takes its parameters in 0 .. 1 (it scales the knots so).
    end = knots[-1]
    grid = [t / end for t in parameters(knots)]
    subset = grid[:: len(grid) // 40][:40]
    uv = [(u, v) for v in subset for u in subset]
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for u, v in uv:
            # The point and both first derivatives, from which the normal is crossed.
            surface.derivatives(u, v, 1)
        elapsed = (time.perf_counter() - start) * 1e9 / len(uv)
        best = elapsed if best is None else min(best, elapsed)
    print(f"  NURBS grid point (position and normal)   ours {ours:10.1f} ns/point   geomdl {best:12.1f} ns/point"
          f"   {best / ours:8.0f}x faster")


if __name__ == "__main__":
    main()
