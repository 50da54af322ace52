#pragma once
// Helpers for wrappers that look at an argument as Python passed it.
// Included through the wrappers' header code, after the SIP API.

// The address argument of a method whose last argument follows it: the one
// before the last, for bound and unbound calls alike.
PyObject* ozmAddressArgument(PyObject* args);

// How many bytes object is known to hold: the length of bytes or any other
// buffer, or -1 when it has none (an int address, a voidptr without a size).
Py_ssize_t ozmKnownLength(PyObject* object);
