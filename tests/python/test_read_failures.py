"""Imports that fail, or find nothing, say so, reader by reader.

Every reader meets the same inputs: a path that names nothing, a folder, a
file the process may not read, an empty file, a file cut in half and a file
of another format. A failure keeps the reader's own text at the start of
the status (callers compare it), then names the file and what stopped the
read: the system's reason, or the line (text formats) or byte (binary
formats) where reading stopped. A reader that finds nothing of its format
in a file succeeds with a warning naming the file. Whatever happens, the
scene the import was to fill keeps everything it held.
"""

import os
import re
import struct
import tempfile

import pytest

import ozm
from child_process import in_child_process

SUCCESS = ozm.OzmStatus.EStatusCode.eSuccess
FAILURE = ozm.OzmStatus.EStatusCode.eFailure
INVALID_FILE = ozm.OzmStatus.EStatusCode.eInvalidFile

CORRUPTED = "File is corrupted (or invalid)"
NOT_OPENED = "File not opened"
# The native factory makes no reader for a file that no version's reader
# opens.
NATIVE_NOT_OPENED = "None of the registered readers can process the file"

# ---- Sample files ---------------------------------------------------------------------------

BVH = (
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0\n1 2 3 10 20 30\n"
)
HTR = """[Header]
FileType htr
DataType HTRS
NumSegments 2
NumFrames 3
DataFrameRate 30
EulerRotationOrder ZYX
CalibrationUnits mm
RotationUnits Degrees
BoneLengthAxis Y
ScaleFactor 1.0
[SegmentNames&Hierarchy]
Hips\tGLOBAL
Arm\tHips
[BasePosition]
Hips\t0\t900\t0\t0\t0\t0\t100
Arm\t0\t100\t0\t0\t0\t90\t50
[Hips]
1 0 0 0 0 0 0 1.0
2 10 0 0 0 0 0 1.0
3 20 0 0 0 0 0 1.0
[Arm]
1 0 0 0 0 0 0 1.0
2 0 0 0 0 0 45 1.0
3 0 0 0 0 0 90 1.0
[EndOfFile]
"""
MARKERS = "frames = 2 markers = 2 Hz = 30\n1 2 3\n4 5 6\n0 0 0\n7 8 9\n"
OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n"
DXF = (
    "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nF\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
    "13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n"
)
MOTION_DATA = os.path.join(os.path.dirname(__file__), "..", "data", "motion")


def chunk_3ds(tag, payload):
    return struct.pack("<HI", tag, 6 + len(payload)) + payload


def three_ds():
    """One triangle: main chunk, version, the editor's object with its
    points and faces."""
    points = chunk_3ds(0x4110, struct.pack("<H", 3) + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0))
    faces = chunk_3ds(0x4120, struct.pack("<H", 1) + struct.pack("<4H", 0, 1, 2, 0))
    named = chunk_3ds(0x4000, b"tri\0" + chunk_3ds(0x4100, points + faces))
    editor = chunk_3ds(0x3D3D, chunk_3ds(0x3D3E, struct.pack("<I", 3)) + named)
    return chunk_3ds(0x4D4D, chunk_3ds(0x0002, struct.pack("<I", 3)) + editor)


def held_scene(manager):
    """What an import is to fill: two nodes, each with a mesh and a material."""
    scene = ozm.OzmScene.Create(manager, "")
    for name in ("Left", "Right"):
        node = ozm.OzmNode.Create(scene, name)
        scene.GetRootNode().AddChild(node)
        mesh = ozm.OzmMesh.Create(scene, name + "Mesh")
        mesh.InitControlPoints(3)
        for k, point in enumerate([(0, 0, 0), (1, 0, 0), (0, 1, 0)]):
            mesh.SetControlPointAt(ozm.OzmVector4(*point), k)
        mesh.BeginPolygon()
        for k in range(3):
            mesh.AddPolygon(k)
        mesh.EndPolygon()
        node.SetNodeAttribute(mesh)
        node.AddMaterial(ozm.OzmSurfacePhong.Create(scene, name + "Mat"))
    return scene


def export(manager, scene, path, extension, settings=None):
    registry = manager.GetIOPluginRegistry()
    writer = 0 if extension == "ozm" else registry.FindWriterIDByExtension(extension)
    exporter = ozm.OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer, settings), exporter.GetStatus().GetErrorString()
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()


def marker_file(manager, folder, extension):
    """TRC and C3D as our writers write the two markers of MARKERS."""
    source = folder / "markers.mcd"
    source.write_text(MARKERS)
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(str(source), -1, ozm.OzmIOSettings.Create(manager, "")) and importer.Import(scene)
    reference = scene.GetRootNode().GetChild(0)
    for k in range(reference.GetChildCount()):
        reference.GetChild(k).SetSelected(True)
    settings = ozm.OzmIOSettings.Create(manager, "")
    settings.SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 2)
    path = folder / ("sample." + extension)
    export(manager, scene, path, extension, settings)
    return path.read_bytes()


def written(extension):
    def make(manager, folder):
        path = folder / ("sample." + extension)
        scene = held_scene(manager)
        scene.GetRootNode().AddChild(ozm.OzmNode.Create(scene, "Written"))
        export(manager, scene, path, extension)
        return path.read_bytes()

    return make


def text(content):
    return lambda manager, folder: content.encode()


def data_file(name):
    return lambda manager, folder: open(os.path.join(MOTION_DATA, name), "rb").read()


def import_asf_first(manager, folder, settings, scene):
    """An AMC motion animates the skeleton its ASF file gave."""
    path = folder / "skeleton.asf"
    path.write_bytes(open(os.path.join(MOTION_DATA, "tester.asf"), "rb").read())
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    importer.Destroy()


# ---- What each reader says ------------------------------------------------------------------


class Fails:
    """The import fails with code and a text that starts with start, names
    the file and, with place, where reading stopped ("line", "byte")."""

    def __init__(self, code, start, place=None, at_open=False):
        self.code, self.start, self.place, self.at_open = code, start, place, at_open


class Warns:
    """The import succeeds with a warning that starts with start and names
    the file."""

    def __init__(self, start):
        self.start = start


class Succeeds:
    """The import succeeds as the format allows (a text file cut between
    records reads as a shorter whole)."""


NOTHING_OBJ = Warns("Nothing in the file was read as OBJ")


class Reader:
    def __init__(self, extension, sample, opened=NOT_OPENED, empty=None, cut=None, other=None, set_up=None):
        self.extension, self.sample, self.opened, self.set_up = extension, sample, opened, set_up
        self.outcomes = {"empty": empty, "cut": cut, "other": other}


def corrupt(place, code=FAILURE):
    return Fails(code, CORRUPTED, place)


READERS = [
    Reader("bvh", text(BVH), empty=corrupt(None), cut=corrupt("line"), other=corrupt("line")),
    Reader("htr", text(HTR), empty=corrupt(None), cut=corrupt("line"), other=corrupt("line")),
    Reader("trc", lambda m, f: marker_file(m, f, "trc"), empty=corrupt(None), cut=corrupt("line"),
           other=corrupt("line")),
    Reader("asf", data_file("tester.asf"), empty=corrupt(None, INVALID_FILE), cut=corrupt("line", INVALID_FILE),
           other=corrupt("line", INVALID_FILE)),
    Reader("amc", data_file("tester.amc"), set_up=import_asf_first,
           empty=Warns("Nothing in the file was read as AMC motion"),
           cut=Warns("Values missing, the file may be cut short"),
           other=Fails(INVALID_FILE, "File is corrupted", "line")),
    Reader("aoa", text(MARKERS), empty=corrupt(None), cut=corrupt("line"), other=corrupt("line")),
    Reader("mcd", text(MARKERS), empty=corrupt(None), cut=corrupt("line"), other=corrupt("line")),
    Reader("dxf", text(DXF), empty=corrupt("line"), cut=corrupt("line"), other=corrupt("line")),
    Reader("c3d", lambda m, f: marker_file(m, f, "c3d"), empty=corrupt("byte"), cut=corrupt("byte"),
           other=corrupt("byte")),
    Reader("obj", text(OBJ), empty=NOTHING_OBJ, cut=Succeeds(), other=NOTHING_OBJ),
    Reader("3ds", lambda m, f: three_ds(), empty=Fails(FAILURE, "3DS-ERR_CREATING_DATABASE", "byte"),
           cut=Fails(FAILURE, "3DS-ERR_CREATING_DATABASE", "byte"), other=corrupt("byte")),
    Reader("dae", written("dae"), empty=Fails(FAILURE, "Unable to parse xml/dae file", "line", at_open=True),
           cut=Fails(FAILURE, "Unable to parse xml/dae file", "line", at_open=True),
           other=Fails(FAILURE, "Unable to parse xml/dae file", "line", at_open=True)),
    Reader("ozm", written("ozm"), opened=NATIVE_NOT_OPENED,
           empty=Fails(FAILURE, NATIVE_NOT_OPENED, at_open=True),
           cut=Fails(INVALID_FILE, "File is corrupted: 'cut.ozm'"),
           other=Fails(FAILURE, NATIVE_NOT_OPENED, at_open=True)),
]

# Content of another format: Collada text, or OBJ text in a Collada file.
COLLADA_TEXT = ('<?xml version="1.0"?>\n<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" '
                'version="1.4.1">\n<asset><unit meter="0.01"/></asset>\n</COLLADA>\n').encode()


def content_for(case, reader, sample):
    if case == "empty":
        return b""
    if case == "cut":
        return sample[: len(sample) // 2]
    return OBJ.encode() if reader.extension == "dae" else COLLADA_TEXT


def held(scene):
    names = [scene.GetNode(i).GetName() for i in range(scene.GetNodeCount())]
    return names, scene.GetGeometryCount(), scene.GetMaterialCount(), scene.GetSrcObjectCount()


def scene_size(kept):
    return len(kept[0]) + kept[1] + kept[2] + kept[3]


def run_import(manager, reader, folder, path):
    settings = ozm.OzmIOSettings.Create(manager, "")
    scene = held_scene(manager)
    if reader.set_up:
        reader.set_up(manager, folder, settings, scene)
    before = held(scene)
    importer = ozm.OzmImporter.Create(manager, "")
    opened = importer.Initialize(str(path), -1, settings)
    ok = opened and importer.Import(scene)
    status = importer.GetStatus()
    result = opened, ok, status.GetCode(), status.GetErrorString(), before, held(scene)
    importer.Destroy()
    return result


def check_scene_kept(reader, before, after):
    names_before, geometries, materials, members = before
    names_after = after[0]
    # Nodes a failed motion or DXF read left behind may stay; nothing held goes.
    assert [name for name in names_after if name in names_before] == names_before
    assert after[1] >= geometries and after[2] >= materials and after[3] >= members
    if reader.extension == "ozm":
        assert after == before


def check_open_failure(reader, path, result, reason):
    opened, ok, code, message, before, after = result
    assert not opened and not ok
    assert code == FAILURE
    assert message.startswith(reader.opened), message
    assert str(path) in message and message.endswith(reason), message
    check_scene_kept(reader, before, after)


CASES = ["missing", "folder", "unreadable", "empty", "cut", "other"]


@pytest.fixture(scope="module")
def folder_and_samples():
    """One folder every user may enter (the unreadable case runs as another
    user when the tests run as root), and each reader's sample in it."""
    folder = tempfile.mkdtemp(prefix="ozm-read-failures-")
    os.chmod(folder, 0o755)
    import pathlib

    folder = pathlib.Path(folder)
    manager = ozm.OzmManager.Create()
    samples = {reader.extension: reader.sample(manager, folder) for reader in READERS}
    manager.Destroy()
    yield folder, samples
    for root, dirs, files in os.walk(folder, topdown=False):
        for name in files:
            os.remove(os.path.join(root, name))
        for name in dirs:
            os.rmdir(os.path.join(root, name))
    os.rmdir(folder)


def test_every_sample_imports_without_a_word(folder_and_samples, manager):
    """The inputs below break these files: whole, each reads cleanly."""
    folder, samples = folder_and_samples
    for reader in READERS:
        path = folder / ("whole." + reader.extension)
        path.write_bytes(samples[reader.extension])
        opened, ok, code, message, before, after = run_import(manager, reader, folder, path)
        assert opened and ok and code == SUCCESS and message == "", (reader.extension, message)
        assert scene_size(after) > scene_size(before), reader.extension


def as_other_user(body):
    """Runs body in a child that is not root (root reads any file)."""

    @in_child_process
    def child():
        if os.geteuid() == 0:
            os.setegid(65534)
            os.seteuid(65534)
        body()

    child()


@pytest.mark.parametrize("case", CASES)
@pytest.mark.parametrize("reader", READERS, ids=[r.extension for r in READERS])
def test_failed_or_empty_read_says_so(folder_and_samples, manager, reader, case):
    folder, samples = folder_and_samples
    path = folder / ("%s.%s" % (case, reader.extension))
    if case == "missing":
        check_open_failure(reader, path, run_import(manager, reader, folder, path), "No such file or directory")
        return
    if case == "folder":
        path.mkdir(exist_ok=True)
        check_open_failure(reader, path, run_import(manager, reader, folder, path), "Is a directory")
        return
    if case == "unreadable":
        path.write_bytes(samples[reader.extension])
        os.chmod(path, 0)
        # The ASF an AMC import reads first must stay readable to the child.
        if reader.set_up:
            (folder / "skeleton.asf").write_bytes(open(os.path.join(MOTION_DATA, "tester.asf"), "rb").read())
            os.chmod(folder / "skeleton.asf", 0o666)
        as_other_user(lambda: check_open_failure(reader, path, run_import(manager, reader, folder, path),
                                                 "Permission denied"))
        return

    path.write_bytes(content_for(case, reader, samples[reader.extension]))
    expected = reader.outcomes[case]
    opened, ok, code, message, before, after = run_import(manager, reader, folder, path)
    check_scene_kept(reader, before, after)
    if isinstance(expected, Succeeds):
        assert ok and code == SUCCESS, message
        return
    if isinstance(expected, Warns):
        assert ok and code == SUCCESS, message
        assert message.startswith(expected.start) and str(path) in message, message
        return
    assert not ok, message
    assert opened != expected.at_open, message
    assert code == expected.code, message
    assert message.startswith(expected.start), message
    assert str(path) in message, message
    if expected.place == "line":
        assert re.search(re.escape(str(path)) + r":\d+", message), message
    elif expected.place == "byte":
        assert re.search(re.escape(str(path)) + r": byte \d+", message), message
    if case == "empty" and expected.place is None:
        assert message.endswith("the file is empty"), message


def test_failed_native_imports_keep_the_scene(manager, tmp_path):
    """A native file refused part way, for its content or its password,
    leaves the scene holding the same objects it held."""
    scene = held_scene(manager)
    locked = tmp_path / "locked.ozm"
    settings = ozm.OzmIOSettings.Create(manager, "export")
    settings.SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", True)
    settings.SetStringProp("Export|AdvOptGrp|Ozm|Password", "secret")
    export(manager, held_scene(manager), locked, "ozm", settings)
    cut = tmp_path / "cut.ozm"
    export(manager, held_scene(manager), cut, "ozm")
    cut.write_bytes(cut.read_bytes()[:-100])

    left = scene.GetRootNode().GetChild(0)
    material = left.GetMaterial(0)
    for path, code, start in [(locked, ozm.OzmStatus.EStatusCode.ePasswordError, "Wrong password"),
                              (cut, INVALID_FILE, "File is corrupted")]:
        read = ozm.OzmIOSettings.Create(manager, "import")
        read.SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", "wrong")
        importer = ozm.OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, read)
        assert not importer.Import(scene)
        status = importer.GetStatus()
        assert status.GetCode() == code and status.GetErrorString().startswith(start), status.GetErrorString()
        assert str(path) in status.GetErrorString()
        importer.Destroy()
        assert held(scene)[:3] == (["RootNode", "Left", "Right"], 2, 2)
        assert scene.GetRootNode().GetChild(0) is left and left.GetMaterial(0) is material


# Where a text native file is cut: a text file has no footer, so a cut where
# a section begins would read as a whole file. (cut before, warning after
# "File 'cut.ozm' ")
TEXT_CUTS = {
    "whole": (None, None),
    "inside Objects": ("Objects:  {", "is truncated: a block runs to the end of the file without its closing brace"),
    "where Connections begin": ("; Object connections", "may be truncated: it ends after its Objects section"),
    "where Takes begin": (";Takes section", "may be truncated: it ends after its Connections section"),
}


@pytest.mark.parametrize("cut", TEXT_CUTS)
def test_text_native_file_cut_anywhere_says_so(manager, tmp_path, cut):
    whole = tmp_path / "whole.ozm"
    export_text = ozm.OzmExporter.Create(manager, "")
    assert export_text.Initialize(str(whole), 1) and export_text.Export(held_scene(manager))
    text = whole.read_text()
    marker, warning = TEXT_CUTS[cut]
    path = tmp_path / "cut.ozm"
    path.write_text(text if marker is None else text[: text.index(marker) + (40 if cut == "inside Objects" else 0)])
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)) and importer.Import(scene), importer.GetStatus().GetErrorString()
    message = importer.GetStatus().GetErrorString()
    assert importer.GetStatus().GetCode() == SUCCESS
    if warning is None:
        assert message == ""
    else:
        assert message.startswith("File 'cut.ozm' " + warning), message


def collada_with(mesh_primitives, node_children):
    return ('<?xml version="1.0"?><COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">'
            '<library_geometries><geometry id="strips" name="strips"><mesh>'
            '<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array><technique_common>'
            '<accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>'
            '<param name="Z" type="float"/></accessor></technique_common></source>'
            '<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>' + mesh_primitives +
            '</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id="s">'
            '<node id="n" name="n"><instance_geometry url="#strips"/>' + node_children + '</node>'
            '</visual_scene></library_visual_scenes><scene><instance_visual_scene url="#s"/></scene></COLLADA>')


STRIP = '<{0} count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></{0}>'
LEFT_OUT = {
    "tristrips": (STRIP.format("tristrips"), "", ['<tristrips> in geometry "strips" is not supported and was skipped']),
    "trifans": (STRIP.format("trifans"), "", ['<trifans> in geometry "strips" is not supported and was skipped']),
    "instance of nothing": ("", '<instance_node url="#nowhere"/>',
                            ['<instance_node> of "nowhere" was skipped: no <node> has that ID']),
    "instance in another file": ("", '<instance_node url="other.dae#arm"/>',
                                 ['<instance_node> of "other.dae#arm" was skipped: it names another file']),
}


@pytest.mark.parametrize("case", LEFT_OUT)
def test_collada_content_left_out_is_told(manager, tmp_path, case):
    primitives, children, warnings = LEFT_OUT[case]
    path = tmp_path / "left_out.dae"
    path.write_text(collada_with(primitives, children))
    scene = held_scene(manager)
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)) and importer.Import(scene), importer.GetStatus().GetErrorString()
    assert importer.GetStatus().GetCode() == SUCCESS
    assert importer.GetStatus().GetErrorString().split("; ") == warnings
