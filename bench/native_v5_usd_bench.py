"""usd-core saving and loading a .usdc stage of the scene of
bench/native_v5_bench.cpp (100,000 transforms in groups of 100, two custom
attributes each, with limits as metadata) beside that benchmark's version-5
and version-7 save and load, in the same run.

The C++ benchmark runs first and prints its rows; then usd-core builds the
stage through the Usd API, saves it, and opens it again reading
every prim's transform ops and custom attributes. Wall times, best of
three, per node.

Peak memory of each usd-core step is the high-water mark of a new
interpreter that runs that step alone (as the C++ benchmark measures its
own steps), usd-core imported.

usd-core must be importable (scripts/setup.sh installs it):
    python3 bench/native_v5_usd_bench.py [build/dev/bench/native_v5_bench] [nodes]
    python3 bench/native_v5_usd_bench.py --step save|load <path> <nodes>
"""

import os
import subprocess
import sys
import tempfile
import time

from pxr import Gf, Sdf, Usd, UsdGeom


def best(rounds, body):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    return min(times)


def save_usd(path, count):
    stage = Usd.Stage.CreateNew(path)
    parent = None
    for i in range(count):
        if i % 100 == 0:
            parent = f"/node{i}"
            prim_path = parent
        else:
            prim_path = f"{parent}/node{i}"
        xform = UsdGeom.Xform.Define(stage, prim_path)
        xform.AddTranslateOp().Set(Gf.Vec3d(i * 0.5, 1.0, -2.0))
        xform.AddRotateXYZOp().Set(Gf.Vec3f(0.0, i % 360, 0.0))
        prim = xform.GetPrim()
        speed = prim.CreateAttribute("userProperties:Speed", Sdf.ValueTypeNames.Double, custom=True)
        speed.Set(float(i))
        speed.SetCustomDataByKey("min", 0.0)
        speed.SetCustomDataByKey("max", 1e6)
        prim.CreateAttribute("userProperties:Flag", Sdf.ValueTypeNames.Bool, custom=True).Set(False)
    stage.GetRootLayer().Save()


def load_usd(path):
    stage = Usd.Stage.Open(path)
    total = 0.0
    for prim in stage.Traverse():
        for op in UsdGeom.Xformable(prim).GetOrderedXformOps():
            value = op.Get()
            total += value[0]
        total += prim.GetAttribute("userProperties:Speed").Get()
        prim.GetAttribute("userProperties:Flag").Get()
    return total


def run_step(step, path, count):
    if step == "save":
        save_usd(path, count)
    elif step == "load":
        load_usd(path)
    # VmHWM starts afresh with the new program image; ru_maxrss would keep
    # the parent's mark across fork and exec.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                print(line.split()[1])
                return
    print(-1)


def peak_mib(step, path, count):
    result = subprocess.run(
        [sys.executable, os.path.abspath(__file__), "--step", step, path, str(count)],
        check=True,
        capture_output=True,
        text=True,
    )
    return float(result.stdout.split()[-1]) / 1024.0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--step":
        run_step(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        return
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/native_v5_bench"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    subprocess.run([binary, str(count)], check=True)
    with tempfile.TemporaryDirectory() as folder:
        # A new file each round: usd-core keeps the layers it made open.
        paths = iter(os.path.join(folder, f"scene{i}.usdc") for i in range(3))
        save = best(3, lambda: save_usd(next(paths), count))
        path = os.path.join(folder, "scene2.usdc")
        size = os.path.getsize(path) / 1048576.0
        load = best(3, lambda: load_usd(path))
        save_peak = peak_mib("save", os.path.join(folder, "peak.usdc"), count)
        load_peak = peak_mib("load", path, count)
        idle_peak = peak_mib("none", path, count)
    print(f"usd-core .usdc save, {count} nodes {save * 1e6 / count:10.2f} us/node")
    print(f"usd-core .usdc load, {count} nodes {load * 1e6 / count:10.2f} us/node   file {size:.1f} MiB")
    print(
        f"usd-core peak memory: build and save {save_peak:.0f} MiB, load {load_peak:.0f} MiB"
        f" (the interpreter with usd-core imported: {idle_peak:.0f} MiB)"
    )


if __name__ == "__main__":
    main()
