import os
import stat
import sys

import pytest

import ozm
from ozm import OzmFolder, OzmPathUtils as P, OzmString


@pytest.fixture
def temp_setting():
    yield
    ozm.OzmSetSystemTempPath("")


def test_path_utils_signatures():
    assert P.__doc__.splitlines() == ["OzmPathUtils()", "OzmPathUtils(OzmPathUtils)"]
    expected = {
        "Bind": "Bind(str, str, bool = True) -> OzmString",
        "ChangeExtension": "ChangeExtension(str, str) -> OzmString",
        "Clean": "Clean(str) -> OzmString",
        "Create": "Create(str) -> bool",
        "Delete": "Delete(str) -> bool",
        "Exist": "Exist(str) -> bool",
        "GenerateFileName": "GenerateFileName(str, str) -> OzmString",
        "GetExtensionName": "GetExtensionName(str) -> OzmString",
        "GetFileName": "GetFileName(str, bool = True) -> OzmString",
        "GetFolderName": "GetFolderName(str) -> OzmString",
        "GetRelativeFilePath": "GetRelativeFilePath(str, str) -> OzmString",
        "GetRelativePath": "GetRelativePath(str, str) -> OzmString",
        "IsEmpty": "IsEmpty(str) -> bool",
        "IsRelative": "IsRelative(str) -> bool",
        "Resolve": "Resolve(str) -> OzmString",
    }
    for name, doc in expected.items():
        assert getattr(P, name).__doc__ == doc
    # Static: callable on the class and on a stateless instance alike.
    assert P(P()).Clean("a/../b") == "b"


# The path rules of this system: '/' is written, '\' accepted in input, a
# leading separator makes a path absolute, drive and "\\" paths are foreign
# absolute paths kept as they are.
@pytest.mark.parametrize("call, expected", [
    (lambda: P.Clean("a/./b/../c/"), "a/c"),
    (lambda: P.Clean("a\\b\\..\\c"), "a/c"),
    (lambda: P.Clean("/x/../y"), "/y"),
    (lambda: P.Clean("/.."), ""),
    (lambda: P.Clean("../a/../.."), "../.."),
    (lambda: P.Clean("C:\\a\\..\\b"), "C:\\a\\..\\b"),
    (lambda: P.Clean("\\\\srv\\share\\x"), "\\\\srv\\share\\x"),
    (lambda: P.Clean(None), ""),
    (lambda: P.Bind("a", "b", False), "a/b"),
    (lambda: P.Bind("a/", "b", False), "a/b"),
    (lambda: P.Bind("x", "c:/y", False), "c:/y"),
    (lambda: P.Bind("x", "/y", False), "/y"),
    (lambda: P.Bind("", "x", False), "x"),
    (lambda: P.Bind("r\\s", "..\\t"), "r/t"),
    (lambda: P.Bind(None, "x"), "x"),
    (lambda: P.GetFileName("c:/a/b.txt", False), "b"),
    (lambda: P.GetFileName("C:\\scenes\\tex.png"), "tex.png"),
    (lambda: P.GetFileName("a/b.c.d", False), "b.c"),
    (lambda: P.GetExtensionName("a.b/c"), ""),
    (lambda: P.GetExtensionName("a\\b.FBM"), "FBM"),
    (lambda: P.GetFolderName("file"), ""),
    (lambda: P.GetFolderName("C:\\scenes\\tex.png"), "C:\\scenes"),
    (lambda: P.GetFolderName("/x"), "/"),
    (lambda: P.ChangeExtension("a.txt.txt", ".ozm"), "a.txt.ozm"),
    (lambda: P.ChangeExtension("sub.txt/b.txt", ".ozm"), "sub.txt/b.ozm"),
    (lambda: P.ChangeExtension("dir/b", ".ozm"), "dir/b.ozm"),
    (lambda: P.GetRelativePath("/a/b/", "/a/c/f.txt"), "../c/f.txt"),
    (lambda: P.GetRelativePath("/a/b/", "/a/b/f.txt"), "f.txt"),
    (lambda: P.GetRelativePath("C:\\a\\b\\", "c:\\A\\c\\f.txt"), "../c/f.txt"),
    (lambda: P.GetRelativePath("C:\\a\\", "D:\\x\\f.txt"), "D:\\x\\f.txt"),
    (lambda: P.GetRelativeFilePath("/a/b/", "/a/c/f.txt"), "../c/f.txt"),
    (lambda: P.GetRelativeFilePath("/a/", "C:\\x\\f.txt"), "C:\\x\\f.txt"),
])
def test_path_text(call, expected):
    result = call()
    assert isinstance(result, OzmString)
    assert result == expected


@pytest.mark.parametrize("path, relative", [
    ("a/b", True), ("", True), ("/x", False), ("\\x", False), ("c:/x", False),
    ("\\\\srv\\share", False), (None, False),
])
def test_is_relative(path, relative):
    assert P.IsRelative(path) is relative


def test_folder_operations(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    here = os.path.realpath(tmp_path)
    assert str(P.Resolve("a\\.\\b")) == here + "/a/b"
    assert P.Create("t\\a/b")
    assert os.path.isdir(tmp_path / "t" / "a" / "b")
    assert P.Exist("t/a/./b/")
    assert not P.Exist("t/missing")
    assert not P.Create("")
    assert not P.Create("C:\\made") and os.listdir(tmp_path) == ["t"]
    assert P.IsEmpty("t/a/b")
    assert not P.IsEmpty("t/a")
    assert P.IsEmpty("missing")

    (tmp_path / "outside").mkdir()
    (tmp_path / "outside" / "keep").write_text("keep")
    os.symlink(tmp_path / "outside", tmp_path / "t" / "a" / "link")
    (tmp_path / "t" / "a" / "b" / "f.txt").write_text("x")
    assert not P.Delete("t/a/link")
    assert not P.Delete("t/a/b/f.txt")
    assert not P.Delete("t")  # shorter than 2 bytes
    assert P.Delete(".\\t")
    assert not os.path.exists(tmp_path / "t")
    assert (tmp_path / "outside" / "keep").read_text() == "keep"


def test_generate_file_name(tmp_path, temp_setting):
    first = str(P.GenerateFileName(str(tmp_path), "tolp"))
    second = str(P.GenerateFileName(str(tmp_path), "tolp"))
    assert first != second
    for name in (first, second):
        assert name.startswith(str(tmp_path) + "/tolp") and len(name) == len(str(tmp_path)) + len("/tolp") + 6
        info = os.lstat(name)
        assert stat.S_ISREG(info.st_mode) and stat.S_IMODE(info.st_mode) == 0o600
    ozm.OzmSetSystemTempPath(str(tmp_path / "none"))
    assert P.GenerateFileName("", "p") == ""  # the temporary folder is missing too


def test_module_folder_functions(tmp_path, monkeypatch, temp_setting):
    monkeypatch.chdir(tmp_path)
    sub = tmp_path / "sub dir é"
    sub.mkdir()
    assert ozm.OzmSetCurrentWorkPath("sub dir é") is None
    cwd = ozm.OzmGetCurrentWorkPath()
    assert isinstance(cwd, OzmString)
    assert str(cwd) == os.path.realpath(sub)
    ozm.OzmSetCurrentWorkPath(str(tmp_path / "missing"))  # ignored
    assert str(ozm.OzmGetCurrentWorkPath()) == os.path.realpath(sub)
    with pytest.raises(TypeError, match=r"OzmSetCurrentWorkPath\(str\): argument 1 has unexpected type 'NoneType'"):
        ozm.OzmSetCurrentWorkPath(None)
    with pytest.raises(TypeError):
        ozm.OzmSetCurrentWorkPath(path="x")

    app = ozm.OzmGetApplicationDirectory()
    assert str(app) == os.path.dirname(os.path.realpath("/proc/self/exe")) + "/"
    assert os.path.samefile(str(app), os.path.dirname(os.path.realpath(sys.executable)))

    monkeypatch.setenv("TMPDIR", str(tmp_path))
    assert ozm.OzmGetSystemTempPath() == str(tmp_path) + "/"
    assert ozm.OzmSetSystemTempPath("/data/tmp") is None
    assert ozm.OzmGetSystemTempPath() == "/data/tmp"
    ozm.OzmSetSystemTempPath("x" * 260)  # too long: ignored
    assert ozm.OzmGetSystemTempPath() == "/data/tmp"
    ozm.OzmSetSystemTempPath("")
    assert ozm.OzmGetSystemTempPath() == str(tmp_path) + "/"
    ozm.OzmSetSystemTempPath("/data/tmp")
    ozm.OzmSetSystemTempPath(None)
    monkeypatch.delenv("TMPDIR")
    assert ozm.OzmGetSystemTempPath() == "/tmp/"


def test_folder_listing(tmp_path):
    (tmp_path / "a.txt").write_text("a")
    (tmp_path / "archive.tar.gz").write_text("z")
    (tmp_path / "noext").write_text("n")
    (tmp_path / "été").mkdir()
    folder = OzmFolder()
    assert not folder.IsOpen()
    assert not folder.Open(str(tmp_path / "missing"))
    assert folder.Open(str(tmp_path))
    assert folder.IsOpen()
    entries = {}
    while True:
        name = folder.GetEntryName()
        assert isinstance(name, OzmString)
        entries[str(name)] = (folder.GetEntryType(), folder.GetEntryExtension())
        if not folder.Next():
            break
    E = OzmFolder.EEntryType
    assert entries == {
        ".": (E.eFolderEntry, ""), "..": (E.eFolderEntry, ""), "a.txt": (E.eRegularEntry, "txt"),
        "archive.tar.gz": (E.eRegularEntry, "gz"), "noext": (E.eRegularEntry, ""), "été": (E.eFolderEntry, ""),
    }
    folder.Close()
    assert not folder.IsOpen()

    assert folder.Open(str(tmp_path) + "\\*.gz")
    assert folder.GetEntryName() == "archive.tar.gz"
    assert not folder.Next()
    assert OzmFolder.eFolderEntry == 1 and OzmFolder.EEntryType.eFolderEntry != 1
    with pytest.raises(TypeError):
        OzmFolder(folder)


# Every path or file-name argument refuses an embedded NUL, as os does: the
# C++ side would otherwise read only the text before it.
NUL_CALLS = {
    "Bind_root": lambda v: P.Bind(v, "x"),
    "Bind_file": lambda v: P.Bind("/r", v),
    "ChangeExtension": lambda v: P.ChangeExtension(v, ".ozm"),
    "ChangeExtension_extension": lambda v: P.ChangeExtension("a.txt", v),
    "Clean": P.Clean,
    "Create": P.Create,
    "Delete": P.Delete,
    "Exist": P.Exist,
    "GenerateFileName_folder": lambda v: P.GenerateFileName(v, "p"),
    "GenerateFileName_prefix": lambda v: P.GenerateFileName("", v),
    "GetExtensionName": P.GetExtensionName,
    "GetFileName": P.GetFileName,
    "GetFolderName": P.GetFolderName,
    "GetRelativeFilePath": lambda v: P.GetRelativeFilePath("/", v),
    "GetRelativePath": lambda v: P.GetRelativePath(v, "/x"),
    "IsEmpty": P.IsEmpty,
    "IsRelative": P.IsRelative,
    "Resolve": P.Resolve,
    "OzmSetCurrentWorkPath": ozm.OzmSetCurrentWorkPath,
    "OzmSetSystemTempPath": ozm.OzmSetSystemTempPath,
    "OzmFolder_Open": lambda v: OzmFolder().Open(v),
}


# The text before the NUL names a folder of the test's own, so that even a
# call that read only that part could touch nothing else.
@pytest.mark.parametrize("call", NUL_CALLS.values(), ids=NUL_CALLS.keys())
@pytest.mark.parametrize("kind", ["str", "bytes", "bytearray", "alone"])
def test_embedded_nul_is_refused(call, kind, tmp_path, temp_setting):
    victim = tmp_path / "victim"
    victim.mkdir()
    (victim / "keep").write_text("keep")
    text = {"str": str(victim) + "\x00/nonexistent", "bytes": os.fsencode(victim) + b"\x00.ozm",
            "bytearray": bytearray(os.fsencode(victim) + b"\x00"), "alone": "\x00"}[kind]
    cwd = str(ozm.OzmGetCurrentWorkPath())
    temp = str(ozm.OzmGetSystemTempPath())
    with pytest.raises(ValueError, match="embedded null byte"):
        call(text)
    assert str(ozm.OzmGetCurrentWorkPath()) == cwd
    assert str(ozm.OzmGetSystemTempPath()) == temp
    assert os.listdir(victim) == ["keep"] and os.listdir(tmp_path) == ["victim"]


def test_embedded_nul_probe_cases():
    with pytest.raises(ValueError, match="embedded null byte"):
        P.Exist("/tmp\x00/nonexistent")
    with pytest.raises(ValueError, match="embedded null byte"):
        P.Clean("/etc/passwd\x00.ozm")


def test_path_arguments_take_str_bytes_and_none():
    assert P.Clean("a/./b\\c") == "a/b/c"
    assert P.Clean(b"a/./b") == "a/b"
    assert P.Clean(bytearray(b"a/./b")) == "a/b"
    assert str(P.Clean("é/../ü")) == "ü"
    assert P.Clean(None) == ""
    with pytest.raises(TypeError, match=r"Clean\(str\): argument 1 has unexpected type 'int'"):
        P.Clean(1)


def test_relative_answers_bind_back():
    for base, target in [("/", "/x:"), ("/base/", "/base/c:/f.txt"), ("/a/b/", "/a/c/f.txt")]:
        relative = str(P.GetRelativePath(base, target))
        assert P.IsRelative(relative)
        assert P.Bind(base, relative) == P.Clean(target)
    assert P.GetRelativePath("/", "/x:") == "./x:"


def test_generate_file_name_keeps_to_its_folder(tmp_path):
    box = tmp_path / "box"
    box.mkdir()
    for prefix in ("../escaped-", "..\\escaped-", "sub/p"):
        assert P.GenerateFileName(str(box), prefix) == ""
    assert os.listdir(tmp_path) == ["box"] and os.listdir(box) == []


def test_delete_never_goes_through_a_link(tmp_path_factory, tmp_path):
    outside = tmp_path_factory.mktemp("outside")
    (outside / "target").mkdir()
    (outside / "target" / "keep").write_text("keep")
    (tmp_path / "d").mkdir()
    os.symlink(outside / "target", tmp_path / "d" / "link")
    for path in ("d/link/.", "d/link/sub/..", "d/link/..", "d/.", "d/link/../target"):
        assert not P.Delete(str(tmp_path) + "/" + path)
    assert (outside / "target" / "keep").read_text() == "keep"
    assert os.path.islink(tmp_path / "d" / "link")
    assert P.Delete(str(tmp_path) + "/./d") and os.listdir(tmp_path) == []


def io_nul_calls():
    """Every file-name argument of the IO classes, as (id, call(manager, name))."""
    def exporter(manager, name):
        exp = ozm.OzmExporter.Create(manager, "")
        exp.Initialize(name)
        exp.Export(ozm.OzmScene.Create(manager, "s"))

    def importer(manager, name):
        imp = ozm.OzmImporter.Create(manager, "")
        imp.Initialize(name)
        imp.Import(ozm.OzmScene.Create(manager, "s"))

    registry = lambda manager: manager.GetIOPluginRegistry()
    return {
        "OzmExporter_Initialize": exporter,
        "OzmImporter_Initialize": importer,
        "OzmImporter_own_Initialize": lambda m, v: ozm.OzmImporter(m, "").Initialize(v),
        "OzmIOBase_Initialize": lambda m, v: ozm.OzmIOBase.Create(m, "").Initialize(v),
        "OzmImporter_SetEmbeddingExtractionFolder":
            lambda m, v: ozm.OzmImporter.Create(m, "").SetEmbeddingExtractionFolder(v),
        "RegisterReader": lambda m, v: registry(m).RegisterReader(v),
        "RegisterWriter": lambda m, v: registry(m).RegisterWriter(v),
        "DetectReaderFileFormat": lambda m, v: registry(m).DetectReaderFileFormat(v),
        "DetectWriterFileFormat": lambda m, v: registry(m).DetectWriterFileFormat(v),
        "OzmReader_FileOpen": lambda m, v: ozm.OzmReader.FileOpen(QuietReader(m), v),
        "OzmReader_FileOpen_flags": lambda m, v: ozm.OzmReader.FileOpen(
            QuietReader(m), v, ozm.OzmReader.EFileOpenSpecialFlags.eParseForStatistics),
    }


class QuietReader(ozm.OzmReader):
    """A reader whose base methods are called with a file name."""

    def __init__(self, manager):
        self.status = ozm.OzmStatus()
        super().__init__(manager, 0, self.status)

    def FileOpen(self, name):
        return False

    def FileClose(self):
        return True

    def IsFileOpen(self):
        return False

    def GetReadOptions(self, parse=True):
        return True

    def Read(self, document):
        return False


IO_NUL_CALLS = io_nul_calls()


# Cut at the NUL, "box/a.txt\0.ozm" would name box/a.txt.ozm or box/a.txt.
@pytest.mark.parametrize("call", IO_NUL_CALLS.values(), ids=IO_NUL_CALLS.keys())
def test_io_file_names_with_an_embedded_nul_are_refused(call, manager, tmp_path):
    box = tmp_path / "box"
    box.mkdir()
    (box / "a.txt").write_text("keep")
    with pytest.raises(ValueError, match="embedded null byte"):
        call(manager, str(box / "a.txt") + "\x00.ozm")
    assert os.listdir(box) == ["a.txt"] and (box / "a.txt").read_text() == "keep"
