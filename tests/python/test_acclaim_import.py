"""Acclaim files imported through OzmImporter: an ASF skeleton, then an
AMC motion onto it with the same IO settings, as a script would."""

import os

import pytest

import ozm

DATA = os.path.join(os.path.dirname(__file__), "..", "data", "motion")
BASE = "Import|AdvOptGrp|FileFormat|Motion_Base|"


def import_file(manager, settings, scene, path, options=False):
    """(ok, status text) of one import; with options the option step runs first."""
    importer = ozm.OzmImporter.Create(manager, "")
    ok = importer.Initialize(str(path), -1, settings)
    if ok and options:
        ok = importer.GetImportOptions()
    ok = ok and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    return ok, text


def stack_layer(scene, name):
    stack = scene.FindSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), name)
    return stack, stack.GetMember(ozm.OzmCriteria.ObjectType(ozm.OzmAnimLayer.ClassId)) if stack else None


@pytest.fixture
def session(manager):
    settings = ozm.OzmIOSettings.Create(manager, "settings")
    scene = ozm.OzmScene.Create(manager, "scene")
    return manager, settings, scene


def test_registry_lists_both_readers(manager):
    registry = manager.GetIOPluginRegistry()
    for extension, description in (("asf", "Acclaim ASF (*.asf)"), ("amc", "Acclaim AMC (*.amc)")):
        reader = registry.FindReaderIDByExtension(extension)
        assert reader >= 0
        assert registry.GetReaderFormatDescription(reader) == description


def test_skeleton_then_motion_with_the_files_rate_and_frames(session, tmp_path):
    manager, settings, scene = session
    assert import_file(manager, settings, scene, os.path.join(DATA, "tester.asf")) == (True, "")
    root = scene.GetRootNode()
    reference = root.FindChild("tester:reference")
    assert reference is not None
    assert reference.FindChild("arm_End") is not None

    motion = tmp_path / "run.amc"
    frames = "".join(f"{f}\nroot 0 0 0 0 0 0\nhip {f} 0 0\narm 0 {f} 0\n" for f in range(3, 13))
    motion.write_text(":FRAME-RANGE 3-12\n:SAMPLES-PER-SECOND 24\n" + frames)
    # The plain road: no option step asked for.
    assert import_file(manager, settings, scene, motion) == (True, "")
    assert settings.GetIntProp(BASE + "MotionFrameCount", -1) == 10
    assert settings.GetDoubleProp(BASE + "MotionFrameRate", 0.0) == pytest.approx(24.0)
    stack, layer = stack_layer(scene, "run")
    assert layer is not None
    hip = root.FindChild("hip")
    curve = hip.LclRotation.GetCurve(layer, "X")
    assert curve is not None and curve.KeyGetCount() == 10
    # Frame 3 of a range starting at 3 lands at start + 2 periods = 5 periods.
    assert curve.KeyGetTime(0).GetSecondDouble() == pytest.approx(5 / 24.0)
    span = stack.GetLocalTimeSpan()
    assert span.GetStart().GetSecondDouble() == pytest.approx(3 / 24.0)
    assert span.GetStop().GetSecondDouble() == pytest.approx(12 / 24.0)
    assert scene.ActiveAnimStackName.Get() == "run"

    # The option step keeps the skeleton: the same file again is a second
    # take on the same nodes.
    assert import_file(manager, settings, scene, motion, options=True) == (True, "")
    assert stack_layer(scene, "run 1")[1] is not None
    assert root.FindChild("hip") is hip


def test_motion_without_skeleton_says_what_to_do(session, tmp_path):
    manager, settings, scene = session
    motion = tmp_path / "alone.amc"
    motion.write_text("1\nroot 0 0 0 0 0 0\n")
    ok, text = import_file(manager, settings, scene, motion)
    assert not ok
    # What to do, then the file: no line of it is at fault.
    assert text == "No ASF skeleton: import the .asf file first with the same IO settings: " + str(motion)
