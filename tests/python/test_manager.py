import gc
import weakref

import pytest

import ozm


def test_file_format_version_needs_no_manager():
    version = ozm.OzmManager.GetFileFormatVersion()
    assert version == (7, 7, 0)
    assert type(version) is tuple and all(type(part) is int for part in version)


@pytest.mark.parametrize("method, doc", [
    ("Create", "Create() -> OzmManager"),
    ("Destroy", "Destroy(self)"),
    ("GetFileFormatVersion", "GetFileFormatVersion() -> Tuple[int, int, int]"),
    ("FindClass", "FindClass(self, str) -> OzmClassId"),
    ("FindOzmFileClass", "FindOzmFileClass(self, str, str) -> OzmClassId"),
    ("CreateDataType", "CreateDataType(self, str, EOzmType) -> OzmDataType"),
    ("GetDataTypeFromName", "GetDataTypeFromName(self, str) -> OzmDataType"),
    ("GetDataTypeCount", "GetDataTypeCount(self) -> int"),
    ("GetDataType", "GetDataType(self, int) -> OzmDataType"),
    ("CreateNewObjectFromClassId",
     "CreateNewObjectFromClassId(self, OzmClassId, str, OzmObject = None, OzmObject = None) -> OzmObject"),
    ("GetUserNotification", "GetUserNotification(self) -> OzmUserNotification"),
    ("SetUserNotification", "SetUserNotification(self, OzmUserNotification)"),
    ("LoadPluginsDirectory", "LoadPluginsDirectory(self, str, str) -> bool"),
    ("LoadPlugin", "LoadPlugin(self, str) -> bool"),
    ("UnloadPlugins", "UnloadPlugins(self) -> bool"),
])
def test_docstrings(method, doc):
    # The signature comes first; the plug-in loaders say more below it.
    assert getattr(ozm.OzmManager, method).__doc__.splitlines()[0] == doc


def test_manager_is_not_an_object():
    assert ozm.OzmManager.__bases__ == (ozm.wrapper,)
    assert not hasattr(ozm.OzmManager, "ClassId")


def test_managers_share_the_registries():
    first = ozm.OzmManager.Create()
    second = ozm.OzmManager.Create()
    try:
        assert first is not second and ozm.unwrapinstance(first) != ozm.unwrapinstance(second)
        assert first.GetDataTypeCount() == second.GetDataTypeCount() == 112
        made = first.CreateDataType("Shared Type", ozm.EOzmType.eOzmInt)
        assert second.GetDataTypeFromName("Shared Type") == made
        assert first.GetDataTypeCount() == second.GetDataTypeCount() == 113
        # The registries outlive the first manager while the second lives.
        first.Destroy()
        first = None
        assert ozm.OzmDoubleDT.Valid() and ozm.OzmDoubleDT.GetName() == "Number"
        assert second.GetDataTypeFromName("shared type") == made
        assert second.GetDataType(112) == made
    finally:
        for m in (first, second):
            if m is not None:
                m.Destroy()
    # The last one tears them down: nothing refers to freed tables.
    assert not ozm.OzmDoubleDT.Valid() and ozm.OzmDoubleDT.GetName() == ""


def test_destroy_detaches_the_wrapper():
    m = ozm.OzmManager.Create()
    assert m.Destroy() is None
    assert ozm.isdeleted(m)
    deleted = "wrapped C/C\\+\\+ object of type OzmManager has been deleted"
    with pytest.raises(RuntimeError, match=deleted):
        m.GetDataTypeCount()
    with pytest.raises(RuntimeError, match=deleted):
        m.Destroy()  # never freed twice
    # A new manager, even at the same address, gets a live wrapper.
    again = ozm.OzmManager.Create()
    try:
        assert again is not m and again.GetDataTypeCount() == 112
    finally:
        again.Destroy()


def test_dropping_the_wrapper_keeps_the_manager():
    m = ozm.OzmManager.Create()
    address = ozm.unwrapinstance(m)
    assert not ozm.ispyowned(m)
    del m
    gc.collect()
    try:
        assert ozm.OzmDoubleDT.Valid()
    finally:
        ozm.wrapinstance(address, ozm.OzmManager).Destroy()
    assert not ozm.OzmDoubleDT.Valid()


@pytest.mark.parametrize("name, constant", [
    ("Number", "OzmDoubleDT"),
    ("NUMBER", "OzmDoubleDT"),            # registered names in any case
    ("Lcl Translation", "OzmLocalTranslationDT"),
    ("KString", "OzmStringDT"),
    ("double", "OzmDoubleDT"),            # legacy names, exactly as written
    ("Vector3D", "OzmDouble3DT"),
    ("ColorRGB", "OzmColor3DT"),
    ("KTime", "OzmTimeDT"),
    ("matrix4x4", "OzmDouble4x4DT"),
    ("vector3d", None),
    ("INT", None),
    ("no such type", None),
    ("", None),
    (None, None),
])
def test_data_type_from_name(manager, name, constant):
    found = manager.GetDataTypeFromName(name)
    assert type(found) is ozm.OzmDataType
    if constant is None:
        assert found == ozm.OzmUndefinedDT and not found.Valid()
    else:
        expected = getattr(ozm, constant)
        assert found.Valid() and found == expected and found is not expected


def test_create_data_type_registers_it(manager):
    count = manager.GetDataTypeCount()
    made = manager.CreateDataType("Script Pair", ozm.EOzmType.eOzmDouble2)
    assert type(made) is ozm.OzmDataType and made.Valid()
    assert (made.GetName(), made.GetType()) == ("Script Pair", ozm.EOzmType.eOzmDouble2)
    assert ozm.OzmGetDataTypeNameForIO(made) == "Vector2D"
    assert manager.GetDataTypeCount() == count + 1
    assert manager.GetDataType(count) == made
    assert manager.GetDataTypeFromName("SCRIPT PAIR") == made
    # The registry keeps its types: Destroy from a script leaves them.
    made.Destroy()
    assert manager.GetDataTypeFromName("Script Pair").GetName() == "Script Pair"


def test_create_data_type_with_a_known_name_registers_nothing(manager):
    count = manager.GetDataTypeCount()
    for name in ("vector", "Vector3D"):
        twin = manager.CreateDataType(name, ozm.EOzmType.eOzmDouble3)
        assert twin.Valid() and twin != ozm.OzmDouble3DT
        assert manager.GetDataTypeCount() == count
        assert manager.GetDataTypeFromName(name) == ozm.OzmDouble3DT
        twin.Destroy()  # unregistered, so the script's to free
        assert not twin.Valid()


def test_create_data_type_takes_only_the_member(manager):
    with pytest.raises(TypeError, match=r"^CreateDataType\(self, str, EOzmType\): argument 2 has unexpected type 'int'"):
        manager.CreateDataType("x", ozm.eOzmDouble)
    assert manager.GetDataTypeCount() == 112


def test_data_types_in_registration_order(manager):
    count = manager.GetDataTypeCount()
    assert count == 112
    registered = [manager.GetDataType(i) for i in range(count)]
    assert registered[0] == ozm.OzmCharDT and registered[0].GetName() == "Byte"
    assert registered[11] == ozm.OzmDoubleDT
    names = [dt.GetName() for dt in registered]
    assert len(set(name.lower() for name in names)) == count
    for dt in registered:
        assert manager.GetDataTypeFromName(dt.GetName()) == dt


@pytest.mark.parametrize("index", [-1, 112, 1 << 20])
def test_data_type_index_is_checked(manager, index):
    with pytest.raises(IndexError, match="^sequence index out of range$"):
        manager.GetDataType(index)


def test_data_type_at_an_index_is_a_copy(manager):
    last = manager.GetDataType(111)
    assert last is not manager.GetDataType(111)
    name = last.GetName()
    # Growing the registry moves its entries; the copy is unaffected.
    made = [manager.CreateDataType(f"Growth {i}", ozm.EOzmType.eOzmInt) for i in range(200)]
    assert last.GetName() == name and last == manager.GetDataType(111)
    assert manager.GetDataType(311) == made[-1]


@pytest.mark.parametrize("args", [("OzmNoSuchClass",), ("",), (None,)])
def test_find_class_of_unknown_names_is_invalid(manager, args):
    found = manager.FindClass(*args)
    assert type(found) is ozm.OzmClassId and not found.IsValid()


@pytest.mark.parametrize("args", [("NoType", "NoSubType"), ("", ""), (None, None)])
def test_find_file_class_of_unknown_names_is_invalid(manager, args):
    found = manager.FindOzmFileClass(*args)
    assert type(found) is ozm.OzmClassId and not found.IsValid()


# ---- Managers owned by Python -------------------------------------------------


def test_constructed_manager_belongs_to_python():
    assert ozm.OzmManager.__doc__ == "OzmManager()"
    m = ozm.OzmManager()
    assert ozm.ispyowned(m) and m.GetDataTypeCount() == 112
    with pytest.raises(TypeError):
        ozm.OzmManager(ozm.OzmManager())
    m.Destroy()
    assert ozm.isdeleted(m)
    with pytest.raises(RuntimeError, match="has been deleted"):
        m.GetDataTypeCount()
    # The registries went with the last manager.
    assert not ozm.OzmDoubleDT.Valid()


def test_constructed_manager_goes_with_its_wrapper():
    m = ozm.OzmManager()
    assert ozm.OzmDoubleDT.Valid()
    del m
    gc.collect()
    assert not ozm.OzmDoubleDT.Valid()


class RecordingManager(ozm.OzmManager):
    def __init__(self, destroys):
        super().__init__()
        self.calls = []
        self.destroys = destroys

    def Destroy(self):
        self.calls.append("Destroy")
        if self.destroys:
            super().Destroy()


def test_subclass_reimplements_destroy():
    kept = RecordingManager(destroys=False)
    kept.Destroy()
    assert kept.calls == ["Destroy"] and not ozm.isdeleted(kept)
    assert kept.GetDataTypeCount() == 112
    gone = RecordingManager(destroys=True)
    obj = ozm.OzmObject.Create(gone, "Obj")
    gone.Destroy()
    assert gone.calls == ["Destroy"] and ozm.isdeleted(gone) and ozm.isdeleted(obj)
    # The SDK's own Destroy through the class with an explicit instance.
    ozm.OzmManager.Destroy(kept)
    assert kept.calls == ["Destroy"] and ozm.isdeleted(kept)


# ---- User notification --------------------------------------------------------


def test_notification_is_kept_while_set(manager):
    assert manager.GetUserNotification() is None
    first = ozm.OzmUserNotification(None, "", "")
    manager.SetUserNotification(first)
    assert manager.GetUserNotification() is first and not ozm.ispyowned(first)
    watch = weakref.ref(first)
    del first
    gc.collect()
    assert watch() is not None  # the manager holds it
    second = ozm.OzmUserNotification(None, "", "")
    manager.SetUserNotification(second)
    # The one replaced is Python's again and goes with its last reference.
    gc.collect()
    assert watch() is None
    manager.SetUserNotification(second)
    assert manager.GetUserNotification() is second and not ozm.ispyowned(second)
    manager.SetUserNotification(None)
    assert manager.GetUserNotification() is None and ozm.ispyowned(second)


def test_notification_of_another_manager_is_refused(manager):
    other = ozm.OzmManager()
    notification = ozm.OzmUserNotification(None, "", "")
    other.SetUserNotification(notification)
    with pytest.raises(ValueError, match="another manager"):
        manager.SetUserNotification(notification)
    assert manager.GetUserNotification() is None
    other.Destroy()
    assert ozm.isdeleted(notification)


@pytest.mark.parametrize("make", [ozm.OzmManager.Create, ozm.OzmManager], ids=["create", "constructor"])
def test_notification_goes_with_its_manager(make):
    m = make()
    notification = ozm.OzmUserNotification(None, "", "")
    m.SetUserNotification(notification)
    m.Destroy()
    assert ozm.isdeleted(notification)
    with pytest.raises(RuntimeError, match="OzmUserNotification has been deleted"):
        notification.ClearAccumulator()


# ---- Plug-ins -----------------------------------------------------------------


def test_plugin_loading_reports_failures(manager, tmp_path):
    assert manager.LoadPlugin(str(tmp_path / "missing.so")) is False
    assert manager.LoadPluginsDirectory(str(tmp_path), None) is True  # holds no library
    (tmp_path / "junk.so").write_bytes(b"not a library")
    (tmp_path / "notes.txt").write_text("not a library either")
    assert manager.LoadPlugin(str(tmp_path / "junk.so")) is False
    assert manager.LoadPluginsDirectory(str(tmp_path), None) is False
    assert manager.LoadPluginsDirectory(str(tmp_path), "dll") is True
    assert manager.LoadPluginsDirectory(str(tmp_path / "missing"), "so") is True
    # A library that loads but is no plug-in library registers nothing.
    assert manager.LoadPlugin(ozm.__file__) is True
    assert manager.UnloadPlugins() is True and manager.UnloadPlugins() is True
    for call in (lambda: manager.LoadPlugin(str(tmp_path / "junk.so") + "\0.so"),
                 lambda: manager.LoadPluginsDirectory(str(tmp_path) + "\0", "so"),
                 lambda: manager.LoadPluginsDirectory(str(tmp_path), "so\0txt")):
        with pytest.raises(ValueError, match="embedded null byte"):
            call()
    assert manager.LoadPlugin((tmp_path / "junk.so").as_posix().encode()) is False
    for method in (manager.LoadPlugin, manager.LoadPluginsDirectory):
        assert "native code" in method.__doc__
        with pytest.raises(TypeError, match=r"^Load\w+\(self, str(, str)?\): argument 1 has unexpected type 'int'"):
            method(1)
