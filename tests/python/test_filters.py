import threading

import pytest

import ozm
from ozm import (OzmClassId, OzmCollection, OzmConnectionPointFilter, OzmCriteria, OzmDocument, OzmNameFilter,
                 OzmObject, OzmObjectFilter)

from native_calls import call_virtual


def members_matching(collection, object_filter):
    """The SDK decides through NotMatch, which calls the filter's Match."""
    found = []
    for i in range(collection.GetMemberCount()):
        member = collection.GetMember(i)
        if not object_filter.NotMatch(member):
            found.append(member.GetName())
    return found


@pytest.fixture
def collection(manager):
    bag = OzmCollection.Create(manager, "bag")
    for name in ("Cube", "cube", "Sphere", "Cube"):
        bag.AddMember(OzmObject.Create(manager, name))
    bag.AddMember(OzmDocument.Create(manager, "Doc"))
    return bag


@pytest.mark.parametrize("target, names", [
    ("Cube", ["Cube", "Cube"]),
    ("cube", ["cube"]),
    ("Cub", []),
    (None, []),
])
def test_name_filter(collection, target, names):
    name_filter = OzmNameFilter(target)
    assert members_matching(collection, name_filter) == names
    assert not name_filter.Match(None) and name_filter.NotMatch(None)


def test_name_filter_none_matches_the_empty_name(manager):
    assert OzmNameFilter(None).Match(OzmObject.Create(manager, ""))
    assert OzmNameFilter(OzmNameFilter("x")).Match(OzmObject.Create(manager, "x"))


class StartsWithC(OzmObjectFilter):
    def Match(self, obj):
        return obj is not None and obj.GetName().startswith("C")


def test_python_filter_is_consulted_by_the_sdk(collection):
    assert members_matching(collection, StartsWithC()) == ["Cube", "Cube"]
    assert not StartsWithC().Match(None) and StartsWithC().NotMatch(None)
    # Through the class the call still reaches the Python implementation.
    assert OzmObjectFilter.Match(StartsWithC(), collection.GetMember(0))


def test_sdk_calls_from_another_thread_take_the_interpreter_lock(manager):
    class OnWorker(OzmObjectFilter):
        def Match(self, obj):
            return threading.current_thread().name == "sdk worker" and obj is not None

    not_match_slot = 3
    assert call_virtual(OnWorker(), not_match_slot, OzmObject.Create(manager, "a")) is False
    assert call_virtual(OnWorker(), not_match_slot, None) is True


def test_python_subclass_of_the_name_filter(collection):
    class Anything(OzmNameFilter):
        def Match(self, obj):
            return obj is not None

    class NotMatchFromBase(OzmNameFilter):
        def NotMatch(self, obj):
            return super().NotMatch(obj)

    assert len(members_matching(collection, Anything("Cube"))) == 5
    assert OzmNameFilter.Match(Anything("Cube"), collection.GetMember(2)) is False
    assert members_matching(collection, NotMatchFromBase("Sphere")) == ["Sphere"]


def test_python_filter_with_a_class_criteria(collection):
    documents = OzmCriteria.ObjectType(OzmDocument.ClassId)
    found = [collection.GetMember(documents, i) for i in range(collection.GetMemberCount(documents))]
    assert [type(d) for d in found] == [OzmDocument]
    assert members_matching(collection, StartsWithC()) == ["Cube", "Cube"]


def _raise(self, obj):
    raise ValueError("broken filter")


def _answer_text(self, obj):
    return "yes"


@pytest.mark.parametrize("methods, printed", [
    ({}, "NotImplementedError: OzmObjectFilter.Match() is abstract and must be overridden"),
    ({"Match": _raise}, "ValueError: broken filter"),
    ({"Match": _answer_text}, "TypeError: invalid result from Faulty._answer_text(), a 'bool' is expected"),
], ids=["no Match", "Match raises", "Match answers a str"])
def test_faulty_python_filter_counts_as_no_match(manager, capsys, methods, printed):
    faulty = type("Faulty", (OzmObjectFilter,), methods)()
    # NotMatch is the SDK's: it calls Match, which answers False.
    assert faulty.NotMatch(OzmObject.Create(manager, "a")) is True
    assert printed in capsys.readouterr().err


def test_missing_match_is_reported_once(manager, capsys):
    class Empty(OzmObjectFilter):
        pass

    empty = Empty()
    for _ in range(3):
        assert not empty.Match(None)
    assert capsys.readouterr().err.count("is abstract and must be overridden") == 1


def test_object_filter_is_abstract():
    with pytest.raises(TypeError, match="represents a C\\+\\+ abstract class"):
        OzmObjectFilter()
    assert StartsWithC(StartsWithC()).Match(None) is False


# ---- Criteria -----------------------------------------------------------------

@pytest.mark.parametrize("make, count", [
    (lambda: OzmCriteria.ObjectType(OzmObject.ClassId), 5),
    (lambda: OzmCriteria.ObjectTypeStrict(OzmObject.ClassId), 4),
    (lambda: OzmCriteria.ObjectType(OzmCollection.ClassId), 1),
    (lambda: OzmCriteria.ObjectTypeStrict(OzmCollection.ClassId), 0),
    (lambda: OzmCriteria.ObjectType(OzmClassId()), 0),
    (lambda: OzmCriteria.IsProperty(), 0),
    (lambda: OzmCriteria(OzmCriteria.ObjectType(OzmDocument.ClassId)), 1),
], ids=["class", "strict class", "base class", "strict base class", "null class id", "properties",
        "copy"])
def test_criteria_select_members(collection, make, count):
    assert collection.GetMemberCount(make()) == count


@pytest.mark.parametrize("method", [OzmCriteria.ObjectType, OzmCriteria.ObjectTypeStrict])
def test_criteria_need_a_class_id(method):
    with pytest.raises(TypeError, match="unexpected type 'NoneType'"):
        method(None)


# ---- Connection-point filters -------------------------------------------------

def test_connection_point_filter_defaults():
    point_filter = OzmConnectionPointFilter()
    assert point_filter.Ref() is point_filter
    assert point_filter.Unref() is None
    assert point_filter.GetUniqueId() == 0
    assert not point_filter.IsEqual(point_filter) and not point_filter.IsEqual(None)
    assert OzmConnectionPointFilter(point_filter).GetUniqueId() == 0


def test_connection_point_filter_from_python():
    class Numbered(OzmConnectionPointFilter):
        def GetUniqueId(self):
            return 7

        def IsEqual(self, other):
            return isinstance(other, Numbered)

    numbered = Numbered()
    assert numbered.GetUniqueId() == 7
    assert OzmConnectionPointFilter.GetUniqueId(numbered) == 0
    assert numbered.IsEqual(Numbered()) and not OzmConnectionPointFilter.IsEqual(numbered, numbered)
    assert numbered.Ref() is numbered
