"""HTR motions and zip archives through OzmImporter and OzmExporter, as a
script would use them: an HTR file exported and read back, and a BVH file
inside an archive that Python's zipfile made."""

import zipfile

import pytest

import ozm

HTR = """[Header]
FileType htr
DataType HTRS
NumSegments 2
NumFrames 3
DataFrameRate 30
EulerRotationOrder ZYX
CalibrationUnits mm
RotationUnits Degrees
BoneLengthAxis Y
ScaleFactor 1.0
[SegmentNames&Hierarchy]
Hips\tGLOBAL
Arm\tHips
[BasePosition]
Hips\t0\t900\t0\t0\t0\t0\t100
Arm\t0\t100\t0\t0\t0\t90\t50
[Hips]
1 0 0 0 0 0 0 1.0
2 10 0 0 0 0 0 1.0
3 20 0 0 0 0 0 1.0
[Arm]
1 0 0 0 0 0 0 1.0
2 0 0 0 0 0 45 1.0
3 0 0 0 0 0 90 1.0
[EndOfFile]
"""

BVH = (
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0\n1 2 3 10 20 30\n"
)


def import_file(manager, settings, scene, path, folder=None):
    importer = ozm.OzmImporter.Create(manager, "")
    if folder:
        importer.SetEmbeddingExtractionFolder(str(folder))
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    return ok, text


def world(node, frame):
    time = ozm.OzmTime()
    time.SetSecondDouble(frame / 30.0)
    return [node.EvaluateGlobalTransform(time).GetT()[i] for i in range(3)]


def test_htr_round_trip_keeps_world_positions(manager, tmp_path):
    source = tmp_path / "walk.htr"
    source.write_text(HTR)
    settings = ozm.OzmIOSettings.Create(manager, "settings")
    scene = ozm.OzmScene.Create(manager, "first")
    assert import_file(manager, settings, scene, source) == (True, "")
    arm = scene.GetRootNode().FindChild("Arm")
    # Base 100 mm up, then turned 90 degrees: the arm's tip frame moves.
    assert world(arm, 0) == pytest.approx([0.0, 100.0, 0.0], abs=1e-4)
    assert world(scene.GetRootNode().FindChild("Hips"), 2) == pytest.approx([2.0, 90.0, 0.0], abs=1e-4)
    assert scene.GetRootNode().FindChild("Arm_End") is not None

    scene.GetRootNode().FindChild("Hips").SetSelected(True)
    exported = tmp_path / "again.htr"
    exporter = ozm.OzmExporter.Create(manager, "")
    registry = manager.GetIOPluginRegistry()
    assert exporter.Initialize(str(exported), registry.FindWriterIDByExtension("htr"), settings)
    settings.SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3)
    settings.SetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", True)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert "NumSegments 2\n" in exported.read_text()

    again = ozm.OzmScene.Create(manager, "second")
    assert import_file(manager, ozm.OzmIOSettings.Create(manager, "s2"), again, exported) == (True, "")
    for name in ("Hips", "Arm"):
        for frame in range(3):
            assert world(again.GetRootNode().FindChild(name), frame) == pytest.approx(
                world(scene.GetRootNode().FindChild(name), frame), abs=1e-3
            )


def test_zip_made_by_python_imports_its_bvh(manager, tmp_path):
    archive = tmp_path / "takes.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr("notes/readme.txt", "not motion")
        out.writestr("notes/run.bvh", BVH)
        # A link that points out of the folder is never made.
        link = zipfile.ZipInfo("escape")
        link.create_system = 3
        link.external_attr = 0o120777 << 16
        out.writestr(link, "../..")
    extraction = tmp_path / "x"
    extraction.mkdir()
    scene = ozm.OzmScene.Create(manager, "scene")
    ok, text = import_file(manager, ozm.OzmIOSettings.Create(manager, "s"), scene, archive, extraction)
    assert (ok, text) == (True, "")
    assert scene.ActiveAnimStackName.Get() == "run"
    (folder,) = list(extraction.iterdir())
    assert sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")) == [
        "notes",
        "notes/readme.txt",
        "notes/run.bvh",
    ]
