"""Calling a wrapped object's C++ virtual operation the way the SDK does,
from any thread. ctypes releases the interpreter lock around the call, so a
Python implementation behind it must take the lock itself."""

import ctypes
import threading

import ozm


def call_virtual(obj, slot, *objects):
    """Calls the operation in vtable `slot` (the Itanium C++ ABI's layout: a
    virtual destructor takes two slots) with the C++ addresses of `objects`
    on a new thread, and returns its bool result."""
    address = ozm.unwrapinstance(obj)
    vtable = ctypes.cast(address, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p))).contents
    function = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, *[ctypes.c_void_p] * len(objects))(vtable[slot])
    arguments = [address] + [ozm.unwrapinstance(o) if o is not None else None for o in objects]
    result = []
    worker = threading.Thread(target=lambda: result.append(function(*arguments)), name="sdk worker")
    worker.start()
    worker.join()
    return result[0]
