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


@pytest.fixture(scope="session")
def fake_cache_library(tmp_path_factory):
    import fake_cache
    return fake_cache.build(str(tmp_path_factory.mktemp("fake_cache")))


@pytest.fixture
def fake_cache(fake_cache_library):
    """In-memory cache back ends, installed for one test
    (tests/python/fake_cache.py)."""
    import fake_cache as module
    fake_cache_library.ozm_fake_cache_install()
    yield module.FakeCache(fake_cache_library)
    fake_cache_library.ozm_fake_cache_remove()
