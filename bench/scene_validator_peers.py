"""Peers of bench/scene_validator_bench.cpp in the same run: numpy min/max
range checks over the arrays the validator tests (polygon vertices, UV
indices, material indices, normal and smoothing counts), and trimesh
splitting the same grid (as triangles) by face material with submesh.

The C++ benchmark runs first and prints its rows. numpy and trimesh must be
importable, for instance from a virtual environment:
    python3 -m venv build/bench-venv && build/bench-venv/bin/pip install numpy trimesh
    build/bench-venv/bin/python bench/scene_validator_peers.py [build/dev/bench/scene_validator_bench]
"""

import subprocess
import sys
import time

import numpy as np
import trimesh

SIDE = 1000
MATERIALS = 8


def best(rounds, body):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    return min(times)


def grid():
    row = SIDE + 1
    y, x = np.meshgrid(np.arange(SIDE), np.arange(SIDE), indexing="ij")
    a = (y * row + x).reshape(-1)
    quads = np.stack([a, a + 1, a + row + 1, a + row], axis=1).astype(np.int32)
    points = np.stack([np.arange(row * row) % row, np.arange(row * row) // row, np.zeros(row * row)], axis=1)
    p = np.arange(SIDE * SIDE)
    materials = ((p // SIDE + p) % MATERIALS).astype(np.int32)
    return points.astype(np.float64), quads, materials


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/scene_validator_bench"
    sys.stdout.write(subprocess.run([binary], check=True, capture_output=True, text=True).stdout)
    points, quads, materials = grid()
    corners = quads.reshape(-1)
    uv_index = corners.copy()
    normals = np.zeros((corners.size, 4))
    smoothing = np.zeros(materials.size, dtype=np.int32)
    point_count = points.shape[0]

    def ranges():
        ok = corners.min() >= 0 and corners.max() < point_count
        ok &= uv_index.min() >= -1 and uv_index.max() < point_count
        ok &= materials.min() >= 0 and materials.max() < MATERIALS
        ok &= normals.shape[0] >= corners.size and smoothing.size >= materials.size
        return ok

    quads_count = quads.shape[0]
    seconds = best(5, ranges)
    print("numpy min/max range checks, 1e6 quads        %8.2f ns/quad" % (seconds * 1e9 / quads_count))

    triangles = np.concatenate([quads[:, [0, 1, 2]], quads[:, [0, 2, 3]]])
    face_materials = np.concatenate([materials, materials])
    mesh = trimesh.Trimesh(vertices=points, faces=triangles, process=False)

    def split():
        groups = [np.nonzero(face_materials == m)[0] for m in range(MATERIALS)]
        return mesh.submesh(groups, append=False)

    seconds = best(3, split)
    print("trimesh submesh by material (2e6 triangles)  %8.2f ns/quad" % (seconds * 1e9 / quads_count))


if __name__ == "__main__":
    main()
