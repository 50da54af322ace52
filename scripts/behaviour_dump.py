"""Dumps what the SDK does with every file we hold, so that two builds can be
compared: a restructuring must leave this output unchanged.

    python3 scripts/behaviour_dump.py OUT [--assimp] [--only SUBSTRING]
    PYTHONPATH=build/dev/python python3 scripts/behaviour_dump.py OUT2
    diff -rq OUT OUT2

For each file of tests/data, of the fuzz corpora (each folder read as the
format it fuzzes) and, with --assimp, of Debian's assimp-testmodels, it
writes under OUT:
  - import.txt: the import's answer and status text, then every object the
    scene reaches with its flags, connections and properties;
  - one file per writer the registry holds, exported from that scene, and
    export.txt with each export's answer and status text.
The clock is pinned (the script runs itself again with a small preload
library), so headers and dates do not differ between runs. Run the two
builds one after the other from the same checkout: the folder files are
exported to is named in what the writers write, and is masked."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PINNED = 1700000000

CLOCK_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>
static int (*real_clock_gettime)(clockid_t, struct timespec*);
int clock_gettime(clockid_t id, struct timespec* ts)
{
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
        ts->tv_sec = %d;
        ts->tv_nsec = 0;
        return 0;
    }
    if (!real_clock_gettime) real_clock_gettime = dlsym(RTLD_NEXT, "clock_gettime");
    return real_clock_gettime(id, ts);
}
time_t time(time_t* t)
{
    if (t) *t = %d;
    return %d;
}
/* std::chrono::system_clock::now(), which libstdc++ answers without clock_gettime. */
long long _ZNSt6chrono3_V212system_clock3nowEv(void)
{
    return %dLL * 1000000000LL;
}
int gettimeofday(struct timeval* tv, void* zone)
{
    (void)zone;
    tv->tv_sec = %d;
    tv->tv_usec = 0;
    return 0;
}
""" % (PINNED, PINNED, PINNED, PINNED, PINNED)

# Fuzz corpus folders whose seeds are whole files of one format.
CORPUS_FORMATS = {
    "alembic": "abc",
    "aoa": "aoa",
    "bvh": "bvh",
    "c3d": "c3d",
    "collada": "dae",
    "dxf": "dxf",
    "ftk3ds": "3ds",
    "reader_3ds": "3ds",
    "htr": "htr",
    "trc": "trc",
    "obj_reader": "obj",
    "native_scene": "ozm",
    "native_text": "ozm",
    "native_record": "ozm",
    "zip": "zip",
}


def relaunch_with_pinned_clock():
    if os.environ.get("OZM_BEHAVIOUR_PINNED") == "1":
        return
    folder = Path(tempfile.mkdtemp(prefix="ozm-clock-"))
    source = folder / "clock.c"
    source.write_text(CLOCK_SHIM)
    library = folder / "libclock.so"
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", str(library), str(source), "-ldl"], check=True)
    env = dict(os.environ, OZM_BEHAVIOUR_PINNED="1", LD_PRELOAD=str(library))
    code = subprocess.call([sys.executable, *sys.argv], env=env)
    shutil.rmtree(folder, ignore_errors=True)
    raise SystemExit(code)


def inputs(use_assimp, registry):
    """(name under OUT, path, extension) for every file a reader may take."""
    def readable(ext):
        return ext and registry.FindReaderIDByExtension(ext) >= 0

    found = []
    for path in sorted((ROOT / "tests/data").rglob("*")):
        ext = path.suffix.lstrip(".").lower()
        if path.is_file() and readable(ext):
            found.append(("data/" + str(path.relative_to(ROOT / "tests/data")), path, ext))
    for folder, ext in sorted(CORPUS_FORMATS.items()):
        for path in sorted((ROOT / "fuzz/corpus" / folder).glob("*")):
            if path.is_file():
                found.append((f"corpus/{folder}/{path.name}", path, ext))
    if use_assimp:
        models = Path("/usr/share/assimp/models")
        for path in sorted(models.rglob("*")):
            ext = path.suffix.lstrip(".").lower()
            if path.is_file() and ext in ("dae", "obj", "dxf", "3ds", "bvh"):
                found.append(("assimp/" + str(path.relative_to(models)), path, ext))
    return found


def masked(text, stage):
    return text.replace(str(stage), "<stage>").replace(str(ROOT), "<root>")


def scene_text(scene, scene_kinds):
    """The snapshot with objects in a stable order (it keys them by address)."""
    entries = [json.dumps(entry, sort_keys=True, default=repr) for entry in scene_kinds.snapshot(scene).values()]
    return "\n".join(sorted(entries))


def dump_one(ozm, scene_kinds, name, path, ext, out, stage):
    target = out / name
    target.mkdir(parents=True, exist_ok=True)
    manager = ozm.OzmManager.Create()
    try:
        settings = ozm.OzmIOSettings.Create(manager, "IOSRoot")
        registry = manager.GetIOPluginRegistry()
        source = path
        # Native files extract their media beside themselves: read a copy.
        if path.suffix.lstrip(".").lower() != ext or ext == "ozm":
            source = stage / ("input." + ext)
            shutil.copyfile(path, source)
        scene = ozm.OzmScene.Create(manager, "Scene")
        importer = ozm.OzmImporter.Create(manager, "")
        ok = bool(importer.Initialize(str(source), -1, settings)) and bool(importer.Import(scene))
        status = importer.GetStatus()
        lines = [f"import {ok} {status.GetCode()} {masked(str(status.GetErrorString()), stage)}"]
        importer.Destroy()
        if not ok:
            (target / "import.txt").write_text("\n".join(lines) + "\n")
            return
        lines.append(masked(scene_text(scene, scene_kinds), stage))
        (target / "import.txt").write_text("\n".join(lines) + "\n")

        answers = []
        for writer in range(registry.GetWriterFormatCount()):
            wext = str(registry.GetWriterFormatExtension(writer))
            written = stage / f"w{writer}.{wext}"
            exporter = ozm.OzmExporter.Create(manager, "")
            ok = bool(exporter.Initialize(str(written), writer, settings)) and bool(exporter.Export(scene))
            status = exporter.GetStatus()
            answers.append(f"{writer} {ok} {status.GetCode()} {masked(str(status.GetErrorString()), stage)}")
            exporter.Destroy()
            if ok and "encrypted" in str(registry.GetWriterFormatDescription(writer)):
                # A few cipher blocks of a version-6 encrypted file differ from
                # run to run: compare what reads back instead of its bytes.
                reread = ozm.OzmScene.Create(manager, "Reread")
                importer = ozm.OzmImporter.Create(manager, "")
                back = bool(importer.Initialize(str(written), -1, settings)) and bool(importer.Import(reread))
                text = f"reread {back} {masked(str(importer.GetStatus().GetErrorString()), stage)}\n"
                (target / f"w{writer}.reread.txt").write_text(text + masked(scene_text(reread, scene_kinds), stage) + "\n")
                importer.Destroy()
                reread.Destroy()
                written.unlink()
            for produced in sorted(stage.glob(f"w{writer}.*")) + sorted(stage.glob(f"w{writer}_*")):
                data = produced.read_bytes().replace(str(stage).encode(), b"X" * len(str(stage)))
                (target / produced.name).write_bytes(data)
                produced.unlink() if produced.is_file() else shutil.rmtree(produced)
        (target / "export.txt").write_text("\n".join(answers) + "\n")
    finally:
        manager.Destroy()
        for left in stage.iterdir():
            left.unlink() if left.is_file() else shutil.rmtree(left)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", type=Path)
    parser.add_argument("--assimp", action="store_true", help="also Debian's assimp-testmodels")
    parser.add_argument("--only", default="", help="only inputs whose name holds this text")
    args = parser.parse_args()
    args.out = args.out.resolve()
    relaunch_with_pinned_clock()

    sys.path.insert(0, str(ROOT / "tests/python"))
    import ozm
    import scene_kinds

    def label(obj):
        # Names read from hostile files need not be UTF-8.
        if obj is None:
            return None
        try:
            name = repr(obj.GetName())
        except UnicodeDecodeError as error:
            name = "undecodable " + repr(error.object)
        return f"{obj.GetClassId().GetName()} {name}"

    scene_kinds.label = label
    value_of = scene_kinds.value_of

    def blob_bytes(prop):
        # A blob reads as (size, pointer): keep its bytes, not its address.
        value = value_of(prop)
        if prop.GetPropertyDataType().GetType() == ozm.EOzmType.eOzmBlob:
            size, data = value
            return (size, data.asstring(size).hex() if size else "")
        return value

    scene_kinds.value_of = blob_bytes

    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "module.txt").write_text(ozm.__file__ + "\n")
    probe = ozm.OzmManager.Create()
    found = inputs(args.assimp, probe.GetIOPluginRegistry())
    probe.Destroy()
    # Same length on every run, so a masked path keeps binary layouts alike.
    stage = Path(tempfile.mkdtemp(prefix="ozm-bd-", dir="/tmp"))
    # Writers store some paths relative to the working folder: run from the stage so that
    # dumps made from different checkouts compare alike.
    os.chdir(stage)
    try:
        for name, path, ext in found:
            if args.only in name:
                print(name, flush=True)
                dump_one(ozm, scene_kinds, name, path, ext, args.out, stage)
    finally:
        shutil.rmtree(stage, ignore_errors=True)
    print(f"{len(found)} inputs dumped into {args.out} with {ozm.__file__}")


if __name__ == "__main__":
    main()
