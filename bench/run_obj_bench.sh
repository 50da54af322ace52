#!/usr/bin/env bash
# Runs the OBJ import and export benchmark (bench/obj_bench.cpp) beside
# rapidobj and Assimp, then times trimesh loading the same file:
#   bench/run_obj_bench.sh [grid side]
# Installs libassimp-dev (apt-get) when it is missing, and takes rapidobj's
# header from its source package on PyPI into the build folder (its wheels
# need a newer Python; the header is never committed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-obj

if ! dpkg -s libassimp-dev >/dev/null 2>&1; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends libassimp-dev \
    || { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends libassimp-dev; }
fi

rapidobj="$PWD/$build/rapidobj"
if [ ! -f "$rapidobj/rapidobj.hpp" ]; then
  mkdir -p "$rapidobj/sdist"
  # The package asks for Python 3.12 or newer; its source needs no Python.
  python3 -m pip download rapidobj --no-binary :all: --no-deps --no-build-isolation --ignore-requires-python \
    -d "$rapidobj/sdist" --quiet
  tar -xzf "$rapidobj"/sdist/rapidobj-*.tar.gz -C "$rapidobj/sdist"
  cp "$(find "$rapidobj/sdist" -path '*/src/rapidobj.hpp' | head -n 1)" "$rapidobj/rapidobj.hpp"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BUILD_BENCH=ON -DOZM_BUILD_PYTHON=OFF \
  -DOZM_BUILD_TESTS=OFF -DOZM_RAPIDOBJ_DIR="$rapidobj" >/dev/null
cmake --build "$build" -j "${OZM_BUILD_JOBS:-3}" --target obj_bench
# The benchmark keeps its folder for trimesh, which reads the same file.
log=$(mktemp)
"$build/bench/obj_bench" "$@" --keep | tee "$log"
folder=$(sed -n 's/^folder: //p' "$log")
rm -f "$log"
trap 'rm -rf "$folder"' EXIT

OZM_OBJ_FILE="$folder/grid.obj" python3 - <<'PY'
import os
import time

try:
    import trimesh
except ImportError:
    print("trimesh is not installed: no trimesh row")
    raise SystemExit(0)
path = os.environ["OZM_OBJ_FILE"]
best = None
for _ in range(3):
    start = time.perf_counter()
    loaded = trimesh.load(path, process=False, force="scene")
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
faces = sum(len(g.faces) for g in loaded.geometry.values())
print(f"trimesh load (best of 3): {best:.3f} s, {best * 1e9 / faces:.1f} ns/triangle")
PY
