"""OzmCache and OzmVertexCacheDeformer from Python: the cache's tuples,
in-place arguments and status texts on caches that no file backs, the
deformer's cache link and properties, and both saved and loaded with a
scene."""

import pytest

import ozm
from ozm import OzmCache, OzmDeformer, OzmMesh, OzmStatus, OzmString, OzmTime, OzmVertexCacheDeformer

INVALID_FORMAT = "Invalid/unspecified cache format"
NOT_OPENED = "Cache file not opened"
Format, FileCount, DataType = OzmCache.EFileFormat, OzmCache.EVCFileCount, OzmCache.EVCDataType
Binary, Sampling = OzmCache.EVCBinaryFormat, OzmCache.EVCSamplingType


@pytest.fixture
def cache(manager):
    return OzmCache.Create(manager, "cache")


@pytest.fixture
def channel_cache(cache, tmp_path):
    """A channel cache named tmp_path/run1.xml, a file that exists; no back
    end is registered, so it never opens."""
    (tmp_path / "run1.xml").write_text("<cache/>")
    cache.SetCacheFileFormat(OzmCache.EFileFormat.eVaskoCache)
    cache.SetCacheFileName("run1.xml", str(tmp_path / "run1.xml"))
    return cache


def test_enumerations_come_in_both_forms():
    assert [m.name for m in OzmCache.EVCDataType] == ["eUnknownData", "eDouble", "eDoubleArray", "eDoubleVectorArray",
                                                      "eInt32Array", "eFloatArray", "eFloatVectorArray"]
    assert OzmCache.eVaskoCache == OzmCache.EFileFormat.eVaskoCache.value == 2
    assert OzmCache.eVCX == 1 and OzmCache.eVCOneFilePerFrame == 1 and OzmCache.eSamplingIrregular == 1
    assert [m.value for m in OzmVertexCacheDeformer.ECacheChannelType] == [0, 1, 2, 3, 4, 5]
    assert OzmVertexCacheDeformer.eUserDefined == 5


# Tuple results of a cache that is not open: first item False, the others
# set before the call.
@pytest.mark.parametrize("call, expected", [
    (lambda c: c.AddChannel("c", DataType.eDouble, "Points"), (False, 0)),
    (lambda c: c.GetChannelDataType(0), (False, DataType.eUnknownData)),
    (lambda c: c.GetCacheType(), (False, FileCount.eVCOneFile)),
    (lambda c: c.GetChannelSamplingType(0), (False, Sampling.eSamplingRegular)),
    (lambda c: c.GetChannelSampleCount(0), (False, 0)),
    (lambda c: c.GetChannelPointCount(0, OzmTime(0)), (False, 0)),
], ids=["AddChannel", "GetChannelDataType", "GetCacheType", "GetChannelSamplingType", "GetChannelSampleCount",
        "GetChannelPointCount"])
@pytest.mark.parametrize("fmt", [Format.eUnknownFileFormat, Format.eVaskoCache], ids=["unknown", "channel"])
def test_failed_tuple_results_carry_their_initial_values(cache, call, expected, fmt):
    cache.SetCacheFileFormat(fmt)
    result = call(cache)
    assert result == expected
    assert all(type(item) is type(want) for item, want in zip(result, expected))


def test_failed_tuple_results_carry_new_empty_objects(cache):
    ok, start, stop = cache.GetAnimationRange(0)
    assert (ok, start.Get(), stop.Get()) == (False, 0, 0)
    assert isinstance(start, OzmTime) and start is not stop
    ok, text = cache.GetChannelInterpretation(0)
    assert (ok, text.Buffer()) == (False, "") and isinstance(text, OzmString)
    ok, relative, absolute = cache.GetCacheDataFileName(0)
    assert (ok, relative.Buffer(), absolute.Buffer()) == (False, "", "")
    ok, rate = cache.GetChannelSamplingRate(0)
    assert (ok, rate.Get()) == (False, 0)


def test_new_cache(cache):
    assert cache.GetCacheFileFormat() is Format.eUnknownFileFormat
    assert cache.IsOpen() is False
    assert cache.GetChannelCount() == -1
    assert cache.CloseFile() is True
    assert cache.GetCacheDataFileCount() == 0
    assert cache.GetSamplingFrameRate() == 0.0
    assert cache.GetCacheTimePerFrame().Get() == 0
    assert cache.Read(0, OzmTime(0), 4) == []


# (call, status text) on a cache of each format that no file backs.
STATUS_CASES = [
    ("unknown-open", Format.eUnknownFileFormat, lambda c, s: c.OpenFileForRead(s), INVALID_FORMAT),
    ("unknown-isopen", Format.eUnknownFileFormat, lambda c, s: c.IsOpen(s), INVALID_FORMAT),
    ("unknown-cachetype", Format.eUnknownFileFormat, lambda c, s: c.GetCacheType(s), INVALID_FORMAT),
    ("zero-rate", Format.eVaskoCache,
     lambda c, s: c.OpenFileForWrite(FileCount.eVCOneFile, 0.0, "c", Binary.eVCC, DataType.eDoubleVectorArray,
                                      "Points", s), "Invalid sampling rate"),
    ("channel-index", Format.eVaskoCache, lambda c, s: c.GetChannelIndex("c", s), "Cache file not open!"),
    ("channel-count", Format.eVaskoCache, lambda c, s: c.GetChannelCount(s), NOT_OPENED),
    ("file-name", Format.eVaskoCache, lambda c, s: c.GetCacheDataFileName(0, s), "The cache file can not be opened"),
    ("multi-channel", Format.eVaskoCache, lambda c, s: c.EnableMultiChannelFetching(True, s), NOT_OPENED),
    ("pc2-rate", Format.eDexmoPointCacheV2, lambda c, s: c.GetSamplingFrameRate(s), NOT_OPENED),
]


@pytest.mark.parametrize("fmt, call, text", [c[1:] for c in STATUS_CASES], ids=[c[0] for c in STATUS_CASES])
def test_optional_status_receives_the_failure_text(cache, fmt, call, text):
    cache.SetCacheFileFormat(fmt)
    status = OzmStatus()
    call(cache, status)
    assert status.GetCode() == OzmStatus.EStatusCode.eFailure
    assert status.GetErrorString() == text
    call(cache, None)  # None passes no status


def test_alembic_format_reads_back_as_an_int(cache):
    assert cache.FindProperty("CacheFileType").Set(3)
    assert cache.GetCacheFileFormat() == 3 and type(cache.GetCacheFileFormat()) is int
    status = OzmStatus()
    assert cache.OpenFileForWrite(FileCount.eVCOneFile, 24.0, "c", Binary.eVCX, DataType.eDoubleVectorArray, "Points", status) is False
    assert status.GetErrorString() == "Alembic Cache file write is not supported"


def test_file_names_fill_strings_in_place(cache):
    assert cache.SetCacheFileName("rel/a.xml", "/abs/rel/a.xml") is None
    relative, absolute = OzmString("old"), OzmString("old")
    assert cache.GetCacheFileName(relative, absolute) is None
    assert (relative.Buffer(), absolute.Buffer()) == ("rel/a.xml", "/abs/rel/a.xml")
    # A str converts to a temporary string: accepted, not filled.
    text = "kept"
    cache.GetCacheFileName(text, absolute)
    assert text == "kept"


def test_missing_channel_cache_names_both_candidates(cache, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    cache.SetCacheFileFormat(Format.eVaskoCache)
    cache.SetCacheFileName("caches\\run1.xml", "/nowhere\\caches\\run1.xml")
    status = OzmStatus()
    assert cache.OpenFileForRead(status) is False
    here = ozm.OzmGetCurrentWorkPath().Buffer().rstrip("/")
    assert status.GetErrorString() == f"Cache file not found: /nowhere/caches/run1.xml, {here}/caches/run1.xml"


def test_failed_opening_leaves_the_cache_closed(channel_cache, tmp_path):
    """A description that is not a cache's does not open, without a text; a
    folder that does not exist takes no data file."""
    status = OzmStatus()
    assert channel_cache.OpenFileForRead(status) is False
    assert not status.Error()
    missing = tmp_path / "missing" / "run1.xml"
    channel_cache.SetCacheFileName("run1.xml", str(missing))
    assert channel_cache.OpenFileForWrite(FileCount.eVCOneFile, 24.0, "c", Binary.eVCC, DataType.eDoubleVectorArray, "Points", status) is False
    assert status.GetErrorString() == f"Cache file could not be created: {missing.parent}/run1"
    assert channel_cache.IsOpen() is False
    assert channel_cache.Write(0, OzmTime(0), [1.0, 2.0, 3.0], 1) is False
    assert channel_cache.Read(0, OzmTime(0), 2 ** 31) == []


# Refused before the SDK is called: None for references, negative unsigned
# values, a tuple for the list, an int for an enumeration.
WRONG_ARGUMENTS = {
    "name-none": (lambda c: c.GetCacheFileName(None, OzmString()), TypeError),
    "pointcount-none": (lambda c: c.GetChannelPointCount(0, None), TypeError),
    "next-none": (lambda c: c.GetNextTimeWithData(None, OzmTime()), TypeError),
    "next-out-none": (lambda c: c.GetNextTimeWithData(OzmTime(), None), TypeError),
    "datatime-none": (lambda c: c.GetDataTime(0, 0, None), TypeError),
    "datatime-negative": (lambda c: c.GetDataTime(0, -1, OzmTime()), OverflowError),
    "read-none": (lambda c: c.Read(0, None, 1), TypeError),
    "read-negative": (lambda c: c.Read(0, OzmTime(), -1), OverflowError),
    "write-tuple": (lambda c: c.Write(0, OzmTime(), (1.0, 2.0, 3.0), 1), TypeError),
    "write-negative": (lambda c: c.Write(0, OzmTime(), [1.0, 2.0, 3.0], -1), OverflowError),
    "format-int": (lambda c: c.SetCacheFileFormat(1), TypeError),
}


@pytest.mark.parametrize("call, error", WRONG_ARGUMENTS.values(), ids=WRONG_ARGUMENTS.keys())
def test_wrong_arguments_are_refused(cache, call, error):
    with pytest.raises(error):
        call(cache)


def test_time_outs_are_filled_in_place_only_on_success(channel_cache):
    before = OzmTime(77)
    assert channel_cache.GetNextTimeWithData(OzmTime(0), before) is False
    assert channel_cache.GetDataTime(0, 0, before) is False
    assert before.Get() == 77
    status = OzmStatus()
    assert channel_cache.GetDataCount(0, status) == 0 and status.GetCode() == OzmStatus.EStatusCode.eFailure


def test_read_and_write_signatures():
    assert OzmCache.Read.__doc__.startswith("Read(self, int, OzmTime, int) -> List")
    assert OzmCache.Write.__doc__.startswith("Write(self, int, OzmTime, List, int) -> bool")
    assert OzmCache.GetCacheFileFormat.__doc__.startswith("GetCacheFileFormat(self) -> OzmCache.EFileFormat")
    assert "Tuple[bool, OzmString, OzmString]" in OzmCache.GetCacheDataFileName.__doc__


# ---- Open caches, over in-memory back ends --------------------------------------------


@pytest.fixture
def read_cache(channel_cache, fake_cache):
    """The channel cache open for reading, with a double-vector, an int and
    a float-vector channel of four points each."""
    fake_cache.add_channel("dv", DataType.eDoubleVectorArray, 4)
    fake_cache.add_channel("ints", DataType.eInt32Array, 4)
    fake_cache.add_channel("fv", DataType.eFloatVectorArray, 4)
    assert channel_cache.OpenFileForRead()
    return channel_cache


def test_read_asks_no_more_than_the_channel_holds(read_cache, fake_cache):
    values = read_cache.Read(0, OzmTime(0), 2 ** 31)
    assert fake_cache.last_read_capacity() == 4
    assert values == [0.5] * 3 + [1.5] * 3 + [2.5] * 3 + [3.5] * 3
    assert read_cache.Read(1, OzmTime(0), 3) == [0, 1, 2]
    assert read_cache.Read(0, OzmTime(0), 0) == []


def test_read_returns_only_the_values_read(read_cache, fake_cache):
    fake_cache.set_read_limit(2)
    assert read_cache.Read(0, OzmTime(0), 4) == [0.5, 0.5, 0.5, 1.5, 1.5, 1.5]
    assert read_cache.Read(1, OzmTime(0), 4) == [0, 1]


# A time before the first sample reads the first one (test_cache_files.py).
@pytest.mark.parametrize("channel, time", [(2, 0), (7, 0), (0, 10 ** 15)],
                         ids=["float-vector", "missing-channel", "beyond-32-bit-ticks"])
def test_read_that_cannot_be_served_gives_an_empty_list(read_cache, channel, time):
    assert read_cache.Read(channel, OzmTime(time), 4) == []


def test_open_cache_tuples_and_in_place_values(read_cache):
    assert read_cache.GetChannelDataType(1) == (True, DataType.eInt32Array)
    assert read_cache.GetChannelIndex("fv") == 2
    ok, start, stop = read_cache.GetAnimationRange(0)
    assert ok and (start.Get(), stop.Get()) == (0, 1000 * 23520)
    # A channel beyond the count gives no range.
    ok, start, stop = read_cache.GetAnimationRange(3)
    assert (ok, start.Get(), stop.Get()) == (False, 0, 0)
    assert read_cache.GetChannelPointCount(0, OzmTime(250 * 23520)) == (True, 4)
    name = OzmString()
    assert read_cache.GetChannelName(2, name) and name.Buffer() == "fv"
    time = OzmTime()
    assert read_cache.GetDataTime(0, 2, time) and time.Get() == 500 * 23520
    assert read_cache.GetNextTimeWithData(OzmTime(0), time) and time.Get() == 250 * 23520
    assert read_cache.GetCacheTimePerFrame().Get() == 5880000


@pytest.fixture
def write_cache(channel_cache, fake_cache):
    def opened(data_type):
        assert channel_cache.OpenFileForWrite(FileCount.eVCOneFile, 24.0, "c", Binary.eVCX, data_type, "Points")
        return channel_cache
    return opened


def test_open_for_write_takes_points_of_double_vectors_by_default(channel_cache, fake_cache):
    assert channel_cache.OpenFileForWrite(FileCount.eVCOneFile, 24.0, "name", Binary.eVCC) is True
    assert channel_cache.GetChannelDataType(0) == (True, DataType.eDoubleVectorArray)
    ok, text = channel_cache.GetChannelInterpretation(0)
    assert ok and text.Buffer() == "Points"
    assert channel_cache.GetSamplingFrameRate() == 24.0
    assert channel_cache.GetCacheType() == (True, FileCount.eVCOneFile)
    # A second channel needs one write bracket for both, which no script opens.
    assert channel_cache.AddChannel("more", DataType.eDouble, "Points") == (True, 1)
    assert channel_cache.Write(0, OzmTime(0), [1.0, 2.0, 3.0], 1) is False
    assert fake_cache.begins() == 0


def test_write_passes_the_values_and_the_count(write_cache, fake_cache):
    cache = write_cache(DataType.eDoubleVectorArray)
    assert cache.Write(0, OzmTime(0), [1, 2, 3, 4.5, 5, 6, 99], 2) is True
    assert fake_cache.written() == [1, 2, 3, 4.5, 5, 6]


@pytest.mark.parametrize("data_type, values, count, error", [
    (DataType.eDoubleVectorArray, [1.0] * 5, 2, ValueError),
    (DataType.eDoubleVectorArray, [1.0, 2.0, "x"], 1, TypeError),
    (DataType.eDoubleVectorArray, [1.0, None, 3.0], 1, TypeError),
    (DataType.eInt32Array, [1, 2], 3, ValueError),
    (DataType.eInt32Array, [1, 2.5], 2, TypeError),
    (DataType.eInt32Array, [1, 2 ** 40], 2, ValueError),
], ids=["short-vectors", "text-item", "none-item", "short-ints", "float-for-int", "int-beyond-32-bits"])
def test_write_refuses_a_list_it_cannot_use_before_writing(write_cache, fake_cache, data_type, values, count, error):
    cache = write_cache(data_type)
    with pytest.raises(error):
        cache.Write(0, OzmTime(0), values, count)
    assert fake_cache.begins() == 0


def test_write_of_ints_and_of_channels_it_does_not_serve(write_cache, fake_cache):
    cache = write_cache(DataType.eInt32Array)
    assert cache.Write(0, OzmTime(0), [7, -8, 9], 2) is True
    assert fake_cache.written(ints=True) == [7, -8]
    cache.CloseFile()
    cache = write_cache(DataType.eFloatVectorArray)
    assert cache.Write(0, OzmTime(0), [1.0, 2.0, 3.0], 1) is False
    assert fake_cache.begins() == 1


# ---- The deformer ------------------------------------------------------------------


@pytest.fixture
def deformer(manager):
    return OzmVertexCacheDeformer.Create(manager, "deformer")


def test_new_deformer(deformer):
    assert deformer.GetCache() is None
    assert deformer.Active.Get() is True
    assert isinstance(deformer.Channel.Get(), OzmString) and deformer.Channel.Get().Buffer() == ""
    assert deformer.CacheSet.Get().Buffer() == "OzmCacheExport"
    assert deformer.Type.Get() is OzmVertexCacheDeformer.ECacheChannelType.ePositions
    assert deformer.GetDeformerType() is OzmDeformer.EDeformerType.eVertexCache
    assert OzmDeformer.GetDeformerType(deformer) is OzmDeformer.EDeformerType.eUnknown
    # Property attributes are made once and kept.
    assert deformer.Channel is deformer.Channel
    assert isinstance(deformer.Type, ozm.OzmPropertyOzmVertexCacheDeformerType)


def test_set_cache_replaces_every_cache(manager, deformer):
    a, b, c = (OzmCache.Create(manager, n) for n in "abc")
    deformer.SetCache(a)
    deformer.SetCache(b)
    assert deformer.GetCache() is b and not deformer.IsConnectedSrcObject(a)
    deformer.SetCache(None)
    assert deformer.GetCache() is b
    # Caches connected as plain sources go too.
    deformer.ConnectSrcObject(a)
    deformer.SetCache(c)
    criteria = ozm.OzmCriteria.ObjectType(OzmCache.ClassId)
    assert deformer.GetSrcObjectCount(criteria) == 1 and deformer.GetCache() is c
    with pytest.raises(TypeError):
        deformer.SetCache(ozm.OzmObject.Create(manager, "not a cache"))


def test_geometry_hands_the_deformer_out_as_its_class(manager, deformer):
    mesh = OzmMesh.Create(manager, "mesh")
    mesh.AddDeformer(deformer)
    found = mesh.GetDeformer(0)
    assert type(found) is OzmVertexCacheDeformer and found is deformer


# ---- Saved and loaded ----------------------------------------------------------------


@pytest.mark.parametrize("writer_id", [0, 1], ids=["binary", "ascii"])
def test_mesh_deformer_and_cache_survive_a_save(manager, tmp_path, writer_id):
    scene = ozm.OzmScene.Create(manager, "Scene")
    mesh = OzmMesh.Create(scene, "mesh")
    node = ozm.OzmNode.Create(scene, "node")
    node.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(node)
    mesh.InitControlPoints(3)
    deformer = OzmVertexCacheDeformer.Create(scene, "vc")
    mesh.AddDeformer(deformer)
    deformer.Channel.Set(OzmString("wave"))
    deformer.Type.Set(OzmVertexCacheDeformer.ECacheChannelType.eNormals.value)
    deformer.Active.Set(False)
    deformer.CacheSet.Set(OzmString("set1"))
    cache = OzmCache.Create(scene, "cache")
    cache.SetCacheFileFormat(Format.eVaskoCache)
    cache.SetCacheFileName("caches/wave.xml", "/data/caches/wave.xml")
    deformer.SetCache(cache)

    path = tmp_path / "cache.ozm"
    exporter = ozm.OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    if not ok and message == "Text files are not supported yet":
        pytest.skip("the codec has no text form here")
    assert ok, message

    loaded = ozm.OzmManager.Create()
    try:
        read = ozm.OzmScene.Create(loaded, "")
        importer = ozm.OzmImporter.Create(loaded, "")
        assert importer.Initialize(str(path), -1) and importer.Import(read), importer.GetStatus().GetErrorString()
        criteria = ozm.OzmCriteria.ObjectType(OzmVertexCacheDeformer.ClassId)
        assert read.GetSrcObjectCount(criteria) == 1
        got = read.GetSrcObject(criteria, 0)
        assert type(got) is OzmVertexCacheDeformer
        assert got.Channel.Get().Buffer() == "wave"
        assert got.Type.Get() is OzmVertexCacheDeformer.ECacheChannelType.eNormals
        assert got.Active.Get() is False and got.CacheSet.Get().Buffer() == "set1"
        (got_mesh,) = [got.GetDstObject(i) for i in range(got.GetDstObjectCount())
                       if type(got.GetDstObject(i)) is OzmMesh]
        assert got_mesh.GetDeformer(0) is got
        got_cache = got.GetCache()
        assert type(got_cache) is OzmCache and got_cache.GetName() == "cache"
        assert got_cache.GetCacheFileFormat() is Format.eVaskoCache
        relative, absolute = OzmString(), OzmString()
        got_cache.GetCacheFileName(relative, absolute)
        assert (relative.Buffer(), absolute.Buffer()) == ("caches/wave.xml", "/data/caches/wave.xml")
        assert got_cache.IsOpen() is False
    finally:
        loaded.Destroy()
