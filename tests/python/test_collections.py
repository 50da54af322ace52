import pytest

import ozm
from ozm import OzmCollection, OzmCollectionExclusive, OzmCriteria, OzmDisplayLayer, OzmDocument, OzmObject


@pytest.fixture
def filled(manager):
    """A collection holding two plain objects, a document and a display layer."""
    collection = OzmCollection.Create(manager, "bag")
    members = [OzmObject.Create(manager, "a"), OzmDocument.Create(manager, "doc"),
               OzmObject.Create(manager, "b"), OzmDisplayLayer.Create(manager, "layer")]
    for member in members:
        assert collection.AddMember(member)
    return collection, members


def test_membership(manager):
    collection = OzmCollection.Create(manager, "bag")
    obj = OzmObject.Create(manager, "a")
    assert collection.GetMemberCount() == 0
    assert not collection.IsMember(obj)
    assert collection.AddMember(obj)
    assert collection.GetMemberCount() == 1 and collection.IsMember(obj)
    assert collection.GetMember() is obj and collection.GetMember(0) is obj
    assert not collection.AddMember(None) and not collection.IsMember(None)
    assert collection.GetMemberCount() == 1
    assert collection.RemoveMember(obj) and not collection.IsMember(obj)
    assert not collection.RemoveMember(None)


def test_clear_keeps_the_members_alive(filled):
    collection, members = filled
    collection.Clear()
    assert collection.GetMemberCount() == 0
    assert [m.GetName() for m in members] == ["a", "doc", "b", "layer"]


def test_members_come_back_with_their_own_class(filled):
    collection, members = filled
    got = [collection.GetMember(i) for i in range(collection.GetMemberCount())]
    assert got == members and all(g is m for g, m in zip(got, members))
    assert [type(g) for g in got] == [OzmObject, OzmDocument, OzmObject, OzmDisplayLayer]


@pytest.mark.parametrize("query, names", [
    ("all", ["a", "doc", "b", "layer"]),
    ("object class", ["a", "doc", "b", "layer"]),
    ("document class", ["doc"]),
    ("exclusive class", ["layer"]),
    ("exclusive class strict", []),
    ("display layer class strict", ["layer"]),
])
def test_members_by_class(filled, query, names):
    collection, _ = filled
    args = {
        "all": (),
        "object class": (OzmObject.ClassId,),
        "document class": (OzmDocument.ClassId,),
        "exclusive class": (OzmCollectionExclusive.ClassId,),
        "exclusive class strict": (OzmCriteria.ObjectTypeStrict(OzmCollectionExclusive.ClassId),),
        "display layer class strict": (OzmCriteria.ObjectTypeStrict(OzmDisplayLayer.ClassId),),
    }[query]
    count = collection.GetMemberCount(*args)
    assert [collection.GetMember(*args, i).GetName() for i in range(count)] == names


def test_find_member(filled):
    collection, members = filled
    assert collection.FindMember(OzmObject.ClassId, "b") is members[2]
    assert collection.FindMember(OzmDocument.ClassId, "doc") is members[1]
    assert collection.FindMember(OzmDocument.ClassId, "a") is None
    assert collection.FindMember(OzmObject.ClassId, "B") is None


@pytest.mark.parametrize("args", [
    (-1,), (4,), (2**31 - 1,),
    (OzmDocument.ClassId, 1), (OzmDocument.ClassId, -1),
    (OzmCriteria.ObjectType(OzmDisplayLayer.ClassId), 1),
], ids=["negative", "count", "int max", "class past end", "class negative", "criteria past end"])
def test_member_outside_the_members_is_none(filled, args):
    collection, _ = filled
    assert collection.GetMember(*args) is None


def test_empty_collection_has_no_first_member(manager):
    assert OzmCollection.Create(manager, "empty").GetMember() is None


def test_query_overloads_report_every_form(filled):
    collection, _ = filled
    with pytest.raises(TypeError) as error:
        collection.GetMemberCount("x")
    text = str(error.value)
    assert text.startswith("arguments did not match any overloaded call:")
    for line in ("GetMemberCount(self): too many arguments",
                 "GetMemberCount(self, OzmClassId): argument 1 has unexpected type 'str'",
                 "GetMemberCount(self, OzmCriteria): argument 1 has unexpected type 'str'"):
        assert line in text


def test_exclusive_collections_of_one_class_share_an_object(manager):
    obj = OzmObject.Create(manager, "a")
    first = OzmCollectionExclusive.Create(manager, "first")
    second = OzmCollectionExclusive.Create(manager, "second")
    plain = OzmCollection.Create(manager, "plain")
    layer = OzmDisplayLayer.Create(manager, "layer")
    assert first.AddMember(obj)
    assert not second.AddMember(obj)
    assert plain.AddMember(obj)
    assert first.RemoveMember(obj) and second.AddMember(obj)
    # A display layer is an exclusive collection of a class of its own, and
    # it counts as one of the exclusive class.
    assert layer.AddMember(obj)
    assert not OzmDisplayLayer.Create(manager, "other layer").AddMember(obj)
    assert second.RemoveMember(obj) and not first.AddMember(obj)


def test_created_in_a_container(manager):
    container = OzmCollection.Create(manager, "outer")
    inner = OzmCollectionExclusive.Create(container, "inner")
    assert type(inner) is OzmCollectionExclusive
    assert container.IsMember(inner)
    assert inner.GetClassId() == OzmCollectionExclusive.ClassId
    # Through the class, the class's own implementation runs.
    assert OzmCollection.GetClassId(inner) == OzmCollection.ClassId


def test_display_layer_properties(manager):
    layer = OzmDisplayLayer.Create(manager, "layer")
    assert isinstance(layer, OzmCollectionExclusive)
    assert type(layer.Color) is ozm.OzmPropertyDouble3 and layer.Color is layer.Color
    assert [type(p) for p in (layer.Show, layer.Freeze, layer.LODBox)] == [ozm.OzmPropertyBool1] * 3
    assert layer.Show.Set(False) and layer.Show.Get() is False


@pytest.mark.parametrize("cls", [OzmCollection, OzmCollectionExclusive, OzmDisplayLayer])
def test_object_classes_cannot_be_instantiated(cls):
    with pytest.raises(TypeError, match="cannot be instantiated or sub-classed"):
        cls()
