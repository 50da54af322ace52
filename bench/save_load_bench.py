"""Save and load of a scene of many nodes (a transform and three user
properties each) as a binary OZM file of version 7 and of version 6,
beside writing and reading the same bytes with no parsing, and beside
usd-core saving and loading an equivalent stage as .usdc (skipped when the
pxr package is missing).

Each phase runs in a child process of its own so that its peak resident
size is its own, several times (three unless told), and the fastest run
counts: one slow run on a shared machine says nothing of the code. The
saves run first, each to a new file; then the reads and the write of the
raw bytes take turns. Data written before a run is flushed to disk first,
so that no run pays for the write-back of the one before.

Goals: load within 2x of the raw read; save and load both faster than
usd-core; version 6 within 1.3x of version 7 both ways.

Run with the module on the path:
    PYTHONPATH=build/dev/python python3 bench/save_load_bench.py [nodes] [runs]
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time


def build_ozm(count):
    import ozm

    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "Bench")
    root = scene.GetRootNode()
    user = ozm.OzmPropertyFlags.EFlags.eUserDefined
    for i in range(count):
        node = ozm.OzmNode.Create(scene, "n%d" % i)
        node.LclTranslation.Set(ozm.OzmDouble3(i, i * 0.5, -i))
        node.LclRotation.Set(ozm.OzmDouble3(0.0, i % 360, 0.0))
        for name, data_type, value in (("Mass", ozm.OzmDoubleDT, i * 0.25), ("Index", ozm.OzmIntDT, i),
                                       ("Tag", ozm.OzmStringDT, "t%d" % (i % 97))):
            prop = ozm.OzmProperty.Create(node, data_type, name)
            prop.ModifyFlag(user, True)
            prop.Set(value)
        root.AddChild(node)
    return ozm, manager, scene


def phase_ozm_save(count, path, writer_id=0):
    ozm, manager, scene = build_ozm(count)
    start = time.perf_counter()
    exporter = ozm.OzmExporter.Create(manager, "")
    exporter.Initialize(path, writer_id)
    ok = exporter.Export(scene)
    elapsed = time.perf_counter() - start
    assert ok, exporter.GetStatus().GetErrorString()
    return elapsed


def phase_ozm_load(count, path):
    import ozm

    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "")
    start = time.perf_counter()
    importer = ozm.OzmImporter.Create(manager, "")
    ok = importer.Initialize(path) and importer.Import(scene)
    elapsed = time.perf_counter() - start
    assert ok, importer.GetStatus().GetErrorString()
    assert scene.GetNodeCount() == count + 1
    return elapsed


def phase_ozm6_save(count, path):
    return phase_ozm_save(count, path, 3)


def phase_raw_read(count, path):
    start = time.perf_counter()
    with open(path, "rb") as f:
        data = f.read()
    elapsed = time.perf_counter() - start
    assert data
    return elapsed


def phase_raw_write(count, path):
    with open(path, "rb") as f:
        data = f.read()
    target = path + ".copy"
    start = time.perf_counter()
    with open(target, "wb") as f:
        f.write(data)
    elapsed = time.perf_counter() - start
    os.remove(target)
    return elapsed


def build_usd(count):
    # Built as layer specs in one change block: defining prims one by one
    # under one parent through the stage grows with the parent's child count
    # on every call, which makes the (unmeasured) build take many minutes.
    # The stage holds the same prims: def Xform, translate (double3) and
    # rotateXYZ (float3) ops in their order, three custom user attributes.
    from pxr import Gf, Sdf, Usd

    layer = Sdf.Layer.CreateAnonymous()
    names = Sdf.ValueTypeNames
    with Sdf.ChangeBlock():
        root = Sdf.CreatePrimInLayer(layer, "/Root")
        root.specifier = Sdf.SpecifierDef
        root.typeName = "Xform"
        for i in range(count):
            spec = Sdf.PrimSpec(root, "n%d" % i, Sdf.SpecifierDef, "Xform")
            Sdf.AttributeSpec(spec, "xformOp:translate", names.Double3).default = Gf.Vec3d(i, i * 0.5, -i)
            Sdf.AttributeSpec(spec, "xformOp:rotateXYZ", names.Float3).default = Gf.Vec3f(0.0, i % 360, 0.0)
            Sdf.AttributeSpec(spec, "xformOpOrder", names.TokenArray, Sdf.VariabilityUniform).default = [
                "xformOp:translate", "xformOp:rotateXYZ"]
            for name, value_type, value in (("Mass", names.Double, i * 0.25), ("Index", names.Int, i),
                                            ("Tag", names.String, "t%d" % (i % 97))):
                Sdf.AttributeSpec(spec, "userProperties:" + name, value_type, Sdf.VariabilityVarying,
                                  True).default = value
    return Usd.Stage.Open(layer)


def phase_usd_save(count, path):
    stage = build_usd(count)
    start = time.perf_counter()
    stage.Export(path)
    return time.perf_counter() - start


def phase_usd_load(count, path):
    from pxr import Usd

    start = time.perf_counter()
    stage = Usd.Stage.Open(path)
    prims = 0
    for prim in stage.Traverse():
        # Touch every value, as the OZM load makes every value live.
        for attribute in prim.GetAttributes():
            attribute.Get()
        prims += 1
    elapsed = time.perf_counter() - start
    assert prims == count + 1
    return elapsed


PHASES = {
    "ozm_save": (phase_ozm_save, "scene.ozm"),
    "raw_write": (phase_raw_write, "scene.ozm"),
    "ozm_load": (phase_ozm_load, "scene.ozm"),
    "raw_read": (phase_raw_read, "scene.ozm"),
    "ozm6_save": (phase_ozm6_save, "scene6.ozm"),
    "ozm6_load": (phase_ozm_load, "scene6.ozm"),
    "raw6_read": (phase_raw_read, "scene6.ozm"),
    "usd_save": (phase_usd_save, "scene.usdc"),
    "usd_load": (phase_usd_load, "scene.usdc"),
}


def child(name, count, folder):
    function, file_name = PHASES[name]
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    elapsed = function(count, os.path.join(folder, file_name))
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": elapsed, "peak_kib": peak, "start_kib": before}))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    runs = max(1, int(sys.argv[2])) if len(sys.argv) > 2 else 3
    try:
        import pxr  # noqa: F401
        have_usd = True
    except ImportError:
        have_usd = False
    results = {}
    times = {}

    def run(name, folder):
        os.sync()
        out = subprocess.run([sys.executable, __file__, "--child", name, str(count), folder],
                             check=True, capture_output=True, text=True).stdout
        r = json.loads(out.strip().splitlines()[-1])
        times.setdefault(name, []).append(r["seconds"])
        if name not in results or r["seconds"] < results[name]["seconds"]:
            results[name] = r

    names = [name for name in PHASES if have_usd or not name.startswith("usd")]
    with tempfile.TemporaryDirectory(prefix="ozm-bench-") as folder:
        # Each save writes a new file, as the first does: replacing a file
        # costs the file system a flush of its own.
        for name in (name for name in names if name.endswith("_save")):
            for _ in range(runs):
                target = os.path.join(folder, PHASES[name][1])
                if os.path.exists(target):
                    os.remove(target)
                run(name, folder)
        # The reads take turns, round after round, so that what the machine
        # does meanwhile falls on each alike.
        for _ in range(runs):
            for name in (name for name in names if not name.endswith("_save")):
                run(name, folder)
        for name in names:
            r = results[name]
            print("%-10s %8.3f s   peak %8.1f MiB   (runs: %s)"
                  % (name, r["seconds"], r["peak_kib"] / 1024.0, " ".join("%.3f" % t for t in times[name])))
        size = os.path.getsize(os.path.join(folder, "scene.ozm"))
        print("OZM file: %.1f MiB for %d nodes" % (size / 1048576.0, count))
    t = {name: r["seconds"] for name, r in results.items()}
    print("load / raw read:  %.1fx" % (t["ozm_load"] / t["raw_read"]))
    print("save / raw write: %.1fx" % (t["ozm_save"] / t["raw_write"]))
    print("version 6 / version 7: save %.2fx   load %.2fx   (version-6 load / its raw read %.1fx)"
          % (t["ozm6_save"] / t["ozm_save"], t["ozm6_load"] / t["ozm_load"], t["ozm6_load"] / t["raw6_read"]))
    if have_usd:
        print("usd save / ozm save: %.2fx   usd load / ozm load: %.2fx"
              % (t["usd_save"] / t["ozm_save"], t["usd_load"] / t["ozm_load"]))
        print("usd save / version-6 save: %.2fx   usd load / version-6 load: %.2fx"
              % (t["usd_save"] / t["ozm6_save"], t["usd_load"] / t["ozm6_load"]))
    else:
        print("usd-core (pxr) not installed: no comparison")


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        main()
