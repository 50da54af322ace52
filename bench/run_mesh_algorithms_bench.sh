#!/usr/bin/env bash
# Runs the mesh algorithm benchmark beside OpenMesh's update_normals on the
# same faces, and prints each operation's time against its plain loop and
# the normals against OpenMesh, with the time per corner against its own at
# the smallest mesh of the same kind:
#   bench/run_mesh_algorithms_bench.sh [divisor]
# Installs libopenmesh-dev (apt-get) when it is missing (bench/openmesh_build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/openmesh_build.sh
openmesh_build bench-mesh-algorithms mesh_algorithms_bench openmesh_normals_bench

ozm=$("$build/bench/mesh_algorithms_bench" "$@")
openmesh=$("$build/bench/openmesh_normals_bench" "$@")
printf '%s\n%s\n' "$ozm" "$openmesh"

python3 - "$ozm" "$openmesh" <<'PY'
import re
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# mesh_algorithms_bench: a heading per mesh, then rows of an operation
# beside its plain loop; openmesh_normals_bench: one line per mesh.
HEAD = re.compile(r"^-- (quad grid|triangles), (\d+) corners")
ROW = re.compile(r"^(\S.*?)\s+([0-9.]+) (ns|us|ms|s)/corner\s+vs (.+?)\s+([0-9.]+) (ns|us|ms|s)/corner")
LINE = re.compile(r"^(quad grid|triangles)\s+(\d+) corners  (.+?)\s+([0-9.]+) ns/corner", re.M)

def times(text):
    found = {(m.group(1), int(m.group(2)), m.group(3).strip()): float(m.group(4)) for m in LINE.finditer(text)}
    head = None
    for line in text.splitlines():
        if m := HEAD.match(line):
            head = (m.group(1), int(m.group(2)))
        elif line.startswith("--"):
            head = None
        elif (m := ROW.match(line)) and head:
            found[head + (m.group(1).strip(),)] = float(m.group(2)) * SCALE[m.group(3)]
            found[head + (m.group(4).strip(),)] = float(m.group(5)) * SCALE[m.group(6)]
    return found

ozm, openmesh = times(sys.argv[1]), times(sys.argv[2])
smallest = {}
for kind, corners, _ in ozm:
    smallest[kind] = min(smallest.get(kind, corners), corners)
for (kind, corners, operation), value in sorted(ozm.items()):
    if operation.startswith("plain"):
        continue
    other = openmesh.get((kind, corners, "openmesh update_normals"))
    versus = f"{value / other:5.2f}x openmesh" if other and operation.startswith("GenerateNormals") else ""
    base = ozm[(kind, smallest[kind], operation)]
    print(f"{kind:9s} {corners:8d} {operation:40s} {versus:16s} per corner {value / base:4.2f}x its own at "
          f"{smallest[kind]}")
PY
