/*
 * Parses the arguments of KeyAdd by hand and returns the key index together with the curve's
 * search hint. The argument count selects one form to parse; when that fails, or the count fits
 * neither form, both are tried in turn to collect the error that sipNoMethod raises.
 */
#include "sipAPIozm.h"

#include "glue/anim_curve_wrap.h"

#include "animation/anim_curve.h"

PyObject* ozmAnimCurveKeyAdd(PyObject* self, PyObject* args, PyObject* kwds)
{
    if (kwds && PyDict_Size(kwds) > 0)
    {
        PyErr_SetString(PyExc_TypeError, "KeyAdd() takes no keyword arguments");
        return NULL;
    }
    PyObject* parseErr = NULL;
    OzmAnimCurve* curve = NULL;
    OzmTime* time = NULL;
    OzmAnimCurveKeyBase* key = NULL;
    const bool bound = self && PyObject_TypeCheck(self, sipTypeAsPyTypeObject(sipType_OzmAnimCurve));
    // An unbound call carries the curve as its first item: OzmAnimCurve.KeyAdd(curve, time) has
    // two items and counts as 1.
    const Py_ssize_t count = PyTuple_GET_SIZE(args) - (bound ? 0 : 1);
    bool parsed = false;
    if (count == 2)
        parsed = sipParseArgs(&parseErr, args, "BJ9J9", &self, sipType_OzmAnimCurve, &curve, sipType_OzmTime, &time,
                              sipType_OzmAnimCurveKeyBase, &key);
    else if (count == 1)
        parsed = sipParseArgs(&parseErr, args, "BJ9", &self, sipType_OzmAnimCurve, &curve, sipType_OzmTime, &time);
    if (!parsed)
    {
        // Both forms in their order, for the usual error.
        Py_XDECREF(parseErr);
        parseErr = NULL;
        // key selects the C++ overload below, so nothing from the failed parse may stay in it.
        key = NULL;
        parsed = sipParseArgs(&parseErr, args, "BJ9J9", &self, sipType_OzmAnimCurve, &curve, sipType_OzmTime, &time,
                              sipType_OzmAnimCurveKeyBase, &key) ||
                 sipParseArgs(&parseErr, args, "BJ9", &self, sipType_OzmAnimCurve, &curve, sipType_OzmTime, &time);
    }
    if (!parsed)
    {
        sipNoMethod(parseErr, "OzmAnimCurve", "KeyAdd",
                    "KeyAdd(self, OzmTime, OzmAnimCurveKeyBase) -> Tuple[int, int]\n"
                    "KeyAdd(self, OzmTime) -> Tuple[int, int]");
        return NULL;
    }
    // A reference, so what KeyAdd writes through its address stays in the curve.
    int& last = curve->GetSearchHint();
    const int index = key ? curve->KeyAdd(*time, *key, &last) : curve->KeyAdd(*time, &last);
    PyObject* result = PyTuple_New(2);
    if (!result) return NULL;
    PyTuple_SET_ITEM(result, 0, PyLong_FromLong(index));
    PyTuple_SET_ITEM(result, 1, PyLong_FromLong(last));
    return result;
}
