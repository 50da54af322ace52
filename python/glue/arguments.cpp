/*
 * Examines Python arguments before conversion, finding the address item and measuring buffers.
 */
#include "sipAPIozm.h"

#include "glue/arguments.h"

PyObject* ozmAddressArgument(PyObject* args)
{
    // PyTuple_GET_ITEM checks no bounds: args must hold at least two items.
    return PyTuple_GET_ITEM(args, PyTuple_GET_SIZE(args) - 2);
}

Py_ssize_t ozmKnownLength(PyObject* object)
{
    if (!PyObject_CheckBuffer(object)) return -1;
    Py_buffer view;
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) < 0)
    {
        PyErr_Clear();  // a voidptr without a size
        return -1;
    }
    Py_ssize_t length = view.len;
    PyBuffer_Release(&view);
    return length;
}
