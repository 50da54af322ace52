"""trimesh loading, as binary PLY, the mesh of bench/native_v5_mesh_bench.cpp
(a grid of 1,000,000 quads with normals, vertex colours and a group per
face) beside that benchmark's version-5 and version-7 save and load, in
the same run.

The C++ benchmark writes the PLY, prints its rows; then trimesh loads the
file (quads kept as faces: process=False) best of three.

    python3 bench/native_v5_mesh_trimesh_bench.py [build/dev/bench/native_v5_mesh_bench] [quads]
"""

import os
import subprocess
import sys
import tempfile
import time

import trimesh


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/native_v5_mesh_bench"
    quads = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    with tempfile.TemporaryDirectory() as folder:
        ply = os.path.join(folder, "grid.ply")
        subprocess.run([binary, str(quads), ply], check=True)
        times = []
        for _ in range(3):
            start = time.perf_counter()
            mesh = trimesh.load(ply, process=False)
            times.append(time.perf_counter() - start)
        faces = len(mesh.faces)
    load = min(times)
    print(f"trimesh binary PLY load, {faces} faces {load * 1e9 / quads:10.1f} ns/quad   {load * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
