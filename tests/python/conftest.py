import pytest

import ozm


@pytest.fixture
def manager():
    """A live manager for one test; the registries go with it afterwards, so
    other tests still start without a manager."""
    created = ozm.OzmManager.Create()
    yield created
    created.Destroy()
