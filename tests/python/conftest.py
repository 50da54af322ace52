import pytest

import ozm
import scene_kinds


@pytest.fixture
def manager():
    """A live manager for one test; the registries go with it afterwards, so
    other tests still start without a manager."""
    created = ozm.OzmManager.Create()
    yield created
    created.Destroy()


@pytest.fixture
def every_kind_scene(manager, tmp_path):
    """A scene holding an object of every kind the SDK has, its audio clip
    naming a sound file that exists (scene_kinds.build_every_kind_scene)."""
    sound = tmp_path / "sounds" / "beat.wav"
    sound.parent.mkdir()
    sound.write_bytes(scene_kinds.SOUND)
    return scene_kinds.build_every_kind_scene(manager, sound)
