import enum

import pytest

from ozm import OzmDistance, OzmLODGroup, OzmNode, OzmNodeAttribute

DL = OzmLODGroup.EDisplayLevel


def test_class_shape(manager):
    assert issubclass(DL, enum.Enum)
    assert [(m.name, m.value) for m in DL] == [("eUseLOD", 0), ("eShow", 1), ("eHide", 2)]
    assert OzmLODGroup.eHide == 2
    group = OzmLODGroup.Create(manager, "lod")
    assert type(group) is OzmLODGroup and group.GetClassId().GetName() == "OzmLODGroup"
    assert group.GetAttributeType() is OzmNodeAttribute.EType.eLODGroup
    assert OzmLODGroup.GetAttributeType(group) is OzmNodeAttribute.EType.eLODGroup
    assert group.ThresholdsUsedAsPercentage.Get() is False
    for name in ("ThresholdsUsedAsPercentage", "MinMaxDistance", "MinDistance", "MaxDistance", "WorldSpace"):
        assert getattr(group, name).IsValid()
        with pytest.raises(AttributeError, match="read-only"):
            setattr(group, name, getattr(group, name))
    assert OzmLODGroup.Create(None, "x") is None


def test_distance_thresholds(manager):
    group = OzmLODGroup.Create(manager, "lod")
    assert group.GetThreshold(0) == (False, 0.0)
    assert group.AddThreshold(OzmDistance(10.0, "cm")) and group.AddThreshold(OzmDistance(20.0, "cm"))
    assert group.AddThreshold(0.5) is False  # a percentage in distance mode
    assert group.GetNumThresholds() == 2
    assert group.SetThreshold(2, OzmDistance(30.0, "cm"))  # the count appends
    assert group.SetThreshold(4, OzmDistance(1.0, "cm")) is False
    out = OzmDistance()
    assert group.GetThreshold(1, out) and out.value() == 20.0
    assert group.GetThreshold(3, out) is False and group.GetThreshold(-1, out) is False
    assert group.GetNumThresholds() == 3
    # Existing entries read in the other form, but report the mismatch.
    assert group.GetThreshold(2) == (False, pytest.approx(30.0))


def test_percentage_thresholds(manager):
    group = OzmLODGroup.Create(manager, "lod")
    group.ThresholdsUsedAsPercentage.Set(True)
    assert group.AddThreshold(OzmDistance(10.0, "cm")) is False
    assert group.AddThreshold(25.0) and group.SetThreshold(0, 40.0)
    assert group.GetThreshold(0) == (True, 40.0)
    assert group.GetNumThresholds() == 1
    with pytest.raises(TypeError):
        group.GetThreshold(0, None)


def test_display_levels(manager):
    group = OzmLODGroup.Create(manager, "lod")
    assert group.GetDisplayLevel(-1) == (False, DL.eUseLOD)
    assert group.AddDisplayLevel(DL.eShow) and group.AddDisplayLevel(DL.eHide)
    assert group.SetDisplayLevel(0, DL.eHide) and group.SetDisplayLevel(5, DL.eShow) is False
    assert group.GetNumDisplayLevels() == 2
    ok, level = group.GetDisplayLevel(0)
    assert ok and level is DL.eHide
    assert group.GetDisplayLevel(1) == (True, DL.eHide)
    assert group.GetDisplayLevel(2) == (False, DL.eUseLOD)
    with pytest.raises(TypeError):
        group.AddDisplayLevel(OzmLODGroup.eShow)  # a plain int is not a member


def test_node_getter_and_destroy(manager):
    node = OzmNode.Create(manager, "n")
    group = OzmLODGroup.Create(manager, "lod")
    node.SetNodeAttribute(group)
    assert node.GetLodGroup() is group and node.GetMarker() is None
    group.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        group.GetNumThresholds()
