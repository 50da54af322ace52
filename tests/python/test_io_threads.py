"""Imports and exports on several threads at once, one manager each: every
blocking call keeps the interpreter lock, so they run one after the other
and end with the answers one thread alone gets, while another thread
destroys importers beside them, some of them with a non-blocking import
still running. A deadlock ends the child process that runs them with
every thread's stack."""

import json
import os
import struct
import sys
import zipfile

from child_process import run_child

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from abc_writer import Archive  # noqa: E402

BVH = (
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n  JOINT Arm\n  {\n    OFFSET 0 5 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 3 0\n    }\n  }\n}\nMOTION\nFrames: 3\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0 0 0 0\n1 2 3 10 20 30 5 0 0\n2 4 6 20 40 60 10 0 0\n"
)
MCD = "frames = 2 markers = 2 Hz = 30\n1 2 3\n4 5 6\n0 0 0\n7 8 9\n"
OBJ = "o quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"


def chunk(tag, body):
    return struct.pack("<HI", tag, 6 + len(body)) + body


def quads_3ds(count):
    """A .3ds file of count meshes of two triangles each, in two smoothing
    groups."""
    points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    faces = [(0, 1, 2, 7), (0, 2, 3, 7)]
    faces_chunk = chunk(0x4120, struct.pack("<H", 2) + b"".join(struct.pack("<4H", *f) for f in faces)
                        + chunk(0x4150, struct.pack("<2I", 1, 2)))
    mesh = chunk(0x4100, chunk(0x4110, struct.pack("<H", 4) + b"".join(struct.pack("<3f", *p) for p in points))
                 + faces_chunk)
    objects = b"".join(chunk(0x4000, b"quad%d\0" % i + mesh) for i in range(count))
    data = chunk(0x3D3D, chunk(0x3D3E, struct.pack("<I", 3)) + chunk(0x0100, struct.pack("<f", 1.0)) + objects)
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + data)


def sources(folder):
    """One file of each kind that only some readers read: a skeleton, markers,
    a mesh in text and in a binary toolkit file, an archive and an Alembic
    archive. The writers' formats come from exporting what these import."""
    (folder / "walk.bvh").write_text(BVH)
    (folder / "take.mcd").write_text(MCD)
    (folder / "quad.obj").write_text(OBJ)
    (folder / "quads.3ds").write_bytes(quads_3ds(20))
    with zipfile.ZipFile(folder / "zipped.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("run.bvh", BVH)
    alembic = Archive()
    alembic.top.xform("Box", [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]]).polymesh(
        "Shape", [[0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]], [0, 1, 2, 3], [4])
    alembic.write(folder / "box.abc")
    # The .3ds file first: the threads start on it together.
    return sorted((str(path) for path in folder.iterdir()), key=lambda path: (not path.endswith(".3ds"), path))


# The child: a serial pass gives the answers, then threads repeat it while
# another destroys importers of .3ds imports, blocking ones among the
# others' work and running non-blocking ones. The object model is used from
# one thread at a time and a running non-blocking import counts as that
# thread: the gate keeps the others out of the SDK meanwhile, leaving them
# waiting for the gate, the interpreter lock or both.
SCRIPT = """
import contextlib, faulthandler, json, os, sys, threading

faulthandler.dump_traceback_later({watchdog}, exit=True)
SOURCES = {sources}
OUT = {out}


class Gate:
    # Blocking work goes in side by side; a non-blocking import goes alone.
    def __init__(self):
        self.changed = threading.Condition()
        self.inside = 0
        self.alone = False
        self.waiting = 0

    @contextlib.contextmanager
    def shared(self):
        with self.changed:
            self.changed.wait_for(lambda: not self.alone and not self.waiting)
            self.inside += 1
        try:
            yield
        finally:
            with self.changed:
                self.inside -= 1
                self.changed.notify_all()

    @contextlib.contextmanager
    def alone_inside(self):
        with self.changed:
            self.waiting += 1
            self.changed.wait_for(lambda: not self.alone and not self.inside)
            self.waiting -= 1
            self.alone = True
        try:
            yield
        finally:
            with self.changed:
                self.alone = False
                self.changed.notify_all()


gate = Gate()


def count_nodes(node):
    return 1 + sum(count_nodes(node.GetChild(i)) for i in range(node.GetChildCount()))


def read(manager, path, folder):
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    importer.SetEmbeddingExtractionFolder(folder)
    ok = importer.Initialize(path) and importer.Import(scene)
    importer.Destroy()
    return scene, (count_nodes(scene.GetRootNode()) if ok else -1)


# The motion writers write the nodes selected, a few frames of them.
def settings_of(manager):
    settings = OzmIOSettings.Create(manager, "")
    settings.SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3)
    return settings


def pass_through(tag):
    folder = os.path.join(OUT, tag)
    os.makedirs(folder)
    with gate.shared():
        manager = OzmManager.Create()
        registry = manager.GetIOPluginRegistry()
    answers = {{"read": {{}}, "written": {{}}}}
    for source in SOURCES:
        # Five in a row, as a script converting a folder would.
        for _ in range(5):
            with gate.shared():
                scene, nodes = read(manager, source, folder)
                scene.Destroy()
        with gate.shared():
            scene, nodes = read(manager, source, folder)
            for i in range(scene.GetNodeCount()):
                scene.GetNode(i).SetSelected(True)
            settings = settings_of(manager)
        answers["read"][os.path.basename(source)] = nodes
        for writer in range(registry.GetWriterFormatCount()):
            with gate.shared():
                extension = registry.GetWriterFormatExtension(writer)
                path = os.path.join(folder, "%s.%d.%s" % (os.path.basename(source), writer, extension))
                exporter = OzmExporter.Create(manager, "")
                wrote = exporter.Initialize(path, writer, settings) and exporter.Export(scene)
                exporter.Destroy()
                back, nodes = read(manager, path, folder) if wrote else (None, -1)
                if back is not None:
                    back.Destroy()
            answers["written"]["%s %d" % (os.path.basename(source), writer)] = [extension, wrote, nodes]
        with gate.shared():
            scene.Destroy()
    with gate.shared():
        manager.Destroy()
    return answers


def destroy_importers(stop, started):
    with gate.shared():
        manager = OzmManager.Create()
    tds = [source for source in SOURCES if source.endswith(".3ds")][0]
    turn = 0
    # A pause between turns lets the others through the gate.
    while not stop.wait(0.005):
        turn += 1
        non_blocking = turn % 2 == 1
        with gate.alone_inside() if non_blocking else gate.shared():
            scene = OzmScene.Create(manager, "")
            importer = OzmImporter.Create(manager, "")
            if importer.Initialize(tds) and (not non_blocking or importer.Import(scene, True)):
                started[non_blocking] += 1
            # Waits for a running import, letting the interpreter lock go.
            importer.Destroy()
            scene.Destroy()
    with gate.shared():
        manager.Destroy()


serial = pass_through("serial")
threaded, failures = {{}}, []


start = threading.Barrier({threads} + 1)


def worker(tag):
    try:
        start.wait()
        threaded[tag] = pass_through(tag)
    except BaseException as error:
        failures.append(repr(error))


stop, started = threading.Event(), [0, 0]
destroyer = threading.Thread(target=destroy_importers, args=(stop, started))
destroyer.start()
threads = [threading.Thread(target=worker, args=("t%d" % i,)) for i in range({threads})]
for thread in threads:
    thread.start()
start.wait()
for thread in threads:
    thread.join()
stop.set()
destroyer.join()
print(json.dumps({{"serial": serial, "threaded": threaded, "failures": failures, "started": started}}))
"""


def test_imports_and_exports_on_threads_end_as_one_thread_alone(tmp_path):
    source_folder = tmp_path / "sources"
    source_folder.mkdir()
    files = sources(source_folder)
    threads = 4
    script = SCRIPT.format(watchdog=240, sources=repr(files), out=repr(str(tmp_path / "out")), threads=threads)
    result = run_child(script, timeout=300)
    assert result.returncode == 0, result.stderr[-6000:]
    report = json.loads(result.stdout.strip().splitlines()[-1])
    assert report["failures"] == []
    serial = report["serial"]
    # Every source imports, and every writer writes something that reads back.
    for source in files:
        assert serial["read"][os.path.basename(source)] > 1, source
    # An AMC motion reads only onto its skeleton, imported before it.
    writers = {extension for extension, _, _ in serial["written"].values()}
    written = {extension for extension, wrote, _ in serial["written"].values() if wrote}
    read_back = {extension for extension, wrote, nodes in serial["written"].values() if wrote and nodes > 1}
    assert len(writers) > 10 and written == writers and read_back == writers - {"amc"}
    assert sorted(report["threaded"]) == ["t%d" % i for i in range(threads)]
    for tag, answers in report["threaded"].items():
        assert answers == serial, tag
    # Importers destroyed after a blocking Initialize, and while their
    # non-blocking imports ran.
    assert min(report["started"]) > 0
