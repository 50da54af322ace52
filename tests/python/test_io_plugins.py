"""The IO plug-in registry and readers written in Python."""

import ctypes
import threading
import types

import pytest

import ozm
from ozm import OzmIOPluginRegistry, OzmReader

from native_calls import call_virtual

# Slots of OzmReader's virtual operations (Itanium layout: the virtual
# destructor takes two).
FILE_OPEN_NAME = 6
FILE_CLOSE = 7
IS_FILE_OPEN = 8
READ = 10

# The status every reader here reports into; it outlives them all.
STATUS = ozm.OzmStatus()


def sdk_call(reader, slot, argtype=None, argument=None):
    """Calls a reader's operation through its vtable on another thread, as
    the importer does; the interpreter lock is released meanwhile."""
    address = ozm.unwrapinstance(reader)
    vtable = ctypes.cast(address, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p))).contents
    argtypes = [ctypes.c_void_p] + ([argtype] if argtype else [])
    function = ctypes.CFUNCTYPE(ctypes.c_bool, *argtypes)(vtable[slot])
    arguments = [address] + ([argument] if argtype else [])
    result = []
    worker = threading.Thread(target=lambda: result.append(function(*arguments)), name="sdk worker")
    worker.start()
    worker.join()
    return result[0]


class LoggingReader(OzmReader):
    """Records every call the SDK makes, with the thread it came on."""

    def __init__(self, manager, format_id, log):
        super().__init__(manager, format_id, STATUS)
        self.log = log
        self.opened = None

    def FileOpen(self, name, flags=None):
        self.log.append(("FileOpen", name, flags, threading.current_thread().name))
        self.opened = name
        return name.endswith(".xyz")

    def IsFileOpen(self):
        return self.opened is not None

    def GetReadOptions(self, parse=True):
        return True

    def Read(self, document):
        self.log.append(("Read", document.GetName() if document is not None else None))
        return self.opened is not None

    def FileClose(self):
        self.log.append(("FileClose",))
        self.opened = None
        return True


@pytest.fixture
def registry(manager):
    return manager.GetIOPluginRegistry()


def test_python_reader_is_chosen_by_extension_and_called_back(manager, registry):
    log = []
    made = []

    def factory(owner, sub_format, format_id):
        made.append((owner, sub_format, format_id))
        return LoggingReader(owner, format_id, log)

    before = registry.GetReaderFormatCount()
    assert registry.RegisterReader(factory, ["xyz", "xyw"], ["XYZ scene (*.xyz)", "XYW scene (*.xyw)"]) == (
        before, 2)
    assert registry.GetReaderFormatExtension(before + 1) == "xyw"
    assert registry.FindReaderIDByDescription("xyz SCENE (*.XYZ)") == before
    assert not registry.ReaderIsGenuine(before) and not registry.ReaderIsOZM(before)

    found, format_id = registry.DetectReaderFileFormat("/scenes/take.2.XYZ")
    assert (found, format_id) == (True, before)
    reader = registry.CreateReader(manager, format_id)
    assert isinstance(reader, LoggingReader) and ozm.ispyowned(reader)
    assert made == [(manager, 0, before)]

    document = ozm.OzmDocument.Create(manager, "target")
    name = b"/scenes/take.2.XYZ"
    assert sdk_call(reader, FILE_OPEN_NAME, ctypes.c_char_p, name) is False  # the reader wants ".xyz"
    assert sdk_call(reader, FILE_OPEN_NAME, ctypes.c_char_p, b"/scenes/take.xyz") is True
    assert sdk_call(reader, IS_FILE_OPEN) is True
    assert call_virtual(reader, READ, document) is True
    assert sdk_call(reader, FILE_CLOSE) is True
    assert sdk_call(reader, IS_FILE_OPEN) is False
    assert log == [
        ("FileOpen", "/scenes/take.2.XYZ", None, "sdk worker"),
        ("FileOpen", "/scenes/take.xyz", None, "sdk worker"),
        ("Read", "target"),
        ("FileClose",),
    ]

    # The second extension is sub-format 1 of the same factory.
    second = registry.CreateReader(manager, before + 1)
    assert made[-1] == (manager, 1, before + 1) and second is not reader


def test_two_argument_open_reaches_the_python_open_with_the_name_alone(manager):
    log = []
    reader = LoggingReader(manager, 0, log)
    flags = OzmReader.EFileOpenSpecialFlags.eParseForStatistics
    assert OzmReader.FileOpen(reader, "a.xyz", flags) is True
    assert log == [("FileOpen", "a.xyz", None, "MainThread")]


def test_factory_answers_that_are_not_readers_give_none(manager, registry, capsys):
    answers = iter([None, "not a reader"])

    def factory(owner, sub_format, format_id):
        return next(answers)

    def broken(owner, sub_format, format_id):
        raise RuntimeError("factory failed")

    first, _ = registry.RegisterReader(factory, ["bad"], [])
    broken_id, _ = registry.RegisterReader(broken, ["worse"], [])
    assert registry.GetReaderFormatDescription(first) is None
    assert registry.CreateReader(manager, first) is None
    assert capsys.readouterr().err == ""
    assert registry.CreateReader(manager, first) is None
    assert "a reader factory must return an OzmReader or None, not str" in capsys.readouterr().err
    assert registry.CreateReader(manager, broken_id) is None
    assert "factory failed" in capsys.readouterr().err
    with pytest.raises(TypeError, match="extensions must be a list of str"):
        registry.RegisterReader(factory, ["ok", 3], [])
    assert registry.GetReaderFormatCount() == broken_id + 1


def test_lookups_outside_the_table_answer_none(registry):
    count = registry.GetReaderFormatCount()
    for index in (-1, count):
        assert registry.GetReaderFormatExtension(index) is None
        assert registry.GetReaderFormatDescription(index) is None
        assert registry.ReaderIsOZM(index) is False
        assert registry.ReaderIsGenuine(index) is False
    assert registry.DetectReaderFileFormat("no_dot_here") == (False, -1)
    assert registry.DetectReaderFileFormat("folder.v2/scene") == (False, -1)


def test_missing_library_registers_nothing(registry, tmp_path):
    count = registry.GetReaderFormatCount()
    assert registry.RegisterReader(str(tmp_path / "missing.so")) == (-1, 0)
    assert registry.RegisterWriter(str(tmp_path / "missing.so"), True) == (-1, 0)
    assert registry.GetReaderFormatCount() == count


def formats(registry):
    """Everything a registry tells of its formats, id by id."""
    readers = [(registry.GetReaderFormatExtension(i), registry.GetReaderFormatDescription(i),
                registry.ReaderIsOZM(i), registry.ReaderIsGenuine(i)) for i in range(registry.GetReaderFormatCount())]
    writers = [(registry.GetWriterFormatExtension(i), registry.GetWriterFormatDescription(i),
                registry.WriterIsOZM(i), registry.WriterIsGenuine(i)) for i in range(registry.GetWriterFormatCount())]
    return readers, writers, registry.GetNativeReaderFormat(), registry.GetNativeWriterFormat()


def test_registry_of_its_own_holds_the_built_ins_as_a_manager_s_does(registry):
    own = OzmIOPluginRegistry()
    assert formats(own) == formats(registry)
    assert own.GetReaderFormatCount() > 0 and own.ReaderIsGenuine(0)
    assert (own.GetNativeReaderFormat(), own.GetNativeWriterFormat()) == (0, 0)
    assert own.FindReaderIDByExtension("OZM") == 0


def test_registries_of_their_own_and_copies(manager):
    own = OzmIOPluginRegistry()
    built_in = own.GetReaderFormatCount()
    own.RegisterReader(lambda m, s, i: None, ["one", "two"], ["One", "Two"])
    copy = OzmIOPluginRegistry(own)
    del own
    assert [copy.GetReaderFormatExtension(i) for i in range(built_in, copy.GetReaderFormatCount())] == ["one", "two"]
    assert copy.GetReaderFormatDescription(built_in + 1) == "Two"
    assert not copy.ReaderIsGenuine(built_in) and copy.ReaderIsGenuine(0)


def test_manager_registry_goes_with_its_manager():
    manager = ozm.OzmManager.Create()
    registry = manager.GetIOPluginRegistry()
    assert manager.GetIOPluginRegistry() is registry
    manager.Destroy()
    with pytest.raises(RuntimeError, match="OzmIOPluginRegistry has been deleted"):
        registry.GetReaderFormatCount()


# ---- OzmReader base behaviour -------------------------------------------------


def test_reader_itself_is_abstract(manager):
    with pytest.raises(TypeError, match="ozm.OzmReader represents a C\\+\\+ abstract class and cannot be instantiated"):
        OzmReader(manager, 0, STATUS)


class Bare(OzmReader):
    """Defines nothing: every operation is the base one or missing."""


def test_base_answers_of_a_bare_reader(manager):
    reader = Bare(manager, 50, STATUS)
    assert reader.GetVersion() == (0, 0, 0)
    assert reader.GetSceneInfo() is None
    assert reader.GetIOSettings() is None
    reader.SetIOSettings(None)
    assert reader.GetAxisInfo(None, None) is False
    assert reader.GetStatistics(ozm.OzmStatistics()) is False
    reader.SetProgressHandler(ozm.OzmProgress())
    reader.PluginReadParameters(ozm.OzmObject.Create(manager, "parameters"))
    camera, mode = ozm.OzmString("camera"), ozm.OzmString("mode")
    assert reader.GetDefaultRenderResolution(camera, mode) == (False, 0.0, 0.0)
    assert (str(camera), str(mode)) == ("camera", "mode")
    assert reader.IsGenuine() is False  # no built-in format has index 50
    copy = Bare(reader)
    assert copy.GetVersion() == (0, 0, 0)


def test_missing_pure_operation_is_reported_once(manager, capfd):
    reader = Bare(manager, 0, STATUS)
    assert call_virtual(reader, READ, None) is False
    assert "NotImplementedError: OzmReader.Read() is abstract and must be overridden" in capfd.readouterr().err
    assert call_virtual(reader, READ, None) is False
    assert capfd.readouterr().err == ""


def test_wrong_result_of_a_python_operation_answers_false(manager, capfd):
    class Confused(Bare):
        def IsFileOpen(self):
            return "yes"

    assert sdk_call(Confused(manager, 0, STATUS), IS_FILE_OPEN) is False
    assert "TypeError: invalid result from Confused.IsFileOpen()" in capfd.readouterr().err


def test_python_overrides_of_base_operations(manager):
    class Versioned(Bare):
        def GetVersion(self):
            return (7, 7, 0)

        def GetDefaultRenderResolution(self, camera, mode):
            camera.Append("Producer", 8)
            return (True, 640.0, 480.0)

    reader = Versioned(manager, 0, STATUS)
    assert reader.GetVersion() == (7, 7, 0)
    assert OzmReader.GetVersion(reader) == (0, 0, 0)
    camera = ozm.OzmString()
    assert reader.GetDefaultRenderResolution(camera, ozm.OzmString()) == (True, 640.0, 480.0)
    assert str(camera) == "Producer"


# ---- Python readers driven by the importer ------------------------------------


class AskedReader(OzmReader):
    """Logs what the importer asks of the file, answering version 7.1.2."""

    def __init__(self, manager, format_id, log):
        super().__init__(manager, format_id, STATUS)
        self.log = log

    def FileOpen(self, name, flags=None):
        self.log.append("FileOpen")
        return True

    def FileClose(self):
        return True

    def IsFileOpen(self):
        return True

    def GetReadOptions(self, parse=True):
        return True

    def GetAxisInfo(self, axes, unit):
        self.log.append("GetAxisInfo")
        return True

    def GetStatistics(self, statistics):
        self.log.append("GetStatistics")
        return False

    def GetVersion(self):
        self.log.append("GetVersion")
        return (7, 1, 2)

    def SetProgressHandler(self, progress):
        self.log.append("SetProgressHandler")

    def Read(self, document):
        self.log.append("Read")
        return True


def test_importer_asks_the_reader_about_the_file_once_it_is_open(manager, registry):
    log = []
    registry.RegisterReader(lambda owner, sub, format_id: AskedReader(owner, format_id, log), ["ask"], ["Ask"])
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize("/scenes/take.ask")
    # The time mode is asked between the axes and the statistics, of the
    # reader's base: a Python reader does not answer it.
    assert log == ["FileOpen", "GetAxisInfo", "GetStatistics", "GetVersion"]
    assert importer.GetFileVersion() == (7, 1, 2)
    assert importer.Import(ozm.OzmScene.Create(manager, ""))
    assert log[4:] == ["SetProgressHandler", "Read"]


class GateReader(AskedReader):
    """Holds its Read, on the importer's worker, until the test opens the
    gate; it needs the interpreter lock to go on."""

    def __init__(self, manager, format_id, log, entered, gate):
        super().__init__(manager, format_id, log)
        self.entered, self.gate = entered, gate

    def Read(self, document):
        self.entered.set()
        self.gate.wait()
        self.log.append("Read done")
        return True


@pytest.fixture
def held():
    """A manager whose importer has started a non-blocking import that is
    held in a Python reader's Read until the gate opens."""
    manager = ozm.OzmManager.Create()
    log, entered, gate = [], threading.Event(), threading.Event()
    manager.GetIOPluginRegistry().RegisterReader(
        lambda owner, sub, format_id: GateReader(owner, format_id, log, entered, gate), ["gate"], ["Gate"])
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize("/scenes/held.gate")
    scene = ozm.OzmScene.Create(manager, "target")
    assert importer.Import(scene, True)
    assert entered.wait(10)
    state = types.SimpleNamespace(manager=manager, importer=importer, scene=scene, log=log, gate=gate,
                                  manager_ended=False)
    yield state
    gate.set()
    if not state.manager_ended:
        manager.Destroy()


def test_second_import_while_one_runs_is_refused_with_a_reason(held):
    for non_blocking in (False, True):
        assert held.importer.Import(held.scene, non_blocking) is False
        status = held.importer.GetStatus()
        assert (status.GetCode(), status.GetErrorString()) == (
            ozm.OzmStatus.EStatusCode.eFailure, "An import is already running")
    assert held.importer.GetImportOptions() is False
    assert held.importer.IsImporting()[0] is True
    held.gate.set()
    while held.importer.IsImporting()[0]:
        pass
    assert held.log.count("Read done") == 1


@pytest.mark.parametrize("ending", ["importer", "document", "manager"])
def test_ending_what_a_running_import_uses_waits_for_it(held, ending):
    # The wait lets the interpreter lock go, which the held Read needs to
    # end; the gate opens meanwhile.
    threading.Timer(0.05, held.gate.set).start()
    if ending == "importer":
        held.importer.Destroy()
    elif ending == "document":
        held.scene.Destroy()
    else:
        held.manager.Destroy()
        held.manager_ended = True
    assert held.log[-1] == "Read done"
