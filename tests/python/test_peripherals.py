import gc
import threading
import weakref

import pytest

import ozm
from ozm import OzmDocument, OzmObject, OzmPeripheral, OzmStatus

from native_calls import call_virtual


class Shelf(OzmPeripheral):
    """Keeps each object's name while its content is off-loaded."""

    def __init__(self):
        super().__init__()
        self.stored = {}
        self.calls = []

    def Reset(self):
        self.stored.clear()

    def UnloadContentOf(self, obj):
        self.calls.append(("unload", obj))
        self.stored[ozm.unwrapinstance(obj)] = obj.GetName()
        return True

    def LoadContentOf(self, obj):
        self.calls.append(("load", obj))
        return self.stored.pop(ozm.unwrapinstance(obj), None) == obj.GetName()

    def CanUnloadContentOf(self, obj):
        return obj is not None

    def CanLoadContentOf(self, obj):
        return obj is not None and ozm.unwrapinstance(obj) in self.stored

    def InitializeConnectionsOf(self, obj):
        self.calls.append(("init", obj))

    def UninitializeConnectionsOf(self, obj):
        self.calls.append(("uninit", obj))


@pytest.fixture
def document(manager):
    doc = OzmDocument.Create(manager, "Doc")
    for name in ("a", "b", "c"):
        doc.AddRootMember(OzmObject.Create(manager, name))
    return doc


def members(document):
    return [document.GetMember(i) for i in range(document.GetMemberCount())]


def test_python_peripheral_off_loads_and_reloads(document):
    shelf = Shelf()
    document.SetPeripheral(shelf)
    assert document.GetPeripheral() is shelf
    status = OzmStatus()
    assert document.UnloadContent(status) == 3 and not status.Error()
    assert [(kind, obj.GetName()) for kind, obj in shelf.calls] == [("unload", "a"), ("unload", "b"),
                                                                   ("unload", "c")]
    assert all(obj is member for (_, obj), member in zip(shelf.calls, members(document)))
    # Unloaded content is not unloaded again.
    assert document.UnloadContent(status) == 0 and not status.Error()
    assert document.LoadContent(status) == 3 and not status.Error()
    assert shelf.stored == {}
    assert [m.GetName() for m in members(document)] == ["a", "b", "c"]
    assert document.LoadContent() == 0


def test_failed_off_load_is_reported(document, capsys):
    class Refusing(Shelf):
        def UnloadContentOf(self, obj):
            if obj.GetName() == "b":
                raise RuntimeError("disk full")
            return super().UnloadContentOf(obj)

    peripheral = Refusing()
    document.SetPeripheral(peripheral)
    status = OzmStatus()
    assert document.UnloadContent(status) == 2
    assert status.GetErrorString() == "Failed to off-load one or more objects"
    assert "RuntimeError: disk full" in capsys.readouterr().err
    assert document.LoadContent(status) == 2 and not status.Error()


def test_temporary_file_peripheral_keeps_nothing_yet(document):
    # Objects of the object model have no off-loadable content: the SDK's
    # temporary-file peripheral refuses them and they stay loaded.
    document.SetPeripheral(ozm.TMPFILE_PERIPHERAL)
    assert ozm.unwrapinstance(document.GetPeripheral()) == ozm.unwrapinstance(ozm.TMPFILE_PERIPHERAL)
    status = OzmStatus()
    assert document.UnloadContent(status) == 0
    assert status.GetErrorString() == "Failed to off-load one or more objects"
    assert document.LoadContent(status) == 0 and not status.Error()
    first = document.GetMember(0)
    assert ozm.TMPFILE_PERIPHERAL.CanUnloadContentOf(first)
    assert not ozm.TMPFILE_PERIPHERAL.UnloadContentOf(first)
    assert not ozm.TMPFILE_PERIPHERAL.LoadContentOf(first)
    assert [m.GetName() for m in members(document)] == ["a", "b", "c"]


def test_null_peripheral(document):
    null = ozm.NULL_PERIPHERAL
    first = document.GetMember(0)
    assert null.CanUnloadContentOf(first) and not null.CanUnloadContentOf(None)
    assert null.UnloadContentOf(first) and not null.LoadContentOf(first)
    assert not null.CanLoadContentOf(first)
    document.SetPeripheral(null)
    assert document.UnloadContent() == 3
    # The null peripheral keeps nothing, so nothing comes back.
    status = OzmStatus()
    assert document.LoadContent(status) == 0 and status.Error()


def test_sdk_peripherals_live_with_the_managers():
    gc.collect()  # managers that Python owns go with their wrappers
    for peripheral in (ozm.NULL_PERIPHERAL, ozm.TMPFILE_PERIPHERAL):
        assert type(peripheral) is OzmPeripheral
        with pytest.raises(RuntimeError, match="has been deleted"):
            peripheral.Reset()
    manager = ozm.OzmManager.Create()
    try:
        assert ozm.NULL_PERIPHERAL.CanUnloadContentOf(OzmObject.Create(manager, "a"))
        ozm.TMPFILE_PERIPHERAL.Reset()
    finally:
        manager.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        ozm.NULL_PERIPHERAL.CanUnloadContentOf(None)


def test_document_keeps_its_python_peripheral_alive(manager, document):
    shelf = Shelf()
    gone = weakref.ref(shelf)
    document.SetPeripheral(shelf)
    del shelf
    gc.collect()
    assert gone() is not None
    assert document.UnloadContent() == 3 and document.LoadContent() == 3
    document.SetPeripheral(None)
    gc.collect()
    assert gone() is None and document.GetPeripheral() is None

    shelf = Shelf()
    gone = weakref.ref(shelf)
    document.SetPeripheral(shelf)
    document.SetPeripheral(Shelf())
    del shelf
    gc.collect()
    assert gone() is None

    shelf = Shelf()
    gone = weakref.ref(shelf)
    other = OzmDocument.Create(manager, "other")
    other.SetPeripheral(shelf)
    del shelf
    other.Destroy()
    gc.collect()
    assert gone() is None


@pytest.mark.parametrize("clone_type", [OzmObject.ECloneType.eDeepClone, OzmObject.ECloneType.eReferenceClone])
@pytest.mark.parametrize("through", ["document", "base class"])
def test_clones_keep_the_peripheral_they_borrow(manager, document, clone_type, through):
    shelf = Shelf()
    gone = weakref.ref(shelf)
    document.SetPeripheral(shelf)
    del shelf
    clone = document.Clone(clone_type) if through == "document" else OzmObject.Clone(document, clone_type)
    assert type(clone) is OzmDocument and clone.GetPeripheral() is gone()
    document.SetPeripheral(None)
    gc.collect()
    assert gone() is not None
    clone.AddMember(OzmObject.Create(manager, "d"))
    assert clone.UnloadContent() == 1 and clone.LoadContent() == 1
    clone.SetPeripheral(None)
    gc.collect()
    assert gone() is None


def test_one_peripheral_for_several_documents(manager, document):
    shelf = Shelf()
    gone = weakref.ref(shelf)
    other = OzmDocument.Create(manager, "other")
    other.AddMember(OzmObject.Create(manager, "d"))
    document.SetPeripheral(shelf)
    other.SetPeripheral(shelf)
    del shelf
    document.SetPeripheral(None)
    gc.collect()
    assert other.UnloadContent() == 1 and other.LoadContent() == 1
    other.SetPeripheral(None)
    gc.collect()
    assert gone() is None


def test_peripheral_operations_reach_the_instance(manager):
    shelf = Shelf()
    obj = OzmObject.Create(manager, "a")
    assert OzmPeripheral.CanUnloadContentOf(shelf, obj)
    assert not OzmPeripheral.CanLoadContentOf(shelf, obj)
    assert OzmPeripheral.UnloadContentOf(shelf, obj) and shelf.CanLoadContentOf(obj)
    OzmPeripheral.InitializeConnectionsOf(shelf, obj)
    OzmPeripheral.UninitializeConnectionsOf(shelf, None)
    assert [kind for kind, _ in shelf.calls] == ["unload", "init", "uninit"]
    OzmPeripheral.Reset(shelf)
    assert shelf.stored == {}


def test_sdk_calls_from_another_thread_take_the_interpreter_lock(manager):
    class Watching(Shelf):
        def CanUnloadContentOf(self, obj):
            self.calls.append((threading.current_thread().name, obj))
            return True

    shelf = Watching()
    obj = OzmObject.Create(manager, "a")
    can_unload_slot = 5
    assert call_virtual(shelf, can_unload_slot, obj) is True
    assert shelf.calls == [("sdk worker", obj)]


def test_unimplemented_operations_answer_false(manager, capsys):
    class Bare(OzmPeripheral):
        pass

    bare = Bare()
    obj = OzmObject.Create(manager, "a")
    assert bare.LoadContentOf(obj) is False and bare.LoadContentOf(obj) is False
    bare.Reset()
    err = capsys.readouterr().err
    assert err.count("OzmPeripheral.LoadContentOf() is abstract and must be overridden") == 1
    assert "OzmPeripheral.Reset() is abstract and must be overridden" in err


def test_peripheral_is_abstract():
    with pytest.raises(TypeError, match="represents a C\\+\\+ abstract class"):
        OzmPeripheral()
    assert Shelf.__bases__ == (OzmPeripheral,)
