#pragma once
// The glue of OzmLayerElementArray (python/sip/geometry/layer_element_array.sip).
// Included through the wrapper's type header code, after the SIP API.

#include <cstddef>

class OzmLayerElementArray;
class OzmValueAddress;

// A sip.voidptr of size bytes that owns its memory: a copy of item (zero
// bytes for null), freed with the Python object. Null with a Python
// exception set on failure.
PyObject* ozmOwnedItemPointer(const void* item, size_t size);

// The block an owned item pointer designates (what the SDK fills).
void* ozmOwnedItemAddress(PyObject* pointer);

// The item at the address argument of a call (args as Python passed them;
// converted: the runtime's conversion), checked against the array's item
// size when it is a buffer. False with a Python exception set when it is
// too small.
bool ozmTakeItem(OzmValueAddress& address, PyObject* args, const void* converted, const OzmLayerElementArray& array);
