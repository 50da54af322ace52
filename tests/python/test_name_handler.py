import pytest

import ozm
from ozm import OzmNameHandler


def test_docstrings():
    assert OzmNameHandler.__doc__.splitlines() == ["OzmNameHandler(str = '')", "OzmNameHandler(OzmNameHandler)"]
    assert [getattr(OzmNameHandler, m).__doc__ for m in (
        "SetInitialName", "GetInitialName", "SetCurrentName", "GetCurrentName", "SetNameSpace", "GetNameSpace",
        "IsRenamed")] == [
        "SetInitialName(self, str)", "GetInitialName(self) -> str", "SetCurrentName(self, str)",
        "GetCurrentName(self) -> str", "SetNameSpace(self, str)", "GetNameSpace(self) -> str",
        "IsRenamed(self) -> bool"]


def test_renaming():
    h = OzmNameHandler("a")
    assert (h.GetInitialName(), h.GetCurrentName(), h.IsRenamed()) == ("a", "a", False)
    h.SetCurrentName("b")
    assert h.IsRenamed()
    h.SetInitialName("c")
    assert (h.GetInitialName(), h.GetCurrentName(), h.IsRenamed()) == ("c", "c", False)
    h.SetCurrentName(None)
    assert h.GetCurrentName() == "" and h.IsRenamed()


@pytest.mark.parametrize("args, name", [((), ""), ((None,), ""), (("Cube",), "Cube"), (("é",), "é")])
def test_construction_from_a_name(args, name):
    h = OzmNameHandler(*args)
    assert h.GetInitialName() == name and h.GetCurrentName() == name and h.GetNameSpace() == ""


def test_copy_drops_the_name_space_and_assignment_keeps_it():
    h = OzmNameHandler("a")
    h.SetCurrentName("b")
    h.SetNameSpace("ns")
    copy = OzmNameHandler(h)
    assert (copy.GetInitialName(), copy.GetCurrentName(), copy.GetNameSpace()) == ("a", "b", "")
    assigned = OzmNameHandler()
    ozm.assign(assigned, h)
    assert (assigned.GetInitialName(), assigned.GetCurrentName(), assigned.GetNameSpace()) == ("a", "b", "ns")


def test_keyword_arguments_are_refused():
    # A constructor with an optional parameter once crashed on a keyword.
    with pytest.raises(TypeError, match="^'name' is an unknown keyword argument$"):
        OzmNameHandler(name="x")
    with pytest.raises(TypeError, match="^'name' is an unknown keyword argument$"):
        OzmNameHandler("a", name="x")
