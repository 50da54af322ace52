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

    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        groups, inverse = np.unique(rows, axis=0, return_inverse=True)
        best = min(best, time.perf_counter() - start)
    print(f"Combination grouping, {len(rows):,} polygons, {len(groups)} combinations")
    print(f"  ours (to layer elements and back)  {ours * 1e3:8.1f} ms")
    print(f"  numpy.unique(rows, axis=0)         {best * 1e3:8.1f} ms")
    print(f"  ratio ours / numpy                 {ours / best:8.2f}  (goal: within 5x, under 1 s)")


if __name__ == "__main__":
    main()
