"""What an export leaves behind: the scene it saved exactly as it was, at
every writer and version and with the options that change what is written,
while the file still holds what the writer takes from the scene; and a file
whose every connection joins two objects the file holds, the objects it
could not hold named in the status as a warning."""

import re

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmNode, OzmScene, OzmStatus
from scene_kinds import differences, members, snapshot


def writers():
    """(writer id, version, test id) for every writer the registry lists and
    every version it writes."""
    manager = ozm.OzmManager.Create()
    registry = manager.GetIOPluginRegistry()
    found = []
    for writer_id in range(registry.GetWriterFormatCount()):
        exporter = OzmExporter.Create(manager, "")
        exporter.Initialize("x.ozm", writer_id)
        form = registry.GetWriterFormatDescription(writer_id).split()[1]
        for version in exporter.GetCurrentWritableVersions():
            found.append((writer_id, str(version), f"{form}-{version}"))
    manager.Destroy()
    return found


WRITERS = writers()
VERSION_6 = {writer_id for writer_id, version, _ in WRITERS if version.startswith("OZM20") and version < "OZM2011"}
ASCII = 1
VERSIONS = [version for writer_id, version, _ in WRITERS if writer_id == ASCII]
assert len(WRITERS) > len(VERSIONS) > 1


def export(manager, scene, path, writer_id=ASCII, version=None, options=None):
    exporter = OzmExporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "out")
    for key, value in (options or {}).items():
        settings.SetBoolProp(key, value)
    assert exporter.Initialize(str(path), writer_id, settings)
    if version is not None:
        assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    status = exporter.GetStatus()
    result = ok, status.GetCode(), status.GetErrorString()
    exporter.Destroy()
    return result


def section(text, name):
    """The lines of a top-level section of an ASCII file."""
    start = text.index(f"\n{name}:  {{\n")
    return text[start:text.index("\n}\n", start)].splitlines()


def record_ids(text):
    """The ids the file's document and object records carry, and 0."""
    ids = {0}
    for name in ("Documents", "Objects"):
        for line in section(text, name):
            found = re.match(r"\t\w+: (-?\d+), \"", line)
            if found:
                ids.add(int(found.group(1)))
    return ids


def connections(text):
    """Each connection record as (kind, ids it names)."""
    found = []
    for line in section(text, "Connections"):
        if line.startswith("\tC: "):
            tokens = re.findall(r'"(?:[^"\\]|\\.)*"|-?\d+', line[4:])
            found.append((tokens[0].strip('"'), [int(t) for t in tokens[1:] if not t.startswith('"')]))
    return found


def assert_connections_join_records(text):
    ids = record_ids(text)
    records = connections(text)
    assert records
    dangling = [record for record in records if not set(record[1]) <= ids]
    assert dangling == []


def saved_to(scene, path):
    """The one change an export makes: the scene's information takes the
    file's address. Made before the snapshot, so the export changes
    nothing further."""
    info = scene.GetDocumentInfo()
    for address in (info.LastSavedUrl, info.Url):
        address.Set(ozm.OzmString(str(path)))


@pytest.mark.parametrize("writer_id, version", [w[:2] for w in WRITERS], ids=[w[2] for w in WRITERS])
def test_export_leaves_the_scene_as_it_was(manager, tmp_path, every_kind_scene, writer_id, version):
    path = tmp_path / "scene.ozm"
    saved_to(every_kind_scene, path)
    before = snapshot(every_kind_scene)
    ok, code, message = export(manager, every_kind_scene, path, writer_id, version)
    if writer_id in VERSION_6:
        # The bare base classes the scene holds (a plain geometry, texture,
        # deformer) have no version-6 records: no file silently lacks
        # them. Every other kind has its records.
        assert not ok and code == OzmStatus.EStatusCode.eFailure
        assert "Geometry (OzmGeometry)" in message, message
        for written in ("Model (OzmNode)", "OzmMesh", "OzmNurbs", "OzmPatch", "OzmTrimNurbsSurface", "OzmBoundary",
                        "OzmSurface", "OzmFileTexture", "OzmVideo", "OzmAnimCurve"):
            assert written not in message, message
    else:
        assert ok and code == OzmStatus.EStatusCode.eSuccess, message
    assert differences(before, snapshot(every_kind_scene)) == []


OPTIONS = {
    "no-animation": {"Export|AdvOptGrp|Ozm|Animation": False},
    "no-audio": {"Export|AdvOptGrp|Ozm|Audio": False},
    "no-models": {"Export|AdvOptGrp|Ozm|Model": False},
    "no-characters": {"Export|AdvOptGrp|Ozm|Character": False},
    "no-constraints": {"Export|AdvOptGrp|Ozm|Constraint": False},
    "embedded-media": {"Export|AdvOptGrp|Ozm|EMBEDDED": True},
    "no-collapse": {"Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS": False},
}


@pytest.mark.parametrize("options", OPTIONS.values(), ids=OPTIONS.keys())
@pytest.mark.parametrize("version", [VERSIONS[0], VERSIONS[-1]])
def test_export_options_leave_the_scene_as_it_was(manager, tmp_path, every_kind_scene, options, version):
    path = tmp_path / "scene.ozm"
    saved_to(every_kind_scene, path)
    before = snapshot(every_kind_scene)
    ok, _, message = export(manager, every_kind_scene, path, ASCII, version, options)
    assert ok, message
    assert differences(before, snapshot(every_kind_scene)) == []
    assert_connections_join_records(path.read_text())


def p_entry(text, owner, name):
    """The values of a property entry in the record of owner."""
    record = text[text.index(f'"{owner}"'):]
    record = record[:record.index("\n\t}")]
    found = re.search(rf'\n\t*P: "{re.escape(name)}", [^\n]*', record)
    return None if found is None else found.group(0).strip()


def test_the_file_holds_what_the_scene_keeps_to_itself(manager, tmp_path, every_kind_scene):
    found = members(every_kind_scene)
    hips, spine = found[("OzmNode", "hips")], found[("OzmNode", "spine")]
    clip = found[("OzmAudio", "beat")]
    path = tmp_path / "scenes" / "scene.ozm"
    path.parent.mkdir()
    ok, _, message = export(manager, every_kind_scene, path)
    assert ok, message
    text = path.read_text()
    # The node's record holds its transform limits (none set), an
    # animatable user property without limits its value as both, the clip
    # its sound relative to the file, the scene's information the file's
    # own address...
    assert p_entry(text, "Model::hips", "ScalingMax").endswith(",0,0,0")
    assert p_entry(text, "Model::spine", "Loose").endswith(",5,5,5")
    assert '"../sounds/beat.wav"' in text
    assert p_entry(text, "SceneInfo::GlobalInfo", "DocumentUrl").endswith(f'"{path}"')
    # ...and the scene keeps what it had.
    assert [hips.ScalingMax.Get()[i] for i in range(3)] == [1.0, 1.0, 1.0]
    assert not hips.ScalingMax.Modified()
    assert not spine.FindProperty("Loose").HasMinLimit() and not spine.FindProperty("Loose").HasMaxLimit()
    assert str(clip.GetRelativeFileName()) == ""
    # The scene's information names the file it was saved to.
    info = every_kind_scene.GetDocumentInfo()
    assert str(info.Url.Get()) == str(path) and str(info.LastSavedUrl.Get()) == str(path)


@pytest.mark.parametrize("version, older", [("OZM201400", True), ("OZM201600", False)])
def test_older_files_turn_constraint_references_round_in_the_file_only(manager, tmp_path, version, older):
    scene = OzmScene.Create(manager, "Scene")
    nodes = []
    for name in ("target", "source"):
        nodes.append(OzmNode.Create(scene, name))
        scene.GetRootNode().AddChild(nodes[-1])
    constraint = ozm.OzmConstraintPosition.Create(scene, "follow")
    constraint.SetConstrainedObject(nodes[0])
    constraint.AddConstraintSource(nodes[1])
    path = tmp_path / "old.ozm"
    saved_to(scene, path)
    before = snapshot(scene)
    ok, _, message = export(manager, scene, path, ASCII, version)
    assert ok, message
    assert differences(before, snapshot(scene)) == []
    kinds = [line.split(",")[0] for line in section(path.read_text(), "Connections")
             if '"Constrained Object"' in line]
    # Older files hold the property as a source of the node.
    assert kinds == (['\tC: "PO"'] if older else ['\tC: "OP"'])
    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path)) and importer.Import(loaded)
        assert members(loaded)[("OzmConstraintPosition", "follow")].GetConstrainedObject().GetName() == "target"
    finally:
        other.Destroy()


# ---- Objects the file cannot hold -------------------------------------------------


def test_an_unwritten_texture_leaves_no_connection_and_a_warning(manager, tmp_path):
    scene = OzmScene.Create(manager, "Scene")
    node = OzmNode.Create(scene, "box")
    scene.GetRootNode().AddChild(node)
    material = ozm.OzmSurfacePhong.Create(scene, "mat")
    node.AddMaterial(material)
    texture = ozm.OzmTexture.Create(scene, "wood")
    assert material.Diffuse.ConnectSrcObject(texture)
    path = tmp_path / "textured.ozm"
    ok, code, message = export(manager, scene, path)
    # A warning: the export succeeds and names what it left out.
    assert ok and code == OzmStatus.EStatusCode.eSuccess
    assert 'OzmTexture "wood"' in message
    text = path.read_text()
    assert_connections_join_records(text)
    assert not any("DiffuseColor" in line for line in section(text, "Connections"))

    other = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(other, "")
        importer = OzmImporter.Create(other, "")
        assert importer.Initialize(str(path)) and importer.Import(loaded), importer.GetStatus().GetErrorString()
        box = loaded.FindNodeByName(ozm.OzmString("box"))
        assert box.GetMaterialCount() == 1 and box.GetMaterial(0).GetName() == "mat"
    finally:
        other.Destroy()

    # The warning belongs to the export that found it.
    texture.Destroy()
    ok, code, message = export(manager, scene, path)
    assert ok and code == OzmStatus.EStatusCode.eSuccess and message == ""


@pytest.mark.parametrize("version", VERSIONS)
def test_every_connection_joins_written_objects(manager, tmp_path, every_kind_scene, version):
    path = tmp_path / "scene.ozm"
    ok, code, message = export(manager, every_kind_scene, path, ASCII, version)
    assert ok and code == OzmStatus.EStatusCode.eSuccess
    assert_connections_join_records(path.read_text())
    # Textures have no record yet; character poses are written in every
    # version (the older ones embed their scenes as version-5 records).
    assert 'OzmTexture "wood"' in message
    assert 'OzmCharacterPose "stance"' not in message
