"""Exports that cannot be written, through every writer: to a path that is a
folder, into a folder nobody may write, and cut short in the middle by the
file-size limit. Each fails naming the file and the system's reason, and
leaves the previous file as it was, with no empty, partial or stray file
beside it. An export to a path holding a link puts a file of its own in
the link's place and leaves the file the link pointed to alone. The name
GetFileName() reports is the name written."""

import os
import pathlib
import resource
import shutil
import signal
import tempfile

import pytest

import ozm
from child_process import in_child_process
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene
from test_bvh_peers import JOINTS, SOURCE

MOTION = "Export|AdvOptGrp|FileFormat|Motion_Base|"
FRAMES = 1500
NOBODY = 65534

# id, how the writer is chosen (a native form's id or an extension), the
# scene it writes, its text for a file it cannot create and for one it
# cannot write.
OPEN_NATIVE = "Unable to create file '{path}': "
OPEN_TEXT = "File not opened: {path}: "
OPEN_MOTION = 'Cannot open file "{path}" for writing: '
WRITERS = [
    ("native_binary", 0, "ozm", "mesh", OPEN_NATIVE, "out of disk space: {path}: "),
    ("native_ascii", 1, "ozm", "mesh", OPEN_NATIVE, "out of disk space: {path}: "),
    ("native_encrypted", 2, "ozm", "mesh", OPEN_NATIVE, "out of disk space: {path}: "),
    ("collada", "dae", "dae", "mesh", OPEN_TEXT, "The file could not be written: {path}: "),
    ("obj", "obj", "obj", "mesh", OPEN_TEXT, "Error writing the file: {path}: "),
    ("dxf", "dxf", "dxf", "mesh", OPEN_TEXT, "Error writing the file: {path}: "),
    ("bvh", "bvh", "bvh", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    ("htr", "htr", "htr", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    # A skeleton alone, small enough to fail only at the final flush.
    ("asf", "asf", "asf", "motion", OPEN_MOTION, "The file could not be written: {path}: "),
    ("amc", "amc", "amc", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    ("trc", "trc", "trc", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    ("aoa", "aoa", "aoa", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    ("mcd", "mcd", "mcd", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
    ("c3d", "c3d", "c3d", "motion", OPEN_MOTION, "Cannot write the file: {path}: "),
]


def grid_scene(manager, size=60):
    """A mesh of size x size points in quads, large enough that a writer
    writes it in many pieces."""
    scene = OzmScene.Create(manager, "Scene")
    mesh = OzmMesh.Create(scene, "grid")
    mesh.InitControlPoints(size * size)
    for y in range(size):
        for x in range(size):
            mesh.SetControlPointAt(ozm.OzmVector4(x, y, (x * y) % 7, 1), y * size + x)
    for y in range(size - 1):
        for x in range(size - 1):
            mesh.BeginPolygon()
            for corner in (y * size + x, y * size + x + 1, (y + 1) * size + x + 1, (y + 1) * size + x):
                mesh.AddPolygon(corner)
            mesh.EndPolygon()
    node = OzmNode.Create(scene, "grid")
    node.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(node)
    return scene


def motion_scene(manager, settings, folder):
    """The BVH skeleton with every joint selected (the root for the
    skeleton writers, all as markers) and many frames to write."""
    source = folder / "source.bvh"
    source.write_text(SOURCE)
    scene = OzmScene.Create(manager, "Scene")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(source), -1, settings) and importer.Import(scene)
    importer.Destroy()
    source.unlink()
    for joint in JOINTS:
        scene.GetRootNode().FindChild(joint, True).SetSelected(True)
    settings.SetIntProp(MOTION + "MotionFrameCount", FRAMES)
    settings.SetDoubleProp(MOTION + "MotionFrameRate", 30.0)
    return scene


class Writer:
    """One writer of the table with its scene, in manager."""

    def __init__(self, manager, case, folder):
        self.id, choice, self.extension, kind, self.open_text, self.write_text = case
        self.manager = manager
        self.settings = OzmIOSettings.Create(manager, "settings")
        registry = manager.GetIOPluginRegistry()
        self.format = choice if isinstance(choice, int) else registry.FindWriterIDByExtension(choice)
        assert self.format >= 0
        self.scene = grid_scene(manager) if kind == "mesh" else motion_scene(manager, self.settings, folder)
        self.side = folder / "side"
        self.side.mkdir()
        if self.id == "amc":
            # The AMC writer takes the skeleton an ASF export left in the settings.
            ok, status, _ = self.export(self.side / "skeleton.asf", registry.FindWriterIDByExtension("asf"))
            assert ok, status

    def export(self, path, format=None):
        """(result, status text, GetFileName()) of an export to path."""
        exporter = OzmExporter.Create(self.manager, "")
        chosen = self.format if format is None else format
        ok = exporter.Initialize(str(path), chosen, self.settings) and exporter.Export(self.scene)
        result = ok, exporter.GetStatus().GetErrorString(), str(exporter.GetFileName())
        exporter.Destroy()
        return result


def listing(folder):
    return {name: (folder / name).read_bytes() if (folder / name).is_file() else None
            for name in os.listdir(folder)}


@pytest.fixture(params=WRITERS, ids=[case[0] for case in WRITERS])
def writer(request, manager, tmp_path):
    return Writer(manager, request.param, tmp_path)


def assert_refused(writer, path, before, text, reason):
    ok, status, reported = writer.export(path)
    assert not ok
    assert status.startswith(text.format(path=path)), status
    assert status.endswith(reason), status
    assert listing(path.parent) == before, "the folder holds what it held"
    assert reported == str(path)


def test_a_folder_at_the_path_is_refused(writer, tmp_path):
    target = tmp_path / ("out." + writer.extension)
    target.mkdir()
    (target / "kept.txt").write_text("kept")
    assert_refused(writer, target, listing(tmp_path), writer.open_text, "Is a directory")
    assert listing(target) == {"kept.txt": b"kept"}


@pytest.fixture
def open_folder():
    """A folder every user may enter (pytest's own are its owner's only)."""
    folder = pathlib.Path(tempfile.mkdtemp())
    folder.chmod(0o755)
    yield folder
    for inner, _, _ in os.walk(folder):
        os.chmod(inner, 0o755)
    shutil.rmtree(folder)


def test_a_folder_nobody_may_write_is_refused(writer, open_folder):
    folder = open_folder / "locked"
    folder.mkdir()
    target = folder / ("out." + writer.extension)
    ok, status, _ = writer.export(target)
    assert ok, status
    folder.chmod(0o555)
    before = listing(folder)

    @in_child_process
    def export_without_rights():
        if os.geteuid() == 0:
            # The super-user may write anywhere: write as an ordinary user.
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        assert_refused(writer, target, before, writer.open_text, "Permission denied")

    export_without_rights()
    assert listing(folder) == before


def test_a_write_cut_short_leaves_the_previous_file(writer, tmp_path):
    target = tmp_path / ("out." + writer.extension)
    ok, status, reported = writer.export(target)
    assert ok, status
    assert reported == str(target)
    size = target.stat().st_size
    before = listing(tmp_path)

    @in_child_process
    def export_past_the_limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size // 2, resource.RLIM_INFINITY))
        assert_refused(writer, target, before, writer.write_text, "File too large")

    export_past_the_limit()
    assert listing(tmp_path) == before


def test_a_link_at_the_path_is_replaced_and_never_followed(writer, tmp_path):
    victim = tmp_path / "victim.bin"
    victim.write_bytes(b"not to be overwritten")
    target = tmp_path / ("out." + writer.extension)
    target.symlink_to(victim)
    ok, status, reported = writer.export(target)
    assert ok, status
    assert reported == str(target)
    assert victim.read_bytes() == b"not to be overwritten"
    assert not target.is_symlink() and target.stat().st_size > 1000
    assert sorted(os.listdir(tmp_path)) == sorted([victim.name, target.name, "side"])


# ---- The name written -------------------------------------------------------------

@pytest.mark.parametrize("name, written", [
    ("scene.fbx", "scene.fbx.ozm"),
    ("scene", "scene.ozm"),
    ("outdir", "outdir.ozm"),  # an existing folder: the file goes beside it
    ("scene.OZM", "scene.OZM"),
    ("scene.tmp", "scene.tmp"),
], ids=["other_extension", "no_extension", "folder", "native_extension", "tmp_extension"])
def test_the_name_reported_is_the_name_written(manager, tmp_path, name, written):
    (tmp_path / "outdir").mkdir()
    scene = grid_scene(manager, 2)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(tmp_path / name))  # the writer left to choose
    assert exporter.Export(scene)
    status = exporter.GetStatus()
    assert str(exporter.GetFileName()) == str(tmp_path / written)
    assert (tmp_path / written).is_file()
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eSuccess
    if written == name:
        assert status.GetErrorString() == ""
    else:
        # A warning: success, with the text naming the extension and the file.
        added = written[len(name):]
        assert status.GetErrorString() == (
            f'The extension "{added}" was added to the file name: the file written is "{tmp_path / written}"')
    assert sorted(os.listdir(tmp_path)) == sorted({"outdir", written})
