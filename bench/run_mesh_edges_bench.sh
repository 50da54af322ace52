#!/usr/bin/env bash
# Runs the mesh edge benchmark beside OpenMesh building its mesh from the
# same faces, and prints each operation's time against the plain edge pass
# and against OpenMesh, and its time per polygon against its own at the
# smallest mesh of the same kind:
#   bench/run_mesh_edges_bench.sh [divisor]
# Installs libopenmesh-dev (apt-get) when it is missing (bench/openmesh_build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/openmesh_build.sh
openmesh_build bench-mesh-edges mesh_edges_bench openmesh_edges_bench

ozm=$("$build/bench/mesh_edges_bench" "$@")
openmesh=$("$build/bench/openmesh_edges_bench" "$@")
printf '%s\n%s\n' "$ozm" "$openmesh"

python3 - "$ozm" "$openmesh" <<'PY'
import re
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# mesh_edges_bench: a heading per mesh, then rows of an operation beside the
# plain edge pass; openmesh_edges_bench: one line per mesh.
HEAD = re.compile(r"^-- (quad grid|triangles), (\d+) polygons")
ROW = re.compile(r"^(\S.*?)\s+([0-9.]+) (ns|us|ms|s)/polygon\s+vs (.+?)\s+([0-9.]+) (ns|us|ms|s)/polygon")
LINE = re.compile(r"^(quad grid|triangles)\s+(\d+) polygons  (.+?)\s+([0-9.]+) ns/polygon", re.M)

def times(text):
    found = {(m.group(1), int(m.group(2)), m.group(3).strip()): float(m.group(4)) for m in LINE.finditer(text)}
    head = None
    for line in text.splitlines():
        if m := HEAD.match(line):
            head = (m.group(1), int(m.group(2)))
        elif (m := ROW.match(line)) and head:
            found[head + (m.group(1).strip(),)] = float(m.group(2)) * SCALE[m.group(3)]
            found[head + (m.group(4).strip(),)] = float(m.group(5)) * SCALE[m.group(6)]
    return found

ozm, openmesh = times(sys.argv[1]), times(sys.argv[2])
smallest = {}
for kind, polygons, _ in ozm:
    smallest[kind] = min(smallest.get(kind, polygons), polygons)
for (kind, polygons, operation), value in sorted(ozm.items()):
    if operation == "plain edge pass":
        continue
    plain = ozm[(kind, polygons, "plain edge pass")]
    other = openmesh.get((kind, polygons, "openmesh build"))
    base = ozm[(kind, smallest[kind], operation)]
    plain_base = ozm[(kind, smallest[kind], "plain edge pass")]
    vs_openmesh = f"{value / other:5.2f}x openmesh" if other else "   no openmesh"
    print(f"{kind:9s} {polygons:8d} {operation:40s} {value / plain:5.2f}x plain  {vs_openmesh}  "
          f"per polygon {value / base:4.2f}x its own at {smallest[kind]} (plain {plain / plain_base:4.2f}x)")
PY
