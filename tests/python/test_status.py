import pytest

from ozm import OzmStatus

E = OzmStatus.EStatusCode


def test_constructors_and_docstrings():
    assert OzmStatus.__doc__.splitlines() == [
        "OzmStatus()", "OzmStatus(OzmStatus.EStatusCode)", "OzmStatus(OzmStatus)"]
    assert OzmStatus().GetCode() is E.eSuccess
    failed = OzmStatus(E.eFailure)
    assert failed.GetCode() is E.eFailure and failed.Error()
    assert failed.GetErrorString() == ""  # the constructor sets no text
    failed.SetCode(E.eFailure)
    copy = OzmStatus(failed)
    assert copy.GetCode() is E.eFailure and copy.GetErrorString() == "Unknown error"


@pytest.mark.parametrize("name, doc", [
    ("Error", "Error(self) -> bool"),
    ("Clear", "Clear(self)"),
    ("GetCode", "GetCode(self) -> OzmStatus.EStatusCode"),
    ("SetCode", "SetCode(self, OzmStatus.EStatusCode)\nSetCode(self, OzmStatus.EStatusCode, str, *)"),
    ("GetErrorString", "GetErrorString(self) -> str"),
])
def test_method_docstrings(name, doc):
    assert getattr(OzmStatus, name).__doc__ == doc


def test_enumeration():
    assert [(m.name, m.value) for m in E] == [
        ("eSuccess", 0), ("eFailure", 1), ("eInsufficientMemory", 2), ("eInvalidParameter", 3),
        ("eIndexOutOfRange", 4), ("ePasswordError", 5), ("eInvalidFileVersion", 6), ("eInvalidFile", 7)]
    assert OzmStatus.eInvalidFile == 7 and type(OzmStatus.eInvalidFile) is int


@pytest.mark.parametrize("code, text", [
    (E.eSuccess, ""),
    (E.eFailure, "Unknown error"),
    (E.eInsufficientMemory, "Insufficient memory"),
    (E.eInvalidParameter, "Invalid parameter"),
    (E.eIndexOutOfRange, "Index out of range"),
    (E.ePasswordError, "Invalid password"),
    (E.eInvalidFileVersion, "Unsupported file version"),
    (E.eInvalidFile, "Invalid file"),
    (E(8), "Malformed scene"),
])
def test_code_only_texts(code, text):
    status = OzmStatus()
    status.SetCode(E.eFailure, "earlier")
    status.SetCode(code)
    assert status.GetCode() is code
    assert status.GetErrorString() == text
    assert status.Error() == (code is not E.eSuccess)


def test_malformed_scene_is_a_pseudo_member():
    status = OzmStatus(E(8))
    code = status.GetCode()
    assert code.value == 8 and code.name == "8"
    assert code is E(8)
    assert code not in list(E)


@pytest.mark.parametrize("text", ["Cannot read %s", "100%% done", "%n%n%n%s%s%s", "%*.*d"])
def test_text_from_python_is_never_a_format(text):
    status = OzmStatus()
    status.SetCode(E.eInvalidFile, text, 1, "two", None)
    assert status.GetCode() is E.eInvalidFile
    assert status.GetErrorString() == text


def test_text_forms():
    status = OzmStatus()
    status.SetCode(E.eFailure, "caf\u00e9")
    assert status.GetErrorString() == "caf\u00e9"
    status.SetCode(E.eInvalidParameter, b"raw")
    assert status.GetErrorString() == "raw"
    for empty in ("", None):
        status.SetCode(E.eIndexOutOfRange, empty)
        assert status.GetErrorString() == "Index out of range"
    status.SetCode(E.eFailure, "x" * 5000)
    assert status.GetErrorString() == "x" * 4096


def test_clear():
    status = OzmStatus()
    status.SetCode(E.eInvalidFile, "bad")
    assert status.Clear() is None
    assert status.GetCode() is E.eSuccess and status.GetErrorString() == "" and not status.Error()


def test_int_and_truth():
    assert int(OzmStatus()) == 1
    assert int(OzmStatus(E.eFailure)) == 0
    assert bool(OzmStatus(E.eFailure)) and bool(OzmStatus())  # no truth-value operation


def test_comparisons():
    a = OzmStatus()
    a.SetCode(E.eFailure, "one text")
    b = OzmStatus()
    b.SetCode(E.eFailure, "another")
    assert a == b and not a != b  # texts are not compared
    assert a != OzmStatus() and not a == OzmStatus()
    assert a == E.eFailure and a != E.eSuccess
    assert OzmStatus() == E.eSuccess
    assert not OzmStatus() == OzmStatus.eSuccess  # a plain int is declined
    assert OzmStatus() != OzmStatus.eSuccess
    assert not OzmStatus() == None


@pytest.mark.parametrize("call, message", [
    (lambda: OzmStatus().SetCode(0), "argument 1 has unexpected type 'int'"),
    (lambda: OzmStatus(1), "argument 1 has unexpected type 'int'"),
    (lambda: OzmStatus(None), "argument 1 has unexpected type 'NoneType'"),
    (lambda: OzmStatus().SetCode(E.eFailure, 5), "argument 2 has unexpected type 'int'"),
    (lambda: OzmStatus(code=E.eFailure), "'code' is an unknown keyword argument"),
])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert message in str(info.value)
