import ctypes
import re

import pytest

import ozm
from ozm import OzmBlob, OzmDateTime, OzmString


def blob_bytes(blob):
    address = blob.Access()
    return b"" if address is None else ctypes.string_at(int(address), blob.Size())


def make_blob(data):
    blob = OzmBlob()
    blob.Assign(data, len(data))
    return blob


# Blobs

def test_blob_constructors_and_docstrings():
    assert OzmBlob.__doc__.splitlines() == ["OzmBlob()", "OzmBlob(int)", "OzmBlob(OzmBlob)"]
    assert OzmBlob.Assign.__doc__ == "Assign(self, sip.voidptr, int)"
    assert OzmBlob.Access.__doc__ == "Access(self) -> sip.voidptr"
    assert OzmBlob.Size.__doc__ == "Size(self) -> int"
    empty = OzmBlob()
    assert empty.Size() == 0 and empty.Access() is None
    four = OzmBlob(4)
    assert four.Size() == 4 and four.Access() is not None
    for size in (0, -3):
        none = OzmBlob(size)
        assert none.Size() == 0 and none.Access() is None and none == OzmBlob()


def test_blob_copies_share_the_buffer():
    a = make_blob(b"abcd")
    b = OzmBlob(a)
    assert b == a and int(b.Access()) == int(a.Access())
    a.Clear()
    assert a.Size() == 0 and a.Access() is None
    assert blob_bytes(b) == b"abcd"
    assert OzmBlob(OzmBlob(4)).Size() == 4


def test_blob_access_is_read_only():
    blob = make_blob(b"xyz")
    with pytest.raises(TypeError, match="read-only"):
        blob.Access()[0] = 1


def test_blob_assign():
    blob = make_blob(b"hello")
    assert blob_bytes(blob) == b"hello"
    blob.Assign(bytearray(b"wxyz"), 2)
    assert blob_bytes(blob) == b"wx"
    other = OzmBlob()
    other.Assign(blob.Access(), blob.Size())  # a raw address: no length to check
    assert other == blob and int(other.Access()) != int(blob.Access())
    blob.Assign(b"abc", 0)
    assert blob.Size() == 0 and blob.Access() is None
    blob.Assign(None, 8)  # no address: nothing is read
    assert blob.Size() == 0 and blob.Access() is None


@pytest.mark.parametrize("data, size", [
    (b"abc", 4), (bytearray(b"ab"), 100), (memoryview(b"hello")[2:], 4),
])
def test_blob_assign_checks_a_known_length(data, size):
    blob = make_blob(b"keep")
    with pytest.raises(IndexError, match="^sequence index out of range$"):
        blob.Assign(data, size)
    assert blob_bytes(blob) == b"keep"
    with pytest.raises(IndexError):
        OzmBlob.Assign(blob, data, size)  # called through the class


def test_blob_equality():
    assert make_blob(b"abc") == make_blob(b"abc")
    assert make_blob(b"abc") != make_blob(b"abd")
    assert make_blob(b"abc") != make_blob(b"abcd")
    assert OzmBlob() == OzmBlob(0)
    assert not OzmBlob() == None and not make_blob(b"a") == b"a"
    with pytest.raises(TypeError):
        OzmBlob(None)


# Date and time

def test_date_time_constructors_and_docstrings():
    assert OzmDateTime.__doc__.splitlines() == [
        "OzmDateTime()", "OzmDateTime(int, int, int, int, int, int, int = 0)", "OzmDateTime(OzmDateTime)"]
    docs = {
        "Clear": "Clear(self)",
        "isValid": "isValid(self) -> bool",
        "setTime": "setTime(self, int, int, int, int = 0)",
        "toString": "toString(self) -> OzmString",
        "fromString": "fromString(self, str) -> bool",
        "currentDateTimeGMT": "currentDateTimeGMT() -> OzmDateTime",
    }
    for name, doc in docs.items():
        assert getattr(OzmDateTime, name).__doc__ == doc
    assert not hasattr(OzmDateTime, "setDate")
    value = OzmDateTime(31, 12, 2024, 23, 59, 59, 999)
    copy = OzmDateTime(value)
    assert copy == value and copy is not value


@pytest.mark.parametrize("fields, text", [
    ((31, 12, 2024, 23, 59, 59, 999), "31/12/2024 23:59:59.999"),
    ((31, 2, 2024, 0, 0, 0), "31/02/2024 00:00:00.000"),
    ((1, 1, 0, 0, 0, 0), "01/01/0000 00:00:00.000"),
    ((257, 1, 2000, 0, 0, 0), "01/01/2000 00:00:00.000"),  # cut to the field's 8 bits
    ((1, 13, 2024, 0, 0, 0), ""),
    ((0, 1, 2024, 0, 0, 0), ""),
    ((1, 1, -1, 0, 0, 0), ""),
    ((1, 1, 2024, 24, 0, 0), ""),
    ((1, 1, 2024, 0, 0, 60), ""),
    ((1, 1, 2024, 0, 0, 0, 1000), ""),
])
def test_date_time_validity_and_text(fields, text):
    value = OzmDateTime(*fields)
    assert value.isValid() == bool(text)
    result = value.toString()
    assert isinstance(result, OzmString) and result == text
    if not text:
        assert value == OzmDateTime()


def test_date_time_set_time_and_clear():
    value = OzmDateTime()
    assert not value.isValid() and value.toString() == ""
    value.setTime(10, 0, 0)
    assert not value.isValid()  # month 0: cleared again
    value = OzmDateTime(1, 1, 2000, 0, 0, 0)
    value.setTime(10, 30, 0)
    assert value.toString() == "01/01/2000 10:30:00.000"
    value.setTime(10, 30, 0, 1000)
    assert value == OzmDateTime()  # the date went too
    value = OzmDateTime(1, 1, 2000, 0, 0, 0)
    assert value.Clear() is None and value == OzmDateTime() and value != OzmDateTime(1, 1, 2000, 0, 0, 0)


def test_date_time_from_string():
    value = OzmDateTime()
    assert value.fromString("01/02/2003 04:05:06.007")
    assert value.toString() == "01/02/2003 04:05:06.007"
    for bad in ("01/02/2003 04:05:06", "01/13/2003 04:05:06.007", "nonsense", "", None):
        assert value.fromString(bad) is False
        assert value.toString() == "01/02/2003 04:05:06.007"


def test_current_date_time_is_utc():
    import datetime
    before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    now = OzmDateTime.currentDateTimeGMT()
    after = datetime.datetime.now(datetime.timezone.utc)
    assert now.isValid()
    text = str(now.toString())
    assert re.fullmatch(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}", text)
    parsed = datetime.datetime.strptime(text + "000", "%d/%m/%Y %H:%M:%S.%f").replace(tzinfo=datetime.timezone.utc)
    assert before <= parsed <= after


@pytest.mark.parametrize("call, error", [
    (lambda: OzmDateTime(1, 2, 3), TypeError),
    (lambda: OzmDateTime(1, 1, 2000, 0, 0, 0, 2 ** 31), OverflowError),
    (lambda: OzmDateTime(day=1), TypeError),
    (lambda: OzmDateTime().setTime("10", 0, 0), TypeError),
])
def test_date_time_argument_errors(call, error):
    with pytest.raises(error):
        call()


def test_date_time_comparison_declines_other_types():
    assert not OzmDateTime() == None
    assert OzmDateTime() != 0
