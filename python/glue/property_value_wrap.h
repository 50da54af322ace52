#pragma once
// The glue of OzmPropertyValue (python/sip/objects/property_value.sip).
// Included through the wrapper's type header code, after the SIP API.

#include <cstddef>

#include "base/ozm_types.h"
#include "glue/arguments.h"

// The address argument of Create, Get and Set, as the runtime converted it
// (None, an int, a capsule, a voidptr or an object with a buffer). An object
// with a buffer gives its storage, which must hold at least size bytes and
// be writable where the SDK writes. It never stands for a string or a blob:
// their storage is a pointer the SDK owns, which bytes from Python cannot be.
class OzmValueAddress
{
public:
    OzmValueAddress() = default;
    ~OzmValueAddress();
    OzmValueAddress(const OzmValueAddress&) = delete;
    OzmValueAddress& operator=(const OzmValueAddress&) = delete;

    // object: the argument as Python passed it; converted: its address.
    // False with a Python exception set on error.
    bool Take(PyObject* object, void* converted, EOzmType type, size_t size, bool writable);

    void* Address() const { return mAddress; }

private:
    void* mAddress = nullptr;
    bool mHasView = false;
    Py_buffer mView;
};

// After the record went: the wrapper no longer refers to it.
void ozmValueGone(PyObject* self);
