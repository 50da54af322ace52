"""Constructor shapes that the class docstrings promise: the scope class of
the layer-element array's status values, and the notification whose three
arguments are all required."""

import ozm
import pytest


def test_lock_access_status_is_a_constructible_scope():
    assert ozm.LockAccessStatus.__doc__.splitlines() == [
        "LockAccessStatus()",
        "LockAccessStatus(LockAccessStatus)",
    ]
    empty = ozm.LockAccessStatus()
    assert isinstance(ozm.LockAccessStatus(empty), ozm.LockAccessStatus)
    assert ozm.LockAccessStatus.ELockAccessStatus.eNotOwner.value == 7
    assert ozm.LockAccessStatus.eNotOwner == 7
    with pytest.raises(TypeError):
        ozm.LockAccessStatus(None)


@pytest.mark.parametrize("arguments", [(), (None,), (None, "log.txt")], ids=["none", "one", "two"])
def test_notification_takes_its_three_arguments(arguments):
    with pytest.raises(TypeError) as caught:
        ozm.OzmUserNotification(*arguments)
    assert str(caught.value) == "OzmUserNotification(OzmManager, OzmString, OzmString): not enough arguments"


def test_notification_takes_no_manager_and_str_texts():
    notification = ozm.OzmUserNotification(None, "log.txt", "opening")
    assert ozm.ispyowned(notification)
    assert notification.GetNbEntries() == -1  # not initialised
