"""Lines from Python."""

import pytest

from ozm import OzmLine, OzmNodeAttribute


@pytest.fixture
def line(manager):
    return OzmLine.Create(manager, "line")


def test_new_line(line):
    assert line.GetIndexArraySize() == 0
    assert line.GetEndPointCount() == 0
    assert line.GetPointIndexAt(0) == -1 and line.GetEndPointAt(0) == -1
    assert line.GetIndexArray().GetCount() == 0
    assert line.Renderable.Get() is False
    assert line.GetAttributeType() is OzmNodeAttribute.EType.eLine


def test_edits_are_checked(line):
    line.InitControlPoints(4)
    assert not line.AddPointIndex(4)
    assert line.AddPointIndex(3)
    assert line.AddPointIndex(0, True)
    assert (line.GetIndexArraySize(), line.GetEndPointCount(), line.GetEndPointAt(0)) == (2, 1, 1)
    assert not line.AddEndPoint(1)
    assert not line.AddEndPoint(5)

    line.SetIndexArraySize(3)
    assert line.GetPointIndexAt(2) == 0
    assert not line.SetPointIndexAt(2, 5)
    assert not line.SetPointIndexAt(7, 1)
    assert line.SetPointIndexAt(2, 2, True)
    assert line.GetEndPointAt(1) == 2


def test_array_views_write_through(line):
    line.InitControlPoints(3)
    indices = line.GetIndexArray()
    indices.Add(2)
    assert line.GetIndexArraySize() == 1
    assert line.GetPointIndexAt(0) == 2
    ends = line.GetEndPointArray()
    ends.Add(0)
    assert line.GetEndPointCount() == 1

    line.Reset()
    assert line.GetIndexArraySize() == 0
    assert line.GetEndPointCount() == 0
    assert line.GetControlPointsCount() == 0
