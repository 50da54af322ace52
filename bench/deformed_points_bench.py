"""Deformed control points beside numpy (PyPI): the mesh of
deformed_points_bench (200,000 points, one blend-shape channel at 50 %, a
linear skin of 64 clusters with 4 weights a point) blended, skinned and
boxed the way a numpy user would write it, one vectorised pass per cluster.
Our figures come from the C++ benchmark in the same run (--points): the
evaluator bound once, and the node's global box at the time (an evaluator
bound per call); both print their boxes, compared here with numpy's.
Target: within 1.5x of numpy, no allocation per call after Bind.

Run: python3 bench/deformed_points_bench.py build/bench/bench/deformed_points_bench
"""

import math
import subprocess
import sys
import time

import numpy as np

POINTS, BONES, INFLUENCES = 200_000, 64, 4


def bone_matrix(k):
    # Row-vector convention: p' = p @ m[:3, :3] + m[3, :3].
    angle = math.radians(2.0 * k)
    c, s = math.cos(angle), math.sin(angle)
    m = np.identity(4)
    m[0, :2] = (c, s)
    m[1, :2] = (-s, c)
    m[3, :3] = (0.1 * k, 0.0, 0.0)
    return m


def main():
    fields = subprocess.run([sys.argv[1], "--points"], check=True, capture_output=True, text=True).stdout.split()
    ours = float(fields[0])
    our_box = np.array([float(v) for v in fields[1:7]])
    allocations = float(fields[7])
    node_box_time = float(fields[8])
    node_box = np.array([float(v) for v in fields[9:15]])
    node_box_allocations = float(fields[15])

    i = np.arange(POINTS)
    base = np.stack([10.0 * np.sin(i * 0.001), 10.0 * np.cos(i * 0.0013), (i % 1000) * 0.01], axis=1)
    target = base + np.stack([np.full(POINTS, 0.5), np.sin(i.astype(float)), np.zeros(POINTS)], axis=1)
    matrices = [bone_matrix(k) for k in range(BONES)]
    # Per cluster: its points and weights, as the skin stores them.
    clusters = [([], []) for _ in range(BONES)]
    for j in range(INFLUENCES):
        bone = (i + 16 * j) % BONES
        for k in range(BONES):
            chosen = i[bone == k]
            clusters[k][0].append(chosen)
            clusters[k][1].append(np.full(chosen.size, (j + 1) / 10.0))
    clusters = [(np.concatenate(ix), np.concatenate(w)) for ix, w in clusters]

    def deform():
        blended = base + (target - base) * 0.5
        out = np.zeros_like(blended)
        for m, (ix, w) in zip(matrices, clusters):
            # Each point appears once per cluster, so the fancy-index add is exact.
            out[ix] += w[:, None] * (blended[ix] @ m[:3, :3] + m[3, :3])
        return np.concatenate([out.min(axis=0), out.max(axis=0)])

    best = None
    for _ in range(7):
        start = time.perf_counter()
        box = deform()
        elapsed = (time.perf_counter() - start) * 1e9 / POINTS
        best = elapsed if best is None else min(best, elapsed)
    for label, time_, found, allocs in (("evaluator bound once", ours, our_box, allocations),
                                        ("node's global box", node_box_time, node_box, node_box_allocations)):
        agree = np.allclose(box, found, rtol=1e-6, atol=1e-6)
        print(f"  {label:22s} ours {time_:8.2f} ns/point   numpy {best:8.2f} ns/point"
              f"   ratio ours/numpy {time_ / best:5.2f}   {allocs:.0f} allocations a call"
              f"   boxes {'agree' if agree else 'DIFFER'}")


if __name__ == "__main__":
    main()
