"""The records that travel with imports and exports: progress, statistics,
take information and the user notification."""

import gc

import pytest

import ozm
from ozm import OzmProgress, OzmStatistics, OzmTakeInfo, OzmUserNotification


@pytest.mark.parametrize("total, steps, percent", [
    (100.0, [], 0.0),
    (0.0, [], 100.0),
    (100.0, [250.0], 100.0),
    (100.0, [-5.0], 0.0),
    (100.0, [30.0, -50.0], 0.0),
    (-3.0, [1.0], 100.0),
    (8.0, [2.0], 25.0),
], ids=["fresh", "zero total", "past the total", "below zero", "back below zero", "negative total", "fraction"])
def test_progress_stays_within_the_total(total, steps, percent):
    progress = OzmProgress()
    progress.SetTotal(total)
    for step in steps:
        progress.Update(step)
    assert progress.GetProgress() == percent


def test_progress_cancel_text_and_copies():
    progress = OzmProgress()
    progress.Update(10.0, "loading")
    status = ozm.OzmString()
    assert progress.GetProgress(status) == 10.0 and str(status) == "loading"
    progress.Cancel()
    progress.Update(10.0, "ignored")
    assert progress.GetProgress(status) == 10.0 and str(status) == "loading"
    copy = OzmProgress(progress)
    progress.Reset()
    progress.Update(10.0)
    assert progress.GetProgress() == 10.0
    assert copy.GetProgress() == 10.0
    copy.Update(10.0)
    assert copy.GetProgress() == 10.0  # the copy is still canceled
    copy.Complete("done")
    assert copy.GetProgress(status) == 100.0 and str(status) == "done"
    assert progress.Complete() is None


def test_statistics_start_empty_and_copies_own_their_names():
    statistics = OzmStatistics()
    assert statistics.GetNbItems() == 0
    assert statistics.GetItemPair(0, ozm.OzmString()) == (False, 0)
    assert statistics.GetItemPair(-1, "discarded") == (False, 0)
    copy = OzmStatistics(statistics)
    del statistics
    gc.collect()
    assert copy.GetNbItems() == 0
    copy.Reset()


def test_take_info_defaults_attributes_and_layers():
    take = OzmTakeInfo()
    assert take.mSelect is True
    assert take.mImportOffsetType == OzmTakeInfo.EImportOffsetType.eRelative
    assert OzmTakeInfo.eRelative == 1 and OzmTakeInfo.eAbsolute == 0
    assert take.mCurrentLayer == -1
    assert str(take.mName) == "" and take.mImportOffset.Get() == 0

    # Class-type attributes are the record's own members.
    take.mName = "Take"
    take.mName.Append(" 001", 4)
    assert str(take.mName) == "Take 001"
    take.mImportOffset.Set(100)
    assert take.mImportOffset.Get() == 100
    take.mImportOffsetType = OzmTakeInfo.EImportOffsetType.eAbsolute
    with pytest.raises(TypeError):
        take.mImportOffsetType = 0
    assert take.mImportOffsetType == OzmTakeInfo.EImportOffsetType.eAbsolute

    other = OzmTakeInfo()
    other.mCurrentLayer = 3
    take.CopyLayers(other)
    assert take.mCurrentLayer == 3
    copy = OzmTakeInfo(take)
    assert str(copy.mName) == "Take 001" and copy.mImportOffset.Get() == 100 and copy.mCurrentLayer == 3


def test_notification_accumulator_and_its_standard_entries(manager):
    notification = OzmUserNotification(manager, "", "")
    assert notification.GetNbEntries() == -1
    assert notification.AddDetail(0) == -1
    notification.InitAccumulator()
    assert notification.GetNbEntries() == 8
    assert notification.AddDetail(OzmUserNotification.eBindPoseInvalidObject) == 0
    assert notification.AddDetail(0, "text") == 1
    assert notification.AddDetail(0, "text") == 2
    assert notification.AddDetail(OzmUserNotification.eFileIONotifyMaterial) == -1  # no entry 8
    node = ozm.OzmNode.Create(manager, "Hips")
    assert notification.AddDetail(OzmUserNotification.eEmbedMediaNotify, node) == 3
    assert notification.AddDetail(6, None) == -1
    assert OzmUserNotification.EEntryID.eEntryStartID.value == 10
    notification.ClearAccumulator()
    assert notification.GetNbEntries() == -1


def test_manager_notification_is_made_once_and_destroyed_with_its_wrapper(manager):
    made = OzmUserNotification.Create(manager, "", "first")
    assert OzmUserNotification.Create(manager, "", "second") is made
    assert manager.GetUserNotification() is made and not ozm.ispyowned(made)
    assert made.GetNbEntries() == 8
    OzmUserNotification.Destroy(manager)
    assert manager.GetUserNotification() is None
    with pytest.raises(RuntimeError, match="OzmUserNotification has been deleted"):
        made.GetNbEntries()
    again = OzmUserNotification.Create(manager, "", "")
    assert again.GetNbEntries() == 8
    assert OzmUserNotification.Create(None, "", "") is None
    OzmUserNotification.Destroy(None)


def test_notification_made_by_create_goes_with_its_manager():
    manager = ozm.OzmManager.Create()
    made = OzmUserNotification.Create(manager, "", "")
    manager.Destroy()
    with pytest.raises(RuntimeError, match="OzmUserNotification has been deleted"):
        made.GetNbEntries()


def test_named_log_opens_in_the_temporary_folder(manager, tmp_path):
    ozm.OzmSetSystemTempPath(str(tmp_path))
    try:
        OzmUserNotification.Create(manager, "import.log", "Importing")
        logs = list(tmp_path.iterdir())
        assert len(logs) == 1 and logs[0].name.startswith("import.log")
        assert "Importing" in logs[0].read_text()
    finally:
        ozm.OzmSetSystemTempPath(None)
