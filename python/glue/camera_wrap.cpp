/*
 * Converts a Python sequence of exactly eight OzmVector4 items into a C++ array, stopping at the
 * first bad one with an exception set. Corners copied before a failure stay written, so the array
 * is complete only when the result is true.
 */
#include "sipAPIozm.h"

#include "glue/camera_wrap.h"

bool ozmBoundingBoxCorners(PyObject* sequence, OzmVector4 (&corners)[8])
{
    PyObject* items = NULL;
    // Whatever converts to a single OzmVector4 is refused first, so one vector is not taken for
    // the list of corners.
    if (sipCanConvertToType(sequence, sipType_OzmVector4, SIP_NOT_NONE))
        PyErr_SetString(PyExc_TypeError, "IsBoundingBoxInView(): the corners must be a sequence of OzmVector4");
    else
        items = PySequence_Fast(sequence, "IsBoundingBoxInView(): the corners must be a sequence of OzmVector4");
    if (!items) return false;
    int error = 0;
    if (PySequence_Fast_GET_SIZE(items) != 8)
    {
        PyErr_Format(PyExc_ValueError, "IsBoundingBoxInView(): a box has 8 corners, got %zd",
                     PySequence_Fast_GET_SIZE(items));
        error = 1;
    }
    for (int i = 0; i < 8 && !error; ++i)
    {
        PyObject* item = PySequence_Fast_GET_ITEM(items, i);
        if (!sipCanConvertToType(item, sipType_OzmVector4, SIP_NOT_NONE))
        {
            PyErr_Format(PyExc_TypeError, "IsBoundingBoxInView(): corner %d is not an OzmVector4", i);
            error = 1;
            break;
        }
        int state = 0;
        OzmVector4* corner = reinterpret_cast<OzmVector4*>(
            sipConvertToType(item, sipType_OzmVector4, NULL, SIP_NOT_NONE, &state, &error));
        if (corner)
        {
            if (!error) corners[i] = *corner;
            // state records whether the conversion made a temporary, so the corner is copied out
            // before this release.
            sipReleaseType(corner, sipType_OzmVector4, state);
        }
    }
    Py_DECREF(items);
    return !error;
}
