"""The native codec object and the header records that scripts can make."""

import pytest

import ozm
from ozm import OzmIO, OzmIODefaultRenderResolution, OzmIOFileHeaderInfo


@pytest.mark.parametrize("make, owned", [
    (lambda kind, status: OzmIO(kind, status), True),
    (lambda kind, status: OzmIO.Create(kind, status), False),
], ids=["constructor", "Create"])
@pytest.mark.parametrize("kind", [OzmIO.BinaryType.BinaryNormal, OzmIO.BinaryType.BinaryLarge],
                         ids=["normal", "large"])
def test_codec_is_made_with_a_width_and_a_status(make, owned, kind):
    status = ozm.OzmStatus()
    io = make(kind, status)
    assert isinstance(io, OzmIO)
    assert ozm.ispyowned(io) is owned
    assert not status.Error()


def test_codec_arguments_are_checked():
    status = ozm.OzmStatus()
    assert OzmIO.BinaryLarge == 1 and OzmIO.BinaryType.BinaryNormal.value == 0
    with pytest.raises(TypeError):
        OzmIO(1, status)  # the plain int is not the enumeration's member
    with pytest.raises(TypeError):
        OzmIO.Create(OzmIO.BinaryType.BinaryLarge, None)
    with pytest.raises(TypeError):
        OzmIO(OzmIO(OzmIO.BinaryType.BinaryLarge, status))  # no copies


def test_header_record_round_trips_through_copies():
    info = OzmIOFileHeaderInfo()
    assert info.mFileVersion == 0 and not info.mCreationTimeStampPresent
    assert not info.mDefaultRenderResolution.mIsOK and str(info.mCreator) == ""
    assert info.ReadExtendedHeaderInformation(None)
    assert info.ReadExtendedHeaderInformation(OzmIO(OzmIO.BinaryType.BinaryLarge, ozm.OzmStatus()))

    # Members of class type are the record's own: changing them changes it.
    resolution = info.mDefaultRenderResolution
    resolution.mIsOK = True
    resolution.mCameraName = "Producer Perspective"
    resolution.mResolutionMode = "Fixed Resolution"
    resolution.mResolutionW, resolution.mResolutionH = 1920.0, 1080.0
    info.mCreationTimeStamp.mYear = 2024
    info.mFileVersion = 7700
    info.mCreator = "script"
    info.mIOPlugin = True

    copy = OzmIOFileHeaderInfo(info)
    assert copy.mFileVersion == 7700 and copy.mIOPlugin and not copy.mPLE
    assert str(copy.mDefaultRenderResolution.mCameraName) == "Producer Perspective"
    assert copy.mDefaultRenderResolution.mResolutionW == 1920.0
    assert copy.mCreationTimeStamp.mYear == 2024 and str(copy.mCreator) == "script"

    info.Reset()
    assert info.mFileVersion == 0 and not info.mDefaultRenderResolution.mIsOK
    assert str(info.mDefaultRenderResolution.mCameraName) == "" and info.mCreationTimeStamp.mYear == 0
    assert copy.mFileVersion == 7700, "the copy is independent"

    plain = OzmIODefaultRenderResolution(copy.mDefaultRenderResolution)
    assert plain.mIsOK and plain.mResolutionH == 1080.0
    plain.Reset()
    assert not plain.mIsOK and plain.mResolutionW == 0.0 and str(plain.mResolutionMode) == ""
    with pytest.raises(TypeError):
        info.mFileVersion = "7700"
    assert info.mFileVersion == 0


def test_header_record_can_be_subclassed():
    class Extended(OzmIOFileHeaderInfo):
        def __init__(self):
            super().__init__()
            self.seen = []

        def ReadExtendedHeaderInformation(self, io):
            self.seen.append(io)
            return False

    record = Extended()
    io = OzmIO(OzmIO.BinaryType.BinaryLarge, ozm.OzmStatus())
    assert record.ReadExtendedHeaderInformation(io) is False
    assert record.seen == [io]
    assert OzmIOFileHeaderInfo.ReadExtendedHeaderInformation(record, None) is True
