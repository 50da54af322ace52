#!/usr/bin/env bash
# Runs the Collada export benchmark (bench/collada_export_bench.cpp) beside a
# bare loop and Assimp, then times pycollada writing the same arrays:
#   bench/run_collada_bench.sh [grid side]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-collada
side="${1:-708}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BUILD_BENCH=ON -DOZM_BUILD_PYTHON=OFF \
  -DOZM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${OZM_BUILD_JOBS:-4}" --target collada_export_bench
"$build/bench/collada_export_bench" "$side"

python3 - "$side" <<'PY'
import os
import sys
import tempfile
import time

try:
    import collada
    import numpy
except ImportError:
    print("pycollada is not installed: no pycollada row")
    raise SystemExit(0)

side = int(sys.argv[1])
i, j = numpy.meshgrid(numpy.arange(side), numpy.arange(side))
i, j = i.ravel(), j.ravel()
positions = numpy.stack([i * 0.01, j * 0.01, 0.001 * ((i * 7 + j * 13) % 100)], axis=1).ravel()
normals = numpy.tile([0.0, 0.0, 1.0], side * side)
uvs = numpy.stack([i * 0.01, j * 0.01], axis=1).ravel()
a = (numpy.arange(side - 1)[None, :] + side * numpy.arange(side - 1)[:, None]).ravel()
corners = numpy.stack([a, a + 1, a + side + 1, a, a + side + 1, a + side], axis=1).ravel()
indices = numpy.repeat(corners, 3)
path = os.path.join(tempfile.gettempdir(), "ozm-collada-bench", "pycollada.dae")
best = None
for _ in range(3):
    start = time.perf_counter()
    mesh = collada.Collada()
    sources = [collada.source.FloatSource("p", positions, ("X", "Y", "Z")),
               collada.source.FloatSource("n", normals, ("X", "Y", "Z")),
               collada.source.FloatSource("t", uvs, ("S", "T"))]
    geometry = collada.geometry.Geometry(mesh, "g", "grid", sources)
    inputs = collada.source.InputList()
    inputs.addInput(0, "VERTEX", "#p")
    inputs.addInput(1, "NORMAL", "#n")
    inputs.addInput(2, "TEXCOORD", "#t")
    geometry.primitives.append(geometry.createTriangleSet(indices, inputs, ""))
    mesh.geometries.append(geometry)
    node = collada.scene.Node("grid", children=[collada.scene.GeometryNode(geometry, [])])
    mesh.scenes.append(collada.scene.Scene("scene", [node]))
    mesh.scene = mesh.scenes[0]
    mesh.write(path)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(f"pycollada write (best of 3): {best:.3f} s, {best * 1e9 / len(a) / 2:.1f} ns/triangle")
PY
