"""Version-6 native files: the writer entries, the probe that picks the
reader, round trips in every form, what the reader makes of older layouts,
and files that must be refused."""

import os

import ozm
import pytest
from child_process import child_output
from ozm import (
    OzmDisplayLayer,
    OzmDocument,
    OzmDocumentInfo,
    OzmExporter,
    OzmImporter,
    OzmIOSettings,
    OzmNode,
    OzmScene,
    OzmStatus,
)
from scene_kinds import USER_PROPERTIES, value_of

FLAGS = ozm.OzmPropertyFlags.EFlags
CODE = OzmStatus.EStatusCode
V6 = {3: "binary", 4: "ascii", 5: "encrypted"}
V7_OF = {3: 0, 4: 1, 5: 2}
PASSWORD = {"Export|AdvOptGrp|Ozm|Password_Enable": True, "Export|AdvOptGrp|Ozm|Password": "key"}


# ---- Helpers -------------------------------------------------------------------------


def user_property(obj, name, data_type, value, animatable=False):
    prop = ozm.OzmProperty.Create(obj, data_type, name)
    prop.ModifyFlag(FLAGS.eUserDefined, True)
    if animatable:
        prop.ModifyFlag(FLAGS.eAnimatable, True)
    assert prop.Set(value), name
    return prop


def build_scene(manager):
    """Everything the version-6 frame holds: settings, the scene's
    information, display layers with user properties of every kind, a
    nested document with its own member and information, fog and a shadow
    plane."""
    scene = OzmScene.Create(manager, "Scene")
    info = OzmDocumentInfo.Create(manager, "")
    info.mTitle = ozm.OzmString("Harbour")
    info.mAuthor = ozm.OzmString("someone")
    info.mComment = ozm.OzmString("line one\nline two")
    user_property(info, "Weather", ozm.OzmStringDT, "fog")
    scene.SetDocumentInfo(info)
    layer = OzmDisplayLayer.Create(scene, "layer")
    for name, data_type, value in USER_PROPERTIES:
        user_property(layer, name, data_type, value)
    flagged = user_property(layer, "Flagged", ozm.OzmDoubleDT, 2.5, animatable=True)
    flagged.ModifyFlag(FLAGS.eHidden, True)
    flagged.SetLimits(-1.0, 4.0)
    choice = ozm.OzmProperty.Create(layer, ozm.OzmEnumDT, "Choice")
    choice.ModifyFlag(FLAGS.eUserDefined, True)
    for item in ("Off", "On", "Auto"):
        choice.AddEnumValue(item)
    choice.Set(2)
    layer.Show.Set(False)

    settings = scene.GetGlobalSettings()
    settings.SetTimeMode(ozm.OzmTime.EMode.eFrames24)
    settings.SetDefaultCamera("Producer Top")
    settings.SetTimelineDefaultTimeSpan(ozm.OzmTimeSpan(ozm.OzmTime(100), ozm.OzmTime(900000)))
    light = scene.GlobalLightSettings()
    light.SetFogEnable(True)
    light.SetFogDensity(0.25)
    plane = ozm.OzmGlobalLightSettings.ShadowPlane()
    plane.mOrigin = ozm.OzmVector4(1, 2, 3)
    light.AddShadowPlane(plane)
    light.SetShadowIntensity(0.75)

    library = OzmDocument.Create(scene, "Library")
    library_info = OzmDocumentInfo.Create(manager, "")
    library_info.mTitle = ozm.OzmString("Parts")
    library.SetDocumentInfo(library_info)
    member = OzmDisplayLayer.Create(library, "ns:mast")
    member.SetNameSpace(ozm.OzmString("ns"))
    return scene


def save(manager, document, path, writer_id, options=None, version=None):
    exporter = OzmExporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "out")
    for key, value in (options or {}).items():
        if isinstance(value, bool):
            settings.SetBoolProp(key, value)
        else:
            settings.SetStringProp(key, ozm.OzmString(value))
    assert exporter.Initialize(str(path), writer_id, settings)
    if version is not None:
        assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(document)
    result = ok, exporter.GetStatus().GetCode(), exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return result


def load(path, options=None, manager=None):
    """(manager, scene, ok, status code, status text, importer's version)."""
    manager = manager or ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    for key, value in (options or {}).items():
        if isinstance(value, bool):
            settings.SetBoolProp(key, value)
        else:
            settings.SetStringProp(key, ozm.OzmString(value))
    ok = importer.Initialize(str(path), -1, settings)
    version = importer.GetFileVersion()
    ok = ok and importer.Import(scene)
    status = importer.GetStatus()
    return manager, scene, ok, status.GetCode(), status.GetErrorString(), version


@pytest.fixture
def loaded():
    """Loads into managers of its own, destroyed after the test."""
    managers = []

    def run(path, options=None, manager=None):
        result = load(path, options, manager)
        managers.append(result[0])
        return result

    yield run
    for manager in managers:
        manager.Destroy()


def state_value(prop):
    """value_of, with a blob's bytes instead of its address."""
    if prop.GetPropertyDataType().GetType() == ozm.EOzmType.eOzmBlob:
        blob = ozm.OzmPropertyBlob(prop).Get()
        return blob.Access().asstring(blob.Size()) if blob.Size() else b""
    return value_of(prop)


def property_states(obj):
    """Name -> (value, user-defined, animatable, hidden, limits, items) of
    every property of an object."""
    found = {}
    prop = obj.GetFirstProperty()
    while prop.IsValid():
        limits = (prop.HasMinLimit() and prop.GetMinLimit(), prop.HasMaxLimit() and prop.GetMaxLimit())
        found[str(prop.GetHierarchicalName())] = (
            state_value(prop), prop.GetFlag(FLAGS.eUserDefined), prop.GetFlag(FLAGS.eAnimatable),
            prop.GetFlag(FLAGS.eHidden), limits, [prop.GetEnumValue(i) for i in range(prop.GetEnumCount())])
        prop = obj.GetNextProperty(prop)
    return found


def described(scene):
    """What a round trip keeps, told without addresses."""
    settings = scene.GetGlobalSettings()
    span = settings.GetTimelineDefaultTimeSpan()
    info = scene.GetDocumentInfo()
    members = {}
    documents = {}
    for i in range(scene.GetSrcObjectCount()):
        member = scene.GetSrcObject(i)
        if isinstance(member, OzmDocument):
            documents[member.GetName()] = (
                str(member.GetDocumentInfo().mTitle),
                sorted(member.GetSrcObject(j).GetName() for j in range(member.GetSrcObjectCount())))
        elif isinstance(member, OzmDisplayLayer):
            members[member.GetName()] = property_states(member)
    settings_state = property_states(settings)
    return {
        "settings": settings_state,
        "timeline": (span.GetStart().Get(), span.GetStop().Get()),
        "info": tuple(str(getattr(info, text)) for text in ("mTitle", "mAuthor", "mComment")),
        "info properties": {k: v for k, v in property_states(info).items() if k == "Weather"},
        "members": members,
        "documents": documents,
    }


# ---- Registry and probe ----------------------------------------------------------------


def test_writer_entries_3_to_5_describe_version_6(manager):
    registry = manager.GetIOPluginRegistry()
    assert [registry.GetWriterFormatDescription(i) for i in V6] == [
        "OZM 6.0 binary (*.ozm)", "OZM 6.0 ascii (*.ozm)", "OZM 6.0 encrypted (*.ozm)"]
    assert all(registry.WriterIsOZM(i) and registry.GetWriterFormatExtension(i) == "ozm" for i in V6)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize("x.ozm", 3)
    assert [str(v) for v in exporter.GetCurrentWritableVersions()] == ["OZM201000", "OZM200900", "OZM200611"]


@pytest.mark.parametrize("writer_id, major", [(0, 7), (1, 7), (3, 6), (4, 6), (5, 6)],
                         ids=["v7-binary", "v7-ascii", "v6-binary", "v6-ascii", "v6-encrypted"])
def test_probe_picks_the_reader_of_the_file_s_version(manager, tmp_path, loaded, writer_id, major):
    path = tmp_path / "probe.ozm"
    assert save(manager, OzmScene.Create(manager, "Scene"), path, writer_id)[0]
    _, _, ok, _, message, version = loaded(path)
    assert ok, message
    assert version[0] == major


# ---- Round trips ----------------------------------------------------------------------


@pytest.mark.parametrize("templates", [False, True], ids=["properties60", "templates"])
@pytest.mark.parametrize("writer_id", sorted(V6), ids=V6.values())
def test_round_trip_keeps_the_scene_and_matches_version_7(manager, tmp_path, loaded, writer_id, templates):
    scene = build_scene(manager)
    before = described(scene)
    path6 = tmp_path / "six.ozm"
    ok, code, message = save(manager, scene, path6, writer_id, version="OZM200900v7" if templates else None)
    assert ok and code == CODE.eSuccess, message
    # The write leaves the scene as it was: nested members back home under
    # their exact names, limits untouched.
    assert described(scene) == before
    assert [scene.GetSrcObject(i).GetName() for i in range(scene.GetSrcObjectCount())
            if isinstance(scene.GetSrcObject(i), OzmDocument)] == ["Library"]
    library = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                   if isinstance(scene.GetSrcObject(i), OzmDocument))
    assert [(library.GetSrcObject(i).GetName(), library.GetSrcObject(i).GetNameSpaceOnly())
            for i in range(library.GetSrcObjectCount())] == [("ns:mast", "ns")]

    _, six, ok, code, message, _ = loaded(path6)
    assert ok and code == CODE.eSuccess, message
    after = described(six)
    # A nested document's own information has no record in version 6, nor
    # does a flattened member's namespace.
    before["documents"]["Library"] = ("", ["mast"])
    assert after == before

    path7 = tmp_path / "seven.ozm"
    assert save(manager, scene, path7, V7_OF[writer_id])[0]
    _, seven, ok, _, message, _ = loaded(path7)
    assert ok, message
    through7 = described(seven)
    assert after["members"] == through7["members"]
    assert after["settings"] == through7["settings"]
    assert after["info"] == through7["info"]


@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_properties_at_their_class_value_read_back_inheriting_as_through_version_7(manager, tmp_path, loaded,
                                                                                      writer_id):
    # Version 6 writes every property, defaults included; a read leaves those
    # that repeat the class's value inheriting, as version 7 (which leaves
    # them out) does, and only the changed ones are the node's own.
    scene = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(scene, "moved")
    node.LclTranslation.Set(ozm.OzmDouble3(1.0, 2.0, 3.0))
    scene.GetRootNode().AddChild(node)
    inherit = {}
    for writer in (writer_id, V7_OF[writer_id]):
        path = tmp_path / f"scene{writer}.ozm"
        assert save(manager, scene, path, writer)[0]
        _, read, ok, _, message, _ = loaded(path)
        assert ok, message
        moved = read.GetRootNode().GetChild(0)
        assert moved.GetName() == "moved"
        prop = moved.GetFirstProperty()
        inherit[writer] = {}
        while prop.IsValid():
            inherit[writer][str(prop.GetHierarchicalName())] = prop.GetValueInheritType()
            prop = moved.GetNextProperty(prop)
    six, seven = inherit[writer_id], inherit[V7_OF[writer_id]]
    assert six["Lcl Translation"] == ozm.OzmPropertyFlags.EInheritType.eOverride
    assert six["Visibility"] == ozm.OzmPropertyFlags.EInheritType.eInherit
    # The model record itself, not its property table, sets the attribute
    # index in version 6.
    del six["DefaultAttributeIndex"], seven["DefaultAttributeIndex"]
    assert six == seven


def test_environment_and_light_settings_round_trip(manager, tmp_path, loaded):
    path = tmp_path / "light.ozm"
    assert save(manager, build_scene(manager), path, 3)[0]
    _, scene, ok, _, message, _ = loaded(path)
    assert ok, message
    light = scene.GlobalLightSettings()
    assert (light.GetFogEnable(), light.GetFogDensity(), light.GetShadowPlaneCount(), light.GetShadowIntensity()) == (
        True, 0.25, 1, 0.75)
    plane = light.GetShadowPlane(0)
    assert [plane.mOrigin[i] for i in range(3)] == [1, 2, 3] and plane.mEnable
    assert str(scene.GetGlobalSettings().GetDefaultCamera()) == "Producer Top"


def test_what_version_6_cannot_hold(manager, tmp_path, loaded):
    """Locked and muted member flags exist in version 7 only; so does the
    information of a nested document (see the round trip above)."""
    scene = OzmScene.Create(manager, "Scene")
    layer = OzmDisplayLayer.Create(scene, "layer")
    vector = user_property(layer, "Offset", ozm.OzmDouble3DT, ozm.OzmDouble3(1, 2, 3), animatable=True)
    vector.ModifyFlag(FLAGS.eLockedMember0, True)
    vector.ModifyFlag(FLAGS.eMutedMember1, True)
    results = {}
    for writer_id in (0, 3):
        path = tmp_path / f"{writer_id}.ozm"
        assert save(manager, scene, path, writer_id)[0]
        _, back, ok, _, message, _ = loaded(path)
        assert ok, message
        prop = next(back.GetSrcObject(i) for i in range(back.GetSrcObjectCount())
                    if back.GetSrcObject(i).GetName() == "layer").FindProperty("Offset")
        results[writer_id] = (prop.GetFlag(FLAGS.eLockedMember0), prop.GetFlag(FLAGS.eMutedMember1))
    assert results == {0: (True, True), 3: (False, False)}


@pytest.mark.parametrize("animatable", [False, True], ids=["plain", "animatable"])
@pytest.mark.parametrize("limits", [None, (0, 10)], ids=["no-limits", "limits"])
def test_user_property_limits_are_written_when_set_and_never_invented(manager, tmp_path, loaded, animatable,
                                                                       limits):
    scene = OzmScene.Create(manager, "Scene")
    layer = OzmDisplayLayer.Create(scene, "layer")
    prop = user_property(layer, "Count", ozm.OzmIntDT, 5, animatable)
    if limits:
        prop.SetLimits(*limits)
    path = tmp_path / "limits.ozm"
    assert save(manager, scene, path, 4)[0]
    # Writing never changes the scene's limits.
    assert (prop.HasMinLimit(), prop.HasMaxLimit()) == ((True, True) if limits else (False, False))
    line = next(line for line in path.read_text().splitlines() if '"Count"' in line)
    _, back, ok, _, message, _ = loaded(path)
    assert ok, message
    twin = next(back.GetSrcObject(i) for i in range(back.GetSrcObjectCount())
                if back.GetSrcObject(i).GetName() == "layer").FindProperty("Count")
    assert value_of(twin) == 5
    if limits:
        assert line.endswith(",5,0,10")
        assert (twin.GetMinLimit(), twin.GetMaxLimit()) == (0, 10)
    elif animatable:
        # The format gives an animatable user property its value as limits.
        assert line.endswith(",5,5,5")
    else:
        assert line.endswith(",5")
        assert not twin.HasMinLimit() and not twin.HasMaxLimit()


def test_export_of_objects_whose_records_come_later_fails_naming_them(manager, tmp_path):
    scene = OzmScene.Create(manager, "Scene")
    box = OzmNode.Create(scene, "box")
    # A bare geometry has no record of its own in these files.
    box.SetNodeAttribute(ozm.OzmGeometry.Create(scene, "box"))
    scene.GetRootNode().AddChild(box)
    path = tmp_path / "model.ozm"
    with open(path, "w") as previous:
        previous.write("previous")
    ok, code, message = save(manager, scene, path, 3)
    assert (ok, code) == (False, CODE.eFailure)
    assert "Geometry (OzmGeometry)" in message
    assert path.read_text() == "previous"


# ---- Passwords ----------------------------------------------------------------------------


@pytest.mark.parametrize("writer_id", [3, 5], ids=["binary", "encrypted"])
def test_password_protects_binary_files(manager, tmp_path, loaded, writer_id):
    path = tmp_path / "secret.ozm"
    assert save(manager, build_scene(manager), path, writer_id, PASSWORD)[0]
    _, _, ok, code, message, _ = loaded(path, {"Import|AdvOptGrp|FileFormat|Ozm|Password": "nope"})
    assert (ok, code, message) == (False, CODE.ePasswordError, "Wrong password: " + str(path))
    _, scene, ok, _, message, _ = loaded(path, {"Import|AdvOptGrp|FileFormat|Ozm|Password": "key"})
    assert ok, message
    assert str(scene.GetDocumentInfo().mTitle) == "Harbour"


def test_ascii_export_with_a_password_fails_instead_of_writing_it_unprotected(manager, tmp_path):
    path = tmp_path / "secret.ozm"
    ok, code, message = save(manager, build_scene(manager), path, 4, PASSWORD)
    assert (ok, code) == (False, CODE.eFailure)
    assert "ASCII" in message
    assert not path.exists()


# ---- Summary and statistics ------------------------------------------------------------


def open_only(path):
    manager = ozm.OzmManager.Create()
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    assert importer.Initialize(str(path), -1, settings)
    return manager, importer, settings


@pytest.mark.parametrize("writer_id, summary", [(3, True), (4, False), (5, True)], ids=V6.values())
def test_summary_is_in_binary_files_only(manager, tmp_path, writer_id, summary):
    path = tmp_path / "summary.ozm"
    assert save(manager, build_scene(manager), path, writer_id)[0]
    other, importer, settings = open_only(path)
    try:
        statistics = ozm.OzmStatistics()
        assert importer.GetStatistics(statistics)
        names = []
        for i in range(statistics.GetNbItems()):
            name = ozm.OzmString()
            found, count = statistics.GetItemPair(i, name)
            names.append((str(name), count))
        assert ("CollectionExclusive", 2) in names and ("SceneInfo", 1) in names
        info = importer.GetSceneInfo()
        assert (info is not None and str(info.mTitle) == "Harbour") == summary
        # A summary answers without parsing the file.
        assert importer.GetImportOptions(OzmImporter.EStreamOptionsGeneration.eDoNotParseFile) == summary
    finally:
        other.Destroy()


# ---- Older layouts -------------------------------------------------------------------------

HEADER = """; OZM 6.1.0 project file
; ----------------------------------------------------

OZMHeaderExtension:  {
	OZMHeaderVersion: 1003
	OZMVersion: 6100
}
"""


def fixture(tmp_path, body, name="fixture.ozm"):
    path = tmp_path / name
    path.write_text(HEADER + body)
    return path


def test_legacy_summary_finds_the_template_mark(tmp_path):
    # Files without a summary name their models at the top level.
    path = fixture(tmp_path, """Model: "Model::Box", "Mesh" {
}
Model: "Model::lib:~ozmexport~", "Null" {
}
Device: "Device::pad" {
}
""")
    manager, importer, settings = open_only(path)
    try:
        # Without a summary the options come only from parsing the file.
        assert not importer.GetImportOptions(OzmImporter.EStreamOptionsGeneration.eDoNotParseFile)
        assert not settings.GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", False)
        assert importer.GetImportOptions(OzmImporter.EStreamOptionsGeneration.eParseFile)
        assert settings.GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", False)
        assert settings.GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0) == 2
        assert settings.GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Device_Count", 0) == 1
    finally:
        manager.Destroy()


VERSION5 = """Version5:  {{
	Settings:  {{
{settings}
	}}
	RendererSetting:  {{
		DefaultCamera: "Model::Producer Top"
	}}
}}
"""


@pytest.mark.parametrize("settings, mode, timeline", [
    ('\t\tFrameRate: "0.0"\n\t\tTimeMode: 3', ozm.OzmTime.EMode.eFrames30, (0, 141120000)),
    ('\t\tFrameRate: "24"\n\t\tTimeLineStopTime: 282240000', ozm.OzmTime.EMode.eFrames24, (0, 282240000)),
    ('\t\tTimeLineStartTime: 5', None, (5, 141120000)),
], ids=["code", "name", "no-stop-time"])
def test_time_settings_of_older_files(tmp_path, loaded, settings, mode, timeline):
    path = fixture(tmp_path, VERSION5.format(settings=settings))
    _, scene, ok, _, message, _ = loaded(path)
    assert ok, message
    global_settings = scene.GetGlobalSettings()
    if mode is not None:
        assert global_settings.GetTimeMode() == mode
    span = global_settings.GetTimelineDefaultTimeSpan()
    assert (span.GetStart().Get(), span.GetStop().Get()) == timeline
    assert str(global_settings.GetDefaultCamera()) == "Producer Top"


@pytest.mark.parametrize("word, kept", [("UserData", True), ("userdata", True), ("USERDATA", True),
                                        ("Other", False)])
def test_scene_info_type_in_any_letter_case(tmp_path, loaded, word, kept):
    path = fixture(tmp_path, f"""Definitions:  {{
	ObjectType: "SceneInfo" {{
	}}
}}
Objects:  {{
	SceneInfo: "SceneInfo::GlobalInfo", "{word}" {{
		Type: "{word}"
		MetaData:  {{
			Title: "Found"
		}}
	}}
}}
""")
    _, scene, ok, _, message, _ = loaded(path)
    assert ok, message
    info = scene.GetDocumentInfo()
    assert (info is not None and str(info.mTitle) == "Found") == kept


OBJECTS = """Definitions:  {{
	ObjectType: "CollectionExclusive" {{
	}}
}}
Objects:  {{
	CollectionExclusive: "DisplayLayer::listed", "DisplayLayer" {{
		Properties60:  {{
{properties}
		}}
	}}
	GenericNode: "GenericNode::unlisted", "" {{
	}}
}}
References:  {{
{references}
}}
"""


def test_a_type_missing_from_definitions_is_not_read(tmp_path, loaded):
    path = fixture(tmp_path, OBJECTS.format(properties="", references=""))
    _, scene, ok, _, message, _ = loaded(path)
    assert ok, message
    names = [scene.GetSrcObject(i).GetName() for i in range(scene.GetSrcObjectCount())]
    assert "listed" in names and "unlisted" not in names


SHORT_BLOB = ('\t\t\tProperty: "Broken", "blob", "U",10 {\n\t\t\t\tBinaryData: "AAEC"\n\t\t\t}\n'
              '\t\t\tProperty: "After", "int", "U",3')
UNRESOLVED = ('\tReference: "Reference_1", "External" {\n\t\tObject: "DisplayLayer::gone"\n'
              '\t\tDocument: "Elsewhere" {\n\t\t}\n\t}')


@pytest.mark.parametrize("relaxed", [False, True], ids=["strict", "relaxed"])
def test_a_short_blob_fails_strict_reading_even_before_a_later_warning(tmp_path, loaded, relaxed):
    path = fixture(tmp_path, OBJECTS.format(properties=SHORT_BLOB, references=UNRESOLVED))
    _, scene, ok, code, message, _ = loaded(path, {"Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck": relaxed})
    # A relaxed read keeps what it read and tells the problem as a warning.
    assert (ok, code) == ((True, CODE.eSuccess) if relaxed else (False, CODE.eFailure))
    assert message.startswith("Error decoding binary data chunk")
    names = [scene.GetSrcObject(i).GetName() for i in range(scene.GetSrcObjectCount())]
    if not relaxed:
        # The refused read leaves the scene as it was.
        assert "listed" not in names
        return
    layer = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                 if scene.GetSrcObject(i).GetName() == "listed")
    # The property keeps its value; reading went on with the next one.
    assert state_value(layer.FindProperty("Broken")) == b""
    assert value_of(layer.FindProperty("After")) == 3


def test_unresolved_reference_alone_is_a_warning(tmp_path, loaded):
    path = fixture(tmp_path, OBJECTS.format(properties="", references=UNRESOLVED))
    _, _, ok, code, message, _ = loaded(path)
    assert (ok, code, message) == (True, CODE.eSuccess, "Unresolved external references")


def test_reference_to_another_document_is_resolved_by_name(manager, tmp_path, loaded):
    other = OzmDocument.Create(manager, "Other")
    shared = OzmDisplayLayer.Create(other, "shared")
    shared.Show.Set(False)
    scene = OzmScene.Create(manager, "Scene")
    instance = shared.Clone(ozm.OzmObject.ECloneType.eReferenceClone, scene)
    instance.SetName("instance")
    instance.Freeze.Set(True)
    path = tmp_path / "reference.ozm"
    ok, _, message = save(manager, scene, path, 4)
    assert ok, message
    text = path.read_text()
    assert '"ReferenceTo", "Reference_1"' in text
    reader = ozm.OzmManager.Create()
    home = OzmDocument.Create(reader, "Other")
    twin = OzmDisplayLayer.Create(home, "shared")
    twin.Show.Set(False)
    _, back, ok, code, message, _ = loaded(path, manager=reader)
    assert ok and code == CODE.eSuccess, message
    found = next(back.GetSrcObject(i) for i in range(back.GetSrcObjectCount())
                 if back.GetSrcObject(i).GetName() == "instance")
    assert found.GetReferenceTo() == twin
    assert found.Freeze.Get() and not found.Show.Get()


# ---- Damaged files ---------------------------------------------------------------------


@pytest.mark.parametrize("writer_id", sorted(V6), ids=V6.values())
def test_cut_and_flipped_files_are_refused_without_crashing(manager, tmp_path, writer_id):
    path = tmp_path / "whole.ozm"
    assert save(manager, build_scene(manager), path, writer_id)[0]
    output = child_output(f"""
        data = open({str(path)!r}, "rb").read()
        damaged = {str(tmp_path / "damaged.ozm")!r}
        cuts = [data[:n] for n in (0, 12, len(data) // 3, len(data) // 2, len(data) - 9)]
        cases = list(cuts)
        for at in range(27, len(data), max(1, len(data) // 97)):
            cases.append(data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:])
        refused = 0
        cut_refused = 0
        for number, case in enumerate(cases):
            open(damaged, "wb").write(case)
            scene = OzmScene.Create(manager, "")
            importer = OzmImporter.Create(manager, "")
            ok = importer.Initialize(damaged) and importer.Import(scene)
            status = importer.GetStatus()
            # A read that says it succeeded leaves no error behind.
            assert not ok or not status.Error(), status.GetErrorString()
            refused += not ok
            cut_refused += not ok and number < len(cuts)
            if ok and number < len(cuts):
                # A text file cut short is read up to its end, and says so.
                assert "truncated" in status.GetErrorString(), number
            importer.Destroy()
            scene.Destroy()
        print(cut_refused, refused, len(cases))
    """)
    cut_refused, refused, total = map(int, output.split())
    # Every cut binary file is refused.
    assert cut_refused == (2 if writer_id == 4 else 5), (cut_refused, refused, total)


def build_rig(manager):
    """A skinned triangle mesh with normals, a bone, a bind pose and a
    selection set: the records whose counts a damaged file can lie about."""
    scene = OzmScene.Create(manager, "Scene")
    body = OzmNode.Create(scene, "body")
    mesh = ozm.OzmMesh.Create(scene, "body")
    body.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(body)
    mesh.InitControlPoints(40)
    for i in range(40):
        mesh.SetControlPointAt(ozm.OzmVector4(i, i % 3, 0, 0), i)
    for i in range(38):
        mesh.BeginPolygon()
        for k in range(3):
            mesh.AddPolygon(i + k)
        mesh.EndPolygon()
    mesh.GenerateNormals()
    bone = OzmNode.Create(scene, "bone")
    scene.GetRootNode().AddChild(bone)
    skin = ozm.OzmSkin.Create(scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "cluster")
    cluster.SetLink(bone)
    for i in range(0, 40, 2):
        cluster.AddControlPointIndex(i, 0.5)
    skin.AddCluster(cluster)
    pose = ozm.OzmPose.Create(scene, "bind")
    pose.SetIsBindPose(True)
    pose.Add(body, ozm.OzmMatrix())
    pose.Add(bone, ozm.OzmMatrix())
    return scene


def build_surfaces(manager):
    """A NURBS, a patch and a trimmed NURBS surface with its boundary curve:
    the surface records whose counts a damaged file can lie about."""
    scene = OzmScene.Create(manager, "Scene")

    def add(name, attribute):
        node = OzmNode.Create(scene, name)
        node.SetNodeAttribute(attribute)
        scene.GetRootNode().AddChild(node)
        return attribute

    nurbs = add("nurbs", ozm.OzmNurbs.Create(scene, "nurbs"))
    nurbs.SetOrder(3, 3)
    nurbs.InitControlPoints(5, ozm.OzmNurbs.EType.eOpen, 4, ozm.OzmNurbs.EType.eOpen)
    patch = add("patch", ozm.OzmPatch.Create(scene, "patch"))
    patch.InitControlPoints(4, ozm.OzmPatch.EType.eBezier, 4, ozm.OzmPatch.EType.eBezier)
    trimmed = add("trimmed", ozm.OzmTrimNurbsSurface.Create(scene, "trimmed"))
    base = ozm.OzmNurbsSurface.Create(scene, "base")
    base.SetOrder(2, 2)
    base.InitControlPoints(3, ozm.OzmNurbsSurface.EType.eOpen, 3, ozm.OzmNurbsSurface.EType.eOpen)
    trimmed.SetNurbsSurface(base)
    boundary = ozm.OzmBoundary.Create(scene, "edge")
    curve = ozm.OzmNurbsCurve.Create(scene, "edge")
    curve.SetOrder(2)
    curve.InitControlPoints(4, ozm.OzmNurbsCurve.EType.eOpen)
    boundary.AddCurve(curve)
    trimmed.AddBoundary(boundary)
    for grid in (nurbs, patch, base, curve):
        for i in range(grid.GetControlPointsCount()):
            grid.SetControlPointAt(ozm.OzmVector4(i, i % 3, 0.5 * i, 1), i)
    return scene


@pytest.mark.parametrize("build, start", [(build_rig, b"Vertices"), (build_surfaces, b"NurbVersion")],
                         ids=["mesh", "surfaces"])
@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_cut_and_flipped_geometry_records_are_refused_without_crashing(manager, tmp_path, writer_id, build, start):
    path = tmp_path / "rig.ozm"
    ok, _, message = save(manager, build(manager), path, writer_id)
    assert ok, message
    output = child_output(f"""
        data = open({str(path)!r}, "rb").read()
        damaged = {str(tmp_path / "damaged.ozm")!r}
        start = data.find({start!r})
        assert start > 0
        cases = [data[:n] for n in range(start, len(data), max(1, (len(data) - start) // 23))]
        for at in range(start, len(data), max(1, (len(data) - start) // 151)):
            cases.append(data[:at] + bytes([data[at] ^ 0x5A]) + data[at + 1:])
        refused = 0
        for case in cases:
            open(damaged, "wb").write(case)
            scene = OzmScene.Create(manager, "")
            importer = OzmImporter.Create(manager, "")
            ok = importer.Initialize(damaged) and importer.Import(scene)
            # A read that stands leaves no error but the report of the
            # object checks, which removed what they found broken.
            status = importer.GetStatus()
            assert not ok or not status.Error() or "Bad value" in status.GetErrorString()
            refused += not ok
            importer.Destroy()
            scene.Destroy()
        print(refused, len(cases))
    """)
    refused, total = map(int, output.split())
    assert total > 100 and refused > 0


@pytest.mark.parametrize("field, value, kept", [
    ("NbPoseNodes", "2147483647", True),
    ("PolygonVertexIndex", "0,1,-2147483648", False),
], ids=["pose-count", "smallest-int-vertex"])
def test_hostile_counts_and_indices(tmp_path, loaded, field, value, kept):
    path = fixture(tmp_path, f"""Definitions:  {{
	ObjectType: "Model" {{
	}}
	ObjectType: "Pose" {{
	}}
}}
Objects:  {{
	Model: "Model::box", "Mesh" {{
		Vertices: 0,0,0,1,0,0,0,1,0
		PolygonVertexIndex: {value if field == "PolygonVertexIndex" else "0,1,-3"}
	}}
	Pose: "Pose::bind", "BindPose" {{
		Type: "BindPose"
		NbPoseNodes: {value if field == "NbPoseNodes" else "1"}
		PoseNode:  {{
			Node: "Model::box"
			Matrix: 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1
		}}
	}}
}}
""")
    _, scene, ok, code, message, _ = loaded(path)
    assert ok == kept, message
    if kept:
        pose = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                    if scene.GetSrcObject(i).GetName() == "bind")
        assert pose.GetCount() == 1
    else:
        assert "PolygonVertexIndex" in message


def test_geometry_and_deformer_records_of_other_kinds_read_with_their_properties(tmp_path, loaded):
    # A shape standing alone and a deformer kind these files have no record
    # for: each becomes an object of its kind with the record's properties.
    path = fixture(tmp_path, """Definitions:  {
	ObjectType: "Model" {
	}
	ObjectType: "Geometry" {
	}
	ObjectType: "Deformer" {
	}
	ObjectType: "CollectionExclusive" {
	}
}
Objects:  {
	Model: "Model::box", "Mesh" {
	}
	Geometry: "Geometry::paint", "Shape" {
		Properties60:  {
			Property: "Strength", "double", "U",0.25
		}
	}
	Deformer: "Deformer::wrap", "Wrap" {
		Properties60:  {
			Property: "Strength", "double", "U",0.75
		}
	}
	CollectionExclusive: "DisplayLayer::listed", "DisplayLayer" {
	}
}
""")
    _, scene, ok, code, message, _ = loaded(path)
    assert (ok, code, message) == (True, CODE.eSuccess, "")
    members = {scene.GetSrcObject(i).GetName(): scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())}
    assert "listed" in members and "box" in members
    for name, parent, strength in [("paint", ozm.OzmGeometry, 0.25), ("wrap", ozm.OzmDeformer, 0.75)]:
        read = members[name]
        assert read.GetClassId().Is(parent.ClassId), read.GetClassId().GetName()
        assert value_of(read.FindProperty("Strength")) == strength


def test_subdivision_records_read_as_subdivisions_with_their_properties(tmp_path, loaded):
    path = fixture(tmp_path, """Definitions:  {
	ObjectType: "Geometry" {
	}
}
Objects:  {
	Geometry: "Geometry::smooth", "Subdiv" {
		Properties60:  {
			Property: "Crease", "double", "U",0.5
		}
		LevelCount: 2
	}
}
""")
    _, scene, ok, code, message, _ = loaded(path)
    assert (ok, code) == (True, CODE.eSuccess), message
    smooth = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                  if scene.GetSrcObject(i).GetName() == "smooth")
    assert smooth.GetClassId().GetName() == "OzmSubDiv"
    assert value_of(smooth.FindProperty("Crease")) == 0.5


@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_layer_element_textures_read_back_as_material_connections(manager, tmp_path, loaded, writer_id):
    """Per-polygon textures held in layer elements come back as textures on
    the channels of each polygon's material, every polygon keeping its own."""
    M, R = ozm.OzmLayerElement.EMappingMode, ozm.OzmLayerElement.EReferenceMode
    scene = OzmScene.Create(manager, "")
    node = OzmNode.Create(scene, "quad")
    scene.GetRootNode().AddChild(node)
    mesh = ozm.OzmMesh.Create(scene, "mesh")
    mesh.InitControlPoints(6)
    for i in range(6):
        mesh.SetControlPointAt(ozm.OzmVector4(i % 3, i // 3, 0), i)
    for polygon in ((0, 1, 4), (0, 4, 3), (1, 2, 5)):
        mesh.BeginPolygon()
        for vertex in polygon:
            mesh.AddPolygon(vertex)
        mesh.EndPolygon()
    node.SetNodeAttribute(mesh)
    for name in ("red", "blue"):
        node.AddMaterial(ozm.OzmSurfacePhong.Create(scene, name))
    wood, stone = ozm.OzmFileTexture.Create(scene, "wood"), ozm.OzmFileTexture.Create(scene, "stone")
    # The file names a polygon's texture by its place among the node's.
    for texture in (wood, stone):
        node.ConnectSrcObject(texture)
    mesh.CreateLayer()
    layer = mesh.GetLayer(0)
    materials = ozm.OzmLayerElementMaterial.Create(mesh, "materials")
    layer.SetMaterials(materials)
    materials.SetMappingMode(M.eByPolygon)
    materials.SetReferenceMode(R.eIndexToDirect)
    for index in (1, 0, 1):
        materials.GetIndexArray().Add(index)
    textures = ozm.OzmLayerElementTexture.Create(mesh, "textures")
    layer.SetTextures(ozm.OzmLayerElement.EType.eTextureDiffuse, textures)
    textures.SetMappingMode(M.eByPolygon)
    textures.SetReferenceMode(R.eIndexToDirect)
    textures.GetDirectArray().Add(wood)
    textures.GetDirectArray().Add(stone)
    for index in (0, 1, 1):
        textures.GetIndexArray().Add(index)

    path = tmp_path / "textured.ozm"
    ok, _, text = save(manager, scene, path, writer_id)
    assert ok, text
    _, back, ok, _, text, _ = loaded(path)
    assert ok, text
    node = next(back.GetNode(i) for i in range(back.GetNodeCount()) if back.GetNode(i).GetName() == "quad")
    indices = node.GetMesh().GetLayer(0).GetMaterials().GetIndexArray()
    seen = []
    for polygon in range(3):
        material = node.GetMaterial(indices.GetAt(polygon))
        diffuse = material.FindProperty("DiffuseColor")
        seen.append(diffuse.GetSrcObject(0).GetName() if diffuse.GetSrcObjectCount() else None)
    assert seen == ["wood", "stone", "stone"]
