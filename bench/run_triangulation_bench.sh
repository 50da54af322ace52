#!/usr/bin/env bash
# Runs the polygon triangulation benchmark beside CGAL's constrained Delaunay
# triangulation of the same polygons, and prints the time ratios:
#   bench/run_triangulation_bench.sh [polygons-per-size]
# Installs libcgal-dev through the set-up script when it is missing; the
# normal build and tests never need it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh libcgal-dev

build=build/bench-triangulation
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BUILD_BENCH=ON -DOZM_BUILD_PYTHON=OFF \
  -DOZM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${OZM_BUILD_JOBS:-4}" --target triangulator_bench cgal_triangulation_bench

polygons="${1:-100000}"
ozm=$("$build/bench/triangulator_bench" "$polygons")
cgal=$("$build/bench/cgal_triangulation_bench" "$polygons")
printf '%s\n%s\n' "$ozm" "$cgal"

# Per size: ozm / cgal per polygon, and ozm's time per corner against its
# time per corner at 8 corners.
python3 - "$ozm" "$cgal" <<'PY'
import re
import sys

def times(text):
    return {int(m.group(1)): float(m.group(2))
            for m in re.finditer(r"triangulate (\d+) corners \(per polygon\)\s+([0-9.]+) ns/op", text)}

ozm, cgal = times(sys.argv[1]), times(sys.argv[2])
base = ozm[8] / 8
for corners in sorted(ozm):
    print(f"{corners:4d} corners: ozm/cgal {ozm[corners] / cgal[corners]:.2f}, "
          f"ozm per corner {ozm[corners] / corners:.1f} ns ({ozm[corners] / corners / base:.2f}x that at 8)")
PY
