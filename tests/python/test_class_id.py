import pytest

import ozm


def test_null_class_id_answers_empty():
    cid = ozm.OzmClassId()
    assert not cid.IsValid()
    assert cid.GetName() == ""
    assert cid.GetOzmFileTypeName() == "" and cid.GetOzmFileTypeName(True) == ""
    assert cid.GetOzmFileSubTypeName() == ""
    assert cid.GetObjectTypePrefix() == ""
    cid.SetObjectTypePrefix(None)
    cid.SetObjectTypePrefix("Model::")
    assert cid.GetObjectTypePrefix() == ""
    assert not cid.Is(ozm.OzmClassId())
    assert not cid.GetParent().IsValid()
    assert (cid.ClassInstanceIncRef(), cid.ClassInstanceDecRef(), cid.GetInstanceRef()) == (0, 0, 0)
    cid.Destroy()
    assert not cid.IsValid()


def test_class_id_compares_by_record():
    a = ozm.OzmClassId()
    b = ozm.OzmClassId(a)
    assert a == b and not (a != b)
    assert b is not a
    assert (a == 0) is False
    assert a != "x"


def test_class_id_docstrings():
    assert ozm.OzmClassId.__doc__.splitlines() == ["OzmClassId()", "OzmClassId(OzmClassId)"]
    assert ozm.OzmClassId.GetOzmFileTypeName.__doc__ == "GetOzmFileTypeName(self, bool = False) -> str"
    with pytest.raises(TypeError):
        ozm.OzmClassId().Is(None)
