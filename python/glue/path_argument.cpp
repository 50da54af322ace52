#include "sipAPIozm.h"

#include "glue/path_argument.h"

#include <cstring>

bool ozmIsPathObject(PyObject* object)
{
    return object == Py_None || PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object);
}

OzmPathArgument* ozmNewPathArgument(PyObject* object)
{
    if (object == Py_None) return new OzmPathArgument();

    const char* text;
    Py_ssize_t length;
    if (PyUnicode_Check(object))
    {
        text = PyUnicode_AsUTF8AndSize(object, &length);
        if (text == nullptr) return nullptr;
    }
    else if (PyBytes_Check(object))
    {
        text = PyBytes_AS_STRING(object);
        length = PyBytes_GET_SIZE(object);
    }
    else
    {
        text = PyByteArray_AS_STRING(object);
        length = PyByteArray_GET_SIZE(object);
    }
    // The C++ side would silently read a shorter path.
    if (std::strlen(text) != size_t(length))
    {
        PyErr_SetString(PyExc_ValueError, "embedded null byte");
        return nullptr;
    }
    return new OzmPathArgument(text);
}

PyObject* ozmPathArgumentToPython(const OzmPathArgument& path)
{
    const char* text = path;
    if (text == nullptr) Py_RETURN_NONE;
    return PyUnicode_DecodeUTF8(text, Py_ssize_t(std::strlen(text)), nullptr);
}
