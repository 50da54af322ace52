"""Channel caches and .pc2 files on disk through OzmCache: written, closed,
reopened and read back; the bytes of the data files and of the description
read by independent readers; files written by a small writer of our own
read back; and damaged files refused."""

import os
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import numpy as np
import pytest

import iff_cache_files as iff
from ozm import OzmCache, OzmStatus, OzmTime

TICK = 23520  # OzmTime per cache tick (6000 a second)
Format, FileCount, DataType, Binary = (OzmCache.EFileFormat, OzmCache.EVCFileCount, OzmCache.EVCDataType,
                                       OzmCache.EVCBinaryFormat)

LAYOUTS = {
    "OneFile-VCC": (FileCount.eVCOneFile, Binary.eVCC),
    "OneFile-VCX": (FileCount.eVCOneFile, Binary.eVCX),
    "PerFrame-VCC": (FileCount.eVCOneFilePerFrame, Binary.eVCC),
    "PerFrame-VCX": (FileCount.eVCOneFilePerFrame, Binary.eVCX),
}
TIMES = (0, 250, 375)


def named(manager, folder, name="run1"):
    cache = OzmCache.Create(manager, name)
    cache.SetCacheFileFormat(Format.eVaskoCache)
    cache.SetCacheFileName(name + ".xml", str(folder / (name + ".xml")))
    return cache


def sample(t, data_type, points=2):
    """The sample a test writes at cache time t."""
    if data_type == DataType.eInt32Array:
        return [t + i for i in range(points)]
    return [t + i * 0.25 for i in range(points * 3)]


def write(manager, folder, layout, data_type, times=TIMES, points=2):
    cache = named(manager, folder)
    count, binary = layout
    status = OzmStatus()
    assert cache.OpenFileForWrite(count, 24.0, "pos", binary, data_type, "Points", status), status.GetErrorString()
    for t in times:
        assert cache.Write(0, OzmTime(t * TICK), sample(t, data_type, points), points)
    assert cache.CloseFile(status), status.GetErrorString()


def reopen(manager, folder):
    cache = named(manager, folder)
    status = OzmStatus()
    assert cache.OpenFileForRead(status), status.GetErrorString()
    return cache


def read(cache, t, points=2):
    return cache.Read(0, OzmTime(t * TICK), points)


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_written_cache_reads_back(manager, tmp_path, layout):
    write(manager, tmp_path, layout, DataType.eDoubleVectorArray)
    cache = reopen(manager, tmp_path)
    for t in TIMES:
        assert read(cache, t) == sample(t, DataType.eDoubleVectorArray)
    # Linear between samples, the end samples outside them.
    assert read(cache, 300) == pytest.approx([250 + 50 * 125 / 125 + i * 0.25 for i in range(6)])
    assert read(cache, -100) == sample(0, DataType.eDoubleVectorArray)
    assert read(cache, 5000) == sample(375, DataType.eDoubleVectorArray)

    times = []
    for i in range(3):
        t = OzmTime()
        assert cache.GetDataTime(0, i, t)
        times.append(t.Get() // TICK)
    assert times == list(TIMES)
    after = OzmTime()
    assert cache.GetNextTimeWithData(OzmTime(250 * TICK), after) and after.Get() == 375 * TICK
    assert not cache.GetNextTimeWithData(OzmTime(375 * TICK), after)

    ext = "mcx" if layout[1] == Binary.eVCX else "mc"
    per_frame = layout[0] == FileCount.eVCOneFilePerFrame
    names = [f"run1Frame0.{ext}", f"run1Frame1.{ext}", f"run1Frame1Tick125.{ext}"] if per_frame else [f"run1.{ext}"]
    assert cache.GetCacheDataFileCount() == len(names)
    found = [os.path.basename(cache.GetCacheDataFileName(i)[2].Buffer()) for i in range(len(names))]
    assert found == names
    assert sorted(os.listdir(tmp_path)) == sorted(names + ["run1.xml"])


@pytest.mark.parametrize("layout", [LAYOUTS["OneFile-VCC"], LAYOUTS["PerFrame-VCX"]], ids=["OneFile", "PerFrame"])
def test_int_channel_takes_the_previous_sample(manager, tmp_path, layout):
    write(manager, tmp_path, layout, DataType.eInt32Array)
    cache = reopen(manager, tmp_path)
    assert read(cache, 250) == [250, 251]
    assert read(cache, 374) == [250, 251]
    assert read(cache, -1) == [0, 1]
    assert read(cache, 376) == [375, 376]


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_data_file_bytes_follow_the_layout(manager, tmp_path, layout):
    write(manager, tmp_path, layout, DataType.eDoubleVectorArray, times=(0, 250), points=1)
    wide = layout[1] == Binary.eVCX
    form = "FOR8" if wide else "FOR4"
    files = sorted(f for f in os.listdir(tmp_path) if not f.endswith(".xml"))
    parsed = [iff.parse((tmp_path / f).read_bytes(), wide) for f in files]
    one_file = layout[0] == FileCount.eVCOneFile
    expected_ranges = [(0, 1)] if one_file else [(0, 0), (250, 250)]
    for items, (start, end) in zip(parsed, expected_ranges):
        assert items[0] == (form, "CACH", [("VRSN", b"0.1\0"), ("STIM", struct.pack(">i", start)),
                                           ("ETIM", struct.pack(">i", end))])
    groups = [g for items in parsed for g in items[1:]]
    assert [g[:2] for g in groups] == [(form, "MYCH")] * 2
    for t, (_, _, children) in zip((0, 250), groups):
        time = [("TIME", struct.pack(">i", t))] if one_file else []
        values = np.array(sample(t, DataType.eDoubleVectorArray, 1), dtype=">f8").tobytes()
        assert children == time + [("CHNM", b"pos\0"), ("SIZE", struct.pack(">I", 1)), ("DVCA", values)]


def test_description_reads_with_independent_parsers(manager, tmp_path):
    write(manager, tmp_path, LAYOUTS["PerFrame-VCX"], DataType.eDoubleVectorArray)
    path = tmp_path / "run1.xml"
    if shutil.which("xmllint"):
        subprocess.run(["xmllint", "--noout", str(path)], check=True)
    root = ET.parse(path).getroot()
    assert root.find("cacheType").attrib == {"Type": "OneFilePerFrame", "Format": "mcx"}
    assert root.find("cacheTimePerFrame").attrib == {"TimePerFrame": "250"}
    assert root.find("time").attrib == {"Range": "0-375"}
    channel = root.find("Channels")[0]
    assert channel.tag == "channel0"
    assert {k: channel.attrib[k] for k in ("ChannelName", "ChannelType", "ChannelInterpretation", "StartTime",
                                            "EndTime")} == {"ChannelName": "pos", "ChannelType": "DoubleVectorArray",
                                                            "ChannelInterpretation": "Points", "StartTime": "0",
                                                            "EndTime": "375"}


def description(folder, cache_type, fmt, channels, name="run1", time_per_frame=250):
    rows = "".join(
        f'<channel{i} ChannelName="{c}" ChannelType="{t}" ChannelInterpretation="Points" SamplingType="{s}" '
        f'SamplingRate="{r}" StartTime="{a}" EndTime="{b}"/>' for i, (c, t, s, r, a, b) in enumerate(channels))
    (folder / f"{name}.xml").write_text(
        f'<?xml version="1.0"?><Plumaret_Cache_File><cacheType Type="{cache_type}" Format="{fmt}"/>'
        f'<cacheTimePerFrame TimePerFrame="{time_per_frame}"/><cacheVersion Version="2.0"/>'
        f"<Channels>{rows}</Channels></Plumaret_Cache_File>")


@pytest.mark.parametrize("wide", [False, True], ids=["FOR4", "FOR8"])
def test_cache_from_an_independent_writer_reads_with_the_same_numbers(manager, tmp_path, wide):
    fmt, ext = ("mcx", "mcx") if wide else ("mcc", "mc")
    dvca = {t: np.arange(6) * 0.5 + t for t in (0, 500)}
    inta = {t: np.array([t, -t, 7]) for t in (0, 500)}
    groups = [iff.time_group([iff.block("dv", "DVCA", dvca[t], wide), iff.block("n", "INTA", inta[t], wide)], wide, t)
              for t in (0, 500)]
    (tmp_path / f"run1.{ext}").write_bytes(iff.header(0, 1, wide) + b"".join(groups))
    description(tmp_path, "OneFile", fmt, [("dv", "DoubleVectorArray", "Regular", 500, 0, 500),
                                           ("n", "Int32Array", "Regular", 500, 0, 500)])
    cache = reopen(manager, tmp_path)
    # Backwards after forwards: the file is read again from its start.
    assert cache.Read(0, OzmTime(500 * TICK), 2) == list(dvca[500])
    assert cache.Read(1, OzmTime(0), 3) == list(inta[0])
    assert cache.Read(0, OzmTime(250 * TICK), 2) == pytest.approx(list((dvca[0] + dvca[500]) / 2))
    assert cache.Read(1, OzmTime(499 * TICK), 3) == list(inta[0])


# Committed caches shared with the C++ tests: every array type written by the
# small writer above (the C++ side reads them back), and the two-channel
# example written by our C++ writer (this side parses it).
CACHE_DATA = Path(__file__).resolve().parents[1] / "data" / "cache"
EVERY_TYPE = {"d": ("DBLA", "DoubleArray", np.array([1.5, -2.25])),
              "dv": ("DVCA", "DoubleVectorArray", np.array([1.0, 2.0, 3.0, -0.5, 1e300, -4.0])),
              "f": ("FBCA", "FloatArray", np.array([0.5, -0.125, 3.0])),
              "fv": ("FVCA", "FloatVectorArray", np.array([-1.0, 0.25, 3.0])),
              "n": ("INTA", "Int32Array", np.array([7, -8, 2 ** 31 - 251, -2 ** 31]))}


def every_type_cache(folder, wide):
    """One file, times 0 and 250; at 250 each value is offset by 250."""
    fmt, ext = ("mcx", "mcx") if wide else ("mcc", "mc")
    groups = [iff.time_group([iff.block(name, tag, values + t, wide) for name, (tag, _, values) in EVERY_TYPE.items()],
                             wide, t) for t in (0, 250)]
    (folder / f"run1.{ext}").write_bytes(iff.header(0, 1, wide) + b"".join(groups))
    description(folder, "OneFile", fmt, [(name, kind, "Regular", 250, 0, 250)
                                         for name, (_, kind, _) in EVERY_TYPE.items()])


@pytest.mark.parametrize("wide", [False, True], ids=["FOR4", "FOR8"])
def test_every_type_fixture_is_what_the_independent_writer_writes(manager, tmp_path, wide):
    every_type_cache(tmp_path, wide)
    fixture = CACHE_DATA / ("every_type_mcx" if wide else "every_type_mcc")
    if os.environ.get("OZM_FIXTURE_OUT"):
        shutil.copytree(tmp_path, fixture, dirs_exist_ok=True)
    assert sorted(os.listdir(fixture)) == sorted(os.listdir(tmp_path))
    for name in os.listdir(tmp_path):
        assert (fixture / name).read_bytes() == (tmp_path / name).read_bytes(), name
    # The binding serves the double-vector and int channels; the C++ tests read all five.
    cache = reopen(manager, fixture)
    assert cache.Read(1, OzmTime(250 * TICK), 2) == list(EVERY_TYPE["dv"][2] + 250)
    assert cache.Read(4, OzmTime(0), 4) == list(EVERY_TYPE["n"][2])


@pytest.mark.parametrize("wide", [False, True], ids=["FOR4", "FOR8"])
def test_two_channel_example_parses_as_documented(wide):
    folder = CACHE_DATA / ("two_channel_mcx" if wide else "two_channel_mcc")
    data = (folder / ("run.mcx" if wide else "run.mc")).read_bytes()
    items = iff.parse(data, wide)
    form = "FOR8" if wide else "FOR4"
    assert items[0] == (form, "CACH", [("VRSN", b"0.1\0"), ("STIM", struct.pack(">i", 0)),
                                       ("ETIM", struct.pack(">i", 1))])
    assert len(items) == 3
    for t, (kind, group_type, children) in zip((0, 250), items[1:]):
        assert (kind, group_type) == (form, "MYCH")
        assert children == [("TIME", struct.pack(">i", t)),
                            ("CHNM", b"a\0"), ("SIZE", struct.pack(">I", 1)), ("DBLA", struct.pack(">d", t + 0.5)),
                            ("CHNM", b"b\0"), ("SIZE", struct.pack(">I", 1)), ("INTA", struct.pack(">i", -t))]
    root = ET.parse(folder / "run.xml").getroot()
    assert root.find("cacheType").attrib == {"Type": "OneFile", "Format": "mcx" if wide else "mcc"}
    channels = root.find("Channels")
    assert [(c.tag, c.attrib["ChannelName"], c.attrib["ChannelType"]) for c in channels] == [
        ("channel0", "a", "DoubleArray"), ("channel1", "b", "Int32Array")]


def test_unknown_format_word_reads_by_the_first_bytes(manager, tmp_path):
    values = np.arange(3) * 1.0
    (tmp_path / "run1.mc").write_bytes(iff.header(0, 1, True) +
                                       iff.time_group([iff.block("dv", "DVCA", values, True)], True, 0))
    description(tmp_path, "OneFile", "xyz", [("dv", "DoubleVectorArray", "Regular", 0, 0, 0)])
    assert reopen(manager, tmp_path).Read(0, OzmTime(0), 1) == list(values)


def test_zero_rate_regular_channel_learns_its_times_from_the_files(manager, tmp_path):
    for t in (0, 250, 375):
        (tmp_path / iff_frame_name(t)).write_bytes(
            iff.header(t, t, False) + iff.time_group([iff.block("dv", "DVCA", np.full(3, float(t)), False)], False))
    description(tmp_path, "OneFilePerFrame", "mcc", [("dv", "DoubleVectorArray", "Regular", 0, 0, 375)])
    cache = reopen(manager, tmp_path)
    ok, count = cache.GetChannelSampleCount(0)
    assert ok and count == 3
    assert cache.Read(0, OzmTime(300 * TICK), 1) == pytest.approx([300.0] * 3)


def iff_frame_name(t, name="run1", per_frame=250, ext="mc"):
    frame, tick = divmod(t, per_frame)
    return f"{name}Frame{frame}" + (f"Tick{tick}" if tick else "") + f".{ext}"


def test_negative_times_name_their_files_by_floor_division(manager, tmp_path):
    write(manager, tmp_path, LAYOUTS["PerFrame-VCC"], DataType.eDoubleVectorArray, times=(-125, 0, 125))
    assert sorted(os.listdir(tmp_path)) == sorted(["run1.xml", "run1Frame-1Tick125.mc", "run1Frame0.mc",
                                                    "run1Frame0Tick125.mc"])
    cache = reopen(manager, tmp_path)
    assert read(cache, -125) == sample(-125, DataType.eDoubleVectorArray)
    ok, count = cache.GetChannelSampleCount(0)
    assert ok and count == 3


# ---- Damaged files ------------------------------------------------------------------


def one_file(tmp_path, data, fmt="mcc"):
    (tmp_path / "run1.mc").write_bytes(data)
    description(tmp_path, "OneFile", fmt, [("dv", "DoubleVectorArray", "Regular", 250, 0, 250)])


def good(wide=False, size=None, tag="DVCA", payload=None):
    values = np.arange(6) * 1.0 if payload is None else payload
    return iff.header(0, 1, wide) + b"".join(
        iff.time_group([iff.block("dv", tag, values, wide, count=size)], wide, t) for t in (0, 250))


# Each damages the group of time 250 at least.
DAMAGED = {
    "truncated": lambda: good()[:-10],
    "wrong-array-tag": lambda: good(tag="FVCA", payload=np.arange(6) * 1.0),
    "huge-size": lambda: good(size=2 ** 32 - 1),
    "size-too-small": lambda: good(size=1),
    "not-iff": lambda: b"POINTCACHE2\0" + b"\0" * 40,
}


@pytest.mark.parametrize("make", DAMAGED.values(), ids=DAMAGED.keys())
def test_damaged_data_file_reads_nothing(manager, tmp_path, make):
    one_file(tmp_path, make())
    cache = named(manager, tmp_path)
    if cache.OpenFileForRead():
        assert cache.Read(0, OzmTime(250 * TICK), 2) == []
        assert cache.Read(0, OzmTime(125 * TICK), 2) == []


def test_missing_per_frame_file_and_unknown_channel(manager, tmp_path):
    write(manager, tmp_path, LAYOUTS["PerFrame-VCC"], DataType.eDoubleVectorArray)
    os.remove(tmp_path / "run1Frame1.mc")
    text = (tmp_path / "run1.xml").read_text().replace("</Channels>", '<channel1 ChannelName="ghost" '
                                                      'ChannelType="DoubleVectorArray" ChannelInterpretation="Points" '
                                                      'SamplingType="Regular" SamplingRate="250" StartTime="0" '
                                                      'EndTime="250"/></Channels>')
    (tmp_path / "run1.xml").write_text(text)
    cache = reopen(manager, tmp_path)
    assert read(cache, 0) == sample(0, DataType.eDoubleVectorArray)
    assert read(cache, 375) == sample(375, DataType.eDoubleVectorArray)
    assert cache.Read(1, OzmTime(0), 2) == []


# ---- .pc2 ---------------------------------------------------------------------------


def pc2(manager, folder, name="run1"):
    cache = OzmCache.Create(manager, name)
    cache.SetCacheFileFormat(Format.eDexmoPointCacheV2)
    cache.SetCacheFileName(name + ".pc2", str(folder / (name + ".pc2")))
    return cache


def header_bytes(version=1, points=1, start=0.0, rate=0.5, samples=1, twelfth=b"\0"):
    return b"POINTCACHE2" + twelfth + struct.pack("<iiffi", version, points, start, rate, samples)


PC2_HEADERS = {
    "valid-any-twelfth-byte": (header_bytes(twelfth=b"x"), True),
    "rate-zero": (header_bytes(rate=0.0), False),
    "rate-negative": (header_bytes(rate=-1.0), False),
    "version-2": (header_bytes(version=2), False),
    "version-0": (header_bytes(version=0), False),
    "no-points": (header_bytes(points=0), False),
    "no-samples": (header_bytes(samples=0), False),
    "short": (header_bytes()[:30], False),
    "signature": (b"POINTCACHE3\0" + header_bytes()[12:], False),
}


@pytest.mark.parametrize("data, opens", PC2_HEADERS.values(), ids=PC2_HEADERS.keys())
def test_pc2_header_cases(manager, tmp_path, data, opens):
    (tmp_path / "run1.pc2").write_bytes(data)
    cache = pc2(manager, tmp_path)
    assert cache.OpenFileForRead() is opens
    if opens:
        assert cache.GetSamplingFrameRate() == 0.5
        assert cache.CloseFile()


def test_pc2_with_samples_from_numpy_opens_and_reports_its_rate(manager, tmp_path):
    points, samples = 4, 3
    with open(tmp_path / "run1.pc2", "wb") as f:
        f.write(header_bytes(points=points, start=2.0, rate=25.0, samples=samples))
        np.arange(points * samples * 3, dtype="<f4").tofile(f)
    cache = pc2(manager, tmp_path)
    assert cache.OpenFileForRead()
    assert cache.GetSamplingFrameRate() == 25.0


def test_pc2_written_header_reads_with_struct(manager, tmp_path):
    cache = pc2(manager, tmp_path)
    assert cache.OpenFileForWrite(FileCount.eVCOneFile, 24.0, "c", Binary.eVCC)
    assert cache.CloseFile()
    data = (tmp_path / "run1.pc2").read_bytes()
    assert len(data) == 32
    assert data[:12] == b"POINTCACHE2\0"
    assert struct.unpack("<iiffi", data[12:]) == (1, 0, 0.0, 1.0, 0)
