"""Scenes saved through the exporter and loaded back through the importer,
in every native writer form and version."""

import ozm
import pytest
from ozm import (
    OzmDocument,
    OzmExporter,
    OzmImporter,
    OzmIOSettings,
    OzmNode,
    OzmScene,
)
from scene_kinds import add_rig_and_documents, read_back_as, value_of

FORMS = {0: "binary", 1: "ascii", 2: "encrypted"}

def build_scene(manager):
    return add_rig_and_documents(manager, OzmScene.Create(manager, "Scene"))


INFO_TEXTS = ("mTitle", "mSubject", "mAuthor", "mKeywords", "mRevision", "mComment")


def nested_documents(document):
    """(name, information texts, member names) of each document in document."""
    found = []
    for i in range(document.GetSrcObjectCount()):
        member = document.GetSrcObject(i)
        if isinstance(member, OzmDocument):
            info = member.GetDocumentInfo()
            texts = tuple(str(getattr(info, text)) for text in INFO_TEXTS) if info is not None else None
            names = sorted(member.GetSrcObject(j).GetName() for j in range(member.GetSrcObjectCount()))
            found.append((member.GetName(), texts, names))
    return found


def thumbnail_of(document):
    thumbnail = document.GetDocumentInfo().GetSceneThumbnail()
    if thumbnail is None:
        return None
    return thumbnail.GetSize(), thumbnail.GetDataFormat(), thumbnail.GetSizeInBytes()


def assert_same_documents(saved, loaded):
    for text in INFO_TEXTS:
        assert str(getattr(loaded.GetDocumentInfo(), text)) == str(getattr(saved.GetDocumentInfo(), text)), text
    assert thumbnail_of(loaded) == thumbnail_of(saved)
    assert str(loaded.ActiveAnimStackName.Get()) == str(saved.ActiveAnimStackName.Get())
    assert nested_documents(loaded) == nested_documents(saved)


def node_tree(node):
    return (node.GetName(), [node_tree(node.GetChild(i)) for i in range(node.GetChildCount())])


def assert_same_scene(saved, loaded):
    assert node_tree(loaded.GetRootNode()) == node_tree(saved.GetRootNode())
    for index in range(saved.GetNodeCount()):
        before = saved.GetNode(index)
        after = loaded.FindNodeByName(ozm.OzmString(before.GetName()))
        assert after is not None, before.GetName()
        attribute = before.GetNodeAttribute()
        if attribute is not None:
            assert after.GetNodeAttribute() is not None
        prop = before.GetFirstProperty()
        while prop.IsValid():
            twin = after.FindProperty(str(prop.GetName()))
            assert twin.IsValid(), prop.GetName()
            assert twin.GetPropertyDataType().GetType() == prop.GetPropertyDataType().GetType(), prop.GetName()
            if prop.GetPropertyDataType().GetType() == ozm.EOzmType.eOzmReference:
                # Objects of another manager: compared by the names of what they point at.
                names = [prop.GetSrcObject(i).GetName() for i in range(prop.GetSrcObjectCount())]
                assert [twin.GetSrcObject(i).GetName() for i in range(twin.GetSrcObjectCount())] == names
            elif read_back_as(before, prop) is not None:
                assert value_of(twin) == read_back_as(before, prop), f"{before.GetName()}.{prop.GetName()}"
            else:
                assert twin.CompareValue(prop), f"{before.GetName()}.{prop.GetName()}"
            prop = before.GetNextProperty(prop)


def save(manager, scene, path, writer_id, settings=None, version=None):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id, settings)
    if version is not None:
        assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    status = exporter.GetStatus()
    exporter.Destroy()
    return ok, status


def load(path, settings_values=None, leftover=False):
    """leftover: the scene already holds a node "Leftover" when the import starts."""
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    if leftover:
        scene.GetRootNode().AddChild(OzmNode.Create(scene, "Leftover"))
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    for key, value in (settings_values or {}).items():
        settings.SetStringProp(key, ozm.OzmString(value))
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    return manager, scene, ok, importer.GetStatus()


def writer_versions():
    manager = ozm.OzmManager.Create()
    exporter = OzmExporter.Create(manager, "")
    exporter.Initialize("x.ozm", 0)
    versions = exporter.GetCurrentWritableVersions()
    manager.Destroy()
    return versions


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
@pytest.mark.parametrize("version", writer_versions())
def test_scene_round_trips_in_every_form_and_version(manager, tmp_path, writer_id, version):
    saved = build_scene(manager)
    path = tmp_path / "scene.ozm"
    ok, status = save(manager, saved, path, writer_id, version=version)
    assert ok, status.GetErrorString()
    # Another manager is alive while this one loads.
    other, loaded, ok, status = load(path)
    try:
        assert ok, status.GetErrorString()
        assert_same_scene(saved, loaded)
        assert_same_documents(saved, loaded)
    finally:
        other.Destroy()


@pytest.mark.parametrize(
    "node, class_name",
    [
        ("hips", "OzmSkeleton"),
        ("locator", "OzmNull"),
    ],
)
def test_node_attribute_keeps_its_class(manager, tmp_path, node, class_name):
    saved = build_scene(manager)
    path = tmp_path / "scene.ozm"
    assert save(manager, saved, path, 0)[0]
    other, loaded, ok, _ = load(path)
    try:
        assert ok
        attribute = loaded.FindNodeByName(ozm.OzmString(node)).GetNodeAttribute()
        assert attribute.GetClassId().GetName() == class_name
    finally:
        other.Destroy()


# (material, class, property values set and expected back)
MATERIALS = [
    ("shiny", ozm.OzmSurfacePhong, {"Shininess": 33.0, "Specular": ozm.OzmDouble3(0.1, 0.2, 0.3),
                                    "ReflectionFactor": 0.5, "DiffuseFactor": 0.75, "MultiLayer": True}),
    ("matte", ozm.OzmSurfaceLambert, {"Diffuse": ozm.OzmDouble3(0.9, 0.5, 0.1), "TransparencyFactor": 0.25}),
    ("toon", ozm.OzmSurfaceMaterial, {"ShadingModel": "Toon"}),
    ("plain", ozm.OzmSurfaceMaterial, {}),
]


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
def test_materials_keep_their_class_and_properties(manager, tmp_path, writer_id):
    saved = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(saved, "holder")
    saved.GetRootNode().AddChild(node)
    for name, cls, values in MATERIALS:
        material = cls.Create(saved, name)
        for prop, value in values.items():
            getattr(material, prop).Set(value)
        node.AddMaterial(material)
    path = tmp_path / "materials.ozm"
    ok, status = save(manager, saved, path, writer_id)
    assert ok, status.GetErrorString()
    other, loaded, ok, status = load(path)
    try:
        assert ok, status.GetErrorString()
        holder = loaded.FindNodeByName(ozm.OzmString("holder"))
        assert [holder.GetMaterial(i).GetName() for i in range(holder.GetMaterialCount())] == [m[0] for m in MATERIALS]
        for index, (name, cls, values) in enumerate(MATERIALS):
            before, after = node.GetMaterial(index), holder.GetMaterial(index)
            assert type(after) is cls, name
            assert after.GetClassId().GetName() == cls.__name__, name
            assert str(after.ShadingModel.Get()) == str(before.ShadingModel.Get()), name
            for prop in values:
                assert getattr(after, prop).Get() == getattr(before, prop).Get(), (name, prop)
    finally:
        other.Destroy()


def test_password_round_trips_and_stays_out_of_files(manager, tmp_path):
    saved = build_scene(manager)
    settings = OzmIOSettings.Create(manager, "out")
    settings.SetStringProp("Export|AdvOptGrp|Ozm|Password", ozm.OzmString("hunter2"))
    settings.SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", True)
    path = tmp_path / "locked.ozm"
    ok, status = save(manager, saved, path, 2, settings)
    assert ok, status.GetErrorString()
    assert b"hunter2" not in path.read_bytes()
    preset = tmp_path / "preset.xml"
    settings.WriteXMLFile(str(preset))
    assert "hunter2" not in preset.read_text(errors="replace")

    # The scene loaded into is emptied for a file read; a refused password
    # leaves it holding what it held.
    for password, expected in (("hunter2", True), ("wrong", False), ("", False)):
        other, loaded, ok, status = load(path, {"Import|AdvOptGrp|FileFormat|Ozm|Password": password}, leftover=True)
        try:
            assert ok is expected, password
            if expected:
                assert_same_scene(saved, loaded)
            else:
                assert status.GetErrorString() == "Wrong password: " + str(path)
                assert status.GetCode() == ozm.OzmStatus.EStatusCode.ePasswordError
                assert loaded.GetNodeCount() == 2
                assert loaded.GetRootNode().GetChild(0).GetName() == "Leftover"
        finally:
            other.Destroy()


def test_non_blocking_export_and_import(manager, tmp_path):
    saved = build_scene(manager)
    path = tmp_path / "scene.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path))
    assert exporter.Export(saved, True)
    while True:
        running, result = exporter.IsExporting()
        if not running:
            break
    assert result, exporter.GetStatus().GetErrorString()

    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path))
        assert importer.Import(loaded, True)
        while True:
            running, result = importer.IsImporting()
            if not running:
                break
        assert result, importer.GetStatus().GetErrorString()
        assert_same_scene(saved, loaded)
    finally:
        other.Destroy()


@pytest.mark.parametrize("ending", ["exporter", "manager"])
def test_ending_the_exporter_or_manager_waits_for_a_running_export(tmp_path, ending):
    manager = ozm.OzmManager.Create()
    scene = build_scene(manager)
    for i in range(2000):
        scene.GetRootNode().AddChild(OzmNode.Create(scene, f"extra{i}"))
    children = scene.GetRootNode().GetChildCount()
    path = tmp_path / "running.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 1)
    assert exporter.Export(scene, True)
    if ending == "exporter":
        exporter.Destroy()
        manager.Destroy()
    else:
        manager.Destroy()
    # The export ended before its objects did: the file is whole.
    loaded_manager, loaded, ok, status = load(path)
    try:
        assert ok, status.GetErrorString()
        assert loaded.GetRootNode().GetChildCount() == children
    finally:
        loaded_manager.Destroy()


def test_cut_file_never_imports(manager, tmp_path):
    saved = build_scene(manager)
    path = tmp_path / "scene.ozm"
    assert save(manager, saved, path, 0)[0]
    data = path.read_bytes()
    cut = tmp_path / "cut.ozm"
    for length in (0, 10, len(data) // 2, len(data) - 17, len(data) - 1):
        cut.write_bytes(data[:length])
        other, _, ok, status = load(cut)
        other.Destroy()
        assert not ok and status.GetCode() != ozm.OzmStatus.EStatusCode.eSuccess, length


OLDER_HEADER = """; OZM {dotted} project file
; ----------------------------------------------------

OZMHeaderExtension:  {{
	OZMHeaderVersion: 1003
	OZMVersion: {version}
}}
"""


@pytest.mark.parametrize("version, reported", [(3000, 5), (5000, 5), (5800, 5)], ids=["v3.0", "v5.0", "v5.8"])
def test_older_native_file_without_models_is_refused_not_read_as_an_empty_scene(manager, tmp_path, version,
                                                                                  reported):
    # The version-5 reader takes these files; one without any model is a
    # broken file, not an empty scene read successfully.
    path = tmp_path / "older.ozm"
    dotted = f"{version // 1000}.{version % 1000 // 100}.0"
    path.write_text(OLDER_HEADER.format(dotted=dotted, version=version))
    scene = OzmScene.Create(manager, "")
    scene.GetRootNode().AddChild(OzmNode.Create(scene, "Leftover"))
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)), importer.GetStatus().GetErrorString()
    assert importer.GetFileVersion()[0] == reported
    assert importer.Import(scene) is False
    assert (importer.GetStatus().GetCode(), importer.GetStatus().GetErrorString()) == (
        ozm.OzmStatus.EStatusCode.eInvalidFile, "Malformed scene graph: " + str(path))
    # The refused read leaves the scene holding what it held.
    assert scene.GetRootNode().GetChildCount() == 1
    assert scene.GetRootNode().GetChild(0).GetName() == "Leftover"


def test_importer_tells_scene_information_and_takes_before_the_import(manager, tmp_path):
    saved = build_scene(manager)
    path = tmp_path / "takes.ozm"
    ok, status = save(manager, saved, path, 1)
    assert ok, status.GetErrorString()
    # Two takes of the file: one whose take file lies in the scene's media
    # folder, one whose take file lies beside the scene, where it is not read.
    text = path.read_text()
    takes = """Takes:  {
	Current: "run"
	Take: "walk" {
		FileName: "walk.tak"
		LocalTime: 1,2
		ReferenceTime: 3,4
		Comments: "in the scene file"
	}
	Take: "run" {
		FileName: "run.tak"
		LocalTime: 0,46186158000
		ReferenceTime: 0,92372316000
		Comments: "in the scene file"
	}
}
"""
    start = text.index("Takes:  {")
    path.write_text(text[:start] + takes)
    take_file = '; OZM 7.4.0 project file\nComments: "from the take file"\nLocalTime: 0,138558474000\n'
    (tmp_path / "takes.ozd").mkdir()
    (tmp_path / "takes.ozd" / "walk.tak").write_text(take_file)
    (tmp_path / "run.tak").write_text(take_file)

    reader_manager = ozm.OzmManager.Create()
    try:
        importer = OzmImporter.Create(reader_manager, "")
        assert importer.Initialize(str(path))
        assert str(importer.GetSceneInfo().mTitle) == "Harbour"
        assert importer.GetAnimStackCount() == 2
        assert importer.GetTakeInfo(-1) is None and importer.GetTakeInfo(2) is None
        walk, run = importer.GetTakeInfo(0), importer.GetTakeInfo(1)
        assert (str(walk.mName), str(walk.mDescription)) == ("walk", "from the take file")
        # Times in files count the older ticks: these are whole seconds.
        assert walk.mLocalTimeSpan.GetStop().GetSecondDouble() == pytest.approx(3.0)
        assert (str(run.mName), str(run.mDescription)) == ("run", "in the scene file")
        assert run.mLocalTimeSpan.GetStop().GetSecondDouble() == pytest.approx(1.0)
        assert run.mReferenceTimeSpan.GetStop().GetSecondDouble() == pytest.approx(2.0)
        assert str(importer.GetActiveAnimStackName()) == "run"
        loaded = OzmScene.Create(reader_manager, "")
        assert importer.Import(loaded), importer.GetStatus().GetErrorString()
        assert str(loaded.GetDocumentInfo().mTitle) == "Harbour"
    finally:
        reader_manager.Destroy()


def member_names(document):
    return sorted(document.GetSrcObject(i).GetName() for i in range(document.GetSrcObjectCount()))


@pytest.mark.parametrize("writer_id", [0, 1], ids=["binary", "ascii"])
def test_objects_of_other_documents_are_saved_as_local_copies(manager, tmp_path, writer_id):
    scene = OzmScene.Create(manager, "Scene")
    other = OzmDocument.Create(manager, "Other")
    shared = OzmNode.Create(other, "shared")
    shared.LclTranslation.Set(ozm.OzmDouble3(0.0, 7.0, 0.0))
    OzmNode.Create(other, "kept")
    instance = shared.Clone(ozm.OzmObject.ECloneType.eReferenceClone, scene)
    instance.SetName("instance")
    other_before, scene_before = member_names(other), member_names(scene)

    path = tmp_path / "collapsed.ozm"
    ok, status = save(manager, scene, path, writer_id)
    assert ok, status.GetErrorString()
    # Nothing of the collapse is left in the source documents.
    assert member_names(other) == other_before
    assert member_names(scene) == scene_before
    assert shared.GetDocument().GetName() == "Other"
    assert instance.GetReferenceTo().GetName() == "shared"

    reader, loaded, ok, status = load(path)
    try:
        assert ok, status.GetErrorString()
        copied = loaded.FindSrcObject("instance").GetReferenceTo()
        assert copied is not None and copied.GetName() == "shared"
        copy_document = copied.GetDocument()
        assert copy_document.GetName() == "Other"
        assert member_names(copy_document) == ["shared"]
        externals = copy_document.GetDocument()
        assert externals.GetName() == "Externals"
        assert externals.GetDocument().GetName() == loaded.GetName()
        assert loaded.FindSrcObject("instance").LclTranslation.Get()[1] == 7.0
    finally:
        reader.Destroy()
