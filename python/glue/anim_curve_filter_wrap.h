#pragma once
// The glue of the animation-curve filters (python/sip/animation/filter/):
// the count form of Apply and NeedApply, to which Python passes a count of
// curves rather than an array, and the filter's span. Included through the
// module's header code, after the SIP API.

#include "base/ozm_array.h"

class OzmAnimCurve;
class OzmStatus;
class OzmTime;

// count empty curves for the filter (none for a count below 1); the answer
// is the array's data.
OzmAnimCurve** ozmCountCurves(OzmArray<OzmAnimCurve*>& curves, int count);

// What the count form answers Python: (result, first element or None).
PyObject* ozmCountResult(bool result, OzmAnimCurve** curves, int count);

// The count form called from Python: call(curves) runs the filter on count
// empty curves. Null with a Python exception set on failure.
template <class F>
PyObject* ozmRunCountForm(int count, F&& call)
{
    OzmArray<OzmAnimCurve*> curves;
    OzmAnimCurve** data = ozmCountCurves(curves, count);
    const bool result = call(data);
    return ozmCountResult(result, data, count);
}

// The count form of a Python filter: calls the method with (count, status)
// and takes (bool, curve or None); the curve goes to the first element.
bool ozmCallCountForm(int* isErr, PyObject* method, OzmAnimCurve** curves, int count, OzmStatus* status);

// An end of the filter's span in place (time is the filter's own); the view
// keeps the filter's wrapper alive. Null with a Python exception set on
// failure.
PyObject* ozmFilterTimeView(PyObject* filterWrapper, OzmTime& time);

// True when index names one of the matrix converter's matrix slots (its
// index count names none); false with IndexError set otherwise.
bool ozmMatrixSlot(int index);
