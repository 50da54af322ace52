import ctypes

import pytest

import ozm

Flags = ozm.OzmPropertyFlags.EFlags
MERGE_MODE = "Import|IncludeGrp|MergeMode"
ASCII = "Export|AdvOptGrp|Ozm|AsciiOzm"


@pytest.fixture
def settings(manager):
    return ozm.OzmIOSettings.Create(manager, ozm.IOSROOT)


def test_created_by_the_manager_only(manager):
    settings = ozm.OzmIOSettings.Create(manager, ozm.IOSROOT)
    assert isinstance(settings, ozm.OzmObject)
    assert settings.GetClassId() == ozm.OzmIOSettings.ClassId
    assert settings.GetName() == "IOSRoot"
    container = ozm.OzmDocument.Create(manager, "doc")
    inside = ozm.OzmIOSettings.Create(container, "inner")
    assert inside.GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 0) == 8
    with pytest.raises(TypeError, match="cannot be instantiated or sub-classed"):
        ozm.OzmIOSettings()
    assert ozm.OzmIOSettings.Create.__doc__.splitlines() == [
        "Create(OzmManager, str) -> OzmIOSettings",
        "Create(OzmObject, str) -> OzmIOSettings",
    ]


def test_paths_and_typed_access(settings):
    root = settings.GetProperty("IOSRoot")
    assert root.IsRoot()
    assert settings.GetProperty("IOSRoot|Import|IncludeGrp") == settings.GetProperty("Import|IncludeGrp")
    assert not settings.GetProperty("IOSRoot|").IsValid()
    include = settings.GetProperty("Import|IncludeGrp")
    assert settings.GetProperty(include, "Animation") == settings.GetProperty("Import|IncludeGrp|Animation")

    assert settings.GetBoolProp("Import|Missing", True) is True
    assert settings.SetBoolProp("Import|Missing", False) is None
    assert not settings.GetProperty("Import|Missing").IsValid()
    settings.SetBoolProp("Import|IncludeGrp|Animation", False)
    assert settings.GetBoolProp("Import|IncludeGrp|Animation", True) is False
    settings.SetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 24.0)
    assert settings.GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 0.0) == 24.0

    default = ozm.OzmTime(5)
    start = settings.GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", default)
    assert start.Get() == 0
    assert settings.GetTimeProp("Import|Missing", default).Get() == 5
    settings.SetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", ozm.OzmTime(141120000))
    assert settings.GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", default).Get() == 141120000

    folder = "Import|IncludeGrp|EmbedTexture|ExtractFolder"
    settings.SetStringProp(folder, "media")
    assert str(settings.GetStringProp(folder, "x")) == "media"
    assert str(settings.GetStringProp("Import|Missing", "x")) == "x"

    assert settings.SetFlag("Import|IncludeGrp", Flags.eUIHidden, True) is True
    assert settings.GetProperty("Import|IncludeGrp").GetFlag(Flags.eUIHidden)
    assert settings.SetFlag("Import|Missing", Flags.eUIHidden, True) is False


def test_enumerations(settings):
    assert str(settings.GetEnumProp(MERGE_MODE, "x")) == "Add and update animation"
    assert str(settings.GetEnumProp("Import|IncludeGrp|Animation|ExtraGrp|Take", "x")) == "x"
    assert settings.GetEnumProp(MERGE_MODE, -1) == 1
    assert settings.GetEnumIndex(ASCII, "ascii") == -1
    option = settings.GetProperty(ASCII)
    assert settings.GetEnumIndex(option, "ascii") == -1
    assert settings.GetEnumIndex(option, "ascii", True) == 1
    assert settings.IsEnumExist(option, "ASCII")

    settings.SetEnumProp(ASCII, "ascii")
    assert settings.GetIntProp(ASCII, -1) == 1
    settings.SetEnumProp(ASCII, "text")
    assert settings.GetIntProp(ASCII, -1) == 1
    settings.SetEnumProp(ASCII, 7)
    assert settings.GetIntProp(ASCII, -1) == 7

    # Removing an earlier item keeps the index; removing the selected one
    # selects item 0.
    settings.SetEnumProp(MERGE_MODE, 2)
    settings.RemoveEnumPropValue(MERGE_MODE, "add")
    assert settings.GetIntProp(MERGE_MODE, -1) == 2
    assert str(settings.GetEnumProp(MERGE_MODE, "x")) == ""
    settings.SetEnumProp(MERGE_MODE, 1)
    settings.RemoveEnumPropValue(MERGE_MODE, "UPDATE ANIMATION")
    assert settings.GetIntProp(MERGE_MODE, -1) == 0
    settings.EmptyEnumProp(ASCII)
    assert option.GetEnumCount() == 0


def test_adding_options(settings):
    include = settings.GetProperty("Import|IncludeGrp")
    group = settings.AddPropertyGroup(include, "Mine", ozm.OzmStringDT, "Mine", True, False)
    assert group.GetFlag(Flags.eUIGroup) and group.GetFlag(Flags.eNotSavable)
    top = settings.AddPropertyGroup("Other", ozm.OzmStringDT, "Other")
    assert settings.GetProperty("Other") == top

    value = ctypes.c_int(12)
    count = settings.AddProperty(group, "Count", ozm.OzmIntDT, "Count", ctypes.addressof(value))
    assert settings.GetIntProp("Import|IncludeGrp|Mine|Count", 0) == 12
    # A buffer of the value's size works; a shorter one is refused.
    again = settings.AddProperty(group, "Count", ozm.OzmIntDT, "", bytearray(ctypes.c_int(3)))
    assert again == count
    assert settings.GetIntProp("Import|IncludeGrp|Mine|Count", 0) == 3
    with pytest.raises(ValueError):
        settings.AddProperty(group, "Count", ozm.OzmDoubleDT, "", b"\x01")
    assert settings.GetIntProp("Import|IncludeGrp|Mine|Count", 0) == 3

    limited = settings.AddPropertyMinMax(group, "Limited", ozm.OzmDoubleDT)
    assert limited.HasMinLimit() and limited.HasMaxLimit()
    assert (limited.GetMinLimit(), limited.GetMaxLimit()) == (0.0, 0.0)
    ranged = settings.AddPropertyMinMax(group, "Ranged", ozm.OzmDoubleDT, "", None, -1.5, 2.5)
    assert (ranged.GetMinLimit(), ranged.GetMaxLimit()) == (-1.5, 2.5)
    assert not settings.AddProperty(ozm.OzmProperty(), "x", ozm.OzmBoolDT).IsValid()


def test_presets(settings, manager, tmp_path):
    assert settings.ReadXMLFile(str(tmp_path / "none.xml")) is False
    assert settings.WriteXmlPropToFile(str(tmp_path / "none.xml"), "Import|Missing") is False
    assert not (tmp_path / "none.xml").exists()

    settings.SetBoolProp("Export|IncludeGrp|Animation", False)
    folder = tmp_path / "préréglages"
    folder.mkdir()
    path = folder / "export.xml"
    assert settings.WriteXmlPropToFile(str(path), "Export") is True
    assert path.read_text(encoding="utf-8").startswith('<?xml version="1.0" encoding="utf-8"?>\n<Export ')

    other = ozm.OzmIOSettings.Create(manager, ozm.IOSROOT)
    assert other.ReadXMLFile(ozm.OzmString(str(tmp_path / "none.xml"))) is False
    assert other.ReadXMLFile(str(path)) is True
    assert other.GetBoolProp("Export|IncludeGrp|Animation", True) is False

    # A NUL would cut the path short: refused, nothing written.
    with pytest.raises(ValueError, match="embedded null byte"):
        settings.WriteXMLFile(str(tmp_path / "cut") + "\0.xml")
    with pytest.raises(TypeError, match=r"WriteXMLFile\(self, OzmString\): argument 1 has unexpected type 'int'"):
        settings.WriteXMLFile(1)
    assert ozm.OzmIOSettings.WriteXmlPropToFile.__doc__ == "WriteXmlPropToFile(self, OzmString, OzmString) -> bool"
    assert not (tmp_path / "cut").exists()


def test_passwords_stay_out_of_presets(settings, tmp_path):
    password = "Export|AdvOptGrp|Ozm|Password"
    for path in ("Export|AdvOptGrp|Ozm|Password", "Export|AdvOptGrp|Ozm"):
        settings.SetFlag(path, Flags.eNotSavable, False)
    settings.SetStringProp(password, "hunter2")
    path = tmp_path / "preset.xml"
    assert settings.WriteXMLFile(str(path))
    text = path.read_text(encoding="utf-8")
    assert "<Password " in text
    assert "hunter2" not in text


def test_manager_holds_settings_and_asks_a_python_subclass(manager):
    settings = ozm.OzmIOSettings.Create(manager, ozm.IOSROOT)
    assert manager.GetIOSettings() is None
    manager.SetIOSettings(settings)
    assert manager.GetIOSettings() is settings
    with pytest.raises(TypeError, match="SetIOSettings"):
        manager.SetIOSettings(ozm.OzmDocument.Create(manager, "doc"))
    assert manager.GetIOSettings() is settings
    manager.SetIOSettings(None)
    assert manager.GetIOSettings() is None

    class Manager(ozm.OzmManager):
        def GetIOSettings(self):
            return self.chosen

    own = Manager()
    own.chosen = ozm.OzmIOSettings.Create(own, ozm.IOSROOT)
    # The SDK's call of the virtual operation (vtable slot 1, after Destroy)
    # reaches the Python method.
    address = ozm.unwrapinstance(own)
    vtable = ctypes.cast(address, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p))).contents
    get = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(vtable[1])
    assert get(address) == ozm.unwrapinstance(own.chosen)
