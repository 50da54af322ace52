"""usd-core writing and reading the arrays of the 1M-quad mesh of
bench/compressed_mesh_bench.cpp as .usdc, beside that benchmark's own
compressed save and load of the same mesh, in the same run.

The C++ benchmark runs first (it dumps the mesh's arrays); then usd-core
saves a stage holding the same arrays (points, per-corner normals, UVs as
doubles; face vertex counts and indices, UV indices as ints) and opens it
again, reading every array into memory. Wall times, best of the rounds.

usd-core and numpy must be importable, e.g. from a virtual environment
(never the system Python):
    python3 -m venv build/usd-venv
    build/usd-venv/bin/python -m pip install usd-core numpy
    build/usd-venv/bin/python bench/compressed_mesh_usd_bench.py [build/dev/bench/compressed_mesh_bench]
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from pxr import Sdf, Usd, UsdGeom, Vt


def best(rounds, body):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    return min(times)


def load_arrays(folder):
    def read(name, dtype, width=1):
        values = np.fromfile(os.path.join(folder, name), dtype=dtype)
        return values.reshape(-1, width) if width > 1 else values

    return {
        "points": read("points.f64", "<f8", 3),
        "normals": read("normals.f64", "<f8", 3),
        "uvs": read("uvs.f64", "<f8", 2),
        "indices": read("polygon_vertices.i32", "<i4"),
        "uv_indices": read("uv_indices.i32", "<i4"),
    }


def save_usd(arrays, path):
    stage = Usd.Stage.CreateNew(path)
    mesh = UsdGeom.Mesh.Define(stage, "/grid")
    prim = mesh.GetPrim()
    counts = np.full(len(arrays["indices"]) // 4, 4, dtype=np.int32)
    values = [
        ("points", Sdf.ValueTypeNames.Double3Array, Vt.Vec3dArray.FromNumpy(arrays["points"])),
        ("normals", Sdf.ValueTypeNames.Double3Array, Vt.Vec3dArray.FromNumpy(arrays["normals"])),
        ("uv", Sdf.ValueTypeNames.Double2Array, Vt.Vec2dArray.FromNumpy(arrays["uvs"])),
        ("faceVertexCounts", Sdf.ValueTypeNames.IntArray, Vt.IntArray.FromNumpy(counts)),
        ("faceVertexIndices", Sdf.ValueTypeNames.IntArray, Vt.IntArray.FromNumpy(arrays["indices"])),
        ("uvIndices", Sdf.ValueTypeNames.IntArray, Vt.IntArray.FromNumpy(arrays["uv_indices"])),
    ]
    for name, type_name, value in values:
        prim.CreateAttribute("bench:" + name, type_name).Set(value)
    stage.GetRootLayer().Save()


def load_usd(path):
    """Opens the stage and reads every array into memory."""
    stage = Usd.Stage.Open(path)
    prim = stage.GetPrimAtPath("/grid")
    total = 0
    for attribute in prim.GetAttributes():
        if attribute.GetName().startswith("bench:"):
            values = np.array(attribute.Get(), copy=True)
            total += values.size
    return total


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "dev", "bench",
                                                                "compressed_mesh_bench")
    rounds = 3
    with tempfile.TemporaryDirectory(prefix="ozm-usd-bench-") as folder:
        run = subprocess.run([binary, "--rounds", str(rounds), "--dump", folder], check=True, capture_output=True,
                             text=True)
        print(run.stdout, end="")
        ozm = {}
        for line in run.stdout.splitlines():
            if line.startswith("RESULT"):
                fields = dict(item.split("=") for item in line.split()[1:])
                ozm[int(fields["threads"])] = {k: float(v) for k, v in fields.items() if k != "threads"}
        arrays = load_arrays(folder)
        path = os.path.join(folder, "mesh.usdc")
        usd_save = best(rounds, lambda: save_usd(arrays, path))
        usd_load = best(rounds, lambda: load_usd(path))
        print("usd-core %s, .usdc %.1f MB (load average %.2f)" % (
            ".".join(map(str, Usd.GetVersion())), os.path.getsize(path) / 1e6, os.getloadavg()[0]))
        print("  %-42s %10.3f" % ("save .usdc", usd_save))
        print("  %-42s %10.3f" % ("open and read .usdc", usd_load))
        for threads in sorted(ozm):
            result = ozm[threads]
            print("  ozm, %d thread%s: compressed save %.3f (%.2fx usd-core), compressed load %.3f (%.2fx usd-core)" % (
                threads, "" if threads == 1 else "s", result["save_compressed"], result["save_compressed"] / usd_save,
                result["load_compressed"], result["load_compressed"] / usd_load))


if __name__ == "__main__":
    main()
