#!/usr/bin/env bash
# Runs the polygon triangulation benchmark beside CGAL's constrained Delaunay
# triangulation of the same polygons, and prints the time ratios:
#   bench/run_triangulation_bench.sh [polygons-per-size]
# Each program runs OZM_BENCH_REPEATS times (3 by default) and the best time
# per size counts, which steadies the ratios on a busy machine.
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
ozm=""
cgal=""
for _ in $(seq "${OZM_BENCH_REPEATS:-3}"); do
  ozm+=$("$build/bench/triangulator_bench" "$polygons")$'\n'
  cgal+=$("$build/bench/cgal_triangulation_bench" "$polygons")$'\n'
done
printf '%s%s' "$ozm" "$cgal"

# Per size: ozm / cgal per polygon, and each one's time per corner against
# its own at 8 corners.
python3 - "$ozm" "$cgal" <<'PY'
import re
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def times(text):
    best = {}
    for m in re.finditer(r"triangulate (\d+) corners \(per polygon\)\s+([0-9.]+) (ns|us|ms|s)/(?:op|polygon)", text):
        corners, value = int(m.group(1)), float(m.group(2)) * SCALE[m.group(3)]
        best[corners] = min(best.get(corners, value), value)
    return best

ozm, cgal = times(sys.argv[1]), times(sys.argv[2])
for corners in sorted(ozm):
    print(f"{corners:4d} corners: ozm/cgal {ozm[corners] / cgal[corners]:.2f}; per corner "
          f"ozm {ozm[corners] / corners:.1f} ns ({ozm[corners] / corners / (ozm[8] / 8):.2f}x that at 8), "
          f"cgal {cgal[corners] / corners:.1f} ns ({cgal[corners] / corners / (cgal[8] / 8):.2f}x)")
PY
