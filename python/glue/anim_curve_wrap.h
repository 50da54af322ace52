#pragma once
// The glue of OzmAnimCurve (python/sip/animation/anim_curve.sip). Included
// through the class's header code, after the SIP API.

// KeyAdd(time, key) or KeyAdd(time), told apart by their number of
// arguments: only the form of that length is parsed (a failed form costs
// more than the call). Answers (index, last-key hint), the hint read from
// and left in the curve's search hint; null with a Python exception set on
// failure. The arguments as Python passed them, self null for an unbound
// call.
PyObject* ozmAnimCurveKeyAdd(PyObject* self, PyObject* args, PyObject* kwds);
