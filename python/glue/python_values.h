#pragma once
// Conversions between Python values and the plain values SDK calls take or
// answer, for wrappers that check their arguments or build their results
// themselves. An answer that is a Python object is a new reference, or null
// with a Python exception set. Included through the module's header code,
// after the SIP API.

#include <type_traits>

#include "base/ozm_array.h"

// False, with IndexError set, when index is outside 0..count-1 (a negative
// index is not counted from the end).
bool ozmCheckIndex(int index, int count);

// A channel index from Python as the SDK takes it: -1 (no channel) when no
// int holds it.
int ozmChannelArgument(unsigned int index);

// A new list of count numbers: entry i of values while there is one, else 0.
template <class T>
PyObject* ozmListOf(const OzmArray<T>& values, int count)
{
    PyObject* list = PyList_New(count);
    for (int i = 0; list && i < count; ++i)
    {
        const T value = i < values.GetCount() ? values.GetAt(i) : T();
        PyObject* item = std::is_integral_v<T> ? PyLong_FromLong(long(value)) : PyFloat_FromDouble(double(value));
        if (!item)
        {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, i, item);
    }
    return list;
}

// The text as a str, None for no text.
PyObject* ozmTextOrNone(const char* text);

// (True, the member of the enumeration type for value) when found, else
// (False, None).
PyObject* ozmFoundEnum(bool found, int value, const sipTypeDef* type);

// (True, member for value, number) when found, else (False, None, -1).
PyObject* ozmFoundEnumInt(bool found, int value, const sipTypeDef* type, int number);

// (True, the wrapper of instance) when found, else (False, None).
PyObject* ozmFoundInstance(bool found, void* instance, const sipTypeDef* type);

// A bool member set from Python: a bool or an int, nothing else. Non-zero
// with a Python exception set on failure, leaving value as it was.
int ozmStrictBool(PyObject* object, bool& value);
