"""Weighted mappings and geometry weighted maps from Python."""

import pytest

from ozm import OzmGeometry, OzmGeometryWeightedMap, OzmWeightedMapping

SOURCE = OzmWeightedMapping.ESet.eSource
DESTINATION = OzmWeightedMapping.ESet.eDestination


def relations(mapping, side, element):
    return [(r.mIndex, r.mWeight)
            for r in (mapping.GetRelation(side, element, k) for k in range(mapping.GetRelationCount(side, element)))]


def test_relations_on_both_sides():
    m = OzmWeightedMapping(2, 3)
    assert m.GetElementCount(SOURCE) == 2 and m.GetElementCount(DESTINATION) == 3
    m.Add(0, 1, 0.5)
    assert relations(m, SOURCE, 0) == [(1, 0.5)]
    assert m.GetRelationIndex(DESTINATION, 1, 0) == 0
    assert m.GetRelationIndex(DESTINATION, 1, 7) == -1

    # The relation is the mapping's own: a write changes it, not its mirror.
    relation = m.GetRelation(SOURCE, 0, 0)
    relation.mWeight = 2.0
    assert m.GetRelationSum(SOURCE, 0, False) == 2.0
    assert relations(m, DESTINATION, 1) == [(0, 0.5)]


@pytest.mark.parametrize("call", [
    lambda m: m.Add(2, 0, 1.0),
    lambda m: m.Add(0, -1, 1.0),
    lambda m: m.GetRelationCount(SOURCE, 2),
    lambda m: m.GetRelation(SOURCE, 0, 1),
    lambda m: m.GetRelation(DESTINATION, -1, 0),
    lambda m: m.GetRelationIndex(DESTINATION, 3, 0),
    lambda m: m.GetRelationSum(SOURCE, 5, True),
], ids=["add-source", "add-destination", "count", "relation", "relation-element", "index", "sum"])
def test_indices_outside_raise_index_error(call):
    m = OzmWeightedMapping(2, 3)
    m.Add(0, 0, 1.0)
    with pytest.raises(IndexError):
        call(m)
    assert relations(m, SOURCE, 0) == [(0, 1.0)]


def test_normalize_writes_both_sides():
    m = OzmWeightedMapping(1, 2)
    m.Add(0, 0, 1.0)
    m.Add(0, 1, 3.0)
    m.Normalize(SOURCE, False)
    assert relations(m, SOURCE, 0) == [(0, 0.25), (1, 0.75)]
    assert relations(m, DESTINATION, 0) == [(0, 0.25)]
    assert relations(m, DESTINATION, 1) == [(0, 0.75)]

    zero = OzmWeightedMapping(1, 2)
    zero.Add(0, 0, 2.0)
    zero.Add(0, 1, -2.0)
    zero.Normalize(SOURCE, False)
    assert relations(zero, DESTINATION, 1) == [(0, 0.0)]


def test_copies_are_deep():
    m1 = OzmWeightedMapping(2, 2)
    m1.Add(1, 1, 1.0)
    m2 = OzmWeightedMapping(m1)
    m2.Add(0, 0, 5.0)
    assert m1.GetRelationCount(SOURCE, 0) == 0
    del m1
    assert relations(m2, SOURCE, 1) == [(1, 1.0)]

    element = OzmWeightedMapping.Element()
    assert (element.mIndex, element.mWeight) == (0, 0.0)
    with pytest.raises(TypeError):
        element.mIndex = "3"
    assert element.mIndex == 0
    copy = OzmWeightedMapping.Element(element)
    copy.mWeight = 1.5
    assert element.mWeight == 0.0


def test_geometry_weighted_map_keeps_its_own_copy(manager):
    wmap = OzmGeometryWeightedMap.Create(manager, "map")
    assert wmap.GetValues() is None
    assert wmap.GetSourceGeometry() is None and wmap.GetDestinationGeometry() is None
    m = OzmWeightedMapping(2, 2)
    m.Add(0, 1, 0.5)
    wmap.SetValues(m)
    m.Add(1, 1, 1.0)
    values = wmap.GetValues()
    assert values is not m
    assert relations(values, DESTINATION, 1) == [(0, 0.5)]
    # A view: changes through it reach the map.
    values.Add(1, 0, 2.0)
    assert wmap.GetValues().GetRelationCount(SOURCE, 1) == 1

    low = OzmGeometry.Create(manager, "low")
    wmap.ConnectSrcObject(low)
    assert wmap.GetSourceGeometry() == low
    wmap.SetValues(None)
    assert wmap.GetValues() is None
