#pragma once
// The glue of OzmLayerElementArray (python/sip/geometry/layer_element_array.sip).
// Included through the wrapper's type header code, after the SIP API.

#include <cstddef>

// A sip.voidptr of size bytes that owns its memory: a copy of item (zero
// bytes for null), freed with the Python object. Null with a Python
// exception set on failure.
PyObject* ozmOwnedItemPointer(const void* item, size_t size);

// The block an owned item pointer designates (what the SDK fills).
void* ozmOwnedItemAddress(PyObject* pointer);
