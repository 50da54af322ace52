"""Media embedded in native files and the files read beside them: where
extracted bytes land whatever was planted in the media folder, entries that
name no file, take files, and the warnings of a cut text file or of a
password the text form cannot hold."""

import base64
import os

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmScene

from child_process import in_child_process

SUCCESS = ozm.OzmStatus.EStatusCode.eSuccess

# Both ways a file carries media: an audio clip's "Content" and the
# document-level "Embedding" section.
ROADS = ["audio", "embedding"]


def export(manager, scene, path, writer_id, settings=None):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id, settings)
    ok = exporter.Export(scene)
    status = exporter.GetStatus()
    result = ok, status.GetCode(), str(status.GetErrorString())
    exporter.Destroy()
    return result


def embedding_section(entries):
    lines = ["Embedding:  {"]
    for name, data in entries:
        lines += ["\tFile:  {", f'\t\tFilename: "{name}"', f"\t\tContent: {len(data)} {{",
                  f'\t\t\tBinaryData: "{base64.b64encode(data).decode()}"', "\t\t}", "\t}"]
    return "\n".join(lines + ["}", ""])


def write_scene(folder, road=None, entries=(), stack=None):
    """folder/scene.ozm, a text file. entries: (stored name, bytes) of media,
    carried by road: each by an audio clip whose path is the stored name,
    or as a file of the "Embedding" section. stack: the description of an
    animation stack "walk", whose take names the take file "walk.tak"."""
    path = folder / "scene.ozm"
    sources = folder / "sources"
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        scene.GetRootNode().AddChild(ozm.OzmNode.Create(scene, "kept"))
        if stack is not None:
            ozm.OzmAnimStack.Create(scene, "walk").Description.Set(stack)
        if road == "audio":
            for index, (_, data) in enumerate(entries):
                source = sources / str(index) / "clip.bin"
                source.parent.mkdir(parents=True)
                source.write_bytes(data)
                ozm.OzmAudio.Create(scene, f"clip{index}").SetFileName(str(source))
        settings = OzmIOSettings.Create(manager, "out")
        settings.SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", True)
        ok, _, text = export(manager, scene, path, 1, settings)
        assert ok, text
    finally:
        manager.Destroy()
    text = path.read_text()
    if road == "audio":
        # The clips' paths become the stored names; only the embedded bytes remain.
        for index, (name, _) in enumerate(entries):
            source = sources / str(index) / "clip.bin"
            text = text.replace(str(source), name).replace(os.path.relpath(source, folder), name)
        for source in sorted(sources.rglob("*"), reverse=True):
            source.rmdir() if source.is_dir() else source.unlink()
        sources.rmdir()
    elif road == "embedding":
        text += embedding_section(entries)
    path.write_text(text)
    return path


def load(path, settings_values=None):
    """(import result, status code, status text, audio clips' paths, take descriptions)"""
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        importer = OzmImporter.Create(manager, "")
        settings = OzmIOSettings.Create(manager, "in")
        for key, value in (settings_values or {}).items():
            settings.SetStringProp(key, ozm.OzmString(value))
        ok = importer.Initialize(str(path), -1, settings)
        takes = [str(importer.GetTakeInfo(i).mDescription) for i in range(importer.GetAnimStackCount())]
        ok = ok and importer.Import(scene)
        status = importer.GetStatus()
        clips = [str(scene.GetSrcObject(i).GetFileName()) for i in range(scene.GetSrcObjectCount())
                 if isinstance(scene.GetSrcObject(i), ozm.OzmAudio)]
        return ok, status.GetCode(), str(status.GetErrorString()), clips, takes
    finally:
        manager.Destroy()


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file() or p.is_symlink())


# ---- A media folder with links and files planted in it ------------------------------

def plant_link_at_numbered_folder(media, outside):
    (media / "tex.png").write_text("user's own")
    (media / "1").symlink_to(outside, target_is_directory=True)


def plant_dangling_link_at_the_name(media, outside):
    (media / "tex.png").symlink_to(outside / "made.png")


def plant_file_at_numbered_folder(media, outside):
    (media / "tex.png").write_text("user's own")
    (media / "1").write_text("not a folder")


# (set-up, where the bytes land inside the media folder)
PLANTS = {
    "link at numbered folder": (plant_link_at_numbered_folder, "2/tex.png"),
    "dangling link at the name": (plant_dangling_link_at_the_name, "1/tex.png"),
    "file at numbered folder": (plant_file_at_numbered_folder, "2/tex.png"),
}


@pytest.mark.parametrize("plant", PLANTS, ids=list(PLANTS))
@pytest.mark.parametrize("road", ROADS)
@in_child_process
def test_extraction_never_follows_a_link_out_of_the_media_folder(tmp_path, road, plant):
    set_up, lands = PLANTS[plant]
    path = write_scene(tmp_path, road, [("textures/tex.png", b"embedded bytes")])
    media, outside = tmp_path / "scene.ozd", tmp_path / "outside"
    media.mkdir()
    outside.mkdir()
    set_up(media, outside)
    planted = {name: (media / name).read_bytes() for name in ("tex.png", "1") if (media / name).is_file()}

    ok, code, text, clips, _ = load(path)
    assert ok and code == SUCCESS, text
    assert list(outside.iterdir()) == []
    assert (media / lands).read_bytes() == b"embedded bytes"
    assert not (media / lands).is_symlink()
    for name, data in planted.items():
        assert (media / name).read_bytes() == data, name
    if road == "audio":
        assert clips == [str(media / lands)]


# Stored names that name no file inside a folder.
BAD_NAMES = {
    "empty": "",
    "dot": ".",
    "dot-dot": "..",
    "ends in dot-dot": "textures/..",
    "drive alone": "C:",
    "too long for a folder entry": "x" * 300,
}


@pytest.mark.parametrize("bad", BAD_NAMES.values(), ids=list(BAD_NAMES))
@pytest.mark.parametrize("road", ROADS)
@in_child_process
def test_an_entry_that_names_no_file_costs_only_that_entry(tmp_path, road, bad):
    path = write_scene(tmp_path, road, [(bad, b"bad entry"), ("good.png", b"good entry")])
    before = files_under(tmp_path)

    ok, code, text, clips, _ = load(path)
    assert ok and code == SUCCESS, text
    media = tmp_path / "scene.ozd"
    assert (media / "good.png").read_bytes() == b"good entry"
    assert all(name.startswith("scene.ozd/") for name in set(files_under(tmp_path)) - set(before))
    if road == "embedding":
        # Skipped, and the caller is told which one.
        assert text == f'Embedded file skipped: "{bad}" names no file'
        assert files_under(media) == ["good.png"]
    else:
        # A clip keeps its bytes under a neutral name.
        assert (media / "embedded_media").read_bytes() == b"bad entry"
        assert text == ""
        assert clips == [str(media / "embedded_media"), str(media / "good.png")]


def write_take_file(path, comment):
    path.write_text(f'; OZM 7.4.0 project file\nComments: "{comment}"\nLocalTime: 0,138558474000\n')


def plant_take_file(media, outside):
    write_take_file(media / "walk.tak", "from the take file")


def plant_link_to_a_take_file(media, outside):
    write_take_file(outside / "secret.tak", "from a file elsewhere")
    (media / "walk.tak").symlink_to(outside / "secret.tak")


def plant_pipe(media, outside):
    os.mkfifo(media / "walk.tak")


# (set-up, the take's description)
TAKE_PLANTS = {
    "take file": (plant_take_file, "from the take file"),
    "link to a file elsewhere": (plant_link_to_a_take_file, "in the scene file"),
    "pipe": (plant_pipe, "in the scene file"),
}


@pytest.mark.parametrize("plant", TAKE_PLANTS, ids=list(TAKE_PLANTS))
@in_child_process(timeout=30)
def test_take_file_is_read_only_as_a_file_of_the_media_folder(tmp_path, plant):
    set_up, description = TAKE_PLANTS[plant]
    path = write_scene(tmp_path, stack="in the scene file")
    media, outside = tmp_path / "scene.ozd", tmp_path / "outside"
    media.mkdir()
    outside.mkdir()
    set_up(media, outside)

    ok, code, text, _, takes = load(path)
    assert ok and code == SUCCESS, text
    assert takes == [description]


@in_child_process
def test_cut_text_file_imports_with_a_warning(tmp_path):
    whole = write_scene(tmp_path, stack="in the scene file")
    text = whole.read_text()
    ok, code, message, _, _ = load(whole)
    assert ok and code == SUCCESS and message == ""

    cut = tmp_path / "cut.ozm"
    warning = "File 'cut.ozm' is truncated: a block runs to the end of the file without its closing brace"
    cuts = {
        "inside Objects": text.index("Objects:  {") + 40,
        "inside a take": text.index('Take: "walk"') + 20,
        "last brace": text.rstrip().rindex("}"),
    }
    for label, length in cuts.items():
        cut.write_text(text[:length])
        ok, code, message, _, _ = load(cut)
        assert ok and code == SUCCESS, label
        assert message == warning, label


@pytest.mark.parametrize("writer_id, warned", [(0, False), (1, True)], ids=["binary", "ascii"])
@in_child_process
def test_password_the_text_form_cannot_hold_is_told(tmp_path, writer_id, warned):
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        settings = OzmIOSettings.Create(manager, "out")
        settings.SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", True)
        settings.SetStringProp("Export|AdvOptGrp|Ozm|Password", ozm.OzmString("hunter2"))
        path = tmp_path / "locked.ozm"
        ok, code, text = export(manager, scene, path, writer_id, settings)
    finally:
        manager.Destroy()
    assert ok and code == SUCCESS, text
    assert b"hunter2" not in path.read_bytes()
    if warned:
        assert text == "The ASCII form holds no password: the file is written without one"
        assert load(path)[0]
    else:
        assert text == ""
        assert not load(path)[0]
        assert load(path, {"Import|AdvOptGrp|FileFormat|Ozm|Password": "hunter2"})[0]
