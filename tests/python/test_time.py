import pytest

import ozm
from ozm import OzmLocalTime, OzmString, OzmTime, OzmTimeSpan

M = OzmTime.EMode
P = OzmTime.EProtocol
E = OzmTime.EElement
FRAME = 4704000  # ticks per frame at 30 fps


@pytest.fixture(autouse=True)
def global_time_settings():
    """Every test starts and ends at 30 fps, frame-count protocol, custom rate 12.5."""
    def reset():
        OzmTime.SetGlobalTimeMode(M.eCustom, 12.5)
        OzmTime.SetGlobalTimeMode(M.eFrames30)
        OzmTime.SetGlobalTimeProtocol(P.eFrameCount)
    reset()
    yield
    reset()


def test_constructors_and_docstrings():
    assert OzmTime().Get() == 0 and OzmTime(-5).Get() == -5
    assert OzmTime.__doc__.splitlines() == ["OzmTime(int = 0)"]
    assert OzmTimeSpan.__doc__.splitlines() == ["OzmTimeSpan()", "OzmTimeSpan(OzmTime, OzmTime)"]
    assert OzmLocalTime.__doc__.splitlines() == ["OzmLocalTime()", "OzmLocalTime(OzmLocalTime)"]
    span = OzmTimeSpan(OzmTime(3), OzmTime(9))
    assert (span.GetStart().Get(), span.GetStop().Get()) == (3, 9)
    assert OzmTimeSpan().GetStop().Get() == 0


@pytest.mark.parametrize("make, error", [
    (lambda: OzmTime(OzmTime(1)), "OzmTime(int = 0): argument 1 has unexpected type 'OzmTime'"),
    (lambda: OzmTime(x=1), "'x' is an unknown keyword argument"),
    (lambda: OzmTimeSpan(OzmTimeSpan()), None),
    (lambda: OzmTimeSpan(start=OzmTime()), "'start' is an unknown keyword argument"),
    (lambda: OzmLocalTime(y=1), "'y' is an unknown keyword argument"),
])
def test_refused_constructions(make, error):
    with pytest.raises(TypeError) as info:
        make()
    if error:
        assert str(info.value) == error


def test_tick_overflow_in_constructor():
    with pytest.raises(OverflowError):
        OzmTime(2**63)


@pytest.mark.parametrize("name, doc", [
    ("Set", "Set(self, int)"),
    ("Get", "Get(self) -> int"),
    ("SetMilliSeconds", "SetMilliSeconds(self, int)"),
    ("GetMilliSeconds", "GetMilliSeconds(self) -> int"),
    ("SetSecondDouble", "SetSecondDouble(self, float)"),
    ("GetSecondDouble", "GetSecondDouble(self) -> float"),
    ("GetHourCount", "GetHourCount(self) -> int"),
    ("GetMinuteCount", "GetMinuteCount(self) -> int"),
    ("GetSecondCount", "GetSecondCount(self) -> int"),
    ("GetFrameCount", "GetFrameCount(self, OzmTime.EMode = OzmTime.eDefaultMode) -> int"),
    ("GetFrameCountPrecise", "GetFrameCountPrecise(self, OzmTime.EMode = OzmTime.eDefaultMode) -> float"),
    ("GetFieldCount", "GetFieldCount(self, OzmTime.EMode = OzmTime.eDefaultMode) -> int"),
    ("GetResidual", "GetResidual(self, OzmTime.EMode = OzmTime.eDefaultMode) -> int"),
    ("SetFrame", "SetFrame(self, int, OzmTime.EMode = OzmTime.eDefaultMode)"),
    ("SetFramePrecise", "SetFramePrecise(self, float, OzmTime.EMode = OzmTime.eDefaultMode)"),
    ("GetFramedTime", "GetFramedTime(self, bool = True) -> OzmTime"),
    ("SetTime", "SetTime(self, int, int, int, int = 0, int = 0, OzmTime.EMode = OzmTime.eDefaultMode)\n"
                "SetTime(self, int, int, int, int, int, int, OzmTime.EMode)"),
    ("GetTime", "GetTime(self, OzmTime.EMode = OzmTime.eDefaultMode) -> Tuple[bool, int, int, int, int, int, int]"),
    ("GetTimeString",
     "GetTimeString(self, str, int = 50, int = 5, OzmTime.EMode = OzmTime.eDefaultMode, "
     "OzmTime.EProtocol = OzmTime.eDefaultProtocol) -> str\n"
     "GetTimeString(self, OzmTime.EElement = OzmTime.eHours, OzmTime.EElement = OzmTime.eResidual, "
     "OzmTime.EMode = OzmTime.eDefaultMode, OzmTime.EProtocol = OzmTime.eDefaultProtocol) -> OzmString"),
    ("SetTimeString",
     "SetTimeString(self, str, OzmTime.EMode = OzmTime.eDefaultMode, OzmTime.EProtocol = OzmTime.eDefaultProtocol)"),
    ("GetFrameSeparator", "GetFrameSeparator(self, OzmTime.EMode = OzmTime.eDefaultMode) -> str"),
    ("SetGlobalTimeMode", "SetGlobalTimeMode(OzmTime.EMode, float = 0)"),
    ("GetGlobalTimeMode", "GetGlobalTimeMode() -> OzmTime.EMode"),
    ("SetGlobalTimeProtocol", "SetGlobalTimeProtocol(OzmTime.EProtocol)"),
    ("GetGlobalTimeProtocol", "GetGlobalTimeProtocol() -> OzmTime.EProtocol"),
    ("GetFrameRate", "GetFrameRate(OzmTime.EMode) -> float"),
    ("ConvertFrameRateToTimeMode", "ConvertFrameRateToTimeMode(float, float = 1e-08) -> OzmTime.EMode"),
    ("IsDropFrame", "IsDropFrame(OzmTime.EMode = OzmTime.eDefaultMode) -> bool"),
])
def test_time_method_docstrings(name, doc):
    assert getattr(OzmTime, name).__doc__ == doc


def test_span_method_docstrings():
    docs = {name: getattr(OzmTimeSpan, name).__doc__ for name in (
        "Set", "SetStart", "SetStop", "GetStart", "GetStop", "GetDuration", "GetSignedDuration", "GetDirection",
        "IsInside", "Intersect", "UnionAssignment")}
    assert docs == {
        "Set": "Set(self, OzmTime, OzmTime)", "SetStart": "SetStart(self, OzmTime)",
        "SetStop": "SetStop(self, OzmTime)", "GetStart": "GetStart(self) -> OzmTime",
        "GetStop": "GetStop(self) -> OzmTime", "GetDuration": "GetDuration(self) -> OzmTime",
        "GetSignedDuration": "GetSignedDuration(self) -> OzmTime", "GetDirection": "GetDirection(self) -> int",
        "IsInside": "IsInside(self, OzmTime) -> bool", "Intersect": "Intersect(self, OzmTimeSpan) -> OzmTimeSpan",
        "UnionAssignment": "UnionAssignment(self, OzmTimeSpan)"}
    assert ozm.OzmGetCurrentLocalTime.__doc__ == "OzmGetCurrentLocalTime(OzmLocalTime)"


@pytest.mark.parametrize("enum, members", [
    (OzmTime.EMode, ["eDefaultMode", "eFrames120", "eFrames100", "eFrames60", "eFrames50", "eFrames48", "eFrames30",
                     "eFrames30Drop", "eNTSCDropFrame", "eNTSCFullFrame", "ePAL", "eFrames24", "eFrames1000",
                     "eFilmFullFrame", "eCustom", "eFrames96", "eFrames72", "eFrames59dot94", "eFrames119dot88",
                     "eModesCount"]),
    (OzmTime.EProtocol, ["eSMPTE", "eFrameCount", "eDefaultProtocol"]),
    (OzmTime.EElement, ["eHours", "eMinutes", "eSeconds", "eFrames", "eField", "eResidual"]),
])
def test_enumerations(enum, members):
    assert [m.name for m in enum] == members
    assert [m.value for m in enum] == list(range(len(members)))
    for member in enum:
        assert getattr(OzmTime, member.name) == member.value


# Time codes in every mode with frames: compose, split, and print in both
# protocols (level 6); drop frame at minute and ten-minute boundaries and a
# negative time with its floor-divided hour.
TIME_CODES = [
    ("eFrames120", (1, 2, 3, 117, 0, 40), 525527822400, (1, 2, 3, 117, 0, 40), "001:02:03:117 (40)", "446877 (40)"),
    ("eFrames100", (1, 2, 3, 99, 0, 0), 525529468800, (1, 2, 3, 99, 0, 0), "001:02:03:99 (00)", "372399 (00)"),
    ("eFrames60", (1, 2, 3, 59, 0, 25), 525529116000, (1, 2, 3, 59, 0, 25), "001:02:03:59 (25)", "223439 (25)"),
    ("eFrames50", (0, 0, 1, 49, 0, 50), 280828800, (0, 0, 1, 49, 0, 50), "000:00:01:49 (50)", "99 (50)"),
    ("eFrames48", (2, 0, 0, 47, 0, 10), 1016202474000, (2, 0, 0, 47, 0, 10), "002:00:00:47 (10)", "345647 (10)"),
    ("eFrames30", (1, 2, 3, 4, 1, 20), 525411868800, (1, 2, 3, 4, 1, 70), "001:02:03:04 (70)", "111694 (70)"),
    ("eFrames30", (-1, 59, 59, 29, 0, 0), -4704000, (-1, 59, 59, 29, 0, 0), "-01:59:59:29 (00)", "- 1 (00)"),
    ("eNTSCDropFrame", (0, 1, 0, 2, 0, 0), 8475667200, (0, 1, 0, 2, 0, 0), "000:01:00;02 (00)", "1800 (00)"),
    ("eNTSCDropFrame", (0, 10, 0, 0, 0, 0), 84671915328, (0, 10, 0, 0, 0, 0), "000:10:00;00 (00)", "17982 (00)"),
    ("eNTSCDropFrame", (0, 1, 59, 29, 1, 0), 16939562640, (0, 1, 59, 29, 1, 50), "000:01:59;29 (50)", "3597 (50)"),
    ("eNTSCDropFrame", (1, 0, 0, 0, 0, 0), 508031491968, (1, 0, 0, 0, 0, 0), "001:00:00;00 (00)", "107892 (00)"),
    ("eNTSCDropFrame", (0, 9, 0, 2, 0, 33), 76207219409, (0, 9, 0, 2, 0, 33), "000:09:00;02 (33)", "16184 (33)"),
    ("eNTSCDropFrame", (-1, 59, 59, 29, 0, 0), -4708704, (-1, 59, 59, 29, 0, 0), "-01:59:59;29 (00)", "- 1 (00)"),
    ("eNTSCFullFrame", (1, 2, 3, 4, 1, 20), 525937280669, (1, 2, 3, 4, 1, 70), "001:02:03:04 (70)", "111694 (70)"),
    ("ePAL", (1, 2, 3, 24, 0, 75), 525529468800, (1, 2, 3, 24, 1, 75), "001:02:03:24 (75)", "93099 (75)"),
    ("eFrames24", (1, 2, 3, 23, 0, 50), 525527940000, (1, 2, 3, 23, 0, 50), "001:02:03:23 (50)", "89375 (50)"),
    ("eFrames1000", (1, 2, 3, 999, 0, 1), 525530740292, (1, 2, 3, 999, 0, 1), "001:02:03:999 (01)", "3723999 (01)"),
    ("eFilmFullFrame", (1, 2, 3, 23, 1, 0), 526053467940, (1, 2, 3, 23, 1, 50), "001:02:03:23 (50)", "89375 (50)"),
    ("eCustom", (1, 2, 3, 12, 0, 40), 525529751040, (1, 2, 3, 12, 0, 40), "001:02:03:12 (40)", "46549 (40)"),
    ("eFrames96", (1, 2, 3, 95, 0, 0), 525529410000, (1, 2, 3, 95, 0, 0), "001:02:03:95 (00)", "357503 (00)"),
    ("eFrames72", (1, 2, 3, 71, 0, 5), 525529018000, (1, 2, 3, 71, 0, 5), "001:02:03:71 (05)", "268127 (05)"),
    ("eFrames59dot94", (1, 2, 3, 59, 1, 10), 526055469140, (1, 2, 3, 59, 1, 60), "001:02:03:59 (60)", "223439 (60)"),
    ("eFrames119dot88", (1, 2, 3, 119, 0, 99), 526056399109, (1, 2, 3, 119, 1, 99), "001:02:03:119 (99)", "446879 (99)"),
]


@pytest.mark.parametrize("mode, code, ticks, split, smpte, frame_count", TIME_CODES)
def test_time_codes_in_every_mode(mode, code, ticks, split, smpte, frame_count):
    mode = M[mode]
    t = OzmTime(77)
    t.SetTime(*code, mode)
    assert t.Get() == ticks
    assert t.GetTime(mode) == (True,) + split
    assert t.GetResidual(mode) == split[5]
    assert t.GetTimeString("", 50, 6, mode, P.eSMPTE) == smpte
    assert t.GetTimeString("", 50, 6, mode, P.eFrameCount) == frame_count
    back = OzmTime(1)
    assert back.SetTimeString(smpte, mode, P.eSMPTE) is None
    assert back.Get() == ticks


def test_defaults_follow_the_global_mode_and_protocol():
    t = OzmTime(141120000)
    assert t.GetFrameCount() == 30 and t.GetFrameSeparator() == ":"
    assert t.GetTimeString("") == "30" and t.GetTimeString() == "30"
    OzmTime.SetGlobalTimeMode(M.eNTSCDropFrame)
    OzmTime.SetGlobalTimeProtocol(P.eSMPTE)
    assert OzmTime.GetGlobalTimeMode() is M.eNTSCDropFrame
    assert OzmTime.GetGlobalTimeProtocol() is P.eSMPTE
    assert OzmTime.IsDropFrame() and t.GetFrameSeparator() == ";"
    t.SetFrame(17982)
    assert t.GetTimeString("", 50, 4) == "000:10:00;00"
    assert t.GetTime() == (True, 0, 10, 0, 0, 0, 0)
    t.SetTime(0, 1, 0, 2)
    assert t.Get() == 1800 * 4708704


@pytest.mark.parametrize("ticks, args, expected", [
    (111694 * FRAME + FRAME // 4, ("", 50, 1, M.eFrames30, P.eSMPTE), "001"),
    (111694 * FRAME + FRAME // 4, ("", 50, 5, M.eFrames30, P.eSMPTE), "001:02:03:04*"),
    (111694 * FRAME + FRAME // 4, ("", 50, 6, M.eFrames30, P.eFrameCount), "111694 (25)"),
    (111694 * FRAME + FRAME // 4, ("", 50, 7, M.eFrames30, P.eSMPTE), ""),
    (111694 * FRAME + FRAME // 4, ("", 5, 6, M.eFrames30, P.eSMPTE), "001:"),   # room of 5 with the terminator
    (111694 * FRAME + FRAME // 4, ("xy", 0, 6, M.eFrames30, P.eSMPTE), ""),
    (111694 * FRAME + FRAME // 4, (None, 65535, 6, M.eFrames30, P.eSMPTE), "001:02:03:04 (25)"),
    (-(111694 * FRAME + FRAME // 4), ("", 50, 5, M.eFrames30, P.eFrameCount), "- 111694*"),
    (2**63 - 1, ("", 50, 6, M.eNTSCDropFrame, P.eSMPTE), "---:--:--;-- (--)"),
    (-2**63, ("", 50, 5, M.eFrames30, P.eSMPTE), "- ---:--:--:--"),
    (2**63 - 1, ("", 50, 5, M.eFrames30, P.eFrameCount), "  ---"),
    (2**63 - 1, ("", 50, 3, M.eFrames30, P.eFrameCount), "---"),
])
def test_text_form_of_time_string(ticks, args, expected):
    assert OzmTime(ticks).GetTimeString(*args) == expected


@pytest.mark.parametrize("ticks, args, expected", [
    (111694 * FRAME + FRAME // 4, (), "111694*"),
    (111694 * FRAME + FRAME // 4, (E.eHours, E.eResidual, M.eFrames30, P.eSMPTE), "001:02:03:04* (25)"),
    (111694 * FRAME + FRAME // 4, (E.eSeconds, E.eMinutes), "111694*"),
    (111694 * FRAME + FRAME // 4, (E.eSeconds, E.eMinutes, M.eFrames30, P.eSMPTE), "03"),
    (8475667200, (E.eSeconds, E.eFrames, M.eNTSCDropFrame, P.eSMPTE), "00;02"),
    (-FRAME, (E.eHours, E.eFrames, M.eFrames30, P.eSMPTE), "--01:59:59:29"),
    # Values without an element: nothing of their own, and no endless walk.
    (111694 * FRAME + FRAME // 4, (E.eFrames, E(2**31 - 1), M.eFrames30, P.eSMPTE), "04* (25)"),
    (111694 * FRAME + FRAME // 4, (E(-2**31), E.eHours, M.eFrames30, P.eSMPTE), "001"),
])
def test_element_form_of_time_string(ticks, args, expected):
    text = OzmTime(ticks).GetTimeString(*args)
    assert isinstance(text, OzmString) and text == expected


@pytest.mark.parametrize("text, protocol, ticks", [
    ("01:02:03:04", P.eSMPTE, (3723 * 30 + 4) * FRAME),
    ("01:02:03:04.5", P.eSMPTE, (3723 * 30 + 4) * FRAME + FRAME // 2),
    ("01:02:03.5", P.eSMPTE, (3723 * 30 + 5) * FRAME),
    ("1,2", P.eSMPTE, 77),
    ("0" * 19, P.eSMPTE, 77),
    ("", P.eSMPTE, 77),
    (None, P.eSMPTE, 77),
    ("12 (50)", P.eFrameCount, 12 * FRAME + FRAME // 2),
    ("12.25", P.eFrameCount, 12 * FRAME + FRAME // 4),
    ("-12.25", P.eFrameCount, -12 * FRAME - FRAME // 4 + 1),
    ("(25)", P.eFrameCount, FRAME // 4),
    ("nan", P.eFrameCount, 77),
    ("1e300", P.eFrameCount, 77),
])
def test_set_time_string_at_30_fps(text, protocol, ticks):
    t = OzmTime(77)
    assert t.SetTimeString(text, M.eFrames30, protocol) is None
    assert t.Get() == ticks


def test_set_time_string_takes_utf8_and_refuses_other_text():
    t = OzmTime(77)
    t.SetTimeString("12\u00e9", M.eFrames30, P.eSMPTE)
    assert t.Get() == 77
    t.SetTimeString(b"5", M.eFrames30, P.eFrameCount)
    assert t.Get() == 5 * FRAME


def test_milliseconds_seconds_and_counts():
    t = OzmTime()
    t.SetMilliSeconds(1500)
    assert t.Get() == 211680000
    assert OzmTime(-1).GetMilliSeconds() == 0
    t.SetMilliSeconds(2**62)  # wraps in 64 bits
    assert t.Get() == ((2**62 * 141120 + 2**63) % 2**64) - 2**63
    assert OzmTime(141120000).GetSecondDouble() == 1.0
    t.SetSecondDouble(-2.5)
    assert t.Get() == -352800000
    big = OzmTime(3 * 508032000000 + 5 * 8467200000)
    assert (big.GetHourCount(), big.GetMinuteCount(), big.GetSecondCount()) == (3, 185, 11100)
    seconds = 2**62 // 141120000  # beyond 32 bits: the count is cut to its low 32 bits
    assert OzmTime(2**62).GetSecondCount() == (seconds + 2**31) % 2**32 - 2**31


def test_frames():
    t = OzmTime()
    t.SetFrame(2**40, M.eFrames24)
    assert t.Get() == 2**40 * 5880000
    t.SetFramePrecise(2.5, M.ePAL)
    assert t.Get() == 14112000
    assert t.GetFrameCountPrecise(M.ePAL) == 2.5 and t.GetFieldCount(M.ePAL) == 5
    assert OzmTime(FRAME + FRAME // 2).GetFramedTime().Get() == 2 * FRAME
    assert OzmTime(FRAME + FRAME // 2).GetFramedTime(False).Get() == FRAME
    assert OzmTime(10**9).GetFrameCount(M.eFrames30Drop) == 0


@pytest.mark.parametrize("mode", [M.eFrames30Drop, M.eModesCount])
def test_modes_without_frames(mode):
    t = OzmTime(10**9)
    assert t.GetTime(mode) == (False, 0, 0, 0, 0, 0, 0)
    t.SetTime(1, 2, 3, 4, 0, mode)
    t.SetTime(1, 2, 3, 4, 0, 50, mode)
    t.SetFrame(3, mode)
    assert t.Get() == 10**9
    assert t.GetFrameCountPrecise(mode) == 0.0
    assert OzmTime.GetFrameRate(mode) == 0.0
    assert t.GetTimeString("", 50, 5, mode, P.eSMPTE) == ""


def test_frame_rates_and_conversion():
    rates = {M.eFrames30: 30.0, M.eNTSCDropFrame: 29.97002997002997, M.eFilmFullFrame: 23.976023976023978,
             M.eFrames119dot88: 119.88011988011988, M.eCustom: 12.5, M.eDefaultMode: 30.0}
    for mode, rate in rates.items():
        assert OzmTime.GetFrameRate(mode) == rate
    assert OzmTime.ConvertFrameRateToTimeMode(29.97002997002997) is M.eNTSCDropFrame
    assert OzmTime.ConvertFrameRateToTimeMode(29.97, 0.01) is M.eNTSCDropFrame
    assert OzmTime.ConvertFrameRateToTimeMode(12.5) is M.eCustom
    assert OzmTime.ConvertFrameRateToTimeMode(31) is M.eDefaultMode
    assert OzmTime.ConvertFrameRateToTimeMode(0) is M.eFrames30Drop
    assert OzmTime.IsDropFrame(M.eNTSCDropFrame) and not OzmTime.IsDropFrame(M.eNTSCFullFrame)
    assert OzmTime().GetFrameSeparator(M.eNTSCDropFrame) == ";"


def test_global_mode_setters():
    OzmTime.SetGlobalTimeMode(M.eCustom, 11)  # 141,120,000 / 11 is not whole: the rate stays
    assert OzmTime.GetGlobalTimeMode() is M.eCustom and OzmTime.GetFrameRate(M.eCustom) == 12.5
    OzmTime.SetGlobalTimeMode(M.eCustom, 24)  # already the global mode: ignored
    assert OzmTime.GetFrameRate(M.eCustom) == 12.5
    OzmTime.SetGlobalTimeMode(M.ePAL)
    OzmTime.SetGlobalTimeMode(M.eCustom, 8)
    assert OzmTime.GetFrameRate(M.eDefaultMode) == 8.0
    assert OzmTime(141120000).GetFrameCount() == 8


@pytest.mark.parametrize("mode", [M.eDefaultMode, M.eFrames30Drop, M.eModesCount, M(25), M(-1)])
def test_global_mode_needs_a_frame_rate(mode):
    with pytest.raises(ValueError, match="the time mode has no frame rate"):
        OzmTime.SetGlobalTimeMode(mode)
    assert OzmTime.GetGlobalTimeMode() is M.eFrames30


@pytest.mark.parametrize("call, message", [
    (lambda: OzmTime.SetGlobalTimeMode(OzmTime.eFrames24),
     "SetGlobalTimeMode(OzmTime.EMode, float = 0): argument 1 has unexpected type 'int'"),
    (lambda: OzmTime().SetTime(1, 2, 3, 4, 5, 6),
     "arguments did not match any overloaded call:\n"
     "  SetTime(self, int, int, int, int = 0, int = 0, OzmTime.EMode = OzmTime.eDefaultMode): "
     "argument 6 has unexpected type 'int'\n"
     "  SetTime(self, int, int, int, int, int, int, OzmTime.EMode): not enough arguments"),
    (lambda: OzmTime().Get(1), "Get(self): too many arguments"),
    (lambda: OzmTime().Set(), "Set(self, int): not enough arguments"),
    (lambda: OzmTime().GetFrameCount(mode=M.eFrames30), None),
])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    if message:
        assert str(info.value) == message


@pytest.mark.parametrize("call", [
    lambda: OzmTime().GetTimeString("", 65536),
    lambda: OzmTime().GetTimeString("", -1),
    lambda: OzmTime().SetTime(2**31, 0, 0),
    lambda: OzmTime() * 2**31,
])
def test_integer_overflow(call):
    with pytest.raises(OverflowError):
        call()


@pytest.mark.parametrize("op, expected", [
    (lambda: OzmTime(10) / OzmTime(3), 3),
    (lambda: OzmTime(-7) / OzmTime(2), -3),
    (lambda: OzmTime(-2**63) / OzmTime(-1), -2**63),
    (lambda: OzmTime(5) * 3, 15),
    (lambda: OzmTime(5) * OzmTime(-4), -20),
    (lambda: OzmTime(2**63 - 1) + OzmTime(1), -2**63),
    (lambda: OzmTime(7) - OzmTime(10), -3),
])
def test_arithmetic(op, expected):
    result = op()
    assert isinstance(result, OzmTime) and result.Get() == expected


@pytest.mark.parametrize("op", [
    lambda: 3 * OzmTime(5),
    lambda: OzmTime(1) + 1,
    lambda: OzmTime(1) * 1.5,
    lambda: OzmTime(4) / 2,
    lambda: -OzmTime(1),
    lambda: OzmTime(1) < 2,
])
def test_refused_operands(op):
    with pytest.raises(TypeError):
        op()


def test_in_place_operators_and_comparisons():
    t = OzmTime(5)
    alias = t
    t += OzmTime(10)
    t -= OzmTime(3)
    assert alias is t and t.Get() == 12
    assert OzmTime(2) < OzmTime(3) and OzmTime(3) <= OzmTime(3) and OzmTime(4) > OzmTime(3)
    assert OzmTime(3) >= OzmTime(3) and OzmTime(3) == OzmTime(3) and OzmTime(3) != OzmTime(4)
    assert (OzmTime(5) == 5) is False and (OzmTime(5) != 5) is True


def test_division_by_zero():
    with pytest.raises(ZeroDivisionError):
        OzmTime(5) / OzmTime(0)


def test_span():
    back = OzmTimeSpan(OzmTime(10), OzmTime(0))
    assert back.GetDuration().Get() == 10 and back.GetSignedDuration().Get() == -10 and back.GetDirection() == -1
    forward = OzmTimeSpan(OzmTime(0), OzmTime(10))
    assert forward.IsInside(OzmTime(0)) and not forward.IsInside(OzmTime(10))
    assert back.IsInside(OzmTime(0)) and not back.IsInside(OzmTime(10))
    assert forward.Intersect(OzmTimeSpan(OzmTime(5), OzmTime(20))) == OzmTimeSpan(OzmTime(5), OzmTime(10))
    assert forward.Intersect(OzmTimeSpan(OzmTime(20), OzmTime(15))) == OzmTimeSpan()
    assert forward.Intersect(OzmTimeSpan(OzmTime(10), OzmTime(15))) == OzmTimeSpan(OzmTime(10), OzmTime(10))
    forward.UnionAssignment(OzmTimeSpan(OzmTime(-5), OzmTime(3)))
    assert (forward.GetStart().Get(), forward.GetStop().Get()) == (-5, 10)
    forward.Set(OzmTime(1), OzmTime(2))
    forward.SetStart(OzmTime(0))
    forward.SetStop(OzmTime(4))
    assert forward == OzmTimeSpan(OzmTime(0), OzmTime(4)) and forward != OzmTimeSpan()
    assert (forward == 4) is False
    with pytest.raises(TypeError):
        forward < forward


def test_local_time_fields():
    local = OzmLocalTime()
    names = ["mYear", "mMonth", "mDay", "mHour", "mMinute", "mSecond", "mMillisecond"]
    assert [getattr(local, n) for n in names] == [0] * 7
    local.mMonth = 99
    assert local.mMonth == 99
    copy = OzmLocalTime(local)
    copy.mMonth = 1
    assert local.mMonth == 99
    with pytest.raises(OverflowError, match="value must be in the range -2147483648 to 2147483647"):
        local.mYear = 2**31
    with pytest.raises(TypeError):
        local.mDay = "3"
    assert local.mYear == 0
    with pytest.raises(AttributeError, match="'OzmLocalTime' object attribute 'mDay' cannot be deleted"):
        del local.mDay
    with pytest.raises(AttributeError, match="'OzmLocalTime' object attribute 'mYear' is an instance attribute"):
        OzmLocalTime.mYear


def test_current_local_time():
    import time
    before = time.localtime()
    local = OzmLocalTime()
    assert ozm.OzmGetCurrentLocalTime(local) is None
    after = time.localtime()
    assert local.mYear in (before.tm_year, after.tm_year)
    assert local.mMonth in (before.tm_mon, after.tm_mon)
    assert local.mDay in (before.tm_mday, after.tm_mday)
    assert local.mHour in (before.tm_hour, after.tm_hour)
    assert 0 <= local.mMillisecond <= 999
    with pytest.raises(TypeError, match=r"OzmGetCurrentLocalTime\(OzmLocalTime\): argument 1 has unexpected type "
                                        "'NoneType'"):
        ozm.OzmGetCurrentLocalTime(None)
