"""Textures into layer elements and back beside numpy (PyPI): our figure is
one ConvertToLayerElements then ConvertToMaterialConnections over a mesh of
500,000 polygons, 16 materials with diffuse, bump and specular textures
(material_converter_bench --seconds); the peer is numpy.unique over the
same per-polygon combination rows (material, diffuse, bump, specular),
written by material_converter_bench --rows: the grouping step alone.
Target: within 5x of numpy and under one second.

Run: python3 bench/material_converter_bench.py build/bench/bench/material_converter_bench
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "rows.bin")
        subprocess.run([program, "--rows", path], check=True)
        rows = np.fromfile(path, dtype=np.int32).reshape(-1, 4)
    ours = float(subprocess.run([program, "--seconds"], check=True, capture_output=True, text=True).stdout)

    def best_of(group):
        best = float("inf")
        for _ in range(5):
            start = time.perf_counter()
            found = group()
            best = min(best, time.perf_counter() - start)
        return best, found

    rows_time, (groups, _) = best_of(lambda: np.unique(rows, axis=0, return_inverse=True))
    # The quickest numpy grouping: each row packed into one integer first.
    span = int(rows.max()) + 1
    weights = np.array([span**3, span**2, span, 1], dtype=np.int64)
    packed_time, _ = best_of(lambda: np.unique(rows.astype(np.int64) @ weights, return_inverse=True))
    print(f"Combination grouping, {len(rows):,} polygons, {len(groups)} combinations")
    print(f"  ours (to layer elements and back)   {ours * 1e3:8.1f} ms")
    print(f"  numpy.unique(rows, axis=0)          {rows_time * 1e3:8.1f} ms   ratio ours / numpy {ours / rows_time:6.2f}")
    print(f"  numpy.unique(rows packed to int64)  {packed_time * 1e3:8.1f} ms   ratio ours / numpy {ours / packed_time:6.2f}")
    print("  goal: within 5x of numpy.unique over the rows, under 1 s")


if __name__ == "__main__":
    main()
