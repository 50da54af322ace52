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


def test_class_id_kept_by_a_script_dies_with_the_last_manager():
    m = ozm.OzmManager.Create()
    root = m.FindClass("OzmObject")
    document = m.FindClass("OzmDocument")
    assert root.IsValid() and document.Is(root)
    m.Destroy()
    for cid in (root, document):
        assert not cid.IsValid()
        assert cid.GetName() == "" and cid.GetOzmFileTypeName(True) == "" and cid.GetObjectTypePrefix() == ""
        assert not cid.GetParent().IsValid() and not cid.Is(cid)
        assert cid.GetInstanceRef() == 0 and cid.ClassInstanceIncRef() == 0
        assert cid == ozm.OzmClassId()
        cid.SetObjectTypePrefix("X::")
        cid.Destroy()
    again = ozm.OzmManager.Create()
    try:
        assert root != again.FindClass("OzmObject") and not root.IsValid()
    finally:
        again.Destroy()
