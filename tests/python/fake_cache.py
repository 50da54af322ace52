"""In-memory cache back ends for scripts: the library
tests/cpp/fixtures/fake_cache_library.cpp, compiled against this checkout
and loaded beside the module, whose symbols it uses. Tests that need an
open cache take the `fake_cache` fixture; without a C++ compiler they are
skipped."""

import ctypes
import os
import shutil
import subprocess

import pytest

import ozm

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE = os.path.join(ROOT, "tests", "cpp", "fixtures", "fake_cache_library.cpp")


def build(folder):
    compiler = shutil.which(os.environ.get("CXX", "c++"))
    if not compiler:
        pytest.skip("no C++ compiler to build the fake cache back ends")
    library = os.path.join(folder, "fake_cache.so")
    subprocess.run([compiler, "-std=c++20", "-shared", "-fPIC", "-O1", "-I", os.path.join(ROOT, "src"), "-I",
                    os.path.join(ROOT, "tests"), SOURCE, "-o", library], check=True, capture_output=True)
    # The library finds the SDK's functions in the module already loaded.
    ctypes.CDLL(ozm.__file__, mode=os.RTLD_GLOBAL | os.RTLD_NOLOAD)
    lib = ctypes.CDLL(library)
    lib.ozm_fake_cache_add_channel.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint]
    lib.ozm_fake_cache_set_read_limit.argtypes = [ctypes.c_uint]
    lib.ozm_fake_cache_last_read_capacity.restype = ctypes.c_uint
    lib.ozm_fake_cache_written.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_uint)]
    lib.ozm_fake_cache_written.restype = ctypes.c_void_p
    return lib


class FakeCache:
    """The installed back ends, seen from a test."""

    def __init__(self, lib):
        self.lib = lib

    def add_channel(self, name, data_type, points):
        self.lib.ozm_fake_cache_add_channel(name.encode(), data_type.value, points)

    def set_read_limit(self, points):
        self.lib.ozm_fake_cache_set_read_limit(points)

    def last_read_capacity(self):
        return self.lib.ozm_fake_cache_last_read_capacity()

    def begins(self):
        return self.lib.ozm_fake_cache_begins()

    def written(self, ints=False):
        count = ctypes.c_uint()
        address = self.lib.ozm_fake_cache_written(1 if ints else 0, ctypes.byref(count))
        kind = ctypes.c_int if ints else ctypes.c_double
        return list((kind * count.value).from_address(address)) if count.value else []
