import pytest

from ozm import OzmStringList


def test_string_list_values():
    assert OzmStringList.__doc__.splitlines() == ["OzmStringList()", "OzmStringList(OzmStringList)"]
    assert OzmStringList.CopyFrom.__doc__ == "CopyFrom(self, OzmStringList)"
    source = OzmStringList()
    target = OzmStringList(source)
    target.CopyFrom(source)
    target.CopyFrom(target)
    with pytest.raises(TypeError, match=r"^CopyFrom\(self, OzmStringList\): argument 1 has unexpected type 'NoneType'$"):
        target.CopyFrom(None)
