"""What the motion writers tell beyond their files: an export that wrote
no frame (the frame count left at its default 0) succeeds with a warning
naming the option, one that wrote frames says nothing, and an export
without a selected skeleton root fails saying what to select."""

import pytest

import ozm
from test_bvh_peers import SOURCE

COUNT = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount"
ROOT_HINT = ": select the skeleton's root node"
# An AMC file writes the motion of the skeleton the ASF export before it
# left in the same settings.
NEEDS_ASF = {"amc"}
MOTION_WRITERS = ["bvh", "htr", "amc", "trc", "aoa", "mcd", "c3d"]


class Session:
    def __init__(self, manager, folder):
        self.manager, self.folder = manager, folder
        self.settings = ozm.OzmIOSettings.Create(manager, "settings")
        self.scene = ozm.OzmScene.Create(manager, "scene")
        source = folder / "source.bvh"
        source.write_text(SOURCE)
        importer = ozm.OzmImporter.Create(manager, "")
        assert importer.Initialize(str(source), -1, self.settings) and importer.Import(self.scene)
        importer.Destroy()

    def export(self, extension):
        """(result, code, text) of one export to out.<extension>."""
        registry = self.manager.GetIOPluginRegistry()
        exporter = ozm.OzmExporter.Create(self.manager, "")
        path = str(self.folder / ("out." + extension))
        assert exporter.Initialize(path, registry.FindWriterIDByExtension(extension), self.settings)
        ok = exporter.Export(self.scene)
        status = exporter.GetStatus()
        result = ok, status.GetCode(), status.GetErrorString()
        exporter.Destroy()
        return result

    def select_root(self):
        self.scene.FindNodeByName("Hips").SetSelected(True)


@pytest.mark.parametrize("extension", MOTION_WRITERS)
def test_no_frame_written_is_a_warning_naming_the_count(manager, tmp_path, extension):
    s = Session(manager, tmp_path)
    s.select_root()
    if extension in NEEDS_ASF:
        assert s.export("asf")[0]
    ok, code, text = s.export(extension)
    assert ok and code == ozm.OzmStatus.EStatusCode.eSuccess, text
    assert text.startswith("No frame was written") and ('"%s" is 0' % COUNT) in text

    s.settings.SetIntProp(COUNT, 2)
    assert s.export(extension) == (True, ozm.OzmStatus.EStatusCode.eSuccess, "")


@pytest.mark.parametrize("extension,text", [
    ("bvh", "Can not find root node"),
    ("htr", "Can not find root node"),
    ("asf", "Scene must have a single root node"),
    ("amc", "Scene must have a single root node"),
])
def test_no_selected_root_says_what_to_select(manager, tmp_path, extension, text):
    s = Session(manager, tmp_path)
    ok, code, said = s.export(extension)
    assert not ok and code == ozm.OzmStatus.EStatusCode.eFailure
    assert said.startswith(text + ROOT_HINT), said
