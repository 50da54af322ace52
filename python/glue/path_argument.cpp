/*
 * Turns Python path arguments into new OzmPathArgument objects and those back into Python values.
 * A caller asks ozmIsPathObject before ozmNewPathArgument, which takes whatever is not None, str
 * or bytes for a bytearray without a check. ozmNewPresetPath does its own checking, refuses None
 * and also takes an OzmString. Text with an inner NUL is refused on both ways in, because a path
 * leaves the class as a plain C string.
 */
#include "sipAPIozm.h"

#include "glue/path_argument.h"

#include <cstring>

bool ozmIsPathObject(PyObject* object)
{
    return object == Py_None || PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object);
}

OzmPathArgument* ozmNewPathArgument(PyObject* object)
{
    // None becomes the null path, which converts to nullptr and so stays distinct from an empty
    // text.
    if (object == Py_None) return new OzmPathArgument();

    const char* text;
    Py_ssize_t length;
    if (PyUnicode_Check(object))
    {
        // The UTF-8 text belongs to the str object, so nothing is freed here; a lone surrogate
        // makes the encoding fail.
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

OzmPathArgument* ozmNewPresetPath(PyObject* object, const char* signature)
{
    // None passes ozmIsPathObject, so it is ruled out here and reaches the TypeError below.
    if (object != Py_None && ozmIsPathObject(object)) return ozmNewPathArgument(object);
    if (object == Py_None || !sipCanConvertToType(object, sipType_OzmString, SIP_NO_CONVERTORS))
    {
        PyErr_Format(PyExc_TypeError, "%s: argument 1 has unexpected type '%s'", signature, Py_TYPE(object)->tp_name);
        return nullptr;
    }
    int state = 0;
    int error = 0;
    OzmString* text = reinterpret_cast<OzmString*>(
        sipConvertToType(object, sipType_OzmString, nullptr, SIP_NO_CONVERTORS, &state, &error));
    if (error || !text) return nullptr;
    OzmPathArgument* path = nullptr;
    // Four bytes with a NUL as the third have GetLen 4 but strlen 2, and are refused.
    if (std::strlen(text->Buffer()) != text->GetLen())
        PyErr_SetString(PyExc_ValueError, "embedded null byte");
    else
        path = new OzmPathArgument(text->Buffer());
    // Released on both outcomes, and only after the last use of its buffer.
    sipReleaseType(text, sipType_OzmString, state);
    return path;
}

PyObject* ozmPathArgumentToPython(const OzmPathArgument& path)
{
    const char* text = path;
    if (text == nullptr) Py_RETURN_NONE;
    return PyUnicode_DecodeUTF8(text, Py_ssize_t(std::strlen(text)), nullptr);
}
