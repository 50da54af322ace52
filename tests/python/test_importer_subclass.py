"""Importers made from Python: OzmImporter(manager, name) belongs to its
Python object, and the SDK calls the methods of a Python subclass named
after the importer's virtual operations, also from the worker thread of a
non-blocking import. OzmIOBase and OzmExporter have no constructor."""

import faulthandler
import gc
import sys
import threading
import time

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOBase, OzmNode, OzmScene, OzmString

RECORDED = "/elsewhere/recorded.ozm"


@pytest.fixture
def scene_file(manager, tmp_path):
    """A small native file, written by the exporter."""
    scene = OzmScene.Create(manager, "Scene")
    scene.GetRootNode().AddChild(ozm.OzmNode.Create(scene, "node"))
    path = tmp_path / "scene.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path))
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return str(path)


@pytest.fixture
def watchdog():
    """A deadlocked import ends the run with every thread's stack instead of
    hanging it."""
    faulthandler.dump_traceback_later(120, exit=True, file=sys.__stderr__)
    yield
    faulthandler.cancel_dump_traceback_later()


class RecordingImporter(OzmImporter):
    """Answers GetFileName with another path and tells which threads asked."""

    def __init__(self, manager, name, answer=RECORDED):
        super().__init__(manager, name)
        self.answer = answer
        self.asked_on = []

    def GetFileName(self):
        self.asked_on.append(threading.get_ident())
        return self.answer


def recorded_path(document):
    return str(document.GetDocumentInfo().LastSavedUrl.Get())


def finish(importer):
    """Polls a non-blocking import to its end; its (running, result) answers."""
    answers = []
    while True:
        answers.append(importer.IsImporting())
        if not answers[-1][0]:
            return answers
        time.sleep(0.001)


# ---- The constructor and who owns what ---------------------------------------

def test_constructor_makes_an_importer_like_a_created_one(manager, scene_file):
    made = OzmImporter(manager, "made")
    created = OzmImporter.Create(manager, "created")
    assert type(made) is OzmImporter
    assert made.GetName() == "made"
    assert made.GetClassId() == OzmImporter.ClassId
    for importer in (made, created):
        assert importer.GetFileFormat() == -1
        assert importer.GetFileVersion() == (0, 0, 0)
        assert importer.GetIOSettings() is None
        assert str(importer.GetFileName()) == ""
        assert importer.GetFileHeaderInfo() is not None
        assert importer.IsImporting() == (False, False)
    # Every method then works on it as on a created one.
    assert made.Initialize(scene_file), made.GetStatus().GetErrorString()
    assert made.GetFileFormat() == 0 and made.IsOZM()
    document = OzmScene.Create(manager, "")
    assert made.Import(document)
    assert document.GetRootNode().GetChildCount() == 1
    assert recorded_path(document) == scene_file


@pytest.mark.parametrize("arguments, reason", [
    ((None, "x"), "argument 1 has unexpected type 'NoneType'"),
    ((), "not enough arguments"),
], ids=["no-manager", "no-arguments"])
def test_constructor_refuses_bad_arguments(arguments, reason):
    with pytest.raises(TypeError) as caught:
        OzmImporter(*arguments)
    assert str(caught.value) == f"OzmImporter(OzmManager, str): {reason}"


def test_deleting_the_python_object_deletes_the_importer(manager, scene_file):
    made = OzmImporter(manager, "")
    created = OzmImporter.Create(manager, "")
    # Initialize without settings makes settings of each importer's own,
    # which go with their importer.
    made.Initialize(scene_file)
    created.Initialize(scene_file)
    made_settings, created_settings = made.GetIOSettings(), created.GetIOSettings()
    del made, created
    gc.collect()
    with pytest.raises(RuntimeError, match="has been deleted"):
        made_settings.GetName()
    # The created importer is the manager's: it and its settings stay.
    assert created_settings.GetName() == "IOSRoot"


def test_the_managers_end_deletes_a_python_made_importer_once():
    ended = []

    class Tracked(OzmImporter):
        def __dtor__(self):
            ended.append(self.GetName())

    manager = ozm.OzmManager.Create()
    importer = Tracked(manager, "tracked")
    manager.Destroy()
    assert ended == ["tracked"]
    with pytest.raises(RuntimeError, match="wrapped C/C\\+\\+ object of type Tracked has been deleted"):
        importer.GetName()
    del importer
    gc.collect()


def test_destroy_ends_a_python_made_importer_once(manager):
    importer = OzmImporter(manager, "")
    importer.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        importer.GetFileFormat()
    del importer
    gc.collect()


# ---- Virtual operations re-implemented in Python -----------------------------

@pytest.mark.parametrize("non_blocking", [False, True], ids=["blocking", "non-blocking"])
def test_import_records_the_path_that_a_python_get_file_name_answers(manager, scene_file, watchdog, non_blocking):
    importer = RecordingImporter(manager, "")
    assert importer.Initialize(scene_file)
    document = OzmScene.Create(manager, "")
    assert importer.Import(document, non_blocking)
    if non_blocking:
        assert finish(importer)[-1] == (False, True), importer.GetStatus().GetErrorString()
    assert recorded_path(document) == RECORDED
    assert document.GetRootNode().GetChildCount() == 1
    main = threading.get_ident()
    assert importer.asked_on and all((ident != main) == non_blocking for ident in importer.asked_on)


def test_a_dropped_importer_lives_until_its_worker_is_collected(manager, scene_file, watchdog):
    calls = []

    class Slow(OzmImporter):
        def GetFileName(self):
            time.sleep(0.05)
            calls.append(self.GetName())
            return OzmString(RECORDED)

    importer = Slow(manager, "slow")
    assert importer.Initialize(scene_file)
    document = OzmScene.Create(manager, "")
    assert importer.Import(document, True)
    del importer
    gc.collect()
    # The SDK side holds the dropped importer while its worker runs, and the
    # worker still reaches its Python method.
    kept = [found for found in gc.get_objects() if type(found) is Slow]
    assert len(kept) == 1
    assert finish(kept[0])[-1] == (False, True)
    assert calls == ["slow"]
    assert recorded_path(document) == RECORDED
    # Once the worker is collected, the Python object alone owns it again.
    settings = kept[0].GetIOSettings()
    del kept[:]
    gc.collect()
    with pytest.raises(RuntimeError, match="has been deleted"):
        settings.GetName()


@pytest.mark.parametrize("non_blocking", [False, True], ids=["blocking", "non-blocking"])
@pytest.mark.parametrize("answer, printed", [
    (RuntimeError("no name"), "RuntimeError: no name"),
    (42, "TypeError: invalid result from Failing.GetFileName()"),
], ids=["raises", "wrong-type"])
def test_a_failing_get_file_name_is_printed_and_reads_as_empty(manager, scene_file, capsys, watchdog, answer,
                                                                printed, non_blocking):
    class Failing(OzmImporter):
        def GetFileName(self):
            if isinstance(answer, Exception):
                raise answer
            return answer

    importer = Failing(manager, "")
    assert importer.Initialize(scene_file)
    document = OzmScene.Create(manager, "")
    assert importer.Import(document, non_blocking)
    if non_blocking:
        assert finish(importer)[-1] == (False, True)
    assert recorded_path(document) == ""
    assert printed in capsys.readouterr().err


def test_initialize_reimplemented_in_python_reaches_the_importers_own(manager, scene_file):
    received = []

    class Checking(OzmImporter):
        def Initialize(self, *arguments):
            received.append(arguments)
            return super().Initialize(*arguments)

    importer = Checking(manager, "")
    settings = ozm.OzmIOSettings.Create(manager, "IOSRoot")
    assert importer.Initialize(scene_file, -1, settings)
    assert received == [(scene_file, -1, settings)]
    # super() ran the importer's own Initialize, which opened the file.
    assert importer.GetFileFormat() == 0
    assert importer.GetFileVersion()[0] == 7
    assert importer.GetIOSettings() is settings


def test_get_class_id_reimplemented_in_python_is_what_the_sdk_sees(manager):
    class Disguised(OzmImporter):
        def GetClassId(self):
            return OzmIOBase.ClassId

    document = OzmScene.Create(manager, "")
    plain, disguised = OzmImporter(manager, ""), Disguised(manager, "")
    document.ConnectSrcObject(plain)
    document.ConnectSrcObject(disguised)
    assert document.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(OzmImporter.ClassId)) == 1
    assert document.GetSrcObject(ozm.OzmCriteria.ObjectType(OzmImporter.ClassId), 0) is plain
    assert document.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(OzmIOBase.ClassId)) == 2
    # Called through the class, the wrapped implementation runs.
    assert OzmImporter.GetClassId(disguised) == OzmImporter.ClassId


def test_a_class_id_the_importer_is_not_is_refused(manager, capsys):
    # The SDK would take the importer for a node and clone it as one.
    class Claiming(OzmImporter):
        def GetClassId(self):
            return OzmNode.ClassId

    claiming = Claiming(manager, "")
    assert claiming.Clone(ozm.OzmObject.ECloneType.eDeepClone) is None
    assert ("TypeError: invalid result from Claiming.GetClassId(), 'OzmNode' is neither OzmImporter nor one of "
            "its bases") in capsys.readouterr().err


def test_set_selected_and_clone_reimplemented_in_python_are_called_by_the_sdk(manager, capsys):
    calls = []

    class Watched(OzmImporter):
        def SetSelected(self, selected):
            calls.append(("SetSelected", selected))
            return "ignored"  # what a Python SetSelected answers is ignored

        def Clone(self, clone_type, container, clone_set):
            calls.append(("Clone", clone_type, type(container).__name__, type(clone_set).__name__))
            return None

    importer = Watched(manager, "")
    collection = ozm.OzmCollection.Create(manager, "")
    collection.AddMember(importer)
    collection.SetSelectedAll(True)
    assert calls == [("SetSelected", True)]
    # The Python method replaced the SDK's: the flag stays clear.
    assert not importer.GetSelected()
    scene = OzmScene.Create(manager, "")
    scene.ConnectSrcObject(importer)
    # A scene's clone clones its members into the new scene.
    scene.Clone()
    assert calls[1:] == [("Clone", ozm.OzmObject.ECloneType.eDeepClone, "OzmScene", "voidptr")]
    assert capsys.readouterr().err == ""


@pytest.mark.parametrize("through, file_format", [
    (OzmIOBase, -1),   # only stores the file name
    (OzmImporter, 0),  # opens the file with the native reader
], ids=["io-base", "importer"])
def test_initialize_through_a_class_runs_that_class_s_own(manager, scene_file, through, file_format):
    for importer in (OzmImporter.Create(manager, ""), OzmImporter(manager, "")):
        assert through.Initialize(importer, scene_file)
        assert str(importer.GetFileName()) == scene_file
        assert importer.GetFileFormat() == file_format
        assert importer.GetFileVersion()[0] == (7 if file_format == 0 else 0)
        assert importer.GetStatus().GetCode() == ozm.OzmStatus.EStatusCode.eSuccess


# ---- Classes without a constructor -------------------------------------------

class IOBaseSubclass(OzmIOBase):
    pass


class ExporterSubclass(OzmExporter):
    pass


@pytest.mark.parametrize("cls, named", [
    (OzmIOBase, "OzmIOBase"),
    (OzmExporter, "OzmExporter"),
    (IOBaseSubclass, "OzmIOBase"),
    (ExporterSubclass, "OzmExporter"),
], ids=["io-base", "exporter", "io-base-subclass", "exporter-subclass"])
def test_io_base_and_exporter_cannot_be_instantiated(manager, cls, named):
    with pytest.raises(TypeError) as caught:
        cls(manager, "")
    assert str(caught.value) == f"ozm.{named} cannot be instantiated or sub-classed"
