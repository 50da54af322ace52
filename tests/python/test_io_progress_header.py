"""What the importer and exporter tell about a native file's header and
about their progress, on real files: a scene exported and imported again,
blocking and on a worker polled with IsExporting() / IsImporting()."""

import datetime

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOBase, OzmNode, OzmScene, OzmString

BINARY, ASCII = 0, 1
CREATOR = "OZM SDK/OZM Plugins version 2020.3.7"
RESOLUTION_BLOCK = (
    "\tCurrentCameraResolution:  {\n"
    '\t\tCameraName: "Producer Perspective"\n'
    '\t\tCameraResolutionMode: "Fixed Resolution"\n'
    "\t\tCameraResolutionW: 1920\n"
    "\t\tCameraResolutionH: 1080\n"
    "\t}\n"
)


def build_scene(manager, nodes=300):
    scene = OzmScene.Create(manager, "Scene")
    parent = scene.GetRootNode()
    for i in range(nodes):
        node = OzmNode.Create(scene, f"node{i}")
        parent.AddChild(node)
        if i % 10 == 9:
            parent = node
    return scene


def export(manager, scene, path, writer=BINARY):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()


def poll(is_busy, progress):
    """Polls until the worker is collected; answers every poll's pair and
    the progress seen while it ran."""
    answers, seen = [], []
    while True:
        seen.append(progress())
        answers.append(is_busy())
        if not answers[-1][0]:
            return answers, seen


def local_time_of(stamp):
    return datetime.datetime(stamp.mYear, stamp.mMonth, stamp.mDay, stamp.mHour, stamp.mMinute, stamp.mSecond)


def test_non_blocking_export_is_polled_with_its_progress(manager, tmp_path):
    scene = build_scene(manager)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.IsExporting() == (False, False)  # nothing started
    assert exporter.GetProgress() == 0.0
    assert exporter.Initialize(str(tmp_path / "scene.ozm"), BINARY)
    exporter.SetResamplingRate(30.0)
    assert exporter.Export(scene, True)
    answers, seen = poll(exporter.IsExporting, exporter.GetProgress)
    assert answers[-1] == (False, True), exporter.GetStatus().GetErrorString()
    assert all(pair == (True, False) for pair in answers[:-1])
    assert all(0.0 <= value <= 100.0 for value in seen)
    assert seen == sorted(seen)
    # Collected once: later polls leave the result at its default.
    assert exporter.IsExporting() == (False, False)
    text = OzmString("stale")
    assert exporter.GetProgress(text) == 100.0 and str(text) == ""
    assert (tmp_path / "scene.ozm").stat().st_size > 0


def test_import_reads_the_header_of_an_exported_file(manager, tmp_path):
    path = tmp_path / "scene.ozm"
    export(manager, build_scene(manager), path)
    other = ozm.OzmManager.Create()
    try:
        importer = OzmImporter.Create(other, "")
        header = importer.GetFileHeaderInfo()
        assert (header.mFileVersion, str(header.mCreator), header.mCreationTimeStampPresent) == (0, "", False)
        assert importer.IsImporting() == (False, False)

        assert importer.Initialize(str(path)), importer.GetStatus().GetErrorString()
        assert importer.GetFileVersion() == (7, 7, 0)
        assert header.mFileVersion == 7700
        assert str(header.mCreator) == CREATOR
        assert header.mCreationTimeStampPresent
        now = ozm.OzmLocalTime()
        ozm.OzmGetCurrentLocalTime(now)
        age = local_time_of(now) - local_time_of(header.mCreationTimeStamp)
        assert datetime.timedelta(0) <= age < datetime.timedelta(minutes=5)
        assert not header.mIOPlugin and not header.mPLE
        # The version-7 writer writes no render resolution.
        camera, mode = OzmString("kept"), OzmString("kept")
        assert importer.GetDefaultRenderResolution(camera, mode) == (False, 0.0, 0.0)
        assert (str(camera), str(mode)) == ("kept", "kept")

        # The file's item counts are the total: nothing is read yet.
        assert importer.GetProgress() == 0.0
        loaded = OzmScene.Create(other, "")
        assert importer.Import(loaded, True)
        answers, seen = poll(importer.IsImporting, importer.GetProgress)
        assert answers[-1] == (False, True), importer.GetStatus().GetErrorString()
        assert all(pair == (True, False) for pair in answers[:-1])
        assert seen == sorted(seen) and all(0.0 <= value <= 100.0 for value in seen)
        assert importer.IsImporting() == (False, False)
        assert importer.GetProgress() == 100.0
        assert loaded.GetRootNode().GetChildCount() == 10
    finally:
        other.Destroy()


def test_default_render_resolution_comes_from_the_file_header(manager, tmp_path):
    path = tmp_path / "resolution.ozm"
    export(manager, build_scene(manager, 3), path, ASCII)
    text = path.read_text()
    anchor = "\tOZMVersion: 7700\n"
    assert anchor in text
    path.write_text(text.replace(anchor, anchor + RESOLUTION_BLOCK, 1))

    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path)), importer.GetStatus().GetErrorString()
    camera, mode = OzmString(), OzmString()
    assert importer.GetDefaultRenderResolution(camera, mode) == (True, 1920.0, 1080.0)
    assert (str(camera), str(mode)) == ("Producer Perspective", "Fixed Resolution")
    # str arguments are temporaries: the tuple arrives, the names do not.
    assert importer.GetDefaultRenderResolution("", "") == (True, 1920.0, 1080.0)
    resolution = importer.GetFileHeaderInfo().mDefaultRenderResolution
    assert resolution.mIsOK and str(resolution.mResolutionMode) == "Fixed Resolution"

    # Initialize resets the record; a file without a resolution leaves it so.
    plain = tmp_path / "plain.ozm"
    export(manager, build_scene(manager, 3), plain)
    assert importer.Initialize(str(plain))
    assert not importer.GetFileHeaderInfo().mDefaultRenderResolution.mIsOK
    assert importer.GetDefaultRenderResolution(OzmString(), OzmString())[0] is False


@pytest.mark.parametrize(
    "given, written",
    [(0, 0), (1, 127), (30, 127), (127, 127)],
    ids=["zero", "one", "thirty", "full"],
)
def test_time_code_definition_is_written_into_the_header(manager, tmp_path, given, written):
    scene = build_scene(manager, 1)
    path = tmp_path / "tc.ozm"
    exporter = OzmExporter.Create(manager, "")
    exporter.TCSetDefinition(given)
    assert exporter.Initialize(str(path), ASCII)
    assert exporter.Export(scene)
    assert f"TCDefinition: {written}\n" in path.read_text()
    # Destroying an exporter puts the full definition back.
    exporter.Destroy()
    export(manager, scene, path, ASCII)
    assert "TCDefinition: 127\n" in path.read_text()


def test_exporter_keeps_a_render_resolution_until_initialize(manager):
    exporter = OzmExporter.Create(manager, "")
    resolution = exporter.GetFileHeaderInfo().mDefaultRenderResolution
    exporter.SetDefaultRenderResolution("", "Custom", 640, 480)
    assert resolution.mIsOK and str(resolution.mCameraName) == ""
    exporter.SetDefaultRenderResolution(OzmString("cam"), "Fixed", 1920.0, 1080.0)
    values = (str(resolution.mCameraName), str(resolution.mResolutionMode), resolution.mResolutionW,
              resolution.mResolutionH)
    assert values == ("cam", "Fixed", 1920.0, 1080.0)
    assert exporter.Initialize("anywhere.ozm")
    assert not resolution.mIsOK and str(resolution.mCameraName) == ""


@pytest.mark.parametrize(
    "mode, width, height",
    [("", 640, 480), ("Custom", 0, 480), ("Custom", 640, -1)],
    ids=["empty-mode", "zero-width", "negative-height"],
)
def test_exporter_refuses_an_incomplete_render_resolution(manager, mode, width, height):
    exporter = OzmExporter.Create(manager, "")
    exporter.SetDefaultRenderResolution("cam", mode, width, height)
    resolution = exporter.GetFileHeaderInfo().mDefaultRenderResolution
    assert not resolution.mIsOK
    assert (str(resolution.mCameraName), resolution.mResolutionW) == ("", 0.0)


def test_resampling_rate_takes_a_number_only(manager):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.SetResamplingRate(24) is None
    with pytest.raises(TypeError):
        exporter.SetResamplingRate("fast")


def test_io_base_initialize_keeps_the_name_only(manager):
    scene = OzmScene.Create(manager, "")
    for base in (OzmIOBase.Create(manager, "a"), OzmIOBase.Create(scene, "b")):
        assert isinstance(base, OzmIOBase)
        assert base.Initialize("some/file.ozm")
        assert str(base.GetFileName()) == "some/file.ozm"
    # Called through the base class, an importer only stores the name.
    importer = OzmImporter.Create(manager, "")
    assert OzmIOBase.Initialize(importer, "other.ozm")
    assert str(importer.GetFileName()) == "other.ozm"
    assert importer.GetFileFormat() == -1


def test_import_options_overloads(manager):
    importer = OzmImporter.Create(manager, "")
    assert importer.GetImportOptions(None) is False
    assert importer.GetStatus().GetErrorString() == "File not created"
    assert importer.GetImportOptions() == importer.GetImportOptions(OzmImporter.EStreamOptionsGeneration.eParseFile)
    with pytest.raises(TypeError):
        importer.GetImportOptions(OzmImporter.eParseFile)
    with pytest.raises(TypeError):
        importer.IsImporting(False)
