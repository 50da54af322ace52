"""An animated skeleton read from a BVH file goes out as an ASF skeleton
and its AMC motion through the exporter, and the two files read back give
every joint the world place it had at every frame; the scene exported stays
as it was."""

import ozm
import pytest
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmScene, OzmTime
from scene_kinds import differences, snapshot
from test_bvh_peers import SOURCE

SECOND = 46186158000
FRAMES = 3
BASE = "Export|AdvOptGrp|FileFormat|Motion_Base|"


def transfer(manager, settings, path, scene, export):
    """Imports path into scene, or exports scene to it; the status text."""
    mover = (OzmExporter if export else OzmImporter).Create(manager, "")
    assert mover.Initialize(str(path), -1, settings)
    ok = mover.Export(scene) if export else mover.Import(scene)
    text = mover.GetStatus().GetErrorString()
    mover.Destroy()
    return ok, text


@pytest.mark.parametrize("translation", [False, True], ids=["rotation_dofs", "translation_dofs"])
def test_asf_and_amc_read_back_with_the_same_joint_places(tmp_path, translation):
    source = tmp_path / "source.bvh"
    source.write_text(SOURCE)
    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        scene = OzmScene.Create(manager, "Scene")
        assert transfer(manager, settings, source, scene, False)[0]
        scene.GetRootNode().FindChild("Hips", True).SetSelected(True)
        settings.SetIntProp(BASE + "MotionFrameCount", FRAMES)
        settings.SetDoubleProp(BASE + "MotionFrameRate", 30.0)
        settings.SetBoolProp("Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation", translation)
        # The BVH reader keeps the rest offsets in the local translations.
        settings.SetBoolProp("Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionWriteDefaultAsBaseTR", True)
        # The one change an export makes: the scene's information names the
        # file last written.
        info = scene.GetDocumentInfo()
        for address in (info.LastSavedUrl, info.Url):
            address.Set(ozm.OzmString(str(tmp_path / "out.amc")))
        before = snapshot(scene)
        written = []
        for _ in range(2):
            for name in ("out.asf", "out.amc"):
                ok, text = transfer(manager, settings, tmp_path / name, scene, True)
                assert ok, text
            written.append([(tmp_path / name).read_text() for name in ("out.asf", "out.amc")])
        assert differences(before, snapshot(scene)) == []
        assert written[0] == written[1]

        back = OzmScene.Create(manager, "Back")
        for name in ("out.asf", "out.amc"):
            ok, text = transfer(manager, settings, tmp_path / name, back, False)
            assert ok, text
        pairs = {"Hips": "root", "Chest": "Chest", "Neck": "Neck", "Leg": "Leg"}
        for original, read in pairs.items():
            a = scene.GetRootNode().FindChild(original, True)
            b = back.GetRootNode().FindChild(read, True)
            for frame in range(FRAMES):
                time = OzmTime(round(frame * SECOND / 30))
                ours = a.EvaluateGlobalTransform(time)
                theirs = b.EvaluateGlobalTransform(time)
                for row in range(4):
                    for column in range(3):
                        assert theirs.Get(row, column) == pytest.approx(ours.Get(row, column), abs=1e-3), (
                            read, frame, row)
    finally:
        manager.Destroy()


def test_amc_without_an_asf_export_says_what_to_do(tmp_path):
    manager = ozm.OzmManager.Create()
    try:
        settings = OzmIOSettings.Create(manager, "settings")
        scene = OzmScene.Create(manager, "Scene")
        source = tmp_path / "source.bvh"
        source.write_text(SOURCE)
        assert transfer(manager, settings, source, scene, False)[0]
        scene.GetRootNode().FindChild("Hips", True).SetSelected(True)
        assert transfer(manager, settings, tmp_path / "out.amc", scene, True) == (
            False, "No ASF skeleton: export the .asf file first with the same IO settings")
    finally:
        manager.Destroy()
