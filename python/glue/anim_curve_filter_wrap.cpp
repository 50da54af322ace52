/*
 * Bridges filter calls that take an array of curves to Python, which sees only a count and the
 * first curve. Calls from Python get their array from ozmCountCurves and their answer from
 * ozmCountResult; ozmCallCountForm goes the other way, calling a Python method and writing its
 * curve to slot 0.
 */
#include "sipAPIozm.h"

#include "glue/anim_curve_filter_wrap.h"

#include "animation/anim_curve.h"
#include "animation/filter/anim_curve_filter_matrix_converter.h"
#include "base/ozm_time.h"
#include "objects/status.h"

OzmAnimCurve** ozmCountCurves(OzmArray<OzmAnimCurve*>& curves, int count)
{
    if (count <= 0) return nullptr;
    curves.Resize(count);
    // Nulled slots make an element the filter leaves alone come back as None.
    for (int i = 0; i < count; ++i) curves.SetAt(i, nullptr);
    return curves.GetArray();
}

PyObject* ozmCountResult(bool result, OzmAnimCurve** curves, int count)
{
    OzmAnimCurve* first = curves && count > 0 ? curves[0] : nullptr;
    PyObject* curve = sipConvertFromType(first, sipType_OzmAnimCurve, NULL);
    if (!curve) return NULL;
    return Py_BuildValue("(NN)", PyBool_FromLong(result), curve);
}

bool ozmCallCountForm(int* isErr, PyObject* method, OzmAnimCurve** curves, int count, OzmStatus* status)
{
    bool value = false;
    PyObject* result = sipCallMethod(isErr, method, "iD", count, status, sipType_OzmStatus, NULL);
    if (!result) return false;
    OzmAnimCurve* curve = nullptr;
    if (sipParseResult(isErr, method, result, "(bH0)", &value, sipType_OzmAnimCurve, &curve) == 0)
    {
        if (curves && count > 0) curves[0] = curve;
    }
    else
    {
        // The bool may already be stored when the curve fails to convert, so it is reset.
        value = false;
    }
    Py_DECREF(result);
    return value;
}

PyObject* ozmFilterTimeView(PyObject* filterWrapper, OzmTime& time)
{
    PyObject* view = sipConvertFromType(&time, sipType_OzmTime, NULL);
    if (view) sipKeepReference(view, -7301, filterWrapper);
    return view;
}

bool ozmMatrixSlot(int index)
{
    if (index >= 0 && index < int(OzmAnimCurveFilterMatrixConverter::eMatrixIndexCount)) return true;
    PyErr_SetString(PyExc_IndexError, "sequence index out of range");
    return false;
}
