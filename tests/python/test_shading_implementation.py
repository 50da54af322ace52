"""Shading implementations from Python: binding-table entries (handed out in
place or copied), tables and their abstract base with Python subclasses,
binding operators, implementations with their tables, operators, texts and
counters, and the module function GetImplementation, which finds a
connected implementation or loads the file an object names."""

import gc
import shutil
from pathlib import Path

import pytest

import ozm
from ozm import (OzmBindingOperator, OzmBindingTable, OzmBindingTableBase, OzmBindingTableEntry, OzmImplementation,
                 OzmObject, OzmProperty, OzmString)

DATA = Path(__file__).resolve().parents[1] / "data" / "shading"
UNKNOWN = "OzmUnknownEntry"


def number(obj):
    """The counter behind the blank of a table's or operator's name."""
    return int(obj.GetName().rsplit(" ", 1)[1])


def set_text(prop, text):
    assert prop.Set(OzmString(text))


# ---- Entries ------------------------------------------------------------------

def test_a_new_entry_in_place(manager):
    table = OzmBindingTable.Create(manager, "t")
    assert table.GetEntryCount() == 0
    entry = table.AddNewEntry()
    assert table.GetEntryCount() == 1
    assert (entry.GetSource(), entry.GetDestination()) == ("", "")
    assert entry.GetEntryType(True) == entry.GetEntryType(False) == UNKNOWN
    assert entry.GetUserDataPtr() is None
    assert not ozm.ispyowned(entry)
    entry.SetSource("a")
    assert table.GetEntryForSource("a") is entry
    assert table.GetEntryForSource("A") is None
    entry.SetEntryType("X", True)
    assert (entry.GetEntryType(True), entry.GetEntryType(False)) == ("X", UNKNOWN)
    entry.SetSource(None)
    assert table.GetEntryForSource("") is entry


def test_get_entry_answers_a_copy(manager):
    table = OzmBindingTable.Create(manager, "t")
    table.AddNewEntry().SetSource("a")
    copy = table.GetEntry(0)
    assert ozm.ispyowned(copy)
    copy.SetSource("b")
    assert table.GetEntryForSource("a") is not None
    assert table.GetEntryForSource("b") is None


@pytest.mark.parametrize("index, error", [(1, IndexError), (2 ** 40, IndexError), (-1, OverflowError)],
                         ids=["count", "far", "negative"])
def test_get_entry_outside_the_list_raises(manager, index, error):
    table = OzmBindingTable.Create(manager, "t")
    table.AddNewEntry()
    with pytest.raises(error):
        table.GetEntry(index)


def test_searches_find_the_first_and_none_finds_nothing(manager):
    table = OzmBindingTable.Create(manager, "t")
    first, second = table.AddNewEntry(), table.AddNewEntry()
    for entry, source in ((first, "same"), (second, "same")):
        entry.SetSource(source)
    second.SetDestination("d")
    assert table.GetEntryForSource("same") is first
    assert table.GetEntryForDestination("d") is second
    assert table.GetEntryForSource(None) is None
    assert table.GetEntryForDestination(None) is None


def test_entries_in_place_survive_later_entries_until_their_table_goes(manager):
    table = OzmBindingTable.Create(manager, "t")
    entries = []
    for i in range(20):
        entries.append(table.AddNewEntry())
        entries[-1].SetSource(str(i))
    assert [entry.GetSource() for entry in entries] == [str(i) for i in range(20)]
    table.Destroy()
    for entry in (entries[0], entries[-1]):
        with pytest.raises(RuntimeError, match="has been deleted"):
            entry.GetSource()


def test_user_data_pointer(manager):
    entry = OzmBindingTableEntry()
    buffer = ozm.voidptr(bytearray(8))
    entry.SetUserDataPtr(buffer)
    assert int(entry.GetUserDataPtr()) == int(buffer)
    # A copy carries the pointer, not what it points at.
    assert int(OzmBindingTableEntry(entry).GetUserDataPtr()) == int(buffer)
    entry.SetUserDataPtr(None)
    assert entry.GetUserDataPtr() is None


def test_a_made_entry_is_its_own(manager):
    entry = OzmBindingTableEntry()
    entry.SetDestination("gDiffuse")
    entry.SetEntryType("OzmSemanticEntry", False)
    copy = OzmBindingTableEntry(entry)
    entry.SetDestination("other")
    assert (copy.GetDestination(), copy.GetEntryType(False), copy.GetEntryType(True)) == \
        ("gDiffuse", "OzmSemanticEntry", UNKNOWN)


# ---- Tables, the abstract base and Python subclasses ------------------------------

class Tracked(OzmBindingTable):
    ended = []

    def __dtor__(self):
        Tracked.ended.append(self.GetName())


class Base(OzmBindingTableBase):
    pass


def test_the_base_is_abstract_and_a_subclass_can_be_made(manager):
    assert OzmBindingTableBase.Create(manager, "x") is None
    with pytest.raises(TypeError, match=r"^ozm.OzmBindingTableBase represents a C\+\+ abstract class and cannot be "
                                        r"instantiated$"):
        OzmBindingTableBase(manager, "x")
    made = Base(manager, "made")
    assert made.GetEntryCount() == 0
    assert made.GetClassId() == OzmBindingTableBase.ClassId
    assert ozm.ispyowned(made)
    made.AddNewEntry().SetSource("a")
    assert made.GetEntryForSource("a").GetSource() == "a"


def test_a_made_table_has_no_properties_until_created(manager):
    made, created = OzmBindingTable(manager, "made"), OzmBindingTable.Create(manager, "created")
    assert ozm.ispyowned(made) and not ozm.ispyowned(created)
    assert not made.RootProperty.IsValid()
    assert created.CodeTAG.Get() == "shader"


def test_entries_of_a_made_table_go_with_it(manager):
    made = Base(manager, "made")
    entry = made.AddNewEntry()
    del made
    gc.collect()
    # The entry keeps its table alive.
    assert entry.GetSource() == ""
    owner = Base(manager, "owner")
    kept = owner.AddNewEntry()
    ozm.delete(owner)
    with pytest.raises(RuntimeError, match="has been deleted"):
        kept.GetSource()


def test_the_managers_end_ends_made_tables_and_their_entries():
    Tracked.ended = []
    manager = ozm.OzmManager.Create()
    table = Tracked(manager, "held")
    entry = table.AddNewEntry()
    manager.Destroy()
    assert Tracked.ended == ["held"]
    assert ozm.isdeleted(table)
    with pytest.raises(RuntimeError, match="has been deleted"):
        entry.GetSource()


class Claiming(OzmBindingTable):
    def GetClassId(self):
        return OzmBindingTableBase.ClassId


def test_the_sdk_sees_a_python_get_class_id(manager):
    claiming, plain = Claiming(manager, "claiming"), OzmBindingTable(manager, "plain")
    assert plain == OzmBindingTable(manager, "other")
    # The SDK's equality compares the class ids first.
    assert claiming != plain
    assert OzmBindingTable.GetClassId(claiming) == OzmBindingTable.ClassId


def test_tables_and_operators_arrive_as_their_class(manager):
    implementation = OzmImplementation.Create(manager, "impl")
    implementation.AddNewTable("t", "shader")
    implementation.AddNewBindingOperator("o", "AssignOp")
    assert [type(implementation.GetSrcObject(i)) for i in range(2)] == [OzmBindingTable, OzmBindingOperator]
    holder = OzmObject.Create(manager, "holder")
    holder.ConnectDstObject(implementation)
    assert type(holder.GetDstObject(0)) is OzmImplementation


# ---- Implementations ---------------------------------------------------------------

def test_a_new_implementation(manager):
    implementation = OzmImplementation.Create(manager, "impl")
    assert implementation.Language.Get() == "MentalRaySL"
    assert implementation.RenderAPI.Get() == "MentalRay"
    assert implementation.RootBindingName.Get() == ""
    assert implementation.GetConstants().GetName() == "Constants"
    assert implementation.GetTable(0) is None and implementation.GetTable(-1) is None
    assert implementation.GetTableByTargetType("unknown") is None
    assert implementation.GetRootTable() is None
    assert implementation.GetOperatorByTargetName("unknown") is None
    assert implementation.GetTableCount() == implementation.GetBindingOperatorCount() == 0


def test_the_counters_number_tables_and_operators_apart(manager):
    implementation = OzmImplementation.Create(manager, "impl")
    first = implementation.AddNewTable("root", "shader")
    op = implementation.AddNewBindingOperator("angle", "DegreeToRadian")
    second = implementation.AddNewTable("root", "shader")
    next_op = implementation.AddNewBindingOperator("angle", "AssignOp")
    assert first.GetName() == f"root {number(first)}"
    assert number(second) == number(first) + 1
    assert number(next_op) == number(op) + 1
    assert (op.TargetName.Get(), op.FunctionName.Get()) == ("angle", "DegreeToRadian")


def test_the_root_table_is_found_by_target_name(manager):
    implementation = OzmImplementation.Create(manager, "impl")
    table = implementation.AddNewTable("root", "shader")
    set_text(implementation.RootBindingName, table.GetName())
    assert implementation.GetRootTable() is None
    set_text(implementation.RootBindingName, "root")
    assert implementation.GetRootTable() is table
    assert implementation.GetTableByTargetType("shader") is table
    assert table.TargetType.Get() == "shader"
    assert implementation.GetTableCount() == 1


def test_render_name_is_the_member_itself(manager):
    implementation = OzmImplementation.Create(manager, "impl")
    name = implementation.RenderName
    assert isinstance(name, OzmString) and str(name) == ""
    implementation.RenderName = "preview"
    assert str(implementation.RenderName) == "preview"
    assert str(name) == "preview"


# (class, attribute, first text)
TEXTS = [
    (OzmBindingTable, "sTargetName", "TargetName"),
    (OzmBindingTable, "sTargetType", "TargetType"),
    (OzmBindingTable, "sDescRelativeURL", "DescRelativeURL"),
    (OzmBindingTable, "sDescAbsoluteURL", "DescAbsoluteURL"),
    (OzmBindingTable, "sDescTAG", "DescTAG"),
    (OzmBindingTable, "sCodeRelativeURL", "CodeRelativeURL"),
    (OzmBindingTable, "sCodeAbsoluteURL", "CodeAbsoluteURL"),
    (OzmBindingTable, "sCodeTAG", "CodeTAG"),
    (OzmBindingTable, "sDefaultTargetName", ""),
    (OzmBindingTable, "sDefaultTargetType", ""),
    (OzmBindingTable, "sDefaultDescRelativeURL", ""),
    (OzmBindingTable, "sDefaultDescAbsoluteURL", ""),
    (OzmBindingTable, "sDefaultDescTAG", "shader"),
    (OzmBindingTable, "sDefaultCodeRelativeURL", ""),
    (OzmBindingTable, "sDefaultCodeAbsoluteURL", ""),
    (OzmBindingTable, "sDefaultCodeTAG", "shader"),
    (OzmImplementation, "sLanguage", "ShaderLanguage"),
    (OzmImplementation, "sLanguageVersion", "ShaderLanguageVersion"),
    (OzmImplementation, "sRenderAPI", "RenderAPI"),
    (OzmImplementation, "sRenderAPIVersion", "RenderAPIVersion"),
    (OzmImplementation, "sRootBindingName", "RootBindingName"),
    (OzmImplementation, "sConstants", "Constants"),
    (OzmImplementation, "sDefaultLanguage", "MentalRaySL"),
    (OzmImplementation, "sDefaultLanguageVersion", ""),
    (OzmImplementation, "sDefaultRenderAPI", "MentalRay"),
    (OzmImplementation, "sDefaultRenderAPIVersion", ""),
    (OzmImplementation, "sDefaultRootBindingName", ""),
]


@pytest.mark.parametrize("cls, name, text", TEXTS, ids=[f"{c.__name__}.{n}" for c, n, _ in TEXTS])
def test_static_texts_and_what_they_take(manager, cls, name, text):
    assert getattr(cls, name) == text
    probe = cls.Create(manager, "probe")
    for wrong, type_name in ((None, "NoneType"), (3, "int")):
        with pytest.raises(TypeError, match=f"^bytes or UTF-8 string expected not '{type_name}'$"):
            setattr(probe, name, wrong)
    assert getattr(cls, name) == text


# (class, name text, default text, the property named so on a new object)
RENAMED = [
    (OzmBindingTable, "sTargetType", "sDefaultTargetType", lambda obj: obj.FindProperty("Kind")),
    (OzmBindingTable, "sCodeTAG", "sDefaultCodeTAG", lambda obj: obj.FindProperty("Kind")),
    (OzmImplementation, "sLanguage", "sDefaultLanguage", lambda obj: obj.FindProperty("Kind")),
]


@pytest.mark.parametrize("cls, name, default, read", RENAMED, ids=[f"{c.__name__}.{n}" for c, n, _, _ in RENAMED])
def test_replaced_texts_apply_to_what_is_defined_afterwards(manager, cls, name, default, read):
    probe = cls.Create(manager, "probe")
    saved = getattr(cls, name), getattr(cls, default)
    setattr(probe, name, b"Kind")
    setattr(probe, default, "GLSL")
    try:
        after = cls.Create(manager, "after")
        assert ozm.OzmPropertyString(read(after)).Get() == "GLSL"
        assert not read(probe).IsValid()
    finally:
        setattr(probe, name, saved[0])
        setattr(probe, default, saved[1])
    assert (getattr(cls, name), getattr(cls, default)) == saved


# ---- GetImplementation ------------------------------------------------------------

def implementation(manager, name, language, api="DirectX"):
    made = OzmImplementation.Create(manager, name)
    set_text(made.Language, language)
    set_text(made.RenderAPI, api)
    return made


def named(manager, path, prop="ImplementationHLSL"):
    material = ozm.OzmSurfacePhong.Create(manager, "material")
    assert OzmProperty.Create(material, ozm.OzmStringDT, prop).Set(OzmString(str(path)))
    return material


def test_the_last_accepted_connected_implementation(manager):
    material = ozm.OzmSurfacePhong.Create(manager, "material")
    first = implementation(manager, "first", "HLSL")
    cgfx = implementation(manager, "cgfx", "CGFX")
    last = implementation(manager, "last", "HLSL")
    for made in (first, last, cgfx):
        assert material.ConnectDstObject(made)
    assert ozm.GetImplementation(material, "ImplementationHLSL") is last
    assert ozm.GetImplementation(material, "ImplementationCGFX") is cgfx
    assert ozm.GetImplementation(material, "implementationHLSL") is None
    assert ozm.GetImplementation(material, "ImplementationSFX") is None
    assert ozm.GetImplementation(material, None) is None
    assert ozm.GetImplementation(None, "ImplementationHLSL") is None
    with pytest.raises(TypeError, match=r"GetImplementation\(OzmObject, str\)"):
        ozm.GetImplementation("material", "ImplementationHLSL")


def test_preview_takes_any_language(manager):
    material = ozm.OzmSurfacePhong.Create(manager, "material")
    material.ConnectDstObject(implementation(manager, "preview", "anything", "PreviewColorAPI"))
    assert ozm.GetImplementation(material, "ImplementationPreview").GetName() == "preview"


def test_a_file_is_loaded_once(manager, tmp_path, capfd):
    path = tmp_path / "shader.xml"
    shutil.copy(DATA / "every_form.xml", path)
    material = named(manager, path)
    found = ozm.GetImplementation(material, "ImplementationHLSL")
    assert type(found) is OzmImplementation
    assert found.GetName() == "hlsl render" and str(found.RenderName) == "hlsl render"
    assert material.IsConnectedSrcObject(found)
    path.unlink()
    assert ozm.GetImplementation(material, "ImplementationHLSL") is found
    assert capfd.readouterr().out == ""


def test_a_source_implementation_is_found_without_the_file(manager, tmp_path, capfd):
    material = named(manager, tmp_path / "missing.xml")
    source = implementation(manager, "source", "HLSL")
    material.ConnectSrcObject(implementation(manager, "cg", "CGFX"))
    material.ConnectSrcObject(source)
    assert ozm.GetImplementation(material, "ImplementationHLSL") is source
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize("file", ["malformed.xml", "missing.xml"])
def test_an_unreadable_file_is_reported(manager, tmp_path, capfd, file):
    path = tmp_path / file
    if (DATA / file).exists():
        shutil.copy(DATA / file, path)
    material = named(manager, path)
    assert ozm.GetImplementation(material, "ImplementationHLSL") is None
    assert capfd.readouterr().out == f"Error: Cannot read file {path}\n"


def test_a_rejected_file_leaves_an_unconnected_implementation(manager, tmp_path):
    path = tmp_path / "cgfx.xml"
    shutil.copy(DATA / "cgfx.xml", path)
    material = named(manager, path)
    assert ozm.GetImplementation(material, "ImplementationHLSL") is None
    assert material.GetSrcObjectCount() == 0
    # Made all the same, and kept by the manager.
    assert OzmImplementation.ClassId.GetInstanceRef() == 1


def test_references_are_followed(manager):
    material = ozm.OzmSurfacePhong.Create(manager, "material")
    original = implementation(manager, "original", "HLSL")
    reference = original.Clone(OzmObject.ECloneType.eReferenceClone)
    set_text(reference.Language, "HLSL")
    material.ConnectDstObject(reference)
    # An implementation that refers to another answers as that one.
    assert ozm.GetImplementation(material, "ImplementationHLSL") is original
    # An object that refers to another answers with the other's.
    instance = material.Clone(OzmObject.ECloneType.eReferenceClone)
    assert ozm.GetImplementation(instance, "ImplementationHLSL") is original
