"""C3D import of 200 markers of float points next to ezc3d reading the same
file, in one run: ezc3d writes the file, then ezc3d.c3d(path) and our
importer read it, best of three each. Needs the ozm module on PYTHONPATH
and ezc3d.
    python3 bench/c3d_bench.py [frames]   (default 60000: a C3D header
    counts frames in 16 bits)"""

import os
import sys
import tempfile
import time

import ezc3d
import numpy as np

import ozm

MARKERS = 200


def write(path, frames):
    c3d = ezc3d.c3d()
    c3d["parameters"]["POINT"]["RATE"]["value"] = [120.0]
    c3d["parameters"]["POINT"]["LABELS"]["value"] = tuple(f"M{i}" for i in range(MARKERS))
    points = np.ones((4, MARKERS, frames))
    t = np.arange(frames, dtype=float)
    for m in range(MARKERS):
        points[0, m] = (t % 500) * 0.731 + m
        points[1, m] = 1000.0 + 3.25 * m
        points[2, m] = -(t % 77) * 1.5
    points[:3, 7, ::50] = np.nan
    c3d["data"]["points"] = points
    c3d.write(path)


def ours(path):
    manager = ozm.OzmManager.Create()
    settings = ozm.OzmIOSettings.Create(manager, "")
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    start = time.perf_counter()
    ok = importer.Initialize(path, -1, settings) and importer.Import(scene)
    elapsed = time.perf_counter() - start
    assert ok, importer.GetStatus().GetErrorString()
    importer.Destroy()
    manager.Destroy()
    return elapsed


def theirs(path):
    start = time.perf_counter()
    c3d = ezc3d.c3d(path)
    elapsed = time.perf_counter() - start
    assert c3d["data"]["points"].shape[1] == MARKERS
    return elapsed


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 60000
    path = os.path.join(tempfile.gettempdir(), "ozm-c3d-bench.c3d")
    write(path, frames)
    print(f"-- {MARKERS} markers, {frames} frames, {os.path.getsize(path) / 1e6:.1f} MB ({path})")
    points = MARKERS * frames
    best_ours = min(ours(path) for _ in range(3))
    best_theirs = min(theirs(path) for _ in range(3))
    print(f"C3D import  {best_ours * 1e9 / points:8.1f} ns/point   vs ezc3d.c3d  "
          f"{best_theirs * 1e9 / points:8.1f} ns/point   ratio {best_ours / best_theirs:6.2f}")


if __name__ == "__main__":
    main()
