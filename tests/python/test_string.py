import array

import pytest

import ozm
from ozm import OzmString

E = OzmString.EPaddingType


def test_constructors():
    assert OzmString() == ""
    assert OzmString("abc") == "abc"
    assert OzmString(OzmString("xy")) == "xy"
    assert OzmString(b"ab\x00cd") == "ab"  # raw bytes up to the first NUL
    assert OzmString(None) == ""
    assert OzmString(1.5) == "1.500000"
    assert OzmString(3) == "3.000000"
    assert OzmString.__doc__.splitlines() == [
        "OzmString()", "OzmString(OzmString)", "OzmString(str)", "OzmString(float)"]


@pytest.mark.parametrize("text, op, expected", [
    ("xyz", lambda s: s.Append("abc", 0), "xyz"),
    ("xyz", lambda s: s.Append(None, 5), "xyz"),
    ("x", lambda s: s.Append("abcdef", 3), "xabc"),
    ("x", lambda s: s.Copy("abcdef", 3), "abc"),
    ("x", lambda s: s.Copy("abc", 0), ""),
    ("abc", lambda s: s.Mid(3, 2), ""),
    ("abc", lambda s: s.Mid(1), "bc"),
    ("abc", lambda s: s.Right(5), "abc"),
    ("abc", lambda s: s.Left(0), ""),
    ("ab", lambda s: s.Pad(E.eBoth, 7, "*"), "**ab***"),
    ("abcd", lambda s: s.Pad(E.eLeft, 2, "*"), "ab"),
    ("ab", lambda s: s.Pad(E.eRight, 5), "ab   "),
    (" \t ab \n", lambda s: s.UnPad(E.eBoth), "ab"),
    ("  ab", lambda s: s.UnPad(E.eRight), "  ab"),
    (",,a,,b,", lambda s: s.GetToken(1, ","), "b"),
    (",,a,,b,", lambda s: s.GetToken(2, ","), ""),
    ("aBc", lambda s: s.Upper(), "ABC"),
    ("aBc", lambda s: s.Lower(), "abc"),
])
def test_new_string_results(text, op, expected):
    result = op(OzmString(text))
    assert isinstance(result, OzmString)
    assert result == expected


def test_in_place_edits():
    s = OzmString("aba")
    assert s.ReplaceAll("a", "aa") and s == "aabaa"
    assert not s.ReplaceAll("", "x")
    assert not s.ReplaceAll(None, "x")
    s = OzmString("abc")
    assert s.FindAndReplace("b", "") and s == "ac"
    assert not s.FindAndReplace("q", "z")
    appended = s.Append("de", 9)
    assert s == "acde" and appended == "acde" and appended is not s
    cleared = s.Clear()
    assert cleared is s and s.IsEmpty()


# A buffer passes its own bytes only, though its memory need not end in a NUL.
@pytest.mark.parametrize("buffer, text", [
    (memoryview(b"abcdef")[1:3], "bc"),
    (array.array("b", [65, 66]), "AB"),
    (bytearray(b"a\x00b"), "a"),
])
def test_buffer_texts_end_with_the_buffer(buffer, text):
    assert OzmString(buffer) == text
    assert OzmString(text).Compare(buffer) == 0
    with pytest.raises(TypeError):
        OzmString([65, 66])  # not a buffer


# None reaches the SDK as a null text: it must not be read through.
@pytest.mark.parametrize("op, result, text", [
    (lambda s: s.GetTokenCount(None), 1, "a,b"),
    (lambda s: s.GetToken(0, None), "a,b", "a,b"),
    (lambda s: s.FindAndReplace(None, "x"), False, "a,b"),
    (lambda s: s.FindAndReplace(",", None), True, "ab"),
    (lambda s: s.ReplaceAll(",", None), True, "ab"),
])
def test_none_texts_count_as_empty(op, result, text):
    s = OzmString("a,b")
    assert op(s) == result
    assert s == text


def test_counts_of_2_to_31_or_more_give_the_empty_string():
    s = OzmString("abc")
    for count in (2**31, 2**32 + 5):
        assert s.Pad(E.eRight, count) == ""
        assert s.Mid(1, count) == ""
    assert s.Mid(1, 2**31 - 1) == "bc"


def test_queries():
    s = OzmString("abcb")
    assert (s.GetLen(), s.Size(), s.IsEmpty()) == (4, 4, False)
    assert s.Buffer() == "abcb" and isinstance(s.Buffer(), str)
    assert s.Find("b") == 1 and s.Find("b", 2) == 3 and s.Find("cb") == 2
    assert s.Find("b", 10) == -1
    assert s.Find(None) == 0
    assert s.Find("\x00") == 4 and s.Find("") == 0  # one byte: character search, NUL finds the end
    assert s.ReverseFind("b") == 3
    assert s.FindOneOf("xc") == 2 and s.FindOneOf(None) == -1
    assert s.Compare("abcc") == -1 and s.Compare(None) == 1 and OzmString().Compare(None) == 0
    assert s.CompareNoCase("ABCB") == 0
    assert OzmString(",,a,,b,").GetTokenCount(",") == 2


def test_swap_with_string_and_str():
    a, b = OzmString("one"), OzmString("two")
    a.Swap(b)
    assert (a, b) == ("two", "one")
    a.Swap("three")
    assert a == "three"


def test_operators():
    s = OzmString("ab")
    assert s + "c" == "abc" and "x" + s == "xab" and s + OzmString("d") == "abd"
    alias = s
    s += "c"
    assert s == "abc" and alias == "ab" and s is not alias
    with pytest.raises(TypeError, match=r"cannot concatenate 'OzmString' and 'int' objects"):
        s += 5
    assert OzmString() == None  # noqa: E711  None compares as the empty text
    assert s == b"abc" and s != b"ab"
    assert (s == 3) is False and (s != 3) is True
    assert str(s) == "abc" and repr(s) == "abc"


def test_indexing_is_checked():
    s = OzmString("abc")
    assert [s[i] for i in range(3)] == ["a", "b", "c"]
    for bad in (3, -1, 100):
        with pytest.raises(IndexError, match="sequence index out of range"):
            s[bad]
    with pytest.raises(TypeError):
        s["x"]


def test_str_arguments_for_ozmstring_parameters_are_ascii():
    with pytest.raises(UnicodeEncodeError):
        OzmString("caf\u00e9")
    # A str parameter takes UTF-8.
    s = OzmString()
    s.Copy("caf\u00e9", 100)
    assert s.Buffer() == "caf\u00e9" and s.GetLen() == 5
    with pytest.raises(UnicodeDecodeError):
        s[3]  # half of a two-byte character


def test_wrapper_error_texts():
    s = OzmString("abc")
    with pytest.raises(TypeError) as err:
        s.Find(1.5)
    assert str(err.value) == (
        "arguments did not match any overloaded call:\n"
        "  Find(self, str, int = 0): argument 1 has unexpected type 'float'\n"
        "  Find(self, str, int = 0): argument 1 has unexpected type 'float'")
    with pytest.raises(TypeError, match=r"^GetLen\(self\): too many arguments$"):
        s.GetLen(1)
    with pytest.raises(TypeError, match=r"^Left\(self, int\): not enough arguments$"):
        s.Left()
    with pytest.raises(TypeError, match="keyword arguments"):
        s.Find("a", start=1)
    with pytest.raises(TypeError, match=r"^'x' is an unknown keyword argument$"):
        OzmString(x=1)
    with pytest.raises(OverflowError):
        s.Left(-1)  # sizes refuse negative numbers
    assert OzmString.Pad.__doc__ == "Pad(self, OzmString.EPaddingType, int, str = ' ') -> OzmString"
    assert OzmString.Find.__doc__.splitlines() == ["Find(self, str, int = 0) -> int"] * 2


CHAR_CALLS = [
    ("ReverseFind", lambda s, c: s.ReverseFind(c)),
    ("Pad", lambda s, c: s.Pad(E.eRight, 5, c)),
]


@pytest.mark.parametrize("name, call", CHAR_CALLS, ids=[n for n, _ in CHAR_CALLS])
@pytest.mark.parametrize("bad", ["\u00e9", "\x80", "\u20ac", "ab", "", b"ab", None], ids=repr)
def test_character_arguments_refuse_what_is_not_one_byte(name, call, bad):
    with pytest.raises(TypeError, match=r"^bytes or UTF-8 string of length 1 expected$"):
        call(OzmString("abc"), bad)


def test_character_arguments_take_one_byte():
    s = OzmString("a.b.c")
    assert s.ReverseFind(".") == 3 and s.ReverseFind(b".") == 3 and s.ReverseFind("z") == -1
    assert OzmString("ab").Pad(E.eBoth, 5, b"-") == "-ab--"
    assert OzmString("ab").Pad(E.eRight, 4, "\x7f") == b"ab\x7f\x7f"
    assert OzmString("ab").Pad(E.eLeft, 4, b"\xc3") == b"\xc3\xc3ab"
    with pytest.raises(TypeError, match=r"argument 1 has unexpected type 'int'"):
        s.ReverseFind(46)
