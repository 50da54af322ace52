/*
 * Checks plain arguments from Python and builds the result tuples of lookups, where the first item
 * tells whether something was found.
 */
#include "sipAPIozm.h"

#include "glue/python_values.h"

#include <climits>

bool ozmCheckIndex(int index, int count)
{
    // With a count of 3, indices 0 to 2 pass while 3 and -1 raise.
    if (index >= 0 && index < count) return true;
    PyErr_SetString(PyExc_IndexError, "sequence index out of range");
    return false;
}

int ozmChannelArgument(unsigned int index)
{
    return index > unsigned(INT_MAX) ? -1 : int(index);
}

PyObject* ozmTextOrNone(const char* text)
{
    if (!text) Py_RETURN_NONE;
    return PyUnicode_FromString(text);
}

PyObject* ozmFoundEnum(bool found, int value, const sipTypeDef* type)
{
    if (!found) return Py_BuildValue("(OO)", Py_False, Py_None);
    PyObject* member = sipConvertFromEnum(value, type);
    // "N" hands the new reference to the tuple, while "O" adds one of its own to the shared
    // constants.
    return member ? Py_BuildValue("(ON)", Py_True, member) : NULL;
}

PyObject* ozmFoundEnumInt(bool found, int value, const sipTypeDef* type, int number)
{
    if (!found) return Py_BuildValue("(OOi)", Py_False, Py_None, -1);
    PyObject* member = sipConvertFromEnum(value, type);
    if (!member) return NULL;
    return Py_BuildValue("(ONi)", Py_True, member, number);
}

PyObject* ozmFoundInstance(bool found, void* instance, const sipTypeDef* type)
{
    if (!found) return Py_BuildValue("(OO)", Py_False, Py_None);
    // A failed conversion gives null here, which makes Py_BuildValue fail too and keeps the
    // exception already set.
    return Py_BuildValue("(ON)", Py_True, sipConvertFromType(instance, type, NULL));
}

int ozmStrictBool(PyObject* object, bool& value)
{
    // The int 2 gives true, while 0.5 or None raises TypeError.
    if (!PyBool_Check(object) && !PyLong_Check(object))
    {
        PyErr_Format(PyExc_TypeError, "a 'bool' is expected not '%s'", Py_TYPE(object)->tp_name);
        return 1;
    }
    const int truth = PyObject_IsTrue(object);
    if (truth < 0) return 1;
    value = truth != 0;
    return 0;
}
