/*
 * Settles which memory a property value call reads or writes, and holds a Python buffer open for
 * as long as the OzmValueAddress lives.
 */
#include "sipAPIozm.h"

#include "glue/property_value_wrap.h"

OzmValueAddress::~OzmValueAddress()
{
    if (mHasView) PyBuffer_Release(&mView);
}

bool OzmValueAddress::Take(PyObject* object, void* converted, EOzmType type, size_t size, bool writable)
{
    mAddress = converted;
    // A voidptr can offer a buffer too, but its converted address is what counts.
    if (PyObject_TypeCheck(object, sipVoidPtr_Type) || !PyObject_CheckBuffer(object)) return true;
    if (type == eOzmString || type == eOzmBlob)
    {
        PyErr_SetString(PyExc_ValueError, "a buffer cannot hold a value of the type");
        return false;
    }
    if (PyObject_GetBuffer(object, &mView, writable ? PyBUF_WRITABLE : PyBUF_SIMPLE) < 0) return false;
    // Set before the size check, so that the destructor releases the view when that check fails.
    mHasView = true;
    if (mView.len < 0 || size_t(mView.len) < size)
    {
        PyErr_SetString(PyExc_ValueError, "the buffer is smaller than a value of the type");
        return false;
    }
    mAddress = mView.buf;
    return true;
}

void ozmValueGone(PyObject* self)
{
    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(self);
    sipInstanceDestroyedEx(&wrapper);
}
